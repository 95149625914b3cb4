/*
 * Finds which characters of a printer's watermark text are missing from the watermark's font file.
 * textOf reads the text and the face name from DEVMODE fields. watermarkLacks realises the GDI
 * font in the style's weight and slant, and asks the DC for the file behind that font. It then
 * opens the file with FreeType and looks up each code point's glyph index. tellWatermarkLacks
 * writes the line naming any missing characters to err.
 */
#include "qp_watermark_face.h"

#include "qp_text.h"

#include "common/ddm_field.h"
#include "common/ddmid.h"
#include "standin/gdi32.h"
#include "wide_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace qp {
namespace {

// The record's styles of the watermark text.
constexpr DWORD kItalic = 1, kBold = 2;

// A text field of the DEVMODE, read no further than the field.
std::u16string textOf(DDMID id, const VrmDevmode& devmode) {
    DWORD size = 0;
    const void* stored = ddm_GetText(id, &devmode, nullptr, &size);
    std::u16string text;
    if (!stored) return text;
    const auto* units = static_cast<const unsigned char*>(stored);
    // Units are read two bytes each, low byte first, stopping at a NUL or at the field's byte
    // size; an odd last byte is dropped, so a size of 5 reads at most two units.
    for (DWORD i = 0; i + 1 < size; i += 2) {
        const char16_t c = (char16_t)(units[i] | units[i + 1] << 8);
        if (!c) break;
        text.push_back(c);
    }
    return text;
}

} // namespace

bool watermarkLacks(HDC dc, const VrmDevmode& devmode, std::u16string& family,
                    std::set<char32_t>& lacks) {
    family.clear();
    lacks.clear();
    const std::u16string text = textOf(DDMID_WM_TEXT, devmode);
    const std::u16string face = textOf(DDMID_WM_FACE_NAME, devmode);
    // With no text or no face there is nothing to check: the result is false and both outputs are
    // left empty.
    if (text.empty() || face.empty()) return false;
    // The face the user interface realises for the watermark: the family
    // asked for in the weight and slant of its style.
    const DWORD style = ddm_GetNumber(DDMID_WM_STYLE, &devmode, nullptr);
    // A bold style asks for weight FW_NORMAL + 300, that is 700; OUT_TT_ONLY_PRECIS asks GDI for a
    // TrueType face.
    HFONT font =
        CreateFontW(0, 0, 0, 0, style & kBold ? FW_NORMAL + 300 : FW_NORMAL,
                    style & kItalic ? TRUE : FALSE, 0, 0, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, face.c_str());
    if (!font) return false;
    STANDIN_GDI_FACE_FILE file{};
    HGDIOBJ old = SelectObject(dc, font);
    // The font is selected only for the face-file query; the old font is restored and the new one
    // deleted before FreeType opens the file.
    const bool known = old && Standin_GdiFaceFile(dc, &file);
    if (old) SelectObject(dc, old);
    DeleteObject(font);
    if (!known) return false;
    FT_Library lib = nullptr;
    FT_Face ft = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return false;
    const bool opened =
        FT_New_Face(lib, qinst::toUtf8(file.file).c_str(), (FT_Long)file.member, &ft) == 0;
    if (opened) {
        family = file.family;
        // The index steps by the units each code point takes, so a surrogate pair is looked up
        // once, as one character.
        for (size_t at = 0, units = 0; at < text.size(); at += units) {
            const char32_t c = codePointAt(text, at, units);
            // Controls draw nothing of their own.
            if (c >= 0x20 && FT_Get_Char_Index(ft, (FT_ULong)c) == 0) lacks.insert(c);
        }
        FT_Done_Face(ft);
    }
    FT_Done_FreeType(lib);
    // True whenever the face file opened, even when lacks is empty.
    return opened;
}

void tellWatermarkLacks(HDC dc, const VrmDevmode& devmode, std::ostream& err) {
    std::u16string family;
    std::set<char32_t> lacks;
    if (watermarkLacks(dc, devmode, family, lacks) && !lacks.empty())
        err << missingCharacters("the watermark's face " + qinst::toUtf8(family) + " has no",
                                 lacks);
}

} // namespace qp
