// The attribute and operator tables of the dumper and the names it gives
// operators, attributes, data types and private commands.
#include "xldump.h"
#include "xldump_tables.h"

#include <array>
#include <string>

namespace xld {

namespace detail {

namespace {

// Each entry holds an attribute id, its printed name and the kind of value it accepts. readAttrId
// checks a value's type against the kind through kindAllows and reports a mismatch. findAttr
// indexes this array by id into a 256-slot table, so every id must be below 256. If two entries
// share an id, the later one silently replaces the earlier. The ids here are also the numbers used
// in the attribute lists of opDefs.
const AttrDef kAttrs[] = {
    {0x02, "PaletteDepth", K_ENUM},
    {0x03, "ColorSpace", K_ENUM},
    {0x04, "NullBrush", K_ENUM},
    {0x05, "NullPen", K_ENUM},
    {0x06, "PaletteData", K_ARRAY},
    {0x08, "PatternSelectID", K_INT},
    {0x09, "GrayLevel", K_NUM},
    {0x0B, "RGBColor", K_ARRAY},
    {0x0C, "PatternOrigin", K_XY},
    {0x0D, "NewDestinationSize", K_XY},
    {0x21, "DeviceMatrix", K_ENUM},
    {0x22, "DitherMatrixDataType", K_ENUM},
    {0x23, "DitherOrigin", K_XY},
    {0x24, "MediaDestination", K_ENUM},
    {0x25, "MediaSize", K_ENUM_OR_ARRAY},
    {0x26, "MediaSource", K_ENUM},
    {0x27, "MediaType", K_ARRAY},
    {0x28, "Orientation", K_ENUM},
    {0x29, "PageAngle", K_NUM},
    {0x2A, "PageOrigin", K_XY},
    {0x2B, "PageScale", K_XY},
    {0x2C, "ROP3", K_ENUM},
    {0x2D, "TxMode", K_ENUM},
    {0x2F, "CustomMediaSize", K_XY},
    {0x30, "CustomMediaSizeUnits", K_ENUM},
    {0x31, "PageCopies", K_UINT},
    {0x32, "DitherMatrixSize", K_XY},
    {0x33, "DitherMatrixDepth", K_ENUM},
    {0x34, "SimplexPageMode", K_ENUM},
    {0x35, "DuplexPageMode", K_ENUM},
    {0x36, "DuplexPageSide", K_ENUM},
    {0x41, "ArcDirection", K_ENUM},
    {0x42, "BoundingBox", K_BOX},
    {0x43, "DashOffset", K_NUM},
    {0x44, "EllipseDimension", K_XY},
    {0x45, "EndPoint", K_XY},
    {0x46, "FillMode", K_ENUM},
    {0x47, "LineCapStyle", K_ENUM},
    {0x48, "LineJoinStyle", K_ENUM},
    {0x49, "MiterLength", K_NUM},
    {0x4A, "LineDashStyle", K_ARRAY},
    {0x4B, "PenWidth", K_NUM},
    {0x4C, "Point", K_XY},
    {0x4D, "NumberOfPoints", K_UINT},
    {0x4E, "SolidLine", K_ENUM},
    {0x4F, "StartPoint", K_XY},
    {0x50, "PointType", K_ENUM},
    {0x51, "ControlPoint1", K_XY},
    {0x52, "ControlPoint2", K_XY},
    {0x53, "ClipRegion", K_ENUM},
    {0x54, "ClipMode", K_ENUM},
    {0x62, "ColorDepth", K_ENUM},
    {0x63, "BlockHeight", K_UINT},
    {0x64, "ColorMapping", K_ENUM},
    {0x65, "CompressMode", K_ENUM},
    {0x66, "DestinationBox", K_BOX},
    {0x67, "DestinationSize", K_XY},
    {0x68, "PatternPersistence", K_ENUM},
    {0x69, "PatternDefineID", K_INT},
    {0x6B, "SourceHeight", K_UINT},
    {0x6C, "SourceWidth", K_UINT},
    {0x6D, "StartLine", K_UINT},
    {0x6E, "PadBytesMultiple", K_ENUM},
    {0x6F, "BlockByteLength", K_UINT},
    {0x73, "NumberOfScanLines", K_UINT},
    {0x81, "CommentData", K_ARRAY},
    {0x82, "DataOrg", K_ENUM},
    {0x86, "Measure", K_ENUM},
    {0x88, "SourceType", K_ENUM},
    {0x89, "UnitsPerMeasure", K_XY},
    {0x8B, "StreamName", K_ARRAY},
    {0x8C, "StreamDataLength", K_UINT},
    {0x8F, "ErrorReport", K_ENUM},
    {0xA1, "CharAngle", K_NUM},
    {0xA2, "CharCode", K_UINT},
    {0xA3, "CharDataSize", K_UINT},
    {0xA4, "CharScale", K_XY},
    {0xA5, "CharShear", K_XY},
    {0xA6, "CharSize", K_NUM},
    {0xA7, "FontHeaderLength", K_UINT},
    {0xA8, "FontName", K_ARRAY},
    {0xA9, "FontFormat", K_ENUM},
    {0xAA, "SymbolSet", K_UINT},
    {0xAB, "TextData", K_ARRAY},
    {0xAC, "CharSubModeArray", K_ARRAY},
    {0xAD, "WritingMode", K_ENUM},
    {0xAF, "XSpacingData", K_ARRAY},
    {0xB0, "YSpacingData", K_ARRAY},
    {0xB1, "CharBoldValue", K_NUM},
    {0xFE, "ObjectType", K_ENUM},
    {0xFF, "KMUMCommCode", K_ENUM},
};

// Indexed directly by the value of a KMUMCommCode attribute. Op::name uses it to show which
// private command a KMUMComm operator carries, and commandName bounds-checks the index against
// these 16 entries.
const char* const kCommands[16] = {
    "senddevmode",      "senddocname",    "startimagelink",   "endimagelink",
    "startspoolrensha", "endspoolrensha", "outputrensha",     "closerensha",
    "timestamp",        "opentmpbuf",     "startspooltmpbuf", "endspooltmpbuf",
    "outputtmpbuf",     "closetmpbuf",    "initcgs",          "pagestart",
};

} // namespace

// Returns the operator table, built once on first use. Being a function-local static, it is
// initialised once even with concurrent callers, and it is never changed afterwards. That lets
// findOp keep pointers into the vector for the rest of the program.
const std::vector<OpDef>& opDefs() {
    // Each entry gives the tag, the name, the contexts the operator may appear in, its
    // embedded-data rule and two lists of attribute ids taken from kAttrs (0x89 is
    // UnitsPerMeasure, for example). takeData applies the data rule: D_REQUIRED reports missing
    // data, D_OPTIONAL never does, and D_POINTS wants data only when NumberOfPoints is present.
    // Any other value (D_NONE here) reports data that is present.
    static const std::vector<OpDef> defs = {
        {0x41, "BeginSession", C_OUT, D_NONE, {0x89, 0x86}, {0x8F}},
        {0x42, "EndSession", C_SESSION, D_NONE, {}, {}},
        {0x43,
         "BeginPage",
         C_SOURCE,
         D_NONE,
         {},
         {0x28, 0x25, 0x26, 0x27, 0x2F, 0x30, 0x24, 0x34, 0x35, 0x36}},
        {0x44, "EndPage", C_PAGE, D_NONE, {}, {0x31}},
        {0x47, "Comment", C_ANY, D_NONE, {}, {0x81}},
        {0x48, "OpenDataSource", C_SESSION, D_NONE, {0x88, 0x82}, {}},
        {0x49, "CloseDataSource", C_SOURCE, D_NONE, {}, {}},
        {0x4F, "BeginFontHeader", C_SOURCE | C_PAGE, D_NONE, {0xA8, 0xA9}, {}},
        {0x50, "ReadFontHeader", C_SOURCE | C_PAGE, D_REQUIRED, {0xA7}, {}},
        {0x51, "EndFontHeader", C_SOURCE | C_PAGE, D_NONE, {}, {}},
        {0x52, "BeginChar", C_SOURCE | C_PAGE, D_NONE, {0xA8}, {}},
        {0x53, "ReadChar", C_SOURCE | C_PAGE, D_REQUIRED, {0xA2, 0xA3}, {}},
        {0x54, "EndChar", C_SOURCE | C_PAGE, D_NONE, {}, {}},
        {0x55, "RemoveFont", C_SOURCE | C_PAGE, D_NONE, {0xA8}, {}},
        {0x56, "SetCharAttributes", C_PAGE, D_NONE, {0xAD}, {}},
        {0x57, "SetDefaultGS", C_PAGE, D_NONE, {}, {}},
        {0x5B, "BeginStream", C_SOURCE | C_PAGE, D_NONE, {0x8B}, {}},
        {0x5C, "ReadStream", C_SOURCE | C_PAGE, D_REQUIRED, {0x8C}, {}},
        {0x5D, "EndStream", C_SOURCE | C_PAGE, D_NONE, {}, {}},
        {0x5E, "ExecStream", C_PAGE, D_NONE, {0x8B}, {}},
        {0x5F, "RemoveStream", C_SOURCE | C_PAGE, D_NONE, {0x8B}, {}},
        {0x60, "PopGS", C_PAGE, D_NONE, {}, {}},
        {0x61, "PushGS", C_PAGE, D_NONE, {}, {}},
        {0x62, "SetClipReplace", C_PAGE, D_NONE, {0x53}, {}},
        {0x63, "SetBrushSource", C_PAGE, D_NONE, {}, {0x0B, 0x09, 0x04, 0x08, 0x0C, 0x0D}},
        {0x64, "SetCharAngle", C_PAGE, D_NONE, {0xA1}, {}},
        {0x65, "SetCharScale", C_PAGE, D_NONE, {0xA4}, {}},
        {0x66, "SetCharShear", C_PAGE, D_NONE, {0xA5}, {}},
        {0x67, "SetClipIntersect", C_PAGE, D_NONE, {0x53}, {}},
        {0x68, "SetClipRectangle", C_PAGE, D_NONE, {0x53, 0x42}, {}},
        {0x69, "SetClipToPage", C_PAGE, D_NONE, {}, {}},
        {0x6A, "SetColorSpace", C_PAGE, D_NONE, {0x03}, {0x02, 0x06, 0xFE}},
        {0x6B, "SetCursor", C_PAGE, D_NONE, {0x4C}, {}},
        {0x6C, "SetCursorRel", C_PAGE, D_NONE, {0x4C}, {}},
        {0x6D, "SetHalftoneMethod", C_PAGE, D_OPTIONAL, {}, {0x23, 0x21, 0x22, 0x32, 0x33}},
        {0x6E, "SetFillMode", C_PAGE, D_NONE, {0x46}, {}},
        {0x6F, "SetFont", C_PAGE, D_NONE, {0xA8, 0xA6, 0xAA}, {}},
        {0x70, "SetLineDash", C_PAGE, D_NONE, {}, {0x4A, 0x43, 0x4E}},
        {0x71, "SetLineCap", C_PAGE, D_NONE, {0x47}, {}},
        {0x72, "SetLineJoin", C_PAGE, D_NONE, {0x48}, {}},
        {0x73, "SetMiterLimit", C_PAGE, D_NONE, {0x49}, {}},
        {0x74, "SetPageDefaultCTM", C_PAGE, D_NONE, {}, {}},
        {0x75, "SetPageOrigin", C_PAGE, D_NONE, {0x2A}, {}},
        {0x76, "SetPageRotation", C_PAGE, D_NONE, {0x29}, {}},
        {0x77, "SetPageScale", C_PAGE, D_NONE, {}, {0x2B, 0x86, 0x89}},
        {0x78, "SetPaintTxMode", C_PAGE, D_NONE, {0x2D}, {}},
        {0x79, "SetPenSource", C_PAGE, D_NONE, {}, {0x0B, 0x09, 0x05, 0x08, 0x0C, 0x0D}},
        {0x7A, "SetPenWidth", C_PAGE, D_NONE, {0x4B}, {}},
        {0x7B, "SetROP", C_PAGE, D_NONE, {0x2C}, {}},
        {0x7C, "SetSourceTxMode", C_PAGE, D_NONE, {0x2D}, {}},
        {0x7D, "SetCharBoldValue", C_PAGE, D_NONE, {0xB1}, {}},
        {0x7F, "SetClipMode", C_PAGE, D_NONE, {0x54}, {}},
        {0x80, "SetPathToClip", C_PAGE, D_NONE, {0x53}, {}},
        {0x81, "SetCharSubMode", C_PAGE, D_NONE, {0xAC}, {}},
        {0x84, "CloseSubPath", C_PAGE, D_NONE, {}, {}},
        {0x85, "NewPath", C_PAGE, D_NONE, {}, {}},
        {0x86, "PaintPath", C_PAGE, D_NONE, {}, {}},
        {0x91, "ArcPath", C_PAGE, D_NONE, {0x42, 0x4F, 0x45}, {0x41}},
        {0x93, "BezierPath", C_PAGE, D_POINTS, {}, {0x4D, 0x50, 0x51, 0x52, 0x45}},
        {0x95, "BezierRelPath", C_PAGE, D_POINTS, {}, {0x4D, 0x50, 0x51, 0x52, 0x45}},
        {0x96, "Chord", C_PAGE, D_NONE, {0x42, 0x4F, 0x45}, {}},
        {0x97, "ChordPath", C_PAGE, D_NONE, {0x42, 0x4F, 0x45}, {}},
        {0x98, "Ellipse", C_PAGE, D_NONE, {0x42}, {}},
        {0x99, "EllipsePath", C_PAGE, D_NONE, {0x42}, {}},
        {0x9B, "LinePath", C_PAGE, D_POINTS, {}, {0x4D, 0x50, 0x45}},
        {0x9D, "LineRelPath", C_PAGE, D_POINTS, {}, {0x4D, 0x50, 0x45}},
        {0x9E, "Pie", C_PAGE, D_NONE, {0x42, 0x4F, 0x45}, {}},
        {0x9F, "PiePath", C_PAGE, D_NONE, {0x42, 0x4F, 0x45}, {}},
        {0xA0, "Rectangle", C_PAGE, D_NONE, {0x42}, {}},
        {0xA1, "RectanglePath", C_PAGE, D_NONE, {0x42}, {}},
        {0xA2, "RoundRectangle", C_PAGE, D_NONE, {0x42, 0x44}, {}},
        {0xA3, "RoundRectanglePath", C_PAGE, D_NONE, {0x42, 0x44}, {}},
        {0xA8, "Text", C_PAGE, D_NONE, {0xAB}, {0xAF, 0xB0}},
        {0xA9, "TextPath", C_PAGE, D_NONE, {0xAB}, {0xAF, 0xB0}},
        {0xB0, "BeginImage", C_PAGE, D_NONE, {0x64, 0x62, 0x6C, 0x6B, 0x67}, {}},
        {0xB1, "ReadImage", C_PAGE, D_REQUIRED, {0x6D, 0x63, 0x65}, {0x6E, 0x6F}},
        {0xB2, "EndImage", C_PAGE, D_NONE, {}, {}},
        {0xB3, "BeginRastPattern", C_PAGE, D_NONE, {0x64, 0x62, 0x6C, 0x6B, 0x67, 0x69, 0x68}, {}},
        {0xB4, "ReadRastPattern", C_PAGE, D_REQUIRED, {0x6D, 0x63, 0x65}, {0x6E, 0x6F}},
        {0xB5, "EndRastPattern", C_PAGE, D_NONE, {}, {}},
        {0xB6, "BeginScan", C_PAGE, D_NONE, {}, {}},
        {0xB8, "EndScan", C_PAGE, D_NONE, {}, {}},
        {0xB9, "ScanLineRel", C_PAGE, D_REQUIRED, {}, {0x73}},
        // The renderer's private command to the spool side.
        {0xFF, "KMUMComm", C_ANY, D_OPTIONAL, {0xFF}, {}},
    };
    // Returned by reference. Callers must not copy the vector and then keep pointers into the
    // copy, since findOp's table points into this one.
    return defs;
}

// Constant-time lookup from an operator tag to its definition. It returns nullptr for tags with no
// entry, which readOperator treats as an illegal tag.
const OpDef* findOp(uint8_t tag) {
    // The 256-slot table is filled on the first call, which also forces opDefs to be built.
    static const auto table = [] {
        // Value-initialising with {} sets every slot to nullptr, so tags missing from opDefs come
        // back null.
        std::array<const OpDef*, 256> t{};
        // If two definitions shared a tag, the later one would win. Each tag in opDefs appears
        // once.
        for (const auto& d : opDefs())
            t[d.tag] = &d;
        return t;
    }();
    // A uint8_t tag can never go past the 256 slots, so no bounds check is needed.
    return table[tag];
}

// Lookup from an attribute id to its definition. The id is 16 bits because a 0xF9 tag carries a
// two-byte id.
const AttrDef* findAttr(uint16_t id) {
    static const auto table = [] {
        // Starts with every slot set to nullptr, so unlisted ids, including those in the gaps of
        // kAttrs, come back null.
        std::array<const AttrDef*, 256> t{};
        for (const auto& d : kAttrs)
            t[d.id] = &d;
        return t;
    }();
    // The table covers only one-byte ids. A two-byte id of 256 or more always returns nullptr and
    // is reported as unknown.
    return id < 256 ? table[id] : nullptr;
}

} // namespace detail

using namespace detail;

const char* operatorName(uint8_t tag) {
    const OpDef* d = findOp(tag);
    // Passes on findOp's nullptr for an unknown tag. formatOp and Op::name then print the tag in
    // hex.
    return d ? d->name : nullptr;
}

const char* attributeName(uint16_t id) {
    const AttrDef* d = findAttr(id);
    // Returns nullptr for an unknown id. formatOp then prints the id in hex.
    return d ? d->name : nullptr;
}

// Builds a type name from the base and the shape of a data-type tag, so a uint16 base with the xy
// shape gives "uint16_xy" and a plain ubyte gives "ubyte".
const char* typeName(uint8_t tag) {
    // baseOf's result indexes this array directly, so the order must match the base numbering:
    // ubyte, uint16, uint32, sint16, sint32, real32.
    static const char* const bases[] = {"ubyte", "uint16", "uint32", "sint16", "sint32", "real32"};
    // Shape 0 (a single value) adds no suffix. Shapes 1 to 3 add _array, _xy and _box, in the same
    // order readValue uses for element counts.
    static const char* const shapes[] = {"", "_array", "_xy", "_box"};
    // Each name is cached in a static string, so the returned pointer stays valid after the call
    // and across later calls.
    static std::string names[256];
    // Tags that are not data types return a fixed text and are never cached.
    if (!isDataType(tag)) return "unknown type";
    std::string& s = names[tag];
    // An empty slot means the name is not built yet. Every built name is non-empty, so each one is
    // built only once.
    if (s.empty()) s = std::string(bases[baseOf(tag)]) + shapes[shapeOf(tag)];
    return s.c_str();
}

const char* commandName(unsigned code) {
    // Codes of 16 or more have no name and return nullptr. Op::name then leaves the suffix off.
    return code < 16 ? kCommands[code] : nullptr;
}

} // namespace xld
