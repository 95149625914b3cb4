// Writes the coverage table of the printer's resident fonts as C++ source:
// one row per font with its PCL XL name, the codes it may be asked for and a
// bitmap of the codes it lacks. The bitmaps are built from the short range
// lists below (and, for the Japanese fonts, from the Shift-JIS glyph set);
// every row is checked against its own lists before anything is written, so
// a slip in a list or a host whose code page differs fails the build.
//
// Usage: qova_devfont_table OUTPUT.cpp
#include "cp932_set.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kRows = 40;
constexpr size_t kNameBytes = 16;
constexpr size_t kBitmapBytes = 8192;

struct Range {
    uint32_t lo, hi;
};
using Ranges = std::vector<Range>;

// How a row's held codes are made.
enum class Base {
    List,     // the listed codes
    ShiftJis, // the Shift-JIS glyph set, less and plus the listed codes
};

struct Spec {
    const char* name;
    uint16_t first, last;
    Base base;
    const char* held;    // codes the font holds (Base::List), or codes added to the set
    const char* removed; // codes taken out of the set (Base::ShiftJis)
};

// ---- The lists --------------------------------------------------------------------
const char* const kLatinCore =
    "0020-007E, 00A0-00FF, 0152-0153, 0160-0161, 0178, 0192, 02C6, 02DC, 2013-2014, 2018-201A, "
    "201C-201E, 2020-2022, 2026, 2030, 2039-203A, 2122, 2219";

const char* const kCentury =
    "0020-007E, 00A0-00AE, 00B0-00FF, 0131, 0152-0153, 0160-0161, 0178, 0192, 02C6-02C7, 02C9, "
    "02D8-02DD, 03C0, 2013-2014, 2018-201A, 201C-201E, 2020-2022, 2026, 2030, 2039-203A, 2122, "
    "2126, 2202, 2206, 220F, 2211, 2215, 2219-221A, 221E, 222B, 2248, 2260, 2264-2265, 25CA, "
    "F000-F002";

const char* const kCourierNew =
    "0020-007E, 00A0-00FF, 0131, 0152-0153, 0160-0161, 0178, 0192, 02C6, 02DC, 0393, 0398, 03A3, "
    "03A6, 03A9, 03B1, 03B4-03B5, 03C0, 03C3-03C4, 03C6, 2013-2014, 2017-201A, 201C-201E, "
    "2020-2022, 2026, 2030, 2039-203A, 203C, 207F, 20A7, 2122, 2190-2195, 21A8, 2219-221A, "
    "221E-221F, 2229, 2248, 2261, 2264-2265, 2302, 2310, 2320-2321, 2500, 2502, 250C, 2510, 2514, "
    "2518, 251C, 2524, 252C, 2534, 253C, 2550-256C, 2580, 2584, 2588, 258C, 2590-2593, 25A0, "
    "25AC, 25B2, 25BA, 25BC, 25C4, 25CB, 25CF, 25D8-25D9, 25E6, 263A-263C, 2640, 2642, 2660, "
    "2663, 2665-2666, 266A-266B";

const char* const kSymbol = "0020-007E, 00A1-00EF, 00F1-00FE, F020-F07E, F0A1-F0EF, F0F1-F0FE";

const char* const kWingdings =
    "0020-007E, 0081, 008D, 008F-0090, 009D, 00A0-00FF, 0152-0153, 0160-0161, 0178, 017D-017E, "
    "0192, 02C6, 02DC, 2013-2014, 2018-201A, 201C-201E, 2020-2022, 2026, 2030, 2039-203A, 20AC, "
    "2122, F020-F07E, F080-F0FF";

const char* const kCsFonts =
    "0020-007E, 00A1-00FF, 0131, 0141-0142, 0152-0153, 0160-0161, 0178, 017D-017E, 0192, "
    "02C6-02C7, 02C9, 02D8-02DD, 03BC, 2010-2014, 2018-201A, 201C-201E, 2020-2022, 2026, 2030, "
    "2039-203A, 2044, 20A7, 2122, 2212, 2219, 223C, F69A, FB01-FB02";

