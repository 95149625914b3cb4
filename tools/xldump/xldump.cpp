// Reader and checker of PCL XL jobs and renderer streams.
#include "xldump.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <sstream>
#include <strings.h>

namespace xld {

namespace {

// ---- The language's tables ---------------------------------------------------------

// What an attribute's value may be, as a printer checks it.
enum Kind : uint8_t {
    // kindAllows checks each kind against the value's data-type tag. K_ENUM admits only tag 0xC0,
    // a ubyte scalar.
    K_ENUM,  // ubyte
    K_UINT,  // ubyte, uint16, uint32
    K_INT,   // any integer scalar
    K_NUM,   // any scalar
    K_XY,    // any pair
    K_BOX,   // any box
    K_ARRAY, // any array
    // A ubyte scalar or an array of any base type.
    K_ENUM_OR_ARRAY,
};

// One row of the attribute table. The id is what findAttr indexes by, and the name appears in
// messages and listings.
struct AttrDef {
    uint8_t id;
    const char* name;
    Kind kind;
};

// Ids that checkOp and trackFont test by name. Each must equal the id of the matching kAttrs row,
// or the messages would name the wrong attribute.
constexpr uint8_t A_PaletteDepth = 0x02, A_ColorSpace = 0x03, A_NullBrush = 0x04, A_NullPen = 0x05,
                  A_PaletteData = 0x06, A_PatternSelectID = 0x08, A_GrayLevel = 0x09,
                  A_RGBColor = 0x0B, A_PatternOrigin = 0x0C, A_NewDestinationSize = 0x0D,
                  A_MediaSize = 0x25, A_CustomMediaSize = 0x2F, A_CustomMediaSizeUnits = 0x30,
                  A_SimplexPageMode = 0x34, A_DuplexPageMode = 0x35, A_DuplexPageSide = 0x36,
                  A_BoundingBox = 0x42, A_DashOffset = 0x43, A_EndPoint = 0x45,
                  A_LineDashStyle = 0x4A, A_NumberOfPoints = 0x4D, A_SolidLine = 0x4E,
                  A_StartPoint = 0x4F, A_PointType = 0x50, A_ControlPoint1 = 0x51,
                  A_ControlPoint2 = 0x52, A_ClipRegion = 0x53, A_ColorDepth = 0x62,
                  A_BlockHeight = 0x63, A_ColorMapping = 0x64, A_CompressMode = 0x65,
                  A_DestinationSize = 0x67, A_PatternPersistence = 0x68, A_PatternDefineID = 0x69,
                  A_SourceHeight = 0x6B, A_SourceWidth = 0x6C, A_StartLine = 0x6D,
                  A_PadBytesMultiple = 0x6E, A_BlockByteLength = 0x6F, A_DataOrg = 0x82,
                  A_Measure = 0x86, A_SourceType = 0x88, A_UnitsPerMeasure = 0x89,
                  A_StreamName = 0x8B, A_StreamDataLength = 0x8C, A_CharCode = 0xA2,
                  A_CharDataSize = 0xA3, A_FontHeaderLength = 0xA7, A_FontName = 0xA8,
                  A_FontFormat = 0xA9, A_TextData = 0xAB, A_XSpacingData = 0xAF,
                  A_YSpacingData = 0xB0, A_PageScale = 0x2B, A_ObjectType = 0xFE,
                  A_KMUMCommCode = 0xFF;

// Known attributes, indexed by findAttr. An id absent here is reported as unknown when it follows
// a value, and checkOp does not test it against the operator's lists.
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

// Where an operator may stand.
enum : uint8_t {
    // Each context is one bit, so an operator's ctx can allow several of them. checkContext works
    // out exactly one bit for the current position and tests it with &.
    C_OUT = 1,     // outside a session
    C_SESSION = 2, // in a session, no data source open
    C_SOURCE = 4,  // data source open, outside a page
    C_PAGE = 8,
    C_ANY = 15,
};

// D_REQUIRED: data must follow. D_OPTIONAL: data may follow. D_POINTS: data is wanted only when
// NumberOfPoints is given. D_NONE: data after the operator is an error.
enum DataRule : uint8_t { D_NONE, D_REQUIRED, D_OPTIONAL, D_POINTS };

// Multi-operator blocks inside which only their own operators may stand.
enum Block : uint8_t { B_NONE, B_IMAGE, B_PATTERN, B_FONTHEADER, B_CHAR, B_STREAM, B_SCAN };

// One operator: its tag, the contexts it may stand in, its data rule and the attribute ids it must
// and may carry. Any other known attribute on it is reported as not belonging.
struct OpDef {
    uint8_t tag;
    const char* name;
    uint8_t ctx;
    DataRule data;
    std::vector<uint8_t> required;
    std::vector<uint8_t> optional;
};

// Built once as a function-local static. findOp keeps pointers into this vector, so it must not
// change after it is built.
const std::vector<OpDef>& opDefs() {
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
    return defs;
}

// A 256-slot index by tag, filled on first use. Unknown tags give nullptr, which readOperator
// treats as fatal.
const OpDef* findOp(uint8_t tag) {
    static const auto table = [] {
        std::array<const OpDef*, 256> t{};
        for (const auto& d : opDefs())
            t[d.tag] = &d;
        return t;
    }();
    return table[tag];
}

// The id is 16 bits wide because tag 0xF9 carries a two-byte id. Ids of 256 and above are never
// known.
const AttrDef* findAttr(uint16_t id) {
    static const auto table = [] {
        std::array<const AttrDef*, 256> t{};
        for (const auto& d : kAttrs)
            t[d.id] = &d;
        return t;
    }();
    return id < 256 ? table[id] : nullptr;
}

// Names of the KMUMComm codes 0 to 15, indexed by code. checkOp uses codes 4 and 10 to start
// recording and 5 and 11 to stop it.
const char* const kCommands[16] = {
    "senddevmode",      "senddocname",    "startimagelink",   "endimagelink",
    "startspoolrensha", "endspoolrensha", "outputrensha",     "closerensha",
    "timestamp",        "opentmpbuf",     "startspooltmpbuf", "endspooltmpbuf",
    "outputtmpbuf",     "closetmpbuf",    "initcgs",          "pagestart",
};

// ---- Data types -----------------------------------------------------------------------

enum Base : uint8_t { T_UBYTE, T_UINT16, T_UINT32, T_SINT16, T_SINT32, T_REAL32, T_BAD };

// The low three bits give the base, where 0 to 5 are valid, and the high five give the shape. For
// example 0xD5 is a real32 pair and 0xC6 is invalid. Tags from 0xD8 to 0xDF fall to the default
// and are invalid.
Base baseOf(uint8_t tag) {
    uint8_t low = tag & 0x07;
    switch (tag & 0xF8) {
    case 0xC0:
    case 0xC8:
    case 0xD0:
    case 0xE0:
        return low <= 5 ? (Base)low : T_BAD;
    default:
        return T_BAD;
    }
}
bool isDataType(uint8_t tag) {
    // Only four blocks of six tags pass: 0xC0, 0xC8, 0xD0 and 0xE0, each plus 0 to 5.
    return tag >= 0xC0 && tag <= 0xEF && baseOf(tag) != T_BAD;
}
// Shapes: 0 scalar, 1 array, 2 pair, 3 box.
int shapeOf(uint8_t tag) {
    // Meaningful only for tags that isDataType accepts; any other high part maps to 3.
    switch (tag & 0xF8) {
    case 0xC0:
        return 0;
    case 0xC8:
        return 1;
    case 0xD0:
        return 2;
    default:
        return 3;
    }
}
size_t sizeOf(Base b) {
    // T_BAD would give 4, but a T_BAD tag never reaches the element reader.
    return b == T_UBYTE ? 1 : (b == T_UINT16 || b == T_SINT16) ? 2 : 4;
}

// K_INT admits signed and unsigned scalars but not real32. K_NUM admits any scalar base.
bool kindAllows(Kind k, uint8_t tag) {
    int shape = shapeOf(tag);
    Base b = baseOf(tag);
    switch (k) {
    case K_ENUM:
        return tag == 0xC0;
    case K_UINT:
        return shape == 0 && (b == T_UBYTE || b == T_UINT16 || b == T_UINT32);
    case K_INT:
        return shape == 0 && b != T_REAL32;
    case K_NUM:
        return shape == 0;
    case K_XY:
        return shape == 2;
    case K_BOX:
        return shape == 3;
    case K_ARRAY:
        return shape == 1;
    case K_ENUM_OR_ARRAY:
        return tag == 0xC0 || shape == 1;
    }
    return false;
}

std::string hexByte(unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%02X", v);
    return b;
}

bool isWhite(uint8_t b) {
    // The bytes skipped between items of the binary stream: NUL, HT through CR, and space.
    return b == 0x00 || (b >= 0x09 && b <= 0x0D) || b == 0x20;
}

// The PJL Universal Exit Language sequence. kUelLen is its length without the terminating NUL.
const char kUel[] = "\x1b%-12345X";
constexpr size_t kUelLen = 9;

// The language of a PJL line "@PJL ENTER LANGUAGE = NAME" in upper case,
// with or without blanks between the words and around "=", keywords in any
// case; false for any other line.
bool enterLanguage(const std::string& line, std::string& language) {
    // Callers pass only lines that begin with "@PJL". At least one blank must follow it, so
    // "@PJLENTER" fails. For example, "@PJL ENTER LANGUAGE=pclxl " gives "PCLXL", because blanks
    // at the end are cut.
    size_t i = 4; // after "@PJL"
    auto blanks = [&] {
        size_t from = i;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        return i > from;
    };
    auto word = [&](const char* w) {
        size_t n = std::strlen(w);
        // The subtraction cannot wrap, because i never passes line.size().
        if (line.size() - i < n || strncasecmp(line.c_str() + i, w, n) != 0) return false;
        i += n;
        return true;
    };
    if (!blanks() || !word("ENTER") || !blanks() || !word("LANGUAGE")) return false;
    blanks();
    if (i >= line.size() || line[i] != '=') return false;
    ++i;
    blanks();
    size_t end = line.find_last_not_of(" \t");
    language.clear();
    // If only blanks follow "=", end is at or before the "=", so the loop adds nothing. The
    // function still returns true with an empty name, which pjlSection reports as not PCL XL.
    for (size_t k = i; end != std::string::npos && k <= end; ++k)
        language += (char)std::toupper((unsigned char)line[k]);
    return true;
}

// ---- The reader ---------------------------------------------------------------------------

struct Fatal {};

// The header of the last BeginImage or BeginRastPattern. open is set only when all four sizing
// attributes were given, and checkRaster uses these values to work out the expected data length.
struct Image {
    bool open = false;
    unsigned mapping = 0, depth = 0, width = 0, height = 0;
};

// Walks the bytes once, front to back. Flags follow the nesting of session, data source, page and
// block. Operators are stored in the Dump only when keepOps_ is set; errors and counts are always
// kept.
class Reader {
  public:
    Reader(const uint8_t* p, size_t n, Dump& d, bool keepOps)
        : p_(p), n_(n), d_(d), keepOps_(keepOps) {}
    void run(Mode mode);

