// Font enumeration: the installed faces as Windows lists them, families in
// the table's order, each face with its logical font, its metrics at the
// default size on the DC, and its font type. Every DC (printer, screen,
// recording) lists the same table.
#include "fonts_internal.h"

#include "standin_names.h"

#include <algorithm>
#include <cstring>

using namespace gdi;

namespace {

// What a logical font with the default size and no face gets on the DC.
constexpr BYTE kOutStrokePrecis = 3;
constexpr BYTE kClipStrokePrecis = 2;
constexpr BYTE kDraftQuality = 1;

void copyName(WCHAR* dst, size_t units, const std::u16string& src) {
    size_t n = std::min(src.size(), units - 1);
    std::memcpy(dst, src.data(), n * sizeof(WCHAR));
    dst[n] = 0;
}

struct Entry {
    ENUMLOGFONTEXW elf;
    NEWTEXTMETRICEXW ntm;
};

Entry entryOf(const Dc& dc, const Face& f, BYTE charSet) {
    Entry e{};
    LOGFONTW lf{};
    lf.lfWeight = f.weight;
    lf.lfItalic = f.italic;
    Mapping m;
    m.face = &f;
    m.charSet = charSet;
    RealFont rf;
    sizeFont(dc, lf, m, rf);
    TEXTMETRICW& tm = e.ntm.ntmTm;
    textMetrics(rf, tm);
    const IFIMETRICS& ifi = f.metrics();
    e.ntm.ntmTm.ntmFlags = (f.italic ? NTM_ITALIC : 0) | (f.weight >= FW_SEMIBOLD ? NTM_BOLD : 0);
    if (!e.ntm.ntmTm.ntmFlags) e.ntm.ntmTm.ntmFlags = NTM_REGULAR;
    e.ntm.ntmTm.ntmSizeEM = (UINT)ifi.fwdUnitsPerEm;
    e.ntm.ntmTm.ntmCellHeight = (UINT)(ifi.fwdWinAscender + ifi.fwdWinDescender);
    e.ntm.ntmTm.ntmAvgWidth = (UINT)ifi.fwdAveCharWidth;
    e.ntm.ntmFontSig.fsCsb[0] = f.codePages[0];
    e.ntm.ntmFontSig.fsCsb[1] = f.codePages[1];

    LOGFONTW& out = e.elf.elfLogFont;
    out.lfHeight = tm.tmHeight;
    out.lfWidth = tm.tmAveCharWidth;
    out.lfWeight = tm.tmWeight;
    out.lfItalic = tm.tmItalic;
    out.lfCharSet = charSet;
    out.lfOutPrecision = kOutStrokePrecis;
    out.lfClipPrecision = kClipStrokePrecis;
    out.lfQuality = kDraftQuality;
    out.lfPitchAndFamily = f.pitchAndFamily;
    copyName(out.lfFaceName, LF_FACESIZE, f.family);
    copyName(e.elf.elfFullName, LF_FULLFACESIZE, f.full);
    copyName(e.elf.elfStyle, LF_FACESIZE, f.style);
    copyName(e.elf.elfScript, LF_FACESIZE, scriptName(charSet));
    return e;
}

// The face of a family that stands for it: the one nearest the regular
// style, the first of equals.
const Face* regularOf(const std::vector<Face>& faces, const std::u16string& family) {
    const Face* best = nullptr;
    long cost = 0;
    for (const Face& f : faces) {
        if (f.family != family) continue;
        long c = std::labs((long)f.weight - FW_NORMAL) + (f.italic ? 1000 : 0);
        if (!best || c < cost) best = &f, cost = c;
    }
    return best;
}

// The faces to list, with the character set of each, in Windows' order.
std::vector<std::pair<const Face*, BYTE>>
listing(const std::vector<Face>& faces, const std::u16string& family, BYTE charSet, bool everySet) {
    std::vector<std::pair<const Face*, BYTE>> out;
    auto add = [&](const Face* f) {
        if (everySet) {
            for (BYTE cs : f->charSets)
                out.push_back({f, cs});
        } else if (charSet != DEFAULT_CHARSET) {
            if (f->holds(charSet)) out.push_back({f, charSet});
        } else {
            out.push_back({f, f->charSets.front()});
        }
    };
    if (family.empty()) {
        std::vector<std::u16string> seen;
        for (const Face& f : faces) {
            if (std::find(seen.begin(), seen.end(), f.family) != seen.end()) continue;
            seen.push_back(f.family);
            add(regularOf(faces, f.family));
        }
    } else {
        for (const Face& f : faces)
            if (standin::equalNoCase(f.family, family)) add(&f);
        // A family that is not installed lists its substitute's faces, under
        // its own name.
        const Face* sub = out.empty() ? substituteFor(faces, family) : nullptr;
        for (const Face& f : faces)
            if (sub && f.family == sub->family) add(&f);
    }
    return out;
}

int enumerate(HDC hdc, const char* name, const std::u16string& family, BYTE charSet, bool everySet,
              bool extended, FONTENUMPROCW proc, LPARAM lParam) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return 0;
    Call call(dc.get(), name, "%u", (unsigned)charSet);
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(0);
    }
    int answer = 1;
    if (enumerateFontSet(family, charSet, extended, proc, lParam, answer)) return call(answer);
    checkFontFolder();
    auto table = faceTable();
    for (const auto& item : listing(*table, family, charSet, everySet)) {
        Entry e = entryOf(*dc, *item.first, item.second);
        if (!family.empty() && !standin::equalNoCase(item.first->family, family))
            copyName(e.elf.elfLogFont.lfFaceName, LF_FACESIZE, family);
        if (!extended) {
            // ENUMLOGFONTW and NEWTEXTMETRICW: the same records, shorter.
            std::memset(e.elf.elfScript, 0, sizeof e.elf.elfScript);
            std::memset(&e.ntm.ntmFontSig, 0, sizeof e.ntm.ntmFontSig);
        }
        answer = proc(&e.elf.elfLogFont, &e.ntm.ntmTm, TRUETYPE_FONTTYPE, lParam);
        if (!answer) break;
    }
    return call(answer);
}

} // namespace

QOVA_API int EnumFontFamiliesW(HDC hdc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam) {
    std::u16string f = family ? family : u"";
    return enumerate(hdc, "EnumFontFamiliesW", f, DEFAULT_CHARSET, false, false, proc, lParam);
}

QOVA_API int EnumFontFamiliesExW(HDC hdc, const LOGFONTW* lf, FONTENUMPROCW proc, LPARAM lParam,
                                 DWORD flags) {
    if (!lf || flags) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string f;
    for (size_t i = 0; i < LF_FACESIZE && lf->lfFaceName[i]; ++i)
        f.push_back(lf->lfFaceName[i]);
    return enumerate(hdc, "EnumFontFamiliesExW", f, lf->lfCharSet, lf->lfCharSet == DEFAULT_CHARSET,
                     true, proc, lParam);
}