// The Japanese fonts: the Shift-JIS glyph set with these changes.
const char* const kRfAdded = "007F";
const char* const kRfRemoved = "FF65";
const char* const kRfPVRemoved = "30FB, FF65";
const char* const kHfAdded =
    "0001-0002, 00A2-00A3, 00A5-00A6, 00AC, 2014, 2016, 203E, 2113, 21E8, 2212, 2508-250B, "
    "250D-250E, 2511-2512, 2515-2516, 2519-251A, 251E-251F, 2521-2522, 2526-2527, 2529-252A, "
    "252D-252E, 2531-2532, 2535-2536, 2539-253A, 253D-253E, 2540-2541, 2543-254A, 2592, 301C, "
    "3315, 3317, 334E, 4FE0, 525D, 555E, 5699, 56CA, 5861, 5C5B, 5C62, 6414, 6451, 6522, 6805, "
    "688E, 6F51, 7006, 7130, 7626, 79B1, 7C1E, 7E61, 7E6B, 8346, 840A, 8523, 87EC, 881F, 8EC0, "
    "91AC, 91B1, 9830, 985A, 9A52, 9DD7, 9E7C, 9EB4-9EB5, F500-F5AD, F5AF-F699, F6BA-F6BB, "
    "F6D6-F6E0";
const char* const kHfRemoved = "FF65";

constexpr Base L = Base::List, J = Base::ShiftJis;

const Spec kSpecs[kRows] = {
    {"JVRFMincho     H", 0x20, 0xFFE5, J, kRfAdded, kRfRemoved},
    {"JVRFMinchoP    H", 0x20, 0xFFE5, J, kRfAdded, kRfRemoved},
    {"JVRFMincho     V", 0x20, 0xFFE5, J, kRfAdded, kRfRemoved},
    {"JVRFMinchoP    V", 0x20, 0xFFE5, J, kRfAdded, kRfPVRemoved},
    {"JVRFGothic     H", 0x20, 0xFFE5, J, kRfAdded, kRfRemoved},
    {"JVRFGothicP    H", 0x20, 0xFFE5, J, kRfAdded, kRfRemoved},
    {"JVRFGothic     V", 0x20, 0xFFE5, J, kRfAdded, kRfRemoved},
    {"JVRFGothicP    V", 0x20, 0xFFE5, J, kRfAdded, kRfRemoved},
    {"Century         ", 0x20, 0xF002, L, kCentury, ""},
    {"Arial           ", 0x20, 0x2219, L, kLatinCore, ""},
    {"Arial         Bd", 0x20, 0x2219, L, kLatinCore, ""},
    {"Arial       BdIt", 0x20, 0x2219, L, kLatinCore, ""},
    {"Arial         It", 0x20, 0x2219, L, kLatinCore, ""},
    {"CourierNew      ", 0x20, 0x266B, L, kCourierNew, ""},
    {"CourierNew    Bd", 0x20, 0x2219, L, kLatinCore, ""},
    {"CourierNew  BdIt", 0x20, 0x2219, L, kLatinCore, ""},
    {"CourierNew    It", 0x20, 0x2219, L, kLatinCore, ""},
    {"TimesNewRmn     ", 0x20, 0x2219, L, kLatinCore, ""},
    {"TimesNewRmn   Bd", 0x20, 0x2219, L, kLatinCore, ""},
    {"TimesNewRmn BdIt", 0x20, 0x2219, L, kLatinCore, ""},
    {"TimesNewRmn   It", 0x20, 0x2219, L, kLatinCore, ""},
    {"Symbol          ", 0x20, 0xFF, L, kSymbol, ""},
    {"Wingdings       ", 0x20, 0xFF, L, kWingdings, ""},
    {"JVHFMincho     H", 0x01, 0xFFE5, J, kHfAdded, kHfRemoved},
    {"JVHFMincho     V", 0x01, 0xFFE5, J, kHfAdded, kHfRemoved},
    {"JVHFGothic     H", 0x01, 0xFFE5, J, kHfAdded, kHfRemoved},
    {"JVHFGothic     V", 0x01, 0xFFE5, J, kHfAdded, kHfRemoved},
    {"CS Trim         ", 0x20, 0xFB02, L, kCsFonts, ""},
    {"CS Trim       Bd", 0x20, 0xFB02, L, kCsFonts, ""},
    {"CS Trim     BdIt", 0x20, 0xFB02, L, kCsFonts, ""},
    {"CS Trim       It", 0x20, 0xFB02, L, kCsFonts, ""},
    {"CS Courier      ", 0x20, 0xFB02, L, kCsFonts, ""},
    {"CS Courier    Bd", 0x20, 0xFB02, L, kCsFonts, ""},
    {"CS Courier  BdIt", 0x20, 0xFB02, L, kCsFonts, ""},
    {"CS Courier    It", 0x20, 0xFB02, L, kCsFonts, ""},
    {"CS Times        ", 0x20, 0xFB02, L, kCsFonts, ""},
    {"CS Times      Bd", 0x20, 0xFB02, L, kCsFonts, ""},
    {"CS Times    BdIt", 0x20, 0xFB02, L, kCsFonts, ""},
    {"CS Times      It", 0x20, 0xFB02, L, kCsFonts, ""},
    {"CS Symbol       ", 0x20, 0xFF, L, kSymbol, ""},
};

