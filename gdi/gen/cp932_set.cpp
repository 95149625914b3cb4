/*
 * Reads code page 932 through the host's iconv and derives the glyph set, with one handle code per
 * character. allCodes offers each non-lead single byte and each lead-trail pair to a Decoder on
 * its own. glyphSetCharacters filters that list, keeps each character's lowest-ranked code and
 * hands the sorted result to check, which compares counts and sample handles. Failures return
 * false with a message in error.
 */
#include "cp932_set.h"

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace cp932 {

namespace {

constexpr size_t kGlyphSetCharacters = 7484;
constexpr size_t kGlyphSetRuns = 4247;

bool isLead(unsigned b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool isTrail(unsigned b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

class Decoder {
  public:
    Decoder() : cd_(iconv_open("UTF-32LE", "CP932")) {}
    ~Decoder() {
        if (ok()) iconv_close(cd_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    bool ok() const { return cd_ != (iconv_t)-1; }

    // The one character the bytes stand for; false for anything else.
    bool decode(const unsigned char* bytes, size_t n, char16_t& out) {
        // Resets iconv's state so that an earlier failed decode cannot affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = (char*)bytes;
        size_t inLeft = n;
        // There is room for four UTF-32 units, but only exactly one unit is accepted, so codes
        // that give two characters fail.
        uint32_t units[4];
        char* o = (char*)units;
        size_t outLeft = sizeof units;
        if (iconv(cd_, &in, &inLeft, &o, &outLeft) == (size_t)-1 || inLeft != 0) return false;
        if (sizeof units - outLeft != 4) return false;
        const unsigned char* u = (const unsigned char*)units;
        // The value is assembled from little-endian bytes so the host's byte order does not
        // matter; 0x8140 gives U+3000.
        uint32_t c = u[0] | u[1] << 8 | u[2] << 16 | (uint32_t)u[3] << 24;
        if (c > 0xFFFF) return false;
        out = (char16_t)c;
        return true;
    }

  private:
    iconv_t cd_;
};

bool excluded(char16_t c) {
    return c <= 0x1F || c == 0x7F || c == 0x80 || (c >= 0xE000 && c <= 0xE757) ||
           (c >= 0xF8F0 && c <= 0xF8F3);
}

// Which of several codes of one character is its handle: the lowest rank.
int rank(uint16_t code) {
    // 0x41 ranks 0, 0x8754 ranks 1, 0xFA40 ranks 2 and 0xED40 ranks 3; any other double-byte lead
    // ranks 0.
    const unsigned lead = code >> 8;
    if (code < 0x100) return 0;
    if (lead == 0x87) return 1;
    if (lead >= 0xFA && lead <= 0xFC) return 2;
    if (lead == 0xED || lead == 0xEE) return 3; // never a handle
    return 0;                                   // JIS X 0208
}

std::string hex(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

bool check(const std::vector<Code>& set, std::string& error) {
    if (set.size() != kGlyphSetCharacters || runCount(set) != kGlyphSetRuns) {
        error = "code page 932 of the host gives " + std::to_string(set.size()) +
                " characters in " + std::to_string(runCount(set)) + " runs, not " +
                std::to_string(kGlyphSetCharacters) + " in " + std::to_string(kGlyphSetRuns);
        return false;
    }
    // This is a binary search, so set must ascend by character; it gives -1 when the character is
    // absent.
    auto handle = [&](char16_t c) -> int {
        auto it = std::lower_bound(set.begin(), set.end(), c,
                                   [](const Code& a, char16_t b) { return a.unicode < b; });
        return it != set.end() && it->unicode == c ? it->code : -1;
    };
    std::vector<std::pair<char16_t, int>> expected = {
        {0x3000, 0x8140}, {0x00A7, 0x8198}, {0xFFE5, 0x818F},
        {0x2252, 0x81E0}, {0x2160, 0x8754}, {0x2170, 0xFA40},
    };
    // ASCII 0x20-0x7E must map to itself, and halfwidth katakana U+FF61-U+FF9F must map to
    // 0xA1-0xDF.
    for (char16_t c = 0x20; c <= 0x7E; ++c)
        expected.push_back({c, (int)c});
    for (char16_t c = 0xFF61; c <= 0xFF9F; ++c)
        expected.push_back({c, (int)(c - 0xFF61 + 0xA1)});
    for (const auto& [c, code] : expected)
        if (handle(c) != code) {
            error = "code page 932 of the host gives U+" + hex(c) + " the handle " +
                    (handle(c) < 0 ? std::string("none") : hex((unsigned)handle(c))) + ", not " +
                    hex((unsigned)code);
            return false;
        }
    return true;
}

} // namespace

bool allCodes(std::vector<Code>& out, std::string& error) {
    out.clear();
    Decoder d;
    if (!d.ok()) {
        error = "the host's iconv has no code page CP932";
        return false;
    }
    char16_t c;
    // Lead bytes only start pairs, so they are not tried alone. Single bytes come before pairs,
    // which gives code order.
    for (unsigned b = 0; b < 0x100; ++b) {
        const unsigned char byte = (unsigned char)b;
        if (!isLead(b) && d.decode(&byte, 1, c)) out.push_back({c, (uint16_t)b});
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLead(lead)) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (!isTrail(trail)) continue;
            const unsigned char pair[2] = {(unsigned char)lead, (unsigned char)trail};
            if (d.decode(pair, 2, c)) out.push_back({c, (uint16_t)(lead << 8 | trail)});
        }
    }
    if (out.empty()) {
        error = "the host's iconv decodes nothing of CP932";
        return false;
    }
    return true;
}

bool glyphSetCharacters(std::vector<Code>& out, std::string& error) {
    out.clear();
    std::vector<Code> codes;
    if (!allCodes(codes, error)) return false;
    std::map<char16_t, uint16_t> best;
    for (const Code& c : codes) {
        // Rank-3 codes never enter best, so a character that has only such codes is caught by the
        // next loop.
        if (excluded(c.unicode) || rank(c.code) == 3) continue;
        // emplace keeps the first code seen. For ranks 1 then 0, the later rank-0 code replaces
        // it.
        auto [it, added] = best.emplace(c.unicode, c.code);
        // Codes come in code order, so of two of one rank the first stays.
        if (!added && rank(c.code) < rank(it->second)) it->second = c.code;
    }
    for (const Code& c : codes)
        if (!excluded(c.unicode) && !best.count(c.unicode)) {
            error = "U+" + hex(c.unicode) + " has only a NEC-selected IBM extension code";
            return false;
        }
    // The map iterates in ascending character order, which check and runCount require.
    for (const auto& [unicode, code] : best)
        out.push_back({unicode, code});
    if (!check(out, error)) {
        // out is emptied so a failed set is never left for the caller.
        out.clear();
        return false;
    }
    return true;
}

// U+0020, U+0021, U+0022 and U+0030 make 2 runs, and an empty list makes 0. The + 1 is done in
// int, so U+FFFF does not wrap to 0.
size_t runCount(const std::vector<Code>& set) {
    size_t runs = 0;
    for (size_t i = 0; i < set.size(); ++i)
        if (i == 0 || set[i].unicode != set[i - 1].unicode + 1) ++runs;
    return runs;
}

} // namespace cp932