  private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    Dump& d_;
    bool keepOps_;
    // job_ means a PJL-wrapped job is being read. nest_ is false only in Fragment mode, where
    // every structure check is skipped.
    bool job_ = false, nest_ = true;
    // bindingBig_ is the byte order the stream header chose. big_ is the order in force now:
    // DataOrg on OpenDataSource changes it, and CloseDataSource restores bindingBig_.
    bool bindingBig_ = false, big_ = false;

    // Structure.
    bool session_ = false, source_ = false, page_ = false;
    // The renderer is recording a spool area: what it writes is page
    // content that the spool side replays inside a page later.
    bool recording_ = false;
    Block block_ = B_NONE;
    Image image_, pattern_;
    // BeginPage resets it, and PushGS and PopGS save and restore it. checkRaster reads 1 as one
    // channel and 2 as three.
    int colorSpace_ = 0; // 0 unknown
    std::vector<int> gsStack_;

    // The font header being gathered: its bytes so far and, for messages,
    // where each piece began in the header and in the stream.
    bool fontOpen_ = false;
    Font font_;
    std::vector<uint8_t> fontHeader_;
    // Each pair holds one ReadFontHeader piece's start within the gathered header and its offset
    // in the stream, for fontOffset.
    std::vector<std::pair<size_t, size_t>> fontPieces_;

    // The operator being gathered.
    bool pending_ = false;
    Value pendingValue_;
    size_t pendingOffset_ = 0;
    std::vector<Attr> attrs_;
    size_t attrsStart_ = SIZE_MAX;

    void error(size_t at, const std::string& msg) {
        // Errors are capped at 200, so a badly broken stream cannot grow the list without bound;
        // later errors are dropped without notice.
        if (d_.errors.size() < 200) d_.errors.push_back({at, msg});
    }
    [[noreturn]] void fatal(size_t at, const std::string& msg) {
        // Records the error, then unwinds to run(), which catches Fatal and keeps everything read
        // so far.
        error(at, msg);
        throw Fatal{};
    }
    // Written as k <= n_ - pos_ so that pos_ + k cannot overflow; this relies on pos_ never
    // passing n_.
    bool has(size_t k) const { return k <= n_ - pos_; }
    bool uelAt(size_t at) const {
        return n_ - at >= kUelLen && std::memcmp(p_ + at, kUel, kUelLen) == 0;
    }

    // `start` is where the item being read began, for the message.
    uint64_t readUInt(size_t bytes, const char* what, size_t start) {
        if (!has(bytes)) fatal(start, std::string("stream ends inside ") + what);
        // The byte order follows big_. For example, the bytes 01 02 read as 0x0201 when
        // little-endian and 0x0102 when big-endian.
        uint64_t v = 0;
        for (size_t i = 0; i < bytes; ++i) {
            uint64_t b = p_[pos_ + i];
            v |= big_ ? b << (8 * (bytes - 1 - i)) : b << (8 * i);
        }
        pos_ += bytes;
        return v;
    }
    double readElement(Base b, const char* what, size_t start) {
        uint64_t u = readUInt(sizeOf(b), what, start);
        switch (b) {
        case T_SINT16:
            // Signed types reinterpret the low 16 or 32 bits, so 0xFFFF read as sint16 gives -1.
            return (int16_t)(uint16_t)u;
        case T_SINT32:
            return (int32_t)(uint32_t)u;
        case T_REAL32: {
            // The real32 bit pattern is moved into a float with memcpy, not converted by value.
            uint32_t bits = (uint32_t)u;
            float f;
            std::memcpy(&f, &bits, 4);
            return f;
        }
        default:
            return (double)u;
        }
    }

