// The font mapper's answer for a face that is not installed: the closest
// installed face as the host's font configuration sees it (its aliases make
// the usual Windows faces metric-compatible or similar ones), weighed by
// family, weight, slant, spacing and the characters the font must hold.
// Only faces of the table can be answered; a match fontconfig finds outside
// it is no answer, and the caller maps by its own costs.
#include "fonts_internal.h"

#include <fontconfig/fontconfig.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

namespace gdi {

namespace {

// A character each character set must hold, so that the match can write it.
struct SetSample {
    BYTE charSet;
    char32_t sample;
};
const SetSample kSamples[] = {
    {ANSI_CHARSET, U'A'},      {EASTEUROPE_CHARSET, 0x0141},  {RUSSIAN_CHARSET, 0x0416},
    {GREEK_CHARSET, 0x03A9},   {TURKISH_CHARSET, 0x011E},     {HEBREW_CHARSET, 0x05D0},
    {ARABIC_CHARSET, 0x0627},  {BALTIC_CHARSET, 0x0116},      {VIETNAMESE_CHARSET, 0x01A0},
    {THAI_CHARSET, 0x0E01},    {SHIFTJIS_CHARSET, 0x3042},    {GB2312_CHARSET, 0x4E2D},
    {HANGEUL_CHARSET, 0xAC00}, {CHINESEBIG5_CHARSET, 0x5B57}, {JOHAB_CHARSET, 0xAC00},
};

std::string utf8(const std::u16string& w) {
    if (w.empty()) return {};
    LPCWSTR src = reinterpret_cast<LPCWSTR>(w.c_str());
    int n = WideCharToMultiByte(CP_UTF8, 0, src, (int)w.size(), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string s((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, src, (int)w.size(), s.data(), n, nullptr, nullptr);
    return s;
}

// The generic family of a Windows family, asked for after the face name.
const char* genericOf(BYTE pitchAndFamily) {
    if ((pitchAndFamily & 3) == FIXED_PITCH) return "monospace";
    switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN:
        return "serif";
    case FF_SWISS:
        return "sans-serif";
    case FF_MODERN:
        return "monospace";
    case FF_SCRIPT:
        return "cursive";
    case FF_DECORATIVE:
        return "fantasy";
    }
    return nullptr;
}

struct Key {
    std::u16string family;
    LONG weight;
    bool italic;
    BYTE pitchAndFamily;
    std::u32string chars;
    bool operator<(const Key& o) const {
        return std::tie(family, weight, italic, pitchAndFamily, chars) <
               std::tie(o.family, o.weight, o.italic, o.pitchAndFamily, o.chars);
    }
};

struct Found {
    std::u16string file; // host path, as the table holds it; empty: none
    ULONG member = 0;
};

// A fallback sort's request: the family asked for and which of the
// configuration's fonts hold the character. Two characters held by the same
// fonts sort alike (the character weighs in the sort only by whether a font
// holds it), so one sort serves every character of a script.
struct FallbackKey {
    Key request;
    std::vector<bool> holders;
    bool operator<(const FallbackKey& o) const {
        return std::tie(request, holders) < std::tie(o.request, o.holders);
    }
};

struct MatchState {
    std::mutex lock;
    bool ready = false, failed = false;
    std::map<Key, Found> answers;
    std::map<FallbackKey, std::vector<Found>> fallbacks; // the holders, as sorted
};

MatchState& matchState() {
    static auto* s = new MatchState;
    return *s;
}

// The request as a fontconfig pattern, substituted as the host configures.
FcPattern* patternOf(const FontRequest& r) {
    FcPattern* p = FcPatternCreate();
    if (!p) return nullptr;
    std::string family = utf8(r.family);
    if (!family.empty()) FcPatternAddString(p, FC_FAMILY, (const FcChar8*)family.c_str());
    if (const char* generic = genericOf(r.pitchAndFamily))
        FcPatternAddString(p, FC_FAMILY, (const FcChar8*)generic);
    int weight = r.weight <= 0 ? FW_NORMAL : std::min<int>(r.weight, 1000);
    FcPatternAddInteger(p, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(p, FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if ((r.pitchAndFamily & 3) == FIXED_PITCH) FcPatternAddInteger(p, FC_SPACING, FC_MONO);
    if (!r.chars.empty()) {
        FcCharSet* cs = FcCharSetCreate();
        if (cs) {
            for (char32_t c : r.chars)
                FcCharSetAddChar(cs, (FcChar32)c);
            FcPatternAddCharSet(p, FC_CHARSET, cs);
            FcCharSetDestroy(cs);
        }
    }
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    return p;
}

Found foundOf(FcPattern* match) {
    Found f;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file) return f;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    char real[4096];
    const char* path = ::realpath((const char*)file, real) ? real : (const char*)file;
    int n = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    if (n <= 1) return f;
    f.file.resize((size_t)n);
    MultiByteToWideChar(CP_UTF8, 0, path, -1, reinterpret_cast<LPWSTR>(f.file.data()), n);
    f.file.pop_back();
    f.member = (ULONG)std::max(0, index);
    return f;
}

} // namespace

std::u32string charsOf(BYTE charSet) {
    for (const SetSample& s : kSamples)
        if (s.charSet == charSet) return std::u32string(1, s.sample);
    return {};
}

const Face* closestFace(const std::vector<Face>& faces, const FontRequest& r) {
    MatchState& s = matchState();
    Found found;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.ready && !s.failed) {
            s.ready = FcInit() == FcTrue;
            s.failed = !s.ready;
            // The configuration goes with the process.
            if (s.ready) std::atexit([] { FcFini(); });
        }
        if (s.failed) return nullptr;
        Key key{r.family, r.weight, r.italic, r.pitchAndFamily, r.chars};
        auto it = s.answers.find(key);
        if (it != s.answers.end()) {
            found = it->second;
        } else {
            if (FcPattern* p = patternOf(r)) {
                FcResult result = FcResultNoMatch;
                if (FcPattern* m = FcFontMatch(nullptr, p, &result)) {
                    found = foundOf(m);
                    FcPatternDestroy(m);
                }
                FcPatternDestroy(p);
            }
            s.answers.emplace(std::move(key), found);
        }
    }
    if (found.file.empty()) return nullptr;
    for (const Face& f : faces)
        if (f.member == found.member && f.file == found.file) return &f;
    return nullptr;
}

namespace {

// Which fonts of the configuration, in the order of its sets, hold `ch`.
std::vector<bool> holdersOf(char32_t ch) {
    std::vector<bool> out;
    for (FcSetName set : {FcSetSystem, FcSetApplication}) {
        FcFontSet* fonts = FcConfigGetFonts(nullptr, set);
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            FcCharSet* cs = nullptr;
            out.push_back(FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &cs) ==
                              FcResultMatch &&
                          FcCharSetHasChar(cs, (FcChar32)ch));
        }
    }
    return out;
}

} // namespace

