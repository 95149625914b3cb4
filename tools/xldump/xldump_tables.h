// The language's tables as the dumper reads them: attributes, operators,
// data types and the renderer's private commands. The dumper keeps tables of
// its own on purpose rather than sharing the encoder's tag header: it is an
// independent checker of what the encoder writes, so a wrong id on one side
// shows up as a disagreement instead of passing on both.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace xld::detail {

// ---- The language's tables ---------------------------------------------------------

// What an attribute's value may be, as a printer checks it.
enum Kind : uint8_t {
    K_ENUM,  // ubyte
    K_UINT,  // ubyte, uint16, uint32
    K_INT,   // any integer scalar
    K_NUM,   // any scalar
    K_XY,    // any pair
    K_BOX,   // any box
    K_ARRAY, // any array
    K_ENUM_OR_ARRAY,
};

struct AttrDef {
    uint8_t id;
    const char* name;
    Kind kind;
};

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

// Where an operator may stand.
enum : uint8_t {
    C_OUT = 1,     // outside a session
    C_SESSION = 2, // in a session, no data source open
    C_SOURCE = 4,  // data source open, outside a page
    C_PAGE = 8,
    C_ANY = 15,
};

enum DataRule : uint8_t { D_NONE, D_REQUIRED, D_OPTIONAL, D_POINTS };

// Multi-operator blocks inside which only their own operators may stand.
enum Block : uint8_t { B_NONE, B_IMAGE, B_PATTERN, B_FONTHEADER, B_CHAR, B_STREAM, B_SCAN };

struct OpDef {
    uint8_t tag;
    const char* name;
    uint8_t ctx;
    DataRule data;
    std::vector<uint8_t> required;
    std::vector<uint8_t> optional;
};

// Every operator of the language and the renderer's private command.
const std::vector<OpDef>& opDefs();
const OpDef* findOp(uint8_t tag);
const AttrDef* findAttr(uint16_t id);

// ---- Data types -----------------------------------------------------------------------

enum Base : uint8_t { T_UBYTE, T_UINT16, T_UINT32, T_SINT16, T_SINT32, T_REAL32, T_BAD };

inline Base baseOf(uint8_t tag) {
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
inline bool isDataType(uint8_t tag) {
    return tag >= 0xC0 && tag <= 0xEF && baseOf(tag) != T_BAD;
}
// Shapes: 0 scalar, 1 array, 2 pair, 3 box.
inline int shapeOf(uint8_t tag) {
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
inline size_t sizeOf(Base b) {
    return b == T_UBYTE ? 1 : (b == T_UINT16 || b == T_SINT16) ? 2 : 4;
}

inline bool kindAllows(Kind k, uint8_t tag) {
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

inline std::string hexByte(unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%02X", v);
    return b;
}

} // namespace xld::detail