    void readValue();
    void readAttrId();
    void readOperator();
    void takeData(Op& op, const OpDef* def);
    void checkOp(Op& op, const OpDef* def);
    void checkContext(const Op& op, const OpDef* def);
    void checkStructureClosed(size_t at, const char* where);
    void checkRaster(const Op& op, const Image& img, const char* what);
    void trackFont(const Op& op);
    size_t fontOffset(size_t at) const;
    void checkFontHeader(size_t endOffset);
    void checkGtSegment(size_t at, size_t size);
    void binary();
    void pjlSection();
    void streamHeader(const std::string& language);
};

// Expects pos_ at a data-type tag. An array's element count comes from a following ubyte or uint16
// length. A scalar holds 1 element, a pair 2 and a box 4. The value then waits in pendingValue_
// for its attribute id.
void Reader::readValue() {
    size_t at = pos_;
    uint8_t tag = p_[pos_++];
    // An earlier value still waiting is reported at its own offset and then replaced.
    if (pending_) error(pendingOffset_, "value is not followed by an attribute id");
    Value v;
    v.type = tag;
    Base b = baseOf(tag);
    int shape = shapeOf(tag);
    if (shape == 1) {
        if (!has(1)) fatal(at, "stream ends inside an array length");
        uint8_t lt = p_[pos_];
        if (lt != 0xC0 && lt != 0xC1) fatal(pos_, "array length is not a ubyte or uint16 value");
        ++pos_;
        uint64_t count = readUInt(lt == 0xC0 ? 1 : 2, "an array length", at);
        // The total is checked before reserving, so a large count cannot allocate memory the
        // stream cannot fill. count is at most 65535 and sizeOf at most 4, so the product cannot
        // overflow.
        if (count * sizeOf(b) > n_ - pos_)
            fatal(at, "array of " + std::to_string(count) + " elements runs past the end");
        v.v.reserve((size_t)count);
        for (uint64_t i = 0; i < count; ++i)
            v.v.push_back(readElement(b, "an array", at));
    } else {
        int k = shape == 0 ? 1 : shape == 2 ? 2 : 4;
        for (int i = 0; i < k; ++i)
            v.v.push_back(readElement(b, "a value", at));
    }
    pending_ = true;
    pendingValue_ = std::move(v);
    pendingOffset_ = at;
    if (attrsStart_ == SIZE_MAX) attrsStart_ = at;
}

// Tag 0xF8 carries a one-byte id and 0xF9 a two-byte id. The id is paired with the waiting value.
// An unknown id or a wrong value type is reported, but the attribute is still kept so that the
// listing shows it.
void Reader::readAttrId() {
    size_t at = pos_;
    uint8_t tag = p_[pos_++];
    uint16_t id = (uint16_t)readUInt(tag == 0xF8 ? 1 : 2, "an attribute id", at);
    if (attrsStart_ == SIZE_MAX) attrsStart_ = at;
    if (!pending_) {
        error(at, "attribute id " + hexByte(id) + " without a value");
        return;
    }
    pending_ = false;
    const AttrDef* def = findAttr(id);
    if (!def) {
        error(at, "unknown attribute " + hexByte(id));
    } else if (!kindAllows(def->kind, pendingValue_.type)) {
        error(pendingOffset_,
              std::string(def->name) + " cannot be a " + typeName(pendingValue_.type));
    }
    // A duplicate is reported, but both copies are kept; Op::find returns the first of them.
    for (const auto& a : attrs_)
        if (a.id == id) {
            error(at, "attribute " + (def ? std::string(def->name) : hexByte(id)) + " given twice");
            break;
        }
    attrs_.push_back({id, std::move(pendingValue_), pendingOffset_});
}

// Tag 0xFB carries a one-byte length and 0xFA a four-byte length. The data is recorded by offset
// and length and copied only when operators are kept; dataBytes counts it either way.
void Reader::takeData(Op& op, const OpDef* def) {
    bool wants = def->data == D_REQUIRED || def->data == D_OPTIONAL ||
                 (def->data == D_POINTS && op.find(A_NumberOfPoints));
    if (pos_ >= n_ || (p_[pos_] != 0xFA && p_[pos_] != 0xFB)) {
        // Missing data is an error unless the rule is D_OPTIONAL.
        if (wants && def->data != D_OPTIONAL)
            error(op.offset, op.name() + " without its embedded data");
        return;
    }
    size_t at = pos_;
    uint8_t tag = p_[pos_++];
    uint64_t len = readUInt(tag == 0xFB ? 1 : 4, "an embedded data length", at);
    // The length is compared with the bytes left rather than added to pos_, so it cannot overflow.
    // Running past the end is fatal, because the next item's position would be unknown.
    if (len > n_ - pos_)
        fatal(at, "embedded data of " + std::to_string(len) + " bytes runs past the end (" +
                      std::to_string(n_ - pos_) + " left)");
    // Data that no rule wants is still consumed, so reading stays in step with the stream.
    if (!wants) error(at, "embedded data after " + op.name() + ", which takes none");
    op.hasData = true;
    op.dataOffset = pos_;
    op.dataLength = (size_t)len;
    if (keepOps_) op.data.assign(p_ + pos_, p_ + pos_ + len);
    pos_ += (size_t)len;
    d_.dataBytes += (size_t)len;
}

// Checks the operator's block first, then its context bit, and only then changes state. Every
// error path returns before any state changes, so a misplaced BeginPage opens no page.
void Reader::checkContext(const Op& op, const OpDef* def) {
    if (!nest_) return;
    const uint8_t t = op.tag;
    // Blocks first: inside one only its own operators (and comments) stand.
    static const struct {
        Block b;
        uint8_t read, end;
    } blocks[] = {{B_IMAGE, 0xB1, 0xB2}, {B_PATTERN, 0xB4, 0xB5}, {B_FONTHEADER, 0x50, 0x51},
                  {B_CHAR, 0x53, 0x54},  {B_STREAM, 0x5C, 0x5D},  {B_SCAN, 0xB9, 0xB8}};
    // A block's Read and End operators belong only inside that block, and End closes it. For
    // example, EndImage with no open image is reported and changes nothing.
    for (const auto& bl : blocks) {
        bool inside = block_ == bl.b;
        if (t == bl.read || t == bl.end) {
            if (!inside) error(op.offset, op.name() + " outside its Begin operator");
            if (t == bl.end && inside) block_ = B_NONE;
            return;
        }
    }
    // Comment (0x47) and KMUMComm (0xFF) may stand inside any block.
    if (block_ != B_NONE && t != 0x47 && t != 0xFF) {
        error(op.offset, op.name() + " inside an open image, pattern, font, char, stream or scan");
        return;
    }
    // While recording_ is set, a data source with no page counts as C_PAGE, so the recorded page
    // operators pass.
    uint8_t here = !session_               ? C_OUT
                   : !source_              ? C_SESSION
                   : !page_ && !recording_ ? C_SOURCE
                                           : C_PAGE;
    if (!(def->ctx & here)) {
        // Indexed by the single context bit, 1, 2, 4 or 8; the other slots are never read.
        static const char* where[] = {"",
                                      "outside a session",
                                      "in a session without an open data source",
                                      "",
                                      "with a data source open and no page",
                                      "",
                                      "",
                                      "",
                                      "inside a page"};
        error(op.offset, op.name() + " is not allowed " + where[here]);
        return;
    }
    switch (t) {
    case 0x41:
        session_ = true;
        ++d_.sessions;
        break;
    case 0x42:
        session_ = false;
        break;
    case 0x48:
        source_ = true;
        break;
    case 0x49:
        source_ = false;
        // Closing the data source returns to the byte order of the stream header.
        big_ = bindingBig_;
        break;
    case 0x43:
        // Colour space and the graphics-state stack start afresh on each page.
        page_ = true;
        ++d_.pages;
        colorSpace_ = 0;
        gsStack_.clear();
        break;
    case 0x44:
        page_ = false;
        break;
    case 0xB0:
        block_ = B_IMAGE;
        break;
    case 0xB3:
        block_ = B_PATTERN;
        break;
    case 0x4F:
        block_ = B_FONTHEADER;
        break;
    case 0x52:
        block_ = B_CHAR;
        break;
    case 0x5B:
        block_ = B_STREAM;
        break;
    case 0xB6:
        block_ = B_SCAN;
        break;
    case 0x61:
        // The stack is capped at 256 entries. Pushes past the cap are dropped, so the pops that
        // follow restore older states.
        if (gsStack_.size() < 256) gsStack_.push_back(colorSpace_);
        break;
    case 0x60:
        if (gsStack_.empty()) {
            error(op.offset, "PopGS without a PushGS");
        } else {
            colorSpace_ = gsStack_.back();
            gsStack_.pop_back();
        }
        break;
    default:
        break;
    }
}

// Uncompressed raster data has a length the header fixes.
void Reader::checkRaster(const Op& op, const Image& img, const char* what) {
    // Checks the block only when the last Begin header was complete and the op has StartLine,
    // BlockHeight and CompressMode. Example: width 10, depth 2 (8 bits) and colour space 2 (3
    // channels) with the default padding of 4 give (240 + 7) / 8 = 30 bytes, rounded up to 32, so
    // a BlockHeight of 5 needs 160 bytes.
    if (!img.open) return;
    const Attr* start = op.find(A_StartLine);
    const Attr* height = op.find(A_BlockHeight);
    const Attr* comp = op.find(A_CompressMode);
    const Attr* bbl = op.find(A_BlockByteLength);
    const Attr* padA = op.find(A_PadBytesMultiple);
    if (!start || !height || !comp) return;
    uint64_t h = (uint64_t)height->value.at(0);
    if ((uint64_t)start->value.at(0) + h > img.height)
        error(op.offset, std::string(what) + " block runs past the source height");
    if (bbl && (uint64_t)bbl->value.at(0) != op.dataLength)
        error(op.offset, "BlockByteLength differs from the embedded data length");
    // The length is predicted only for CompressMode 0 with data present.
    if (comp->value.at(0) != 0 || !op.hasData) return;
    // ColorDepth 0, 1 and 2 mean 1, 4 and 8 bits. Any other depth, or an unknown colour space,
    // skips the length check.
    unsigned bits = img.depth == 0 ? 1 : img.depth == 1 ? 4 : img.depth == 2 ? 8 : 0;
    // ColorMapping 1 counts as one channel whatever the colour space is.
    unsigned channels = img.mapping == 1 ? 1 : colorSpace_ == 1 ? 1 : colorSpace_ == 2 ? 3 : 0;
    if (!bits || !channels) return;
    unsigned pad = padA ? (unsigned)padA->value.at(0) : 4;
    // A PadBytesMultiple of 0 is taken as 1, which keeps the rounding below from dividing by zero.
    if (pad == 0) pad = 1;
    uint64_t row = ((uint64_t)img.width * bits * channels + 7) / 8;
    row = (row + pad - 1) / pad * pad;
    if (row * h != op.dataLength)
        error(op.offset, std::string(what) + " carries " + std::to_string(op.dataLength) +
                             " bytes where the header asks for " + std::to_string(row * h));
}

// Checks the required and allowed attributes, then the rules of each operator. It also sets state
// that later bytes depend on: big_ from DataOrg, colorSpace_, image_ and pattern_, and recording_
// from KMUMComm codes. This runs even when checkContext rejected the operator.
void Reader::checkOp(Op& op, const OpDef* def) {
    // Required and allowed attributes.
    for (uint8_t id : def->required)
        if (!op.find(id)) error(op.offset, op.name() + " lacks " + findAttr(id)->name);
    for (const auto& a : op.attrs) {
        bool known = std::count(def->required.begin(), def->required.end(), a.id) ||
                     std::count(def->optional.begin(), def->optional.end(), a.id);
        // Unknown ids were already reported by readAttrId, so only known ones are tested here.
        if (!known && findAttr(a.id))
            error(a.offset, std::string(findAttr(a.id)->name) + " does not belong to " + op.name());
    }
    auto count = [&](std::initializer_list<uint8_t> ids) {
        int k = 0;
        for (uint8_t id : ids)
            k += op.find(id) != nullptr;
        return k;
    };
    // u() dereferences find() without a test, so each caller checks that the attribute is present
    // first.
    auto u = [&](uint8_t id) { return (uint64_t)op.find(id)->value.at(0); };

    switch (op.tag) {
    case 0x43: // BeginPage
        if (count({A_MediaSize, A_CustomMediaSize}) > 1)
            error(op.offset, "BeginPage gives both MediaSize and CustomMediaSize");
        if (!!op.find(A_CustomMediaSize) != !!op.find(A_CustomMediaSizeUnits))
            error(op.offset, "CustomMediaSize and CustomMediaSizeUnits go together");
        if (count({A_SimplexPageMode, A_DuplexPageMode}) > 1)
            error(op.offset, "BeginPage gives both SimplexPageMode and DuplexPageMode");
        if (op.find(A_DuplexPageSide) && !op.find(A_DuplexPageMode))
            error(op.offset, "DuplexPageSide without DuplexPageMode");
        break;
    case 0x48: // OpenDataSource
        if (op.find(A_DataOrg)) {
            // DataOrg 0 selects big-endian and 1 little-endian. The choice applies to every value
            // after this operator until CloseDataSource.
            uint64_t org = u(A_DataOrg);
            if (org > 1)
                error(op.offset, "DataOrg " + std::to_string(org) + " is not a binary order");
            else
                big_ = org == 0;
        }
        break;
    case 0x50: // ReadFontHeader
        if (op.find(A_FontHeaderLength) && op.hasData && u(A_FontHeaderLength) != op.dataLength)
            error(op.offset, "FontHeaderLength differs from the embedded data length");
        break;
    case 0x53: // ReadChar
        if (op.find(A_CharDataSize) && op.hasData && u(A_CharDataSize) != op.dataLength)
            error(op.offset, "CharDataSize differs from the embedded data length");
        break;
    case 0x5C: // ReadStream
        if (op.find(A_StreamDataLength) && op.hasData && u(A_StreamDataLength) != op.dataLength)
            error(op.offset, "StreamDataLength differs from the embedded data length");
        break;
    case 0x63: // SetBrushSource
    case 0x79: // SetPenSource
    {
        uint8_t nul = op.tag == 0x63 ? A_NullBrush : A_NullPen;
        // Exactly one colour source may be given: RGBColor, GrayLevel, the operator's Null
        // attribute, or PatternSelectID.
        if (count({A_RGBColor, A_GrayLevel, nul, A_PatternSelectID}) != 1)
            error(op.offset, op.name() + " needs exactly one colour source");
        if ((op.find(A_PatternOrigin) || op.find(A_NewDestinationSize)) &&
            !op.find(A_PatternSelectID))
            error(op.offset, "PatternOrigin and NewDestinationSize need a PatternSelectID");
        if (const Attr* rgb = op.find(A_RGBColor); rgb && rgb->value.v.size() != 3)
            error(rgb->offset, "RGBColor needs 3 values");
        break;
    }
    case 0x6A: { // SetColorSpace
        if (!!op.find(A_PaletteDepth) != !!op.find(A_PaletteData))
            error(op.offset, "PaletteDepth and PaletteData go together");
        // Recorded before the ObjectType checks, so a later ReadImage uses it even if those checks
        // fail.
        if (op.find(A_ColorSpace)) colorSpace_ = (int)u(A_ColorSpace);
        const Attr* ot = op.find(A_ObjectType);
        // In Raw mode every SetColorSpace must carry ObjectType. Outside a job it must be 0 to 2
        // and come last, compared by address with the last attribute.
        if (d_.mode == Mode::Raw && !ot)
            error(op.offset, "SetColorSpace without the ObjectType the spool side needs");
        if (ot && !job_) {
            if (u(A_ObjectType) > 2)
                error(ot->offset,
                      "ObjectType " + std::to_string(u(A_ObjectType)) + " is not 0, 1 or 2");
            if (&op.attrs.back() != ot)
                error(ot->offset, "ObjectType is not the last attribute of SetColorSpace");
        }
        break;
    }
    case 0x70: // SetLineDash
        if (count({A_LineDashStyle, A_SolidLine}) != 1)
            error(op.offset, "SetLineDash needs LineDashStyle or SolidLine");
        if (op.find(A_DashOffset) && !op.find(A_LineDashStyle))
            error(op.offset, "DashOffset without LineDashStyle");
        break;
    case 0x77: // SetPageScale
        // Measure together with UnitsPerMeasure is accepted in place of PageScale.
        if (!op.find(A_PageScale) && !(op.find(A_Measure) && op.find(A_UnitsPerMeasure)))
            error(op.offset, "SetPageScale needs PageScale");
        // A printer rejects the page of a scale that is not above 0.
        if (const Attr* scale = op.find(A_PageScale);
            scale && (scale->value.at(0) <= 0 || scale->value.at(1) <= 0))
            error(scale->offset, "PageScale " + formatValue(scale->value) + " is not above 0");
        break;
    case 0x93:
    case 0x95:
    case 0x9B:
    case 0x9D: { // paths with one point set or a point list
        bool bezier = op.tag == 0x93 || op.tag == 0x95;
        // The op gives either a point list (NumberOfPoints and PointType, with the points in data)
        // or its points as attributes; giving both, or neither, is an error.
        bool list = op.find(A_NumberOfPoints) || op.find(A_PointType);
        bool single = bezier ? count({A_ControlPoint1, A_ControlPoint2, A_EndPoint}) > 0
                             : op.find(A_EndPoint) != nullptr;
        if (list == single) {
            error(op.offset, op.name() + " needs either a point list or its points");
        } else if (list) {
            if (!op.find(A_NumberOfPoints) || !op.find(A_PointType)) {
                error(op.offset, "NumberOfPoints and PointType go together");
            } else {
                uint64_t type = u(A_PointType), n = u(A_NumberOfPoints);
                if (type > 3) {
                    error(op.offset, "PointType " + std::to_string(type) + " is unknown");
                } else if (op.hasData) {
                    // PointType 0 and 1 take 2 bytes a point, and 2 and 3 take 4. For example, 6
                    // points of type 2 need 24 bytes.
                    uint64_t want = n * (type < 2 ? 2 : 4);
                    if (want != op.dataLength)
                        error(op.offset, op.name() + " carries " + std::to_string(op.dataLength) +
                                             " bytes for " + std::to_string(n) + " points");
                }
                // A Bezier list holds 3 points a curve, so the count must be a multiple of 3.
                if (bezier && n % 3 != 0)
                    error(op.offset,
                          op.name() + " of " + std::to_string(n) + " points is not whole curves");
            }
        } else if (bezier && count({A_ControlPoint1, A_ControlPoint2, A_EndPoint}) != 3) {
            error(op.offset, op.name() + " needs ControlPoint1, ControlPoint2 and EndPoint");
        }
        break;
    }
    case 0xA8:
    case 0xA9: { // Text
        const Attr* text = op.find(A_TextData);
        for (uint8_t id : {A_XSpacingData, A_YSpacingData})
            if (const Attr* s = op.find(id); s && text && s->value.v.size() != text->value.v.size())
                error(s->offset,
                      std::string(findAttr(id)->name) + " differs in length from TextData");
        break;
    }
    case 0xB0:
    case 0xB3: { // BeginImage, BeginRastPattern
        Image& img = op.tag == 0xB0 ? image_ : pattern_;
        // Reset first, so a header that lacks one of the four attributes leaves the following
        // blocks unchecked rather than checked against the previous image.
        img = Image{};
        if (op.find(A_ColorMapping) && op.find(A_ColorDepth) && op.find(A_SourceWidth) &&
            op.find(A_SourceHeight)) {
            img.open = true;
            img.mapping = (unsigned)u(A_ColorMapping);
            img.depth = (unsigned)u(A_ColorDepth);
            img.width = (unsigned)u(A_SourceWidth);
            img.height = (unsigned)u(A_SourceHeight);
            if (img.depth > 2)
                error(op.offset, "ColorDepth " + std::to_string(img.depth) + " is unknown");
            if (img.mapping > 1)
                error(op.offset, "ColorMapping " + std::to_string(img.mapping) + " is unknown");
        }
        break;
    }
    case 0xB1:
        checkRaster(op, image_, "ReadImage");
        break;
    case 0xB4:
        checkRaster(op, pattern_, "ReadRastPattern");
        break;
    case 0xFF: { // KMUMComm
        ++d_.privateCommands;
        const Attr* c = op.find(A_KMUMCommCode);
        if (!c) break;
        // A code that is not a ubyte was already reported by the kind check in readAttrId.
        if (c->value.type != 0xC0) break; // reported with the attribute
        unsigned code = (unsigned)c->value.at(0);
        if (code > 15) {
            error(c->offset, "private command code " + std::to_string(code) + " is unknown");
            break;
        }
        // A command with no data counts as length 0 in the rules below.
        size_t len = op.hasData ? op.dataLength : 0;
        // Recording starts and stops before the length rules run, so a wrong length does not
        // change it.
        if (code == 4 || code == 10) recording_ = true;
        if (code == 5 || code == 11) recording_ = false;
        switch (code) {
        case 0:
            if (len != 2072)
                error(op.offset, "senddevmode carries " + std::to_string(len) +
                                     " bytes, not the 2072 of a DEVMODE");
            break;
        case 1:
            // Only the presence of data and an even length are checked.
            if (!op.hasData || len % 2 != 0)
                error(op.offset, "senddocname needs a UTF-16 name (at least two zero bytes)");
            break;
        case 8:
            if (op.hasData && len == 0) error(op.offset, "timestamp with an empty label block");
            break;
        case 10:
        case 12:
        case 15:
            if (len != 4)
                error(op.offset, std::string(kCommands[code]) + " needs 4 bytes of data, not " +
                                     std::to_string(len));
            break;
        default:
            if (op.hasData)
                error(op.offset, std::string(kCommands[code]) + " carries data it does not take");
        }
        break;
    }
    default:
        break;
    }
}

// Expects pos_ at an operator tag. An unknown tag is fatal, because the length of what follows
// cannot be known. The gathered attributes move into the op, then its data is taken; that must
// come before the checks, which compare lengths with the data. Context, op rules and font tracking
// then run in that order.
void Reader::readOperator() {
    size_t at = pos_;
    uint8_t tag = p_[pos_];
    const OpDef* def = findOp(tag);
    if (!def) fatal(at, "illegal tag " + hexByte(tag));
    ++pos_;
    if (pending_) {
        error(pendingOffset_, "value is not followed by an attribute id");
        pending_ = false;
    }
    Op op;
    op.offset = at;
    op.tag = tag;
    op.attrs = std::move(attrs_);
    // attrs_ is cleared explicitly after the move, so the next operator starts with an empty list.
    attrs_.clear();
    attrsStart_ = SIZE_MAX;
    takeData(op, def);
    // A printer job may hold neither the private operator nor the private ObjectType attribute.
    if (job_ && tag == 0xFF) error(at, "private operator KMUMComm in a printer job");
    if (job_)
        if (const Attr* a = op.find(A_ObjectType))
            error(a->offset, "private attribute ObjectType in a printer job");
    checkContext(op, def);
    checkOp(op, def);
    trackFont(op);
    if (keepOps_) d_.ops.push_back(std::move(op));
}

// Big-endian reads for the font header, whose fields are big-endian whatever order the stream
// uses. The caller keeps at + 3 inside the buffer.
uint32_t be32At(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}
uint16_t be16At(const std::vector<uint8_t>& b, size_t at) {
    return (uint16_t)(b[at] << 8 | b[at + 1]);
}

// A segment or table tag as text, or its hex value when it is not printable.
std::string tagText(const uint8_t* t, size_t n) {
    // One unprintable byte switches the whole tag to hex; for example, 'G' followed by 0x01 gives
    // "0x4701".
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (t[i] < 0x20 || t[i] >= 0x7F) {
            s = "0x";
            for (size_t k = 0; k < n; ++k)
                s += hexByte(t[k]).substr(2);
            return s;
        }
        s.push_back((char)t[i]);
    }
    return s;
}

// Font headers arrive in ReadFontHeader pieces of at most 65535 bytes; the
// font's header is their concatenation, checked at EndFontHeader.
void Reader::trackFont(const Op& op) {
    switch (op.tag) {
    case 0x4F: // BeginFontHeader
        fontOpen_ = true;
        font_ = Font{};
        font_.offset = op.offset;
        if (const Attr* n = op.find(A_FontName)) font_.name = n->value.text();
        fontHeader_.clear();
        fontPieces_.clear();
        break;
    case 0x50: // ReadFontHeader
        // Pieces outside a BeginFontHeader are ignored. The pair is stored before the bytes are
        // appended, so its start is this piece's first byte.
        if (fontOpen_ && op.hasData) {
            fontPieces_.push_back({fontHeader_.size(), op.dataOffset});
            fontHeader_.insert(fontHeader_.end(), p_ + op.dataOffset,
                               p_ + op.dataOffset + op.dataLength);
        }
        break;
    case 0x51: // EndFontHeader
        if (fontOpen_) {
            checkFontHeader(op.offset);
            fontOpen_ = false;
            fontHeader_.clear();
            // The font is listed even when its header had errors.
            d_.fonts.push_back(std::move(font_));
        }
        break;
    default:
        break;
    }
}

// The stream offset of byte `at` of the font header being checked.
size_t Reader::fontOffset(size_t at) const {
    // Pieces are stored in rising start order, so the last one with start <= at wins. For example,
    // with pieces (0, 100) and (10, 500), header byte 12 maps to stream offset 502.
    size_t where = font_.offset;
    for (const auto& [start, stream] : fontPieces_)
        if (start <= at) where = stream + (at - start);
    return where;
}

// Reads byte 0 as the format, byte 4 as the technology and bytes 6 and 7 as the character count,
// then walks segments from byte 8. Each segment has a 2-byte tag and a 4-byte big-endian size, and
// a NULL segment (FF FF) of size 0 ends the header.
void Reader::checkFontHeader(size_t endOffset) {
    const std::vector<uint8_t>& h = fontHeader_;
    font_.headerBytes = h.size();
    const std::string who = "font \"" + font_.name + "\": ";
    auto bad = [&](size_t at, const std::string& msg) { error(fontOffset(at), who + msg); };
    if (h.size() < 8) {
        error(fontPieces_.empty() ? endOffset : fontOffset(0),
              who + "header of " + std::to_string(h.size()) +
                  " bytes, shorter than its 8 fixed bytes");
        return;
    }
    if (h[0] != 0) bad(0, "header format " + std::to_string(h[0]) + " is not 0");
    font_.technology = h[4];
    font_.characters = be16At(h, 6);
    if (h[4] != 1 && h[4] != 254)
        bad(4, "font scaling technology " + std::to_string(h[4]) +
                   " is neither TrueType (1) nor bitmap (254)");
    size_t at = 8;
    bool ended = false;
    while (at < h.size()) {
        if (h.size() - at < 6) {
            bad(at, "segment header cut short: " + std::to_string(h.size() - at) + " bytes left");
            return;
        }
        const bool isNull = h[at] == 0xFF && h[at + 1] == 0xFF;
        const std::string tag = isNull ? "NULL" : tagText(&h[at], 2);
        const uint32_t size = be32At(h, at + 2);
        // Compared with the bytes left rather than added to at, so the sum cannot overflow.
        if (size > h.size() - at - 6) {
            bad(at, "segment " + tag + " of " + std::to_string(size) +
                        " bytes runs past the header (" + std::to_string(h.size() - at - 6) +
                        " left)");
            return;
        }
        // A repeated tag is reported but still listed.
        if (std::count(font_.segments.begin(), font_.segments.end(), tag))
            bad(at, "segment " + tag + " appears twice");
        font_.segments.push_back(tag);
        if (isNull) {
            if (size != 0) bad(at, "NULL segment of " + std::to_string(size) + " bytes, not 0");
            if (at + 6 + size != h.size())
                bad(at, "NULL segment is not the last: " +
                            std::to_string(h.size() - at - 6 - size) + " bytes follow it");
            ended = true;
            break;
        }
        if (tag == "BR" && size != 4)
            bad(at, "BR segment of " + std::to_string(size) + " bytes, not 4");
        if (tag == "GT") checkGtSegment(at + 6, size);
        at += 6 + (size_t)size;
    }
    // Reported at the header's last byte, because no segment starts there.
    if (!ended) bad(h.size() - 1, "header does not end with the NULL segment");
    if (font_.technology == 1 &&
        !std::count(font_.segments.begin(), font_.segments.end(), std::string("GT")))
        bad(8, "TrueType header without a GT segment");
}

// The "GT" segment: an sfnt offset table whose directory and tables lie
// inside the segment.
void Reader::checkGtSegment(size_t at, size_t size) {
    const std::vector<uint8_t>& h = fontHeader_;
    const std::string who = "font \"" + font_.name + "\": ";
    // The segment begins with a 12-byte offset table whose bytes 4 and 5 give the table count.
    // Each 16-byte directory entry holds the table's offset at +8 and its length at +12, both from
    // the segment start.
    if (size < 12) {
        error(fontOffset(at), who + "GT segment of " + std::to_string(size) +
                                  " bytes has no room for its offset table");
        return;
    }
    const size_t n = be16At(h, at + 4);
    // For example, 9 tables need 12 + 144 = 156 bytes before any table data.
    const size_t dir = 12 + 16 * n;
    if (dir > size) {
        error(fontOffset(at + 4), who + "GT directory of " + std::to_string(n) +
                                      " entries runs past the segment of " + std::to_string(size) +
                                      " bytes");
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t e = at + 12 + 16 * i;
        const uint64_t offset = be32At(h, e + 8), length = be32At(h, e + 12);
        if (!offset && !length) continue; // "gdir", or a slot the font left empty
        // A table must lie between the end of the directory and the end of the segment. The length
        // is compared with size - offset only after offset <= size has been checked, so nothing
        // wraps.
        if (offset < dir || offset > size || length > size - offset)
            error(fontOffset(e), who + "GT table " + tagText(&h[e], 4) + " at " +
                                     std::to_string(offset) + " of " + std::to_string(length) +
                                     " bytes lies outside the segment's tables (" +
                                     std::to_string(dir) + " to " + std::to_string(size) + ")");
    }
}

// Reports whatever is still open, then clears all structure, so the next binary section of a job
// starts fresh. In Fragment mode none of this runs.
void Reader::checkStructureClosed(size_t at, const char* where) {
    if (!nest_) return;
    if (pending_ || !attrs_.empty())
        error(attrsStart_ == SIZE_MAX ? at : attrsStart_,
              std::string("attributes without an operator ") + where);
    if (block_ != B_NONE)
        error(at, std::string("an image, pattern, font, char, stream or scan is open ") + where);
    if (page_) error(at, std::string("a page is open ") + where);
    if (source_) error(at, std::string("a data source is open ") + where);
    if (session_) error(at, std::string("a session is open ") + where);
    page_ = source_ = session_ = recording_ = false;
    block_ = B_NONE;
}

// The binary stream, up to a UEL (job) or the end.
void Reader::binary() {
    // Dispatches on each byte: blanks are skipped, then values, attribute ids and embedded data
    // are read, and any other byte is taken as an operator. In a job a UEL ends the section; any
    // other ESC byte is fatal.
    while (pos_ < n_) {
        uint8_t b = p_[pos_];
        if (b == 0x1B) {
            if (job_ && uelAt(pos_)) break;
            fatal(pos_, "escape byte inside the binary stream");
        }
        if (isWhite(b)) {
            ++pos_;
        } else if (isDataType(b)) {
            readValue();
        } else if (b == 0xF8 || b == 0xF9) {
            readAttrId();
        } else if (b == 0xFA || b == 0xFB) {
            // Embedded data is read only by takeData straight after its operator, so a data tag
            // met here is fatal.
            fatal(pos_, "embedded data without an operator that takes it");
        } else {
            readOperator();
        }
    }
    checkStructureClosed(pos_, job_ ? "at the closing UEL" : "at the end of the stream");
    // In Fragment mode the structure is not checked, but attributes left without an operator are
    // still reported.
    if (!nest_ && (pending_ || !attrs_.empty()))
        error(attrsStart_ == SIZE_MAX ? pos_ : attrsStart_,
              "attributes without an operator at the end");
}

// For example ") HP-PCL XL;2;0;comment". The first byte is the binding, ')' for little-endian and
// '(' for big-endian. A space, the language name, ";class;revision" and optional ";text" follow.
void Reader::streamHeader(const std::string& language) {
    size_t at = pos_;
    uint8_t binding = p_[pos_];
    const uint8_t* nl = (const uint8_t*)std::memchr(p_ + pos_, '\n', n_ - pos_);
    if (!nl) fatal(at, "stream header has no line end");
    std::string line((const char*)p_ + pos_, (const char*)nl);
    pos_ = (size_t)(nl - p_) + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    d_.streamHeader = line;
    if (binding == '\'') fatal(at, "ASCII stream binding is not supported");
    if (binding != '(' && binding != ')') fatal(at, "stream header without a binding byte");
    bindingBig_ = big_ = binding == '(';
    if (line.size() < 2 || line[1] != ' ') fatal(at, "stream header: no space after the binding");
    std::string rest = line.substr(2);
    size_t semi = rest.find(';');
    if (semi == std::string::npos) fatal(at, "stream header: no language name");
    std::string name = rest.substr(0, semi);
    // ";class;revision", then free text (a comment, the generator's name)
    // after a further ";".
    unsigned cls = 0, rev = 0;
    int used = 0;
    // %n gives how far the match got, so anything after the revision other than ';' fails. For
    // example, ";2;0x" is rejected.
    if (std::sscanf(rest.c_str() + semi, ";%u;%u%n", &cls, &rev, &used) != 2 ||
        (semi + used < rest.size() && rest[semi + used] != ';'))
        fatal(at, "stream header: no class and revision");
    if (name != "HP-PCL XL" && name != "KPR5")
        error(at, "stream header names the language \"" + name + "\"");
    // Only class 1 with any revision, and class 2.0, pass.
    if (cls != 1 && !(cls == 2 && rev == 0))
        error(at, "stream header asks for class " + std::to_string(cls) + "." +
                      std::to_string(rev) + ", which a 2.0 printer does not read");
    if (language.empty()) {
        error(at, "stream header without ENTER LANGUAGE");
    } else if ((language == "PCLXL") != (name == "HP-PCL XL") ||
               (language == "KPR5") != (name == "KPR5")) {
        error(at, "stream header \"" + name + "\" does not match ENTER LANGUAGE=" + language);
    }
}

// Walks a job as UELs, blank line ends, PJL lines and binary sections, each section opened by its
// stream header. language is cleared at every UEL, so an ENTER LANGUAGE applies only within its
// own section.
void Reader::pjlSection() {
    std::string language;
    bool sawBinary = false, uelAfterBinary = false;
    if (!uelAt(0)) error(0, "job does not start with a UEL");
    while (pos_ < n_) {
        if (uelAt(pos_)) {
            pos_ += kUelLen;
            ++d_.uels;
            // A UEL after a binary section is that section's closing UEL. The next binary section
            // clears the flag, so the last section must be closed on its own.
            if (sawBinary) uelAfterBinary = true;
            language.clear();
            continue;
        }
        uint8_t b = p_[pos_];
        if (b == '\r' || b == '\n') {
            ++pos_;
            continue;
        }
        if (n_ - pos_ >= 4 && std::memcmp(p_ + pos_, "@PJL", 4) == 0) {
            const uint8_t* nl = (const uint8_t*)std::memchr(p_ + pos_, '\n', n_ - pos_);
            if (!nl) fatal(pos_, "PJL line has no line end");
            std::string line((const char*)p_ + pos_, (const char*)nl);
            pos_ = (size_t)(nl - p_) + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            d_.pjl.push_back(line);
            if (enterLanguage(line, language)) {
                if (language != "PCLXL" && language != "KPR5")
                    error(pos_, "ENTER LANGUAGE=" + language + " is not PCL XL");
                if (pos_ >= n_) fatal(pos_, "job ends after ENTER LANGUAGE");
                // The stream header must follow ENTER LANGUAGE directly, with no further lines in
                // between.
                if (p_[pos_] != '(' && p_[pos_] != ')' && p_[pos_] != '\'')
                    fatal(pos_, "no stream header after ENTER LANGUAGE");
            }
            continue;
        }
        // A binding byte and a space start a header even without ENTER LANGUAGE; streamHeader then
        // reports the missing language.
        if ((b == '(' || b == ')' || b == '\'') && n_ - pos_ >= 2 && p_[pos_ + 1] == ' ') {
            streamHeader(language);
            sawBinary = true;
            uelAfterBinary = false;
            binary();
            continue;
        }
        fatal(pos_, "neither PJL, a UEL nor a stream header");
    }
    if (!sawBinary)
        error(pos_, "job holds no PCL XL stream");
    else if (!uelAfterBinary)
        error(pos_, "job ends without a closing UEL");
}

void Reader::run(Mode mode) {
    if (mode == Mode::Auto) {
        // Auto mode takes the input as a job when it starts with ESC, with "@PJL", or with a '('
        // or ')' binding and a space; anything else is read as a raw renderer stream.
        bool jobLike = (n_ > 0 && p_[0] == 0x1B) || (n_ >= 4 && std::memcmp(p_, "@PJL", 4) == 0) ||
                       (n_ >= 2 && (p_[0] == '(' || p_[0] == ')') && p_[1] == ' ');
        mode = jobLike ? Mode::Job : Mode::Raw;
    }
    d_.mode = mode;
    job_ = mode == Mode::Job;
    nest_ = mode != Mode::Fragment;
    // A fatal error ends the reading early, and the Dump keeps everything gathered up to that
    // point.
    try {
        if (job_)
            pjlSection();
        else
            binary();
    } catch (const Fatal&) {
    }
}

} // namespace

