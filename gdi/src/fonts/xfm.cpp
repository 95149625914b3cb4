// Device-font metrics: XFM blocks into NTFM blocks, and the width lookup.
#include "gdi/xfm.h"

#include "gdi/xlpdev.h"

#include "win/win32k.h"

#include <cstring>

namespace {

// Does [pos, pos + len) lie inside a block of `size` bytes? Computed wide so
// that no offset from the file can wrap.
bool inBlock(ULONG size, unsigned long long pos, unsigned long long len) {
    // pos and len are 64-bit, so an offset plus a length read from the file cannot wrap. Example:
    // size 100, pos 96, len 4 fits; len 5 does not.
    return pos + len <= size;
}

BYTE rd8(const BYTE* p, ULONG at) {
    return p[at];
}
WORD rd16(const BYTE* p, ULONG at) {
    WORD v;
    // memcpy reads unaligned positions in the host's byte order.
    std::memcpy(&v, p + at, 2);
    return v;
}
SHORT rds16(const BYTE* p, ULONG at) {
    SHORT v;
    std::memcpy(&v, p + at, 2);
    return v;
}
DWORD rd32(const BYTE* p, ULONG at) {
    DWORD v;
    std::memcpy(&v, p + at, 4);
    return v;
}

bool isDbcsCharset(BYTE cs) {
    return cs == SHIFTJIS_CHARSET || cs == HANGEUL_CHARSET || cs == GB2312_CHARSET ||
           cs == CHINESEBIG5_CHARSET;
}

// Callers read header fields at fixed positions once this holds.
bool validHeader(const BYTE* xfm, ULONG size) {
    return xfm && size >= XFM_HEADER_SIZE;
}

// A NUL-terminated name that starts at `pos` and ends inside the block;
// otherwise an empty one.
struct Name {
    const BYTE* text = nullptr;
    // Byte length without the terminator.
    ULONG bytes = 0;
    ULONG end = 0; // block position behind the terminator; 0: no name
};

// Searches for the terminator only within the rest of the block; an unterminated name comes back
// empty. Example: "Abc" at 40 gives bytes 3 and end 44.
Name nameAt(const BYTE* xfm, ULONG size, unsigned long long pos) {
    Name n;
    if (pos >= size) return n;
    const void* nul = std::memchr(xfm + pos, 0, size - (ULONG)pos);
    if (!nul) return n;
    n.text = xfm + pos;
    n.bytes = (ULONG)((const BYTE*)nul - n.text);
    n.end = (ULONG)pos + n.bytes + 1;
    return n;
}

Name faceName(const BYTE* xfm, ULONG size) {
    if (!validHeader(xfm, size)) return {};
    // The face name lies XFM_BASE plus the 32-bit offset stored at XFM_FACE.
    return nameAt(xfm, size, (unsigned long long)XFM_BASE + rd32(xfm, XFM_FACE));
}

Name familyName(const BYTE* xfm, ULONG size) {
    Name face = faceName(xfm, size);
    if (!face.end) return {};
    // The family name starts right after the face name's terminator; without a face name there is
    // none.
    return nameAt(xfm, size, face.end);
}

// Converts a name from the system ANSI code page into `out` (at most
// XFM_NAME_CHARS characters, no terminator); the count, or -1 when the pool
// has no buffer for the conversion.
LONG convertNameOrFail(const Name& n, WCHAR* out) {
    if (!n.text || !n.bytes) return 0;
    ULONG cb = 2 * (n.bytes + 1);
    auto* buf = (WCHAR*)EngAllocMem(FL_ZERO_MEMORY, cb, XL_POOL_TAG);
    if (!buf) return -1;
    INT got = EngMultiByteToWideChar(MyGetACP(), buf, (INT)cb, (LPSTR)n.text, (INT)n.bytes);
    // The conversion count is taken as bytes and halved to characters, then capped at
    // XFM_NAME_CHARS.
    ULONG chars = got > 0 ? (ULONG)got / 2 : 0;
    if (chars > XFM_NAME_CHARS) chars = XFM_NAME_CHARS;
    if (out) std::memcpy(out, buf, chars * sizeof(WCHAR));
    EngFreeMem(buf);
    return (LONG)chars;
}

// The same, a failed conversion counting as 0 characters.
ULONG convertName(const Name& n, WCHAR* out) {
    LONG chars = convertNameOrFail(n, out);
    return chars < 0 ? 0 : (ULONG)chars;
}

// Bytes for chars plus a terminator, rounded up to 4. Example: 3 characters give (6 + 5) & ~3 = 8,
// 4 give 12 and 0 give 4.
ULONG roundedNameSize(ULONG chars) {
    return (2 * chars + 5) & ~3u;
}

EXTTEXTMETRIC extMetrics(const BYTE* xfm, ULONG size) {
    EXTTEXTMETRIC e{};
    if (!validHeader(xfm, size)) return e;
    unsigned long long pos = (unsigned long long)XFM_BASE + rd32(xfm, XFM_EXTMETRICS);
    // A table that does not fit leaves every field 0.
    if (inBlock(size, pos, sizeof e)) std::memcpy(&e, xfm + pos, sizeof e);
    return e;
}

// Block position of the width table, 0 when it is absent or does not lie
// whole inside the block.
ULONG widthTablePos(const BYTE* xfm, ULONG size) {
    if (!validHeader(xfm, size)) return 0;
    DWORD off = rd32(xfm, XFM_EXTENTTABLE);
    BYTE first = rd8(xfm, XFM_FIRSTCHAR), last = rd8(xfm, XFM_LASTCHAR);
    if (!off || last < first) return 0;
    unsigned long long pos = (unsigned long long)XFM_BASE + off;
    // One 2-byte entry per code from first to last. Example: first 32 and last 126 need 95 * 2 =
    // 190 bytes.
    return inBlock(size, pos, 2ull * (last - first + 1)) ? (ULONG)pos : 0;
}

// Block position of the kerning table and its count; 0 when it is absent or
// does not lie whole inside the block.
ULONG kernTablePos(const BYTE* xfm, ULONG size, ULONG* count) {
    *count = 0;
    if (!validHeader(xfm, size)) return 0;
    DWORD off = rd32(xfm, XFM_KERNTABLE);
    if (!off) return 0;
    unsigned long long pos = (unsigned long long)XFM_BASE + off;
    if (!inBlock(size, pos, 2)) return 0;
    // A word count, then 4-byte entries, all of which must fit.
    WORD k = rd16(xfm, (ULONG)pos);
    if (!inBlock(size, pos + 2, 4ull * k)) return 0;
    *count = k;
    return (ULONG)pos;
}

// 0 for a byte outside the bound.
BYTE readByte(const VrmFontInfo* info, ULONG offset) {
    const BYTE* p = xfmGetPtr(info, offset, 1);
    return p ? *p : 0;
}

} // namespace

