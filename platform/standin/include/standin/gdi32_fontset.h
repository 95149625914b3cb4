// Test control of the GDI stand-in: the font set that font enumeration
// lists, in place of the installed fonts. Tools and tests use it; the system
// sees only win/gdi32.h.
#pragma once

#include "win/gdi32.h"

// One face as enumeration reports it: its family (lfFaceName, at most
// LF_FACESIZE - 1 units are kept), its full name (elfFullName: a name of
// LF_FULLFACESIZE units or more fills the field without a terminator, as a
// caller must be ready for) and its font type (TRUETYPE_FONTTYPE,
// RASTER_FONTTYPE, DEVICE_FONTTYPE or a combination).
struct STANDIN_ENUM_FACE {
    const WCHAR* family;
    const WCHAR* fullName;
    DWORD fontType;
};

// From now on EnumFontFamiliesW and EnumFontFamiliesExW on every DC list
// these faces, in this order: without a family the first face of each
// family, with one every face of that family (compared without regard to
// case); each with the ANSI character set and the regular style. The faces
// are copied. A null `faces` gives the installed fonts back; a count of 0
// with faces lists nothing.
QOVA_API void Standin_GdiSetEnumFontSet(const STANDIN_ENUM_FACE* faces, ULONG count);