// ---- Public interface ---------------------------------------------------------------------

bool Value::isArray() const {
    // True for tags 0xC8 to 0xCD.
    return shapeOf(type) == 1 && baseOf(type) != T_BAD;
}

std::string Value::text() const {
    std::string s;
    // Each element becomes its low byte, so the result reads as text only for ubyte arrays such as
    // FontName.
    for (double d : v)
        s.push_back((char)(unsigned char)(unsigned)d);
    return s;
}

std::string Op::name() const {
    const char* n = operatorName(tag);
    std::string s = n ? n : hexByte(tag);
    // KMUMComm gets its command appended when its code is a single known value, for example
    // "KMUMComm(timestamp)" for code 8.
    if (tag == 0xFF)
        if (const Attr* c = find(0xFF); c && c->value.v.size() == 1)
            if (const char* cmd = commandName((unsigned)c->value.at(0)))
                s += std::string("(") + cmd + ")";
    return s;
}

const Attr* Op::find(uint16_t id) const {
    for (const auto& a : attrs)
        if (a.id == id) return &a;
    return nullptr;
}

std::vector<std::string> Dump::opNames() const {
    std::vector<std::string> names;
    names.reserve(ops.size());
    for (const auto& op : ops)
        names.push_back(op.name());
    return names;
}