// ---- Sizes and plan -----------------------------------------------------------------

ULONG cjFaceNameUnicodeSize(const BYTE* xfm, ULONG size) {
    // Gives the converted character count, which cjVrmIFIMETRICS rounds with roundedNameSize.
    return convertName(faceName(xfm, size), nullptr);
}

ULONG cjFamilyNameUnicodeSize(const BYTE* xfm, ULONG size) {
    return convertName(familyName(xfm, size), nullptr);
}

BOOL xfm_FaceNameInBlock(const BYTE* xfm, ULONG size) {
    // Checks only where the face name starts. nameAt later demands a terminator inside the block.
    return validHeader(xfm, size) && (unsigned long long)XFM_BASE + rd32(xfm, XFM_FACE) < size;
}

LONG xfm_GetFaceName(const BYTE* xfm, ULONG size, WCHAR out[XFM_NAME_CHARS]) {
    return convertNameOrFail(faceName(xfm, size), out);
}

ULONG cjVrmIFIMETRICS(const BYTE* xfm, ULONG size) {
    return (ULONG)NTFM_IFI_FIXED + roundedNameSize(cjFaceNameUnicodeSize(xfm, size)) +
           roundedNameSize(cjFamilyNameUnicodeSize(xfm, size));
}

ULONG cjKernPairs(const BYTE* xfm, ULONG size) {
    ULONG count;
    kernTablePos(xfm, size, &count);
    // One extra pair for the zeroed terminator.
    return count ? (count + 1) * (ULONG)sizeof(FD_KERNINGPAIR) : 0;
}

ULONG cjXfmData(const BYTE* xfm, ULONG size) {
    (void)xfm;
    return size;
}