struct Failure {
    std::string what;
};

// "0020-007E, 00A0, ..." as ranges; each code four hexadecimal digits, the
// ranges ascending and apart, as the lists are written.
Ranges parse(const std::string& text) {
    Ranges out;
    std::istringstream in(text);
    std::string item;
    auto code = [&](const std::string& s) {
        if (s.size() != 4 || s.find_first_not_of("0123456789ABCDEF") != std::string::npos)
            throw Failure{"\"" + s + "\" is not a code of four hexadecimal digits"};
        return (uint32_t)std::stoul(s, nullptr, 16);
    };
    while (std::getline(in, item, ',')) {
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        const size_t dash = item.find('-');
        Range r{};
        r.lo = code(item.substr(0, dash));
        r.hi = dash == std::string::npos ? r.lo : code(item.substr(dash + 1));
        if (r.hi < r.lo) throw Failure{"\"" + item + "\" runs backwards"};
        if (!out.empty() && r.lo <= out.back().hi + 1)
            throw Failure{"\"" + item + "\" is not above and apart from the range before it"};
        out.push_back(r);
    }
    return out;
}

bool within(const Ranges& set, uint32_t c) {
    auto it = std::upper_bound(set.begin(), set.end(), c,
                               [](uint32_t v, const Range& r) { return v < r.lo; });
    return it != set.begin() && c <= std::prev(it)->hi;
}

size_t size(const Ranges& set) {
    size_t n = 0;
    for (const Range& r : set)
        n += r.hi - r.lo + 1;
    return n;
}

std::string hex(uint32_t c) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", (unsigned)c);
    return b;
}

struct Row {
    std::string name;
    uint16_t first, last;
    std::array<uint8_t, kBitmapBytes> bitmap;
};

bool missing(const Row& row, uint32_t c) {
    return row.bitmap[c / 8] >> (7 - c % 8) & 1;
}

// The characters of the Shift-JIS glyph set, as ranges.
bool shiftJisSet(Ranges& out, std::string& error) {
    out.clear();
    std::vector<cp932::Code> set;
    if (!cp932::glyphSetCharacters(set, error)) return false;
    for (const cp932::Code& c : set) {
        if (!out.empty() && out.back().hi + 1 == c.unicode)
            out.back().hi = c.unicode;
        else
            out.push_back({c.unicode, c.unicode});
    }
    return true;
}