const char* operatorName(uint8_t tag) {
    const OpDef* d = findOp(tag);
    return d ? d->name : nullptr;
}

const char* attributeName(uint16_t id) {
    const AttrDef* d = findAttr(id);
    return d ? d->name : nullptr;
}

const char* typeName(uint8_t tag) {
    static const char* const bases[] = {"ubyte", "uint16", "uint32", "sint16", "sint32", "real32"};
    static const char* const shapes[] = {"", "_array", "_xy", "_box"};
    // Each name is built on first use and cached per tag in a static array, so the returned
    // pointer stays valid until the program ends.
    static std::string names[256];
    if (!isDataType(tag)) return "unknown type";
    std::string& s = names[tag];
    if (s.empty()) s = std::string(bases[baseOf(tag)]) + shapes[shapeOf(tag)];
    return s.c_str();
}

const char* commandName(unsigned code) {
    return code < 16 ? kCommands[code] : nullptr;
}

Dump parse(const uint8_t* bytes, size_t size, Mode mode, Keep keep) {
    Dump d;
    // The Dump reports the caller's size even when bytes is null, in which case nothing is read.
    d.size = size;
    if (!bytes) size = 0;
    Reader r(bytes, size, d, keep == Keep::Everything);
    r.run(mode);
    return d;
}