// Plans the NTFM: header, then the IFIMETRICS with its names and simulations, then the kerning
// pairs if any, then a copy of the whole XFM. The plan is zeroed first, so a failure leaves an
// empty plan and returns 0.
ULONG MakeNtfmSZ(const BYTE* xfm, ULONG size, NTFMPLAN* plan) {
    NTFMPLAN p{};
    if (plan) *plan = p;
    if (!validHeader(xfm, size)) return 0;
    kernTablePos(xfm, size, &p.cKernPairs);
    p.loIFIMetrics = NTFM_HEADER_SIZE;
    unsigned long long total = NTFM_HEADER_SIZE + cjVrmIFIMETRICS(xfm, size);
    if (p.cKernPairs) {
        p.loKernPairs = (ULONG)total;
        total += cjKernPairs(xfm, size);
    }
    p.cjXfm = cjXfmData(xfm, size);
    if (p.cjXfm) {
        p.loXfm = (ULONG)total;
        total += p.cjXfm;
    }
    // cjThis is a ULONG, so a larger total is refused.
    if (total > 0xFFFFFFFFull) return 0;
    p.cjThis = (ULONG)total;
    if (plan) *plan = p;
    return p.cjThis;
}

// ---- The parts --------------------------------------------------------------------

WORD fsSelectionFlags(const BYTE* xfm) {
    WORD fs = 0;
    if (rd8(xfm, XFM_UNDERLINE)) fs |= FM_SEL_UNDERSCORE;
    if (rd8(xfm, XFM_STRIKEOUT)) fs |= FM_SEL_STRIKEOUT;
    return fs;
}

// Fills 256 widths. Without a fitting table every code gets maxWidth, or half of it for a DBCS
// charset. With a table, codes first..last take their entries, entries with bit 15 set read as 0,
// and every other code takes the default character's width.
void vReadCharWidths(WORD widths[256], const BYTE* xfm, ULONG size) {
    if (!validHeader(xfm, size)) {
        std::memset(widths, 0, 256 * sizeof(WORD));
        return;
    }
    WORD maxWidth = rd16(xfm, XFM_MAXWIDTH);
    BYTE first = rd8(xfm, XFM_FIRSTCHAR), last = rd8(xfm, XFM_LASTCHAR);
    ULONG table = widthTablePos(xfm, size);
    if (!table) {
        WORD w = isDbcsCharset(rd8(xfm, XFM_CHARSET)) ? (WORD)(maxWidth / 2) : maxWidth;
        for (int c = 0; c < 256; c++)
            widths[c] = w;
        return;
    }
    auto entry = [&](unsigned i) {
        WORD w = rd16(xfm, table + 2 * i);
        return (w & 0x8000) ? (WORD)0 : w;
    };
    BYTE def = rd8(xfm, XFM_DEFAULTCHAR);
    // The default character is an index from first. Example: first 32, last 126 and index 95 is
    // out of range, so maxWidth is used.
    WORD defWidth = def <= last - first ? entry(def) : maxWidth;
    for (int c = 0; c < 256; c++)
        widths[c] = defWidth;
    for (unsigned c = first; c <= last; c++)
        widths[c] = entry(c - first);
}

// Shift-JIS gets a fixed range. Otherwise each byte is mapped through code page 1252 and the
// lowest and highest results are kept; bytes that do not convert are skipped, and if none convert
// both ends are 0.
void GetFirstLastChar(IFIMETRICS* ifi) {
    if (ifi->jWinCharSet == SHIFTJIS_CHARSET) {
        ifi->wcFirstChar = 0;
        ifi->wcLastChar = 0xFFE5;
        return;
    }
    WCHAR lo = 0xFFFF, hi = 0;
    for (int b = 0; b < 256; b++) {
        CHAR ch = (CHAR)b;
        WCHAR wc = 0;
        if (EngMultiByteToWideChar(1252, &wc, 2, &ch, 1) != 2) continue;
        if (wc < lo) lo = wc;
        if (wc > hi) hi = wc;
    }
    ifi->wcFirstChar = lo <= hi ? lo : 0;
    ifi->wcLastChar = hi;
}