// The codes a row's font holds.
Ranges heldCodes(const Spec& s, const Ranges& shiftJis) {
    const Ranges listed = parse(s.held);
    if (s.base == Base::List) return listed;
    const Ranges removed = parse(s.removed);
    for (const Range& r : listed)
        for (uint32_t c = r.lo; c <= r.hi; ++c)
            if (within(shiftJis, c))
                throw Failure{"U+" + hex(c) + " is added but in the Shift-JIS set already"};
    for (const Range& r : removed)
        for (uint32_t c = r.lo; c <= r.hi; ++c)
            if (!within(shiftJis, c))
                throw Failure{"U+" + hex(c) + " is removed but not in the Shift-JIS set"};
    Ranges out;
    auto add = [&](uint32_t c) {
        if (!out.empty() && out.back().hi + 1 == c)
            out.back().hi = c;
        else
            out.push_back({c, c});
    };
    for (uint32_t c = 0; c <= 0xFFFF; ++c)
        if ((within(shiftJis, c) && !within(removed, c)) || within(listed, c)) add(c);
    const size_t expected = size(shiftJis) - size(removed) + size(listed);
    if (size(out) != expected)
        throw Failure{"holds " + std::to_string(size(out)) + " codes, not " +
                      std::to_string(expected)};
    return out;
}

Row build(const Spec& s, const Ranges& held) {
    Row row{s.name, s.first, s.last, {}};
    row.bitmap.fill(0xFF);
    for (const Range& r : held)
        for (uint32_t c = r.lo; c <= r.hi; ++c)
            row.bitmap[c / 8] &= (uint8_t) ~(0x80u >> (c % 8));
    return row;
}

// The row as it will be written against what its lists say.
void check(const Spec& s, const Row& row, const Ranges& held) {
    if (row.name.size() != kNameBytes)
        throw Failure{"the name is " + std::to_string(row.name.size()) + " bytes, not 16"};
    for (char c : row.name)
        if (c < 0x20 || c > 0x7E) throw Failure{"the name is not printable ASCII"};
    if (row.first != s.first || row.last != s.last || row.first > row.last)
        throw Failure{"first and last are not " + hex(s.first) + " and " + hex(s.last)};
    size_t clear = 0;
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        const bool lacks = missing(row, c);
        if (lacks == within(held, c))
            throw Failure{
                "U+" + hex(c) +
                (lacks ? " is listed but marked missing" : " is not listed but marked held")};
        clear += !lacks;
    }
    if (clear != size(held)) throw Failure{"the bitmap does not hold the listed count"};
}

void emit(std::ostream& out, const std::vector<Row>& rows) {
    out << "// Generated at build time by qova_devfont_table; do not edit.\n"
           "#include \"gdi/xltext.h\"\n\n"
           "const XL_DEVFONTROW XL_DevfontTable[XL_DEVFONT_ROWS] = {\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        out << "    {" << (i + 1 < rows.size() ? 1 : 0) << ",\n     {";
        for (size_t k = 0; k < kNameBytes; ++k)
            out << (k ? "," : "") << (unsigned)(uint8_t)r.name[k];
        out << "},\n     0,\n     0x" << hex(r.first) << ",\n     0x" << hex(r.last) << ",\n     {";
        for (size_t k = 0; k < kBitmapBytes; ++k) {
            if (k && k % 32 == 0) out << "\n      ";
            out << (unsigned)r.bitmap[k] << (k + 1 < kBitmapBytes ? "," : "");
        }
        out << "}},\n";
    }
    out << "};\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qova_devfont_table OUTPUT.cpp\n");
        return 2;
    }
    Ranges shiftJis;
    std::string why;
    if (!shiftJisSet(shiftJis, why)) {
        std::fprintf(stderr, "qova_devfont_table: %s\n", why.c_str());
        return 1;
    }
    std::vector<Row> rows;
    for (const Spec& s : kSpecs) {
        try {
            const Ranges held = heldCodes(s, shiftJis);
            const Row row = build(s, held);
            check(s, row, held);
            for (const Row& other : rows)
                if (other.name == row.name) throw Failure{"the name is taken by an earlier row"};
            rows.push_back(row);
        } catch (const Failure& f) {
            std::fprintf(stderr, "qova_devfont_table: row \"%s\": %s\n", s.name, f.what.c_str());
            return 1;
        }
    }
    std::ostringstream text;
    emit(text, rows);
    const std::string tmp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        f << text.str();
        if (!f.flush()) {
            std::fprintf(stderr, "qova_devfont_table: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "qova_devfont_table: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