// Starts with the type name. A ubyte array whose elements are all printable ASCII is shown as
// quoted text, cut to 64 characters. Any other value lists up to 16 elements, for example
// "uint16_xy(100,200)"; real32 values use %g.
std::string formatValue(const Value& value) {
    std::ostringstream o;
    o << typeName(value.type);
    auto num = [&](double x) {
        if (baseOf(value.type) == T_REAL32) {
            char b[32];
            std::snprintf(b, sizeof b, "%g", x);
            o << b;
        } else {
            o << (long long)x;
        }
    };
    if (value.isArray()) {
        o << "[" << value.v.size() << "]";
        bool printable = baseOf(value.type) == T_UBYTE && !value.v.empty() &&
                         std::all_of(value.v.begin(), value.v.end(),
                                     [](double x) { return x >= 0x20 && x < 0x7F; });
        if (printable) {
            std::string t = value.text();
            if (t.size() > 64) t = t.substr(0, 64) + "...";
            o << "\"" << t << "\"";
            return o.str();
        }
    }
    o << "(";
    size_t shown = std::min<size_t>(value.v.size(), 16);
    for (size_t i = 0; i < shown; ++i) {
        if (i) o << ",";
        num(value.v[i]);
    }
    if (shown < value.v.size()) o << ",...";
    o << ")";
    return o.str();
}