const Face* fallbackFace(const std::vector<Face>& faces, const FontRequest& r, char32_t ch) {
    MatchState& s = matchState();
    std::vector<Found> sorted;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.ready && !s.failed) {
            s.ready = FcInit() == FcTrue;
            s.failed = !s.ready;
        }
        if (s.failed) return nullptr;
        FallbackKey key{{r.family, r.weight, r.italic, r.pitchAndFamily, r.chars}, holdersOf(ch)};
        auto known = s.fallbacks.find(key);
        if (known != s.fallbacks.end()) {
            sorted = known->second;
        } else {
            FontRequest asked = r;
            asked.chars = std::u32string(1, ch);
            FcPattern* p = patternOf(asked);
            if (!p) return nullptr;
            FcResult result = FcResultNoMatch;
            // Trimmed: a face is listed only when it adds characters to the
            // ones before it, and those that hold none of `ch` are left out.
            if (FcFontSet* set = FcFontSort(nullptr, p, FcTrue, nullptr, &result)) {
                for (int i = 0; i < set->nfont; ++i) {
                    FcCharSet* cs = nullptr;
                    if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs) != FcResultMatch ||
                        !FcCharSetHasChar(cs, (FcChar32)ch))
                        continue;
                    Found f = foundOf(set->fonts[i]);
                    if (!f.file.empty()) sorted.push_back(std::move(f));
                }
                FcFontSetDestroy(set);
            }
            FcPatternDestroy(p);
            s.fallbacks.emplace(std::move(key), sorted);
        }
    }
    for (const Found& found : sorted)
        for (const Face& f : faces)
            if (f.member == found.member && f.file == found.file) return &f;
    return nullptr;
}

const Face* substituteFor(const std::vector<Face>& faces, const std::u16string& family) {
    if (family.empty()) return nullptr;
    FontRequest named, none;
    named.family = family;
    const Face* f = closestFace(faces, named);
    // What any unknown name gets is no substitute of this one.
    return f && f != closestFace(faces, none) ? f : nullptr;
}

} // namespace gdi
