// The logical-font record shared by the engine's device information and GDI.
#pragma once

#include "win/types.h"

// Defines the logical-font record: five LONG measures, eight style bytes, then a face name in 32
// WCHAR slots, laid out as Windows has it.
#define LF_FACESIZE 32

struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTW* PLOGFONTW;
typedef LOGFONTW* LPLOGFONTW;
// Five LONGs make 20 bytes and eight BYTEs bring the name to offset 28; 32 two-byte WCHARs end it
// at 92.
static_assert(sizeof(LOGFONTW) == 92 && offsetof(LOGFONTW, lfFaceName) == 28, "LOGFONTW layout");