namespace {

WCHAR fromCp1252(BYTE b) {
    CHAR ch = (CHAR)b;
    WCHAR wc = 0;
    // The conversion reports bytes, so 2 means one character.
    return EngMultiByteToWideChar(1252, &wc, 2, &ch, 1) == 2 ? wc : 0;
}

// Sets PANOSE from the family nibble. Weight is usWinWeight / 100 + 1, so 400 gives 5 and 700
// gives 8. Proportion is 9 for fixed pitch unless the family already set it.
void panoseFor(IFIMETRICS* ifi, bool fixedPitch) {
    PANOSE& p = ifi->panose;
    std::memset(&p, 0, sizeof p);
    bool proportionSet = false;
    switch (ifi->jWinPitchAndFamily >> 4) {
    case FF_DONTCARE >> 4:
    case FF_ROMAN >> 4:
        break;
    case FF_SWISS >> 4:
        p.bSerifStyle = 11;
        break;
    case FF_MODERN >> 4:
        p.bProportion = 3;
        proportionSet = true;
        break;
    case FF_SCRIPT >> 4:
        p.bFamilyType = 3;
        break;
    case FF_DECORATIVE >> 4:
        p.bFamilyType = 4;
        break;
    default:
        p.bFamilyType = 1;
        p.bSerifStyle = 1;
        break;
    }
    p.bWeight = (BYTE)(ifi->usWinWeight / 100 + 1);
    if (!proportionSet) p.bProportion = fixedPitch ? 9 : 0;
}

// Bold adds 1 to the PANOSE weight, 300 to the weight (400 becomes 700) and 1 unit to both widths.
// Italic sets the italic bit and caret (1, 3).
void fillDiff(FONTDIFF* d, const IFIMETRICS* ifi, bool bold, bool italic) {
    std::memset(d, 0, sizeof *d);
    d->bWeight = ifi->panose.bWeight;
    d->usWinWeight = ifi->usWinWeight;
    d->fsSelection = ifi->fsSelection;
    d->fwdAveCharWidth = ifi->fwdAveCharWidth;
    d->fwdMaxCharInc = ifi->fwdMaxCharInc;
    d->ptlCaret = ifi->ptlCaret;
    if (bold) {
        d->bWeight = (BYTE)(d->bWeight + 1);
        d->usWinWeight = (USHORT)(d->usWinWeight + 300);
        d->fsSelection |= FM_SEL_BOLD;
        d->fwdAveCharWidth = (FWORD)(d->fwdAveCharWidth + 1);
        d->fwdMaxCharInc = (FWORD)(d->fwdMaxCharInc + 1);
    }
    if (italic) {
        d->fsSelection |= FM_SEL_ITALIC;
        d->ptlCaret = POINTL{1, 3};
    }
}

} // namespace