std::string formatOp(const Op& op) {
    std::ostringstream o;
    char off[24];
    // The offset is printed as eight hex digits.
    std::snprintf(off, sizeof off, "%08zx", op.offset);
    o << off << "  " << op.name();
    for (const auto& a : op.attrs) {
        const char* n = attributeName(a.id);
        o << " " << (n ? n : hexByte(a.id)) << "=" << formatValue(a.value);
    }
    if (op.hasData) o << " [data " << op.dataLength << " bytes]";
    return o.str();
}

std::string formatFont(const Font& font) {
    std::ostringstream o;
    char off[24];
    std::snprintf(off, sizeof off, "%08zx", font.offset);
    o << off << "  font \"" << font.name << "\": ";
    if (font.technology == 1)
        o << "TrueType";
    else if (font.technology == 254)
        o << "bitmap";
    else
        o << "technology " << font.technology;
    o << ", " << font.characters << " characters, segments";
    for (const auto& s : font.segments)
        o << " " << s;
    o << ", " << font.headerBytes << " header bytes";
    return o.str();
}

// Prints the PJL lines, the stream header, the operators, the fonts, the errors and a summary
// line, in that order. Errors are listed after all operators rather than beside the ones they
// concern.
void print(const Dump& dump, std::ostream& out) {
    for (const auto& line : dump.pjl)
        out << "PJL       " << line << "\n";
    if (!dump.streamHeader.empty()) out << "HEADER    " << dump.streamHeader << "\n";
    for (const auto& op : dump.ops)
        out << formatOp(op) << "\n";
    for (const auto& font : dump.fonts)
        out << formatFont(font) << "\n";
    for (const auto& e : dump.errors) {
        char off[48];
        std::snprintf(off, sizeof off, "error at offset %zu (0x%zx): ", e.offset, e.offset);
        out << off << e.message << "\n";
    }
    out << "summary: " << dump.size << " bytes, " << dump.ops.size() << " operators, "
        << dump.sessions << " sessions, " << dump.pages << " pages, " << dump.privateCommands
        << " private commands, " << dump.dataBytes << " bytes of embedded data, "
        << dump.errors.size() << " errors\n";
}

} // namespace xld