// Lays out the IFIMETRICS followed by the face name, the family name and the FONTSIM, each at a
// rounded offset. Style and unique names point at the family name's terminating unit, which the
// memset left zero, so they read as empty.
ULONG vPscriptFill_IFIMETRICS(IFIMETRICS* ifi, ULONG cjIfi, const WORD* widths, const BYTE* xfm,
                              ULONG size) {
    if (!ifi || !widths || !validHeader(xfm, size) || cjIfi < NTFM_IFI_FIXED) return 0;
    WCHAR face[XFM_NAME_CHARS], family[XFM_NAME_CHARS];
    ULONG faceChars = convertName(faceName(xfm, size), face);
    ULONG familyChars = convertName(familyName(xfm, size), family);
    ULONG faceSize = roundedNameSize(faceChars), familySize = roundedNameSize(familyChars);
    ULONG total = (ULONG)NTFM_IFI_FIXED + faceSize + familySize;
    // The names may convert longer than when the plan was made.
    if (total > cjIfi) return 0;
    std::memset(ifi, 0, total);
    BYTE* at = (BYTE*)ifi;

    ifi->dpwszFaceName = sizeof(IFIMETRICS);
    std::memcpy(at + ifi->dpwszFaceName, face, faceChars * sizeof(WCHAR));
    ifi->dpwszFamilyName = (PTRDIFF32)(sizeof(IFIMETRICS) + faceSize);
    std::memcpy(at + ifi->dpwszFamilyName, family, familyChars * sizeof(WCHAR));
    ifi->dpwszStyleName = ifi->dpwszFamilyName + (PTRDIFF32)(2 * familyChars);
    ifi->dpwszUniqueName = ifi->dpwszStyleName;
    ifi->dpFontSim = ifi->dpwszFamilyName + (PTRDIFF32)familySize;

    EXTTEXTMETRIC e = extMetrics(xfm, size);
    BYTE charset = rd8(xfm, XFM_CHARSET);
    BYTE pitchFamily = rd8(xfm, XFM_PITCHANDFAMILY);
    // Fixed pitch is taken from bit 0 of the XFM pitch byte being clear. jWinPitchAndFamily below
    // is set from the whole low nibble being zero.
    bool fixedPitch = (pitchFamily & 1) == 0;
    ifi->flInfo = FM_INFO_ARB_XFORMS | FM_INFO_NOT_CONTIGUOUS | FM_INFO_RIGHT_HANDED;
    if (fixedPitch) {
        ifi->flInfo |= FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH;
        // Double-byte fixed-pitch faces are marked DBCS fixed pitch instead of constant width.
        if (isDbcsCharset(charset)) {
            ifi->flInfo &= ~FM_INFO_CONSTANT_WIDTH;
            ifi->flInfo |= FM_INFO_DBCS_FIXED_PITCH;
        }
    }
    ifi->jWinCharSet = charset;
    ifi->jWinPitchAndFamily =
        (BYTE)((pitchFamily & 0xF0) | ((pitchFamily & 0x0F) == 0 ? FIXED_PITCH : VARIABLE_PITCH));
    WORD weight = rd16(xfm, XFM_WEIGHT);
    // A weight of 0 or one above 1000 becomes 400.
    ifi->usWinWeight = (weight == 0 || weight > 1000) ? 400 : weight;
    ifi->fsSelection = fsSelectionFlags(xfm);
    ifi->fsType = 2;
    // The em is fixed at 1000 units, the scale the XFM metrics are read in.
    ifi->fwdUnitsPerEm = 1000;
    ifi->fwdLowestPPEm = e.etmMinScale;

    SHORT ascent = rds16(xfm, XFM_ASCENT);
    SHORT internalLeading = rds16(xfm, XFM_INTERNALLEADING);
    SHORT externalLeading = rds16(xfm, XFM_EXTERNALLEADING);
    ifi->fwdWinAscender = ifi->fwdMacAscender = ifi->fwdTypoAscender = ascent;
    // Example: ascent 800 and internal leading 50 give a Windows descender of 250 and typographic
    // and Mac descenders of -250.
    ifi->fwdWinDescender = (FWORD)(1000 - ascent + internalLeading);
    ifi->fwdMacDescender = ifi->fwdTypoDescender = (FWORD)-ifi->fwdWinDescender;
    int gap = externalLeading - internalLeading;
    ifi->fwdMacLineGap = ifi->fwdTypoLineGap = (FWORD)(gap < 0 ? 0 : gap);

    BYTE first = rd8(xfm, XFM_FIRSTCHAR), last = rd8(xfm, XFM_LASTCHAR);
    ifi->fwdAveCharWidth = (FWORD)rd16(xfm, XFM_AVGWIDTH);
    // With no stored average, the rounded mean of the widths first..last is used. Example: widths
    // 500 and 600 give (1100 + 1) / 2 = 550.
    if (ifi->fwdAveCharWidth == 0 && last >= first) {
        ULONG sum = 0, count = (ULONG)(last - first + 1);
        for (unsigned c = first; c <= last; c++)
            sum += widths[c];
        ifi->fwdAveCharWidth = (FWORD)((sum + count / 2) / count);
    }
    ifi->fwdMaxCharInc = (FWORD)rd16(xfm, XFM_MAXWIDTH);
    if (ifi->fwdMaxCharInc < ifi->fwdAveCharWidth) ifi->fwdMaxCharInc = ifi->fwdAveCharWidth;
    ifi->fwdCapHeight = e.etmCapHeight;
    ifi->fwdXHeight = e.etmXHeight;
    ifi->fwdSubscriptYSize = e.etmSubScriptSize;
    ifi->fwdSubscriptYOffset = e.etmSubScript;
    ifi->fwdSuperscriptYSize = e.etmSuperScriptSize;
    ifi->fwdSuperscriptYOffset = e.etmSuperScript;
    ifi->fwdUnderscoreSize = e.etmUnderlineWidth;
    // Half the underline width below the baseline: a width of 50 gives -25.
    ifi->fwdUnderscorePosition = (FWORD)(e.etmUnderlineWidth / -2);
    ifi->fwdStrikeoutSize = e.etmStrikeOutWidth;
    // Example: a lowercase ascent of 500 puts the strikeout at 250; 900 puts it at 225.
    ifi->fwdStrikeoutPosition =
        (FWORD)(e.etmLowerCaseAscent > 880 ? e.etmLowerCaseAscent / 4 : e.etmLowerCaseAscent / 2);

    ifi->chFirstChar = first;
    ifi->chLastChar = last;
    if (charset == SHIFTJIS_CHARSET) {
        ifi->chDefaultChar = 0xA5;
        ifi->wcDefaultChar = 0xFF65;
        ifi->chBreakChar = 0x20;
        ifi->wcBreakChar = 0x20;
    } else {
        // Default and break characters are stored as indexes from first. Example: first 32 and
        // index 0 give code 32.
        ifi->chDefaultChar = (BYTE)(first + rd8(xfm, XFM_DEFAULTCHAR));
        ifi->chBreakChar = (BYTE)(first + rd8(xfm, XFM_BREAKCHAR));
        ifi->wcDefaultChar = fromCp1252(ifi->chDefaultChar);
        ifi->wcBreakChar = fromCp1252(ifi->chBreakChar);
    }
    GetFirstLastChar(ifi);

    ifi->ptlBaseline = POINTL{1, 0};
    ifi->ptlAspect = POINTL{rd16(xfm, XFM_HORZRES), rd16(xfm, XFM_VERTRES)};
    ifi->lItalicAngle = e.etmSlant;
    ifi->ptlCaret = e.etmSlant == 0 ? POINTL{0, 1} : POINTL{1, 2};
    // maxExtents and glyphMetrics read the top and bottom of this box.
    ifi->rclFontBox = RECTL{0, ifi->fwdTypoAscender, ifi->fwdMaxCharInc, ifi->fwdTypoDescender};
    std::memcpy(ifi->achVendId, "Unkn", 4);
    kernTablePos(xfm, size, &ifi->cKerningPairs);
    panoseFor(ifi, fixedPitch);

    // The three FONTDIFF records follow the FONTSIM, each at its offset from the FONTSIM's start.
    auto* sim = (FONTSIM*)(at + ifi->dpFontSim);
    sim->dpBold = sizeof(FONTSIM);
    sim->dpItalic = sizeof(FONTSIM) + sizeof(FONTDIFF);
    sim->dpBoldItalic = sizeof(FONTSIM) + 2 * sizeof(FONTDIFF);
    fillDiff((FONTDIFF*)((BYTE*)sim + sim->dpBold), ifi, true, false);
    fillDiff((FONTDIFF*)((BYTE*)sim + sim->dpItalic), ifi, false, true);
    fillDiff((FONTDIFF*)((BYTE*)sim + sim->dpBoldItalic), ifi, true, true);

    ifi->cjThis = total;
    return total;
}

// Converts each 4-byte XFM entry (first byte, second byte, signed 16-bit kern) into an
// FD_KERNINGPAIR and ends the array with a zeroed pair. The bytes are converted through the code
// page chosen from the charset.
ULONG vFillKernPairs(FD_KERNINGPAIR* pairs, const BYTE* xfm, ULONG size) {
    ULONG count;
    ULONG table = kernTablePos(xfm, size, &count);
    if (!pairs || !count) return 0;
    BYTE charset = rd8(xfm, XFM_CHARSET);
    if (charset == DEFAULT_CHARSET || charset == SYMBOL_CHARSET) charset = ANSI_CHARSET;
    DWORD info[2] = {0, 0};
    // The second DWORD of the lookup is taken as the code page; if the lookup fails, 1252 is used.
    UINT codePage = MyTranslateCharsetInfo(charset, info, 1) ? (UINT)info[1] : 1252;
    // Each byte on its own: two bytes as one text could become one
    // double-byte character.
    auto wide = [&](BYTE b) {
        CHAR ch = (CHAR)b;
        WCHAR wc = 0;
        return EngMultiByteToWideChar(codePage, &wc, 2, &ch, 1) == 2 ? wc : (WCHAR)0;
    };
    for (ULONG i = 0; i < count; i++) {
        ULONG at = table + 2 + 4 * i;
        FD_KERNINGPAIR kp;
        kp.wcFirst = wide(rd8(xfm, at));
        kp.wcSecond = wide(rd8(xfm, at + 1));
        kp.fwdKern = rds16(xfm, at + 2);
        std::memcpy(&pairs[i], &kp, sizeof kp);
    }
    std::memset(&pairs[count], 0, sizeof(FD_KERNINGPAIR));
    return (count + 1) * (ULONG)sizeof(FD_KERNINGPAIR);
}

ULONG vFillXfmData(BYTE* dest, const BYTE* xfm, ULONG size) {
    if (!dest || !xfm) return 0;
    std::memcpy(dest, xfm, size);
    return size;
}

// Sets up the width lookup over the copy inside the NTFM, starting at XFM_BASE. setVrmFontInfo
// fails only on null input, so readiness rests on the copy existing and being at least XFM_BASE
// bytes.
ULONG vXfmValues(NTFM* ntfm, const BYTE* copy, ULONG size) {
    ntfm->bVrmReady = 0;
    if (copy && size >= XFM_BASE &&
        setVrmFontInfo(copy + XFM_BASE, &ntfm->vrm, size - XFM_BASE) == 0)
        ntfm->bVrmReady = 1;
    return ntfm->bVrmReady;
}

// Builds one heap-allocated NTFM from an XFM block following MakeNtfmSZ's plan. The bytes written
// must add up to the planned size. A name that converts to a different length makes the IFIMETRICS
// fill come short, and the NTFM is then freed.
NTFM* pntfmConvertXfmToNtm(XLPDEV* pdev, const BYTE* xfm, ULONG size) {
    if (!pdev || !validHeader(xfm, size)) return nullptr;
    NTFMPLAN plan;
    if (!MakeNtfmSZ(xfm, size, &plan)) return nullptr;
    auto* ntfm = (NTFM*)HEAPALLOC(pdev->heap, plan.cjThis);
    if (!ntfm) return nullptr;
    BYTE* at = (BYTE*)ntfm;
    ntfm->ulVersion = NTFM_VERSION;
    ntfm->cjThis = plan.cjThis;
    ntfm->loIFIMetrics = plan.loIFIMetrics;
    ntfm->cKernPairs = plan.cKernPairs;
    ntfm->loKernPairs = plan.loKernPairs;
    ntfm->cjXfm = plan.cjXfm;
    ntfm->loXfm = plan.loXfm;

    vReadCharWidths(ntfm->awWidth, xfm, size);
    // The IFIMETRICS slice ends where the next planned part begins.
    ULONG end = plan.loKernPairs ? plan.loKernPairs : plan.loXfm ? plan.loXfm : plan.cjThis;
    unsigned long long written = NTFM_HEADER_SIZE;
    written += vPscriptFill_IFIMETRICS((IFIMETRICS*)(at + plan.loIFIMetrics),
                                       end - plan.loIFIMetrics, ntfm->awWidth, xfm, size);
    if (plan.cKernPairs)
        written += vFillKernPairs((FD_KERNINGPAIR*)(at + plan.loKernPairs), xfm, size);
    if (plan.cjXfm) {
        written += vFillXfmData(at + plan.loXfm, xfm, plan.cjXfm);
        vXfmValues(ntfm, at + plan.loXfm, plan.cjXfm);
    }
    if (written != plan.cjThis) {
        HEAPFREE(pdev->heap, ntfm);
        return nullptr;
    }
    return ntfm;
}

// ---- Width lookup -------------------------------------------------------------------

const BYTE* xfmGetPtr(const VrmFontInfo* info, ULONG offset, ULONG width) {
    // Offsets count from the cursor `current`. Example: current 100, offset 6, width 2 and bound
    // 107 give 108 > 107, so null.
    if (!info || !info->base) return nullptr;
    unsigned long long pos = (unsigned long long)info->current + offset;
    if (pos + width > info->bound) return nullptr;
    return info->base + pos;
}

WORD xfmGetWord(const VrmFontInfo* info, ULONG offset) {
    const BYTE* p = xfmGetPtr(info, offset, 2);
    return p ? rd16(p, 0) : 0;
}

DWORD xfmGetDWORD(const VrmFontInfo* info, ULONG offset) {
    const BYTE* p = xfmGetPtr(info, offset, 4);
    return p ? rd32(p, 0) : 0;
}

// The base is XFM_BASE bytes into the block, so header positions are shifted down by XFM_BASE,
// while stored offsets are already relative to it. It returns 0 whenever base and info are given;
// a missing table stays 0 and the lookups skip it.
int setVrmFontInfo(const BYTE* base, VrmFontInfo* info, ULONG size) {
    if (!base || !info) return -1;
    std::memset(info, 0, sizeof *info);
    info->base = base;
    info->bound = size;
    constexpr ULONG b = XFM_BASE;
    info->variablePitch = readByte(info, XFM_PITCHANDFAMILY - b) & 1;
    info->fixedWidth = xfmGetWord(info, XFM_AVGWIDTH - b);
    info->firstChar = readByte(info, XFM_FIRSTCHAR - b);
    info->lastChar = readByte(info, XFM_LASTCHAR - b);

    // The lookup keeps these offsets, and those inside the extended tables,
    // as 16-bit values. A table that does not lie whole within the bound
    // counts as absent.
    auto fits = [&](unsigned long long at, unsigned long long len) {
        return at <= 0xFFFF && at + len <= info->bound;
    };
    // The 32-bit header offsets are cut to 16 bits here and in the extended header.
    WORD widths = (WORD)xfmGetDWORD(info, XFM_EXTENTTABLE - b);
    if (widths && info->lastChar >= info->firstChar &&
        fits(widths, 2ull * (info->lastChar - info->firstChar + 1)))
        info->widthTable = widths;

    WORD ext = xfmGetWord(info, XFM_EXTWIDTHS - b);
    if (!ext || !fits(ext, XFMX_HEADER_SIZE)) return 0;
    info->extTables = ext;
    WORD d = (WORD)xfmGetDWORD(info, ext + XFMX_DEFAULTRANGES);
    WORD a = (WORD)xfmGetDWORD(info, ext + XFMX_AREAS);
    WORD c = (WORD)xfmGetDWORD(info, ext + XFMX_EXACTWIDTHS);
    // Default ranges: a word count, then 6-byte entries of low code, high code and width.
    if (fits(d, 2)) {
        WORD n = xfmGetWord(info, d);
        if (fits(d + 2ull, 6ull * n)) {
            info->defaultRanges = (WORD)(d + 2);
            info->defaultRangeCount = n;
        }
    }
    // Areas: a count word at +4, then entries from +6 holding low code, high code and a 32-bit
    // width-array offset at +4.
    if (fits(a, 6)) {
        WORD n = xfmGetWord(info, a + 4u);
        if (fits(a + 6ull, (unsigned long long)XFMX_AREA_ENTRY_SIZE * n)) {
            info->areas = (WORD)(a + 6);
            info->areaCount = n;
        }
    }
    // Exact widths: a word count, then 4-byte pairs of code and width, searched by binary search,
    // so they must be in ascending code order.
    if (fits(c, 2)) {
        WORD n = xfmGetWord(info, c);
        if (fits(c + 2ull, 4ull * n)) {
            info->exactWidths = (WORD)(c + 2);
            info->exactWidthCount = n;
        }
    }
    return 0;
}

// The cursor is moved to the table so that entry offsets count from there, and reset to 0
// afterwards because the other lookups read from base. Example: codes 0x8140, 0x8150 and 0x8160
// find 0x8150 at mid = 1 in one step.
int xfmSearchCharWidth(VrmFontInfo* info, WORD code) {
    if (!info || !info->exactWidthCount) return -1;
    info->current = info->exactWidths;
    int lo = 0, hi = (int)info->exactWidthCount - 1, width = -1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        WORD at = xfmGetWord(info, 4u * (ULONG)mid);
        if (at == code) {
            width = xfmGetWord(info, 4u * (ULONG)mid + 2);
            break;
        }
        if (at < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    info->current = 0;
    return width;
}

// The first area that holds the code and whose width array fits gives the width. Entries are read
// relative to the area table, and the arrays relative to base.
int xfmSearchAreaWidth(VrmFontInfo* info, WORD code) {
    if (!info || !info->areaCount) return -1;
    int width = -1;
    for (ULONG i = 0; i < info->areaCount && width < 0; i++) {
        info->current = info->areas;
        const ULONG at = XFMX_AREA_ENTRY_SIZE * i;
        WORD low = xfmGetWord(info, at), high = xfmGetWord(info, at + 2);
        WORD array = (WORD)xfmGetDWORD(info, at + 4);
        if (code < low || code > high) continue;
        info->current = 0;
        // An area whose width array does not lie whole inside is absent.
        if (!xfmGetPtr(info, array, 2u * (ULONG)(high - low + 1))) continue;
        width = xfmGetWord(info, array + 2u * (ULONG)(code - low));
    }
    info->current = 0;
    return width;
}

// The first range holding the code gives its shared width.
int xfmSearchDefaultWidth(VrmFontInfo* info, WORD code) {
    if (!info || !info->defaultRangeCount) return -1;
    info->current = info->defaultRanges;
    int width = -1;
    for (ULONG i = 0; i < info->defaultRangeCount; i++) {
        WORD low = xfmGetWord(info, 6 * i), high = xfmGetWord(info, 6 * i + 2);
        if (code >= low && code <= high) {
            width = xfmGetWord(info, 6 * i + 4);
            break;
        }
    }
    info->current = 0;
    return width;
}

// Codes first..last get the fixed width for fixed pitch, or their width-table entry. Other codes
// are looked up in the exact widths, then the areas, then the default ranges. -1 means no width
// was found.
int xfm_getCharWidth(VrmFontInfo* info, WORD code) {
    if (!info) return -1;
    info->current = 0;
    if (code >= info->firstChar && code <= info->lastChar) {
        if (!info->variablePitch) return info->fixedWidth;
        if (!info->widthTable) return -1;
        return xfmGetWord(info, info->widthTable + 2u * (ULONG)(code - info->firstChar));
    }
    if (!info->extTables) return -1;
    int w = xfmSearchCharWidth(info, code);
    if (w < 0) w = xfmSearchAreaWidth(info, code);
    if (w < 0) w = xfmSearchDefaultWidth(info, code);
    return w;
}
