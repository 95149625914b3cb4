/*
 * Compiles a JSON model into the bytes of a main file, an optional linked file and preset files,
 * and can also build a font-metrics block on its own. Compiler::run turns each model section into
 * Records, each holding a category, an id unique within that category, a selector naming the file
 * that holds it, and a body; their order of creation fixes their order in every table and file.
 * build then lays out each file as a header, a printer block, a 17-entry category table in kOrder
 * order and one offset table per category that lists records from both files, followed by the
 * records that file holds. Offset-table entries are patched only after both files exist, because
 * an entry in one file may point into the other. Text goes through iconv into the model's code
 * page, and most strings are stored with every byte complemented.
 */
#include "dddc.h"

#include "dddc_presets.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <set>
#include <sstream>
#include <stdexcept>

using nlohmann::json;

namespace dddc {
namespace {

// Category-table order of the reader.
const int kOrder[17] = {3, 4, 5, 6, 17, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19};

// The one exception type for model errors; compile, compileFile and buildXfm catch std::exception,
// which also takes in the JSON library's own parse and type errors, and turn it into error text.
struct Fail : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Growable little-endian byte buffer. Most builders only append to it, while xfmBlock and build
// also patch or resize it in place.
class Bytes {
  public:
    // Public so callers can overwrite header slots or reserve zeroed space directly.
    std::vector<uint8_t> b;
    void u8(unsigned v) { b.push_back((uint8_t)v); }
    // Low byte first: 0x1234 becomes 34 12.
    void u16(unsigned v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    // Low half first, so 0x12345678 becomes 78 56 34 12.
    void u32(uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void raw(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); }
    // Zero-pads to exactly `width` bytes, and writes no terminator when the text fills the width.
    // For example "abc" at width 8 gives 3 text bytes and 5 zeros, and a 9-byte text throws naming
    // `what`.
    void fixed(const std::string& s, size_t width, const char* what) {
        if (s.size() > width)
            throw Fail(std::string(what) + " longer than " + std::to_string(width) + " bytes");
        raw(std::vector<uint8_t>(s.begin(), s.end()));
        b.resize(b.size() + (width - s.size()), 0);
    }
    size_t size() const { return b.size(); }
};

// Whitespace may sit anywhere and is dropped before the digits are paired, so "0a 1B" and "0a1b"
// both give {0x0A, 0x1B}. An odd digit count throws before any byte is made.
std::vector<uint8_t> hex(const std::string& s) {
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : s)
        if (!isspace((unsigned char)c)) digits.push_back(c);
    if (digits.size() % 2) throw Fail("odd number of hex digits");
    for (size_t i = 0; i < digits.size(); i += 2)
        out.push_back((uint8_t)std::stoul(digits.substr(i, 2), nullptr, 16));
    return out;
}

// `to` is an iconv encoding name, here "CP<n>" or "UTF-16LE". The output buffer is sized at 4
// bytes per input byte plus 8, and a single iconv call converts the whole text.
std::vector<uint8_t> iconvTo(const std::string& utf8, const char* to) {
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == (iconv_t)-1) throw Fail(std::string("no converter to ") + to);
    std::vector<uint8_t> out(utf8.size() * 4 + 8);
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* o = (char*)out.data();
    size_t outLeft = out.size();
    size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    // The converter is closed before the result is checked, so the error path below does not leave
    // it open.
    iconv_close(cd);
    // Covers text that has no form in the target encoding; the message quotes the UTF-8 input.
    if (rc == (size_t)-1) throw Fail("text \"" + utf8 + "\" cannot be written in " + to);
    // Drops the unused tail of the buffer; outLeft is what iconv did not fill.
    out.resize(out.size() - outLeft);
    return out;
}

// ---- Font metrics (XFM) -------------------------------------------------------
// The readable form of a font record's metrics block: the header of a printer
// font metrics file from its type field on, then the names, the extended text
// metrics and the tables it points at. Offsets count from byte 6.

long xfmNum(const json& o, const char* key, long def, long lo, long hi) {
    // An absent key yields `def`. Booleans count as 0 or 1, so "italic": true stores 1, while
    // floats and text are rejected. The range is inclusive at both ends.
    if (!o.contains(key)) return def;
    const json& v = o[key];
    long n;
    if (v.is_boolean())
        n = v.get<bool>() ? 1 : 0;
    else if (v.is_number_integer())
        n = v.get<long>();
    else
        throw Fail(std::string("xfm: \"") + key + "\" must be a whole number");
    if (n < lo || n > hi)
        throw Fail(std::string("xfm: \"") + key + "\" out of " + std::to_string(lo) + ".." +
                   std::to_string(hi));
    return n;
}

// Same checks as xfmNum for one list element, with no default and no Boolean form.
long xfmItem(const json& v, long lo, long hi, const char* what) {
    if (!v.is_number_integer()) throw Fail(std::string("xfm: ") + what + " must be whole numbers");
    long n = v.get<long>();
    if (n < lo || n > hi) throw Fail(std::string("xfm: ") + what + " out of range");
    return n;
}

// Returns the row so callers can index it right away; kerning rows must have 3 values and
// exactWidths rows 2.
const json& xfmRow(const json& v, size_t n, const char* what) {
    if (!v.is_array() || v.size() != n)
        throw Fail(std::string("xfm: each of ") + what + " has " + std::to_string(n) + " values");
    return v;
}

// Both the list of accepted "etm" keys and the order of the 26 u16 fields written into the
// extended metrics.
const char* const kEtmNames[26] = {"size",
                                   "pointSize",
                                   "orientation",
                                   "masterHeight",
                                   "minScale",
                                   "maxScale",
                                   "masterUnits",
                                   "capHeight",
                                   "xHeight",
                                   "lowerCaseAscent",
                                   "lowerCaseDescent",
                                   "slant",
                                   "superScript",
                                   "subScript",
                                   "superScriptSize",
                                   "subScriptSize",
                                   "underlineOffset",
                                   "underlineWidth",
                                   "doubleUpperUnderlineOffset",
                                   "doubleLowerUnderlineOffset",
                                   "doubleUpperUnderlineWidth",
                                   "doubleLowerUnderlineWidth",
                                   "strikeOutOffset",
                                   "strikeOutWidth",
                                   "kernPairs",
                                   "kernTracks"};

// Starts from 87 zero bytes with fixed fields at absolute offsets, then appends the variable parts
// and stores where each begins in header pointer slots. Any slot left unwritten stays zero,
// including the pointer of an optional table that is absent. `cp` is the iconv name used for the
// face and family text.
std::vector<uint8_t> xfmBlock(const json& x, const std::string& cp) {
    if (!x.is_object()) throw Fail("xfm: must be an object");
    // Stored offsets count from kBase: a table appended right after the 87-byte header is recorded
    // as 81.
    constexpr size_t kHeader = 87, kBase = 6;
    Bytes b;
    b.b.assign(kHeader, 0);
    // Overwrites in place, unlike Bytes::u16, which appends; `at` must already lie inside the
    // buffer. Negative values keep their two's-complement low 16 bits, so -1 becomes FF FF.
    auto put16 = [&](size_t at, long v) {
        b.b[at] = (uint8_t)(v & 0xFF);
        b.b[at + 1] = (uint8_t)((v >> 8) & 0xFF);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    // Offset of the next byte to be appended, measured from kBase.
    auto here = [&]() { return (uint32_t)(b.size() - kBase); };
    const long s16lo = -32768, s16hi = 32767;

    put16(0, 0x0100);
    // Defaults when a key is absent: type 0x80, 600 for both resolutions, weight 400, firstChar
    // 32, lastChar 255, and 0 for everything else.
    put16(6, xfmNum(x, "type", 0x80, 0, 0xFFFF));
    put16(8, xfmNum(x, "points", 0, 0, 0xFFFF));
    put16(10, xfmNum(x, "vertRes", 600, 0, 0xFFFF));
    put16(12, xfmNum(x, "horzRes", 600, 0, 0xFFFF));
    put16(14, xfmNum(x, "ascent", 0, s16lo, s16hi));
    put16(16, xfmNum(x, "internalLeading", 0, s16lo, s16hi));
    put16(18, xfmNum(x, "externalLeading", 0, s16lo, s16hi));
    b.b[20] = (uint8_t)xfmNum(x, "italic", 0, 0, 255);
    b.b[21] = (uint8_t)xfmNum(x, "underline", 0, 0, 255);
    b.b[22] = (uint8_t)xfmNum(x, "strikeOut", 0, 0, 255);
    put16(23, xfmNum(x, "weight", 400, 0, 0xFFFF));
    b.b[25] = (uint8_t)xfmNum(x, "charset", 0, 0, 255);
    b.b[30] = (uint8_t)xfmNum(x, "pitchAndFamily", 0, 0, 255);
    put16(31, xfmNum(x, "avgWidth", 0, 0, 0xFFFF));
    put16(33, xfmNum(x, "maxWidth", 0, 0, 0xFFFF));
    // Kept in locals because the length of the widths list is checked against them further down.
    long first = xfmNum(x, "firstChar", 32, 0, 255), last = xfmNum(x, "lastChar", 255, 0, 255);
    b.b[35] = (uint8_t)first;
    b.b[36] = (uint8_t)last;
    b.b[37] = (uint8_t)xfmNum(x, "defaultChar", 0, 0, 255);
    b.b[38] = (uint8_t)xfmNum(x, "breakChar", 0, 0, 255);

    // Face name, then the family name directly behind its terminator.
    put32(45, here());
    // Each name is converted to the code page and NUL-terminated, so a missing key writes only the
    // terminator and the family begins at offset (face length + 1) after the face.
    for (const char* key : {"face", "family"}) {
        std::string text = x.contains(key) ? x[key].get<std::string>() : std::string();
        b.raw(iconvTo(text, cp.c_str()));
        b.u8(0);
    }

    // The extended metrics always follow the names and always take 52 bytes (26 u16), all zero
    // when "etm" is absent.
    put32(59, here());
    const json etm = x.value("etm", json::object());
    if (!etm.is_object()) throw Fail("xfm: \"etm\" must be an object");
    // Unknown keys fail here, so a misspelt metric is reported rather than written as zero.
    for (const auto& item : etm.items()) {
        const std::string& key = item.key();
        if (std::find_if(std::begin(kEtmNames), std::end(kEtmNames),
                         [&](const char* n) { return key == n; }) == std::end(kEtmNames))
            throw Fail("xfm: unknown extended text metric \"" + key + "\"");
    }
    // Masked to 16 bits so signed values are stored in two's complement, with -2 written as FE FF.
    for (const char* n : kEtmNames)
        b.u16((unsigned)(xfmNum(etm, n, 0, s16lo, s16hi) & 0xFFFF));

    // Needs exactly lastChar - firstChar + 1 entries: with the defaults 32 and 255 that is 224
    // widths. When "widths" is absent, the slot at 63 stays 0.
    if (x.contains("widths")) {
        const json& w = x["widths"];
        if (!w.is_array() || last < first || (long)w.size() != last - first + 1)
            throw Fail("xfm: \"widths\" needs one width per code from firstChar to lastChar");
        put32(63, here());
        for (const json& v : w)
            b.u16((unsigned)xfmItem(v, 0, 0xFFFF, "widths"));
    }

    // Writes a u16 pair count, then 4 bytes per pair: two character codes and a signed 16-bit
    // amount.
    if (x.contains("kerning")) {
        const json& k = x["kerning"];
        if (!k.is_array() || k.size() > 0xFFFF) throw Fail("xfm: \"kerning\" must be a list");
        put32(71, here());
        b.u16((unsigned)k.size());
        for (const json& row : k) {
            xfmRow(row, 3, "kerning");
            b.u8((unsigned)xfmItem(row[0], 0, 255, "kerning characters"));
            b.u8((unsigned)xfmItem(row[1], 0, 255, "kerning characters"));
            b.u16((unsigned)(xfmItem(row[2], s16lo, s16hi, "kerning amounts") & 0xFFFF));
        }
    }

    // Any one of the three keys makes all three tables appear; the missing ones are written with a
    // count of 0.
    if (x.contains("defaultRanges") || x.contains("areas") || x.contains("exactWidths")) {
        uint32_t ext = here();
        // The start of the extended tables goes into a 16-bit slot at 83, so it must lie below
        // 65536 bytes past kBase.
        if (ext > 0xFFFF) throw Fail("xfm: extended width tables must start within 64 KiB");
        put16(83, (long)ext);
        // An 18-byte sub-header, zero except for three u32 table offsets written at +6, +10 and
        // +14.
        size_t hdr = b.size();
        b.b.resize(b.size() + 18, 0);

        // Each row is three u16 values, written after a u16 row count.
        const json ranges = x.value("defaultRanges", json::array());
        put32(hdr + 6, here());
        b.u16((unsigned)ranges.size());
        for (const json& row : ranges) {
            xfmRow(row, 3, "defaultRanges");
            for (const json& v : row)
                b.u16((unsigned)xfmItem(v, 0, 0xFFFF, "defaultRanges"));
        }

        const json areas = x.value("areas", json::array());
        // The area table is a u32 zero and a u16 count, then 8-byte entries reserved up front.
        // Each entry is filled in as its width array is appended after the entries, so every entry
        // points forward.
        put32(hdr + 10, here());
        b.u32(0);
        b.u16((unsigned)areas.size());
        // Each entry: {u16 low, u16 high, u32 offset of the width array}.
        constexpr size_t kAreaEntry = 8;
        size_t entries = b.size();
        b.b.resize(b.size() + kAreaEntry * areas.size(), 0);
        // For example, the area [256, 258, [a, b, c]] writes the entry 256, 258 and the offset of
        // the three widths that follow.
        for (size_t i = 0; i < areas.size(); i++) {
            const json& row = xfmRow(areas[i], 3, "areas");
            long lo = xfmItem(row[0], 0, 0xFFFF, "area codes");
            long hi = xfmItem(row[1], 0, 0xFFFF, "area codes");
            if (!row[2].is_array() || hi < lo || (long)row[2].size() != hi - lo + 1)
                throw Fail("xfm: an area needs one width per code from low to high");
            put16(entries + kAreaEntry * i, lo);
            put16(entries + kAreaEntry * i + 2, hi);
            put32(entries + kAreaEntry * i + 4, here());
            for (const json& v : row[2])
                b.u16((unsigned)xfmItem(v, 0, 0xFFFF, "area widths"));
        }

        // Sorted by code, then by width, so input order does not matter; duplicate codes are kept.
        json exact = x.value("exactWidths", json::array());
        std::vector<std::pair<long, long>> list;
        for (const json& row : exact) {
            xfmRow(row, 2, "exactWidths");
            list.emplace_back(xfmItem(row[0], 0, 0xFFFF, "exactWidths"),
                              xfmItem(row[1], 0, 0xFFFF, "exactWidths"));
        }
        std::sort(list.begin(), list.end());
        put32(hdr + 14, here());
        b.u16((unsigned)list.size());
        for (const auto& [code, width] : list) {
            b.u16((unsigned)code);
            b.u16((unsigned)width);
        }
    }
    // The block's total length, counted from byte 0 and not from kBase.
    put32(2, (uint32_t)b.size());
    return b.b;
}

// The body excludes the leading u32 length, which build writes when it places the record. A
// selector of 2 means the main file and 1 the linked file.
struct Record {
    int category = 0;
    int id = 0;
    int selector = 2;
    std::vector<uint8_t> body; // after the leading u32
};

// Holds a reference to the model, so the json must outlive the Compiler. All sections are gathered
// into `records` before any file is laid out.
class Compiler {
  public:
    // An absent codePage gives "CP1252".
    explicit Compiler(const json& j) : m(j) {
        cp = "CP" + std::to_string(j.value("codePage", 1252));
    }

    // Section order matters: it fixes each record's position in its category's offset table and in
    // its file. checkReferences needs the size ids that sizes() collected. Main is built first
    // because build allocates `placed` on its first call. Entries are patched only once both files
    // exist. out.records then maps (category, id) to file, offset and size including the u32
    // length.
    void run(Output& out) {
        const json& mainHdr = need(m, "main", "the model");
        out.mainName = str(mainHdr, "file", "main");
        if (m.contains("linked")) out.linkedName = str(m["linked"], "file", "linked");
        sizes();
        papers();
        trays("trays", 5);
        trays("bins", 6);
        options("deviceOptions", 3, 13);
        options("documentOptions", 4, 14);
        constraints("deviceConstraints", 7);
        constraints("documentConstraints", 8);
        imageConditions();
        fonts();
        images();
        jcl();
        vrm();
        binaries();
        messages();
        checkReferences();
        out.presets = buildPresets(m);

        out.main = build(mainHdr, 0, out);
        if (m.contains("linked")) out.linked = build(m["linked"], 1, out);
        patchEntries(out);
        // &r - records.data() recovers the index of r, which `placed` is indexed by.
        for (const Record& r : records) {
            auto key = std::make_pair(r.category, r.id);
            out.records[key] =
                Location{r.selector, placed[&r - records.data()], (uint32_t)(r.body.size() + 4)};
        }
    }

  private:
    const json& m;
    std::string cp;
    // A reference returned by add stays valid only until the next add, because push_back may
    // reallocate.
    std::vector<Record> records;
    // Offset of each record's u32 length within whichever file holds it, by record index.
    std::vector<uint32_t> placed;
    // Ids used per category, for duplicate detection and for the size checks.
    std::map<int, std::set<int>> ids;

    // Throws when `o` is not an object or lacks the key; `where` names the context in the message.
    static const json& need(const json& o, const char* key, const std::string& where) {
        if (!o.is_object() || !o.contains(key)) throw Fail(where + ": missing \"" + key + "\"");
        return o[key];
    }
    static std::string str(const json& o, const char* key, const std::string& where) {
        const json& v = need(o, key, where);
        if (!v.is_string()) throw Fail(where + ": \"" + key + "\" must be a text");
        return v.get<std::string>();
    }
    // Accepts only integer JSON numbers and checks no range; u16v adds the 0..65535 check.
    static long num(const json& o, const char* key, long def) {
        if (!o.contains(key)) return def;
        if (!o[key].is_number_integer())
            throw Fail(std::string("\"") + key + "\" must be a whole number");
        return o[key].get<long>();
    }
    static unsigned u16v(const json& o, const char* key, long def, const std::string& where) {
        long v = num(o, key, def);
        if (v < 0 || v > 0xFFFF) throw Fail(where + ": \"" + key + "\" out of 0..65535");
        return (unsigned)v;
    }

    std::vector<uint8_t> ansi(const std::string& s) { return iconvTo(s, cp.c_str()); }

    // u16 length, then the ANSI text with every byte complemented.
    void negative(Bytes& b, const std::string& text) {
        // The length counts bytes after code-page conversion. In CP1252, "A" gives 01 00 BE.
        std::vector<uint8_t> a = ansi(text);
        if (a.size() > 0xFFFF) throw Fail("text too long");
        b.u16((unsigned)a.size());
        for (uint8_t c : a)
            b.u8((uint8_t)~c);
    }

    // Ids must lie in 1..65535 and be unique within their category. "in": "linked" moves the
    // record to the linked file, which the model must declare.
    Record& add(int category, const json& e, int id, const std::string& where) {
        if (id <= 0 || id > 0xFFFF) throw Fail(where + ": record id must be 1..65535");
        if (!ids[category].insert(id).second)
            throw Fail(where + ": id " + std::to_string(id) + " used twice in category " +
                       std::to_string(category));
        Record r;
        r.category = category;
        r.id = id;
        if (e.is_object() && e.value("in", std::string("main")) == "linked") {
            if (!m.contains("linked"))
                throw Fail(where + ": placed in a linked file the model does not have");
            r.selector = 1;
        }
        records.push_back(std::move(r));
        return records.back();
    }

    // The record body is given raw (for damaged fixtures) or built.
    bool rawBody(Record& r, const json& e) {
        if (!e.contains("raw")) return false;
        r.body = hex(e["raw"].get<std::string>());
        return true;
    }

    // Writes a u32 byte length, then a u16 count, then the elements, where length is 2 plus the
    // element bytes. countKey overrides only the stored count: "itemCount": 5 with two elements
    // writes 5 but still only two elements.
    void list(Bytes& b, const std::vector<std::vector<uint8_t>>& elements, const json* e = nullptr,
              const char* countKey = nullptr) {
        Bytes l;
        unsigned count = (unsigned)elements.size();
        if (e && countKey && e->contains(countKey)) count = (unsigned)(*e)[countKey].get<long>();
        l.u16(count);
        for (auto& el : elements)
            l.raw(el);
        b.u32((uint32_t)l.size());
        b.raw(l.b);
    }

    // Each id is a u16; an absent key gives the empty list 02 00 00 00 00 00.
    void idList(Bytes& b, const json& e, const char* key) {
        std::vector<std::vector<uint8_t>> els;
        if (e.contains(key))
            for (const json& v : e[key]) {
                Bytes x;
                x.u16((unsigned)v.get<long>());
                els.push_back(x.b);
            }
        list(b, els);
    }

    // A typed value: the bytes of `value` as its type lays them out.
    std::vector<uint8_t> value(const json& e, int type) {
        if (e.contains("rawValue")) return hex(e["rawValue"].get<std::string>());
        if (!e.contains("value")) return {};
        const json& v = e["value"];
        Bytes b;
        switch (type) {
        case 1:
            b.u8((unsigned)v.get<long>());
            break;
        case 5:
        case 6:
            b.u16((unsigned)(v.get<long>() & 0xFFFF));
            break;
        case 10:
        case 11:
            b.u32((uint32_t)v.get<long long>());
            break;
        case 20: {
            std::vector<uint8_t> w = iconvTo(v.get<std::string>(), "UTF-16LE");
            b.raw(w);
            b.u16(0);
            break;
        }
        case 30: {
            float f = v.get<float>();
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            b.u32(bits);
            break;
        }
        default:
            throw Fail("value type " + std::to_string(type) + " is unknown");
        }
        return b.b;
    }

    // Layout is u16 u, u8 cmp, u16 ddmid, u8 type, u16 length, then the value bytes. Length
    // defaults to the value's size but may be set to something else.
    std::vector<uint8_t> item(const json& e) {
        Bytes b;
        int type = (int)num(e, "type", 6);
        std::vector<uint8_t> v = value(e, type);
        unsigned length = u16v(e, "length", (long)v.size(), "item");
        // A Boolean ITEM keeps exactly one byte whatever its stored length,
        // and none at all when that length is 0.
        if (type == 1 && !e.contains("rawValue")) {
            // With no value and no length, the default length is 0, so the Boolean writes no byte;
            // with a length of 1 it gets one zero byte.
            if (length == 0)
                v.clear();
            else if (v.empty())
                v.push_back(0);
        }
        b.u16(u16v(e, "u", 0, "item"));
        b.u8((unsigned)num(e, "cmp", 0));
        b.u16(u16v(e, "ddmid", 0, "item"));
        b.u8((unsigned)type);
        b.u16(length);
        b.raw(v);
        return b.b;
    }

    // Condition lists add a one-byte connector after each item; solution lists do not.
    void itemList(Bytes& b, const json& e, const char* key, bool conditions) {
        std::vector<std::vector<uint8_t>> els;
        if (e.contains(key))
            for (const json& c : e[key]) {
                std::vector<uint8_t> x = item(c);
                if (conditions) x.push_back((uint8_t)num(c, "connector", 0));
                els.push_back(x);
            }
        list(b, els);
    }

    // Category 17. The body is the id, then the lower and upper pairs as two u16 each; at() throws
    // when a pair has fewer than two values.
    void sizes() {
        if (!m.contains("sizes")) return;
        for (const json& e : m["sizes"]) {
            Record& r = add(17, e, (int)num(e, "id", 0), "size");
            if (rawBody(r, e)) continue;
            Bytes b;
            b.u16((unsigned)r.id);
            for (const char* k : {"lower", "upper"}) {
                const json& p = need(e, k, "size " + std::to_string(r.id));
                b.u16((unsigned)p.at(0).get<long>());
                b.u16((unsigned)p.at(1).get<long>());
            }
            r.body = b.b;
        }
    }

    // Category 10. "arg" defaults to 81 and the other numbers to 0.
    void papers() {
        if (!m.contains("papers")) return;
        for (const json& e : m["papers"]) {
            Record& r = add(10, e, (int)num(e, "id", 0), "paper");
            if (rawBody(r, e)) continue;
            Bytes b;
            b.u16((unsigned)r.id);
            negative(b, str(e, "name", "paper"));
            b.u8((unsigned)num(e, "flag", 0));
            b.u16(u16v(e, "size", 0, "paper"));
            b.u16(u16v(e, "imageable", 0, "paper"));
            b.u16(u16v(e, "margins", 0, "paper"));
            b.u16(u16v(e, "arg", 81, "paper"));
            b.u16(u16v(e, "arg2", 0, "paper"));
            r.body = b.b;
        }
    }

    // Serves both input trays (category 5) and output bins (category 6).
    void trays(const char* key, int category) {
        if (!m.contains(key)) return;
        for (const json& e : m[key]) {
            Record& r = add(category, e, (int)num(e, "id", 0), key);
            if (rawBody(r, e)) continue;
            Bytes b;
            b.u16((unsigned)r.id);
            negative(b, str(e, "name", key));
            b.u16(u16v(e, "size", 0, key));
            b.u16(u16v(e, "arg", 0, key));
            idList(b, e, "ids");
            r.body = b.b;
        }
    }

    // Options carry their items inline; items are numbered by their position
    // in the item category, which is how the reader finds them by value.
    void options(const char* key, int category, int itemCategory) {
        // Item ids run from 1 across every option under this key, so a first option with two items
        // gets 1 and 2 and the next option's items start at 3. The items are added before their
        // option.
        if (!m.contains(key)) return;
        int nextItem = 1;
        for (const json& e : m[key]) {
            // Uses the option's id before add has checked it, for messages only.
            std::string where = std::string(key) + " " + std::to_string(num(e, "id", 0));
            std::vector<int> itemIds;
            if (e.contains("items"))
                for (const json& it : e["items"]) {
                    int iid = nextItem++;
                    itemIds.push_back(iid);
                    Record& ir = add(itemCategory, it, iid, where + " item");
                    if (rawBody(ir, it)) continue;
                    Bytes b;
                    b.u16((unsigned)iid);
                    negative(b, str(it, "name", where + " item"));
                    unsigned refCat = 0, refId = 0;
                    if (it.contains("ref")) {
                        refCat = (unsigned)it["ref"].at(0).get<long>();
                        refId = (unsigned)it["ref"].at(1).get<long>();
                    }
                    b.u16(refCat);
                    b.u16(refId);
                    b.u16(u16v(it, "size", 0, where));
                    idList(b, it, "deviceConstraints");
                    idList(b, it, "documentConstraints");
                    int type = (int)num(it, "type", 6);
                    std::vector<uint8_t> v = value(it, type);
                    // Unlike item(), an empty Boolean always gets one zero byte, so its default
                    // length is 1.
                    if (type == 1 && v.empty()) v.push_back(0);
                    b.u8((unsigned)type);
                    b.u16((unsigned)num(it, "length", (long)v.size()));
                    b.raw(v);
                    ir.body = b.b;
                }
            // The option's own id is checked only after its items have been added.
            Record& r = add(category, e, (int)num(e, "id", 0), where);
            if (rawBody(r, e)) continue;
            Bytes b;
            b.u16((unsigned)r.id);
            negative(b, str(e, "name", where));
            b.u8((unsigned)num(e, "method", 2));
            // Defaults to 1, the first item's position, when the option has items, and to 0
            // otherwise.
            b.u16(u16v(e, "default", itemIds.empty() ? 0 : 1, where));
            b.u16(u16v(e, "size", 0, where));
            std::vector<std::vector<uint8_t>> els;
            for (int iid : itemIds) {
                Bytes x;
                x.u16((unsigned)iid);
                els.push_back(x.b);
            }
            list(b, els, &e, "itemCount");
            idList(b, e, "deviceConstraints");
            idList(b, e, "documentConstraints");
            r.body = b.b;
        }
    }

    // Category 7 ignores any "id" and uses the 1-based position. Category 8 takes "id" and falls
    // back to the position, so a third entry without an id becomes 3 and can collide with an
    // explicit 3, which add rejects.
    void constraints(const char* key, int category) {
        if (!m.contains(key)) return;
        int position = 1;
        for (const json& e : m[key]) {
            // Device constraints are found by position: their id is it.
            int id = category == 7 ? position : (int)num(e, "id", position);
            position++;
            Record& r = add(category, e, id, key);
            if (rawBody(r, e)) continue;
            Bytes b;
            b.u16((unsigned)id);
            b.raw(item(need(e, "item", key)));
            b.u16(u16v(e, "action", 0, key));
            negative(b, e.value("message", std::string()));
            itemList(b, e, "conditions", true);
            itemList(b, e, "solutions", false);
            r.body = b.b;
        }
    }

    // Category 9. The body is the id, the condition list, then the image's x, y and id.
    void imageConditions() {
        if (!m.contains("imageConditions")) return;
        for (const json& e : m["imageConditions"]) {
            Record& r = add(9, e, (int)num(e, "id", 0), "image condition");
            if (rawBody(r, e)) continue;
            Bytes b;
            b.u16((unsigned)r.id);
            itemList(b, e, "conditions", true);
            const json& im = need(e, "image", "image condition");
            b.u16(u16v(im, "x", 0, "image condition"));
            b.u16(u16v(im, "y", 0, "image condition"));
            b.u16(u16v(im, "id", 0, "image condition"));
            r.body = b.b;
        }
    }

    // Writes the count, then every length, then every complemented text, so the lengths are
    // grouped ahead of the texts. For example ["ab", "c"] gives 02 00, 02 00, 01 00 and then 3
    // bytes.
    void nameList(Bytes& b, const json& e, const char* key) {
        std::vector<std::vector<uint8_t>> texts;
        if (e.contains(key))
            for (const json& t : e[key])
                texts.push_back(ansi(t.get<std::string>()));
        b.u16((unsigned)texts.size());
        for (auto& t : texts)
            b.u16((unsigned)t.size());
        for (auto& t : texts)
            for (uint8_t c : t)
                b.u8((uint8_t)~c);
    }

    std::vector<uint8_t> blob(const json& e, const char* key) {
        if (!e.contains(key)) return {};
        return hex(e[key].get<std::string>());
    }

    // A file key wins over hex. A relative path is joined to "__dir", which compileFile sets to
    // the model's folder; compile() from text adds none, so paths are used as given. With neither
    // key the result is empty.
    std::vector<uint8_t> fileBlob(const json& e, const char* hexKey, const char* fileKey) {
        if (e.contains(fileKey)) {
            std::string path = e[fileKey].get<std::string>();
            if (!path.empty() && path[0] != '/' && m.contains("__dir"))
                path = m["__dir"].get<std::string>() + "/" + path;
            std::ifstream f(path, std::ios::binary);
            if (!f) throw Fail("cannot read " + path);
            return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
        }
        return blob(e, hexKey);
    }

    // Category 11. The metrics are built from "xfm" when present, otherwise taken from a file or
    // hex, and always written after a u32 size.
    void fonts() {
        if (!m.contains("fonts")) return;
        for (const json& e : m["fonts"]) {
            Record& r = add(11, e, (int)num(e, "id", 0), "font");
            if (rawBody(r, e)) continue;
            Bytes b;
            b.u16((unsigned)r.id);
            negative(b, str(e, "name", "font"));
            negative(b, e.value("second", std::string()));
            nameList(b, e, "faces");
            nameList(b, e, "faces2");
            // A single text: a u16 byte length, then the complemented bytes.
            std::vector<uint8_t> xl = ansi(e.value("xlName", std::string()));
            b.u16((unsigned)xl.size());
            for (uint8_t c : xl)
                b.u8((uint8_t)~c);
            b.u16(u16v(e, "v1", 0, "font"));
            b.u16(u16v(e, "v2", 0, "font"));
            // Opaque bytes kept verbatim behind a u16 length.
            std::vector<uint8_t> skip = blob(e, "skip");
            b.u16((unsigned)skip.size());
            b.raw(skip);
            std::vector<uint8_t> metrics =
                e.contains("xfm") ? xfmBlock(e["xfm"], cp) : fileBlob(e, "metrics", "metricsFile");
            b.u32((uint32_t)metrics.size());
            b.raw(metrics);
            r.body = b.b;
        }
    }

    // Category 12. sizeOverride lets the stored u32 size differ from the number of bytes that
    // follow.
    void images() {
        if (!m.contains("images")) return;
        for (const json& e : m["images"]) {
            Record& r = add(12, e, (int)num(e, "id", 0), "image");
            if (rawBody(r, e)) continue;
            Bytes b;
            b.u16((unsigned)r.id);
            b.u8((unsigned)num(e, "kind", 1));
            b.u16(u16v(e, "width", 0, "image"));
            b.u16(u16v(e, "height", 0, "image"));
            std::vector<uint8_t> skip = blob(e, "skip");
            b.u16((unsigned)skip.size());
            b.raw(skip);
            std::vector<uint8_t> bmp = fileBlob(e, "bmp", "bmpFile");
            b.u32((uint32_t)num(e, "sizeOverride", (long)bmp.size()));
            b.raw(bmp);
            r.body = b.b;
        }
    }

    // Category 15. Both texts are written in the complemented form and may be empty.
    void jcl() {
        if (!m.contains("jcl")) return;
        for (const json& e : m["jcl"]) {
            Record& r = add(15, e, (int)num(e, "id", 0), "job-control text");
            if (rawBody(r, e)) continue;
            Bytes b;
            b.u16((unsigned)r.id);
            b.u16(u16v(e, "value", 0, "jcl"));
            itemList(b, e, "conditions", true);
            negative(b, e.value("text1", std::string()));
            negative(b, e.value("text2", std::string()));
            r.body = b.b;
        }
    }

    // Category 16. The data bytes follow a u16 length.
    void vrm() {
        if (!m.contains("vrm")) return;
        for (const json& e : m["vrm"]) {
            Record& r = add(16, e, (int)num(e, "id", 0), "vrm");
            if (rawBody(r, e)) continue;
            Bytes b;
            b.u16((unsigned)r.id);
            itemList(b, e, "conditions", true);
            b.u8((unsigned)num(e, "v1", 0));
            b.u8((unsigned)num(e, "v2", 0));
            std::vector<uint8_t> d = blob(e, "data");
            b.u16((unsigned)d.size());
            b.raw(d);
            r.body = b.b;
        }
    }

    // Category 18. Shares the skip and sizeOverride layout used for images.
    void binaries() {
        if (!m.contains("binaries")) return;
        for (const json& e : m["binaries"]) {
            Record& r = add(18, e, (int)num(e, "id", 0), "binary item");
            if (rawBody(r, e)) continue;
            Bytes b;
            b.u16((unsigned)r.id);
            std::vector<uint8_t> skip = blob(e, "skip");
            b.u16((unsigned)skip.size());
            b.raw(skip);
            std::vector<uint8_t> d = fileBlob(e, "data", "file");
            b.u32((uint32_t)num(e, "sizeOverride", (long)d.size()));
            b.raw(d);
            r.body = b.b;
        }
    }

    // Category 19. The body is the id and one complemented text.
    void messages() {
        if (!m.contains("messages")) return;
        for (const json& e : m["messages"]) {
            Record& r = add(19, e, (int)num(e, "id", 0), "message");
            if (rawBody(r, e)) continue;
            Bytes b;
            b.u16((unsigned)r.id);
            negative(b, e.value("text", std::string()));
            r.body = b.b;
        }
    }

    // Size references of papers and trays must name size records: the reader
    // resolves them while reading and fails the record otherwise.
    void checkReferences() {
        // An absent field counts as 0, and add never accepts 0 as an id, so a paper without "size"
        // fails unless allowDanglingSizes is set.
        if (m.value("allowDanglingSizes", false)) return;
        auto check = [&](const char* key, std::initializer_list<const char*> fields) {
            if (!m.contains(key)) return;
            for (const json& e : m[key]) {
                if (e.contains("raw")) continue;
                for (const char* f : fields) {
                    long v = num(e, f, 0);
                    if (!ids[17].count((int)v))
                        throw Fail(std::string(key) + " " + std::to_string(num(e, "id", 0)) +
                                   ": size " + std::to_string(v) + " is not defined");
                }
            }
        };
        check("papers", {"size", "imageable", "margins"});
        check("trays", {"size"});
        check("bins", {"size"});
    }

    // `which` is 0 for main and 1 for linked. The header holds a 64-byte description, a 32-byte
    // version that is required, a 64-byte model name and a 64-byte linked-file name that only the
    // main file fills, unless linkedNameOverride is given.
    std::vector<uint8_t> build(const json& hdr, int which, Output& out) {
        Bytes f;
        f.fixed(hdr.value("description", std::string()), 64, "description");
        f.fixed(str(hdr, "version", "header"), 32, "version text");
        f.fixed(hdr.value("model", std::string()), 64, "model name");
        std::string linkedName = which == 0 ? out.linkedName : std::string();
        if (which == 0 && hdr.contains("linkedNameOverride"))
            linkedName = hdr["linkedNameOverride"].get<std::string>();
        f.fixed(linkedName, 64, "linked file name");

        const json p = m.value("printer", json::object());
        std::vector<long> plist = p.value("list", std::vector<long>{});
        // Byte count of the printer block after this u32: with an empty list it is
        // 2+4+2+2+1+4+1+14+9+16 = 55, and each list entry adds 2.
        uint32_t rel = (uint32_t)(2 + 4 + 2 + 2 * plist.size() + 2 + 1 + 4 + 1 + 14 + 9 + 16);
        f.u32(rel);
        f.u16(u16v(p, "logo", 0, "printer"));
        f.u32(0);
        f.u16((unsigned)plist.size());
        for (long v : plist)
            f.u16((unsigned)v);
        f.u16(u16v(p, "maxCopies", 999, "printer"));
        f.u8((unsigned)num(p, "color", 1));
        f.u32((uint32_t)num(p, "fontCacheSize", 0));
        f.u8((unsigned)num(p, "icmVersion", 0));
        f.b.resize(f.size() + 14, 0);
        f.fixed(p.value("customPaperPrefix", std::string()), 9, "custom-paper prefix");
        f.fixed(p.value("bannerFont", std::string()), 16, "banner font");

        // Category table, then one offset table per category, then records.
        uint32_t catTable = (uint32_t)f.size();
        out.categoryTable[which] = catTable;
        // Holds a u32 length of 121, a u16 count of 17, then 17 entries of 7 bytes each: category,
        // two zero bytes, and the offset of that category's offset table.
        f.u32(2 + 17 * 7);
        f.u16(17);
        size_t entries = f.size();
        f.b.resize(f.size() + 17 * 7, 0);

        // Indices stay in records order, so a category's entries follow the order they were added.
        std::map<int, std::vector<size_t>> byCat;
        for (size_t i = 0; i < records.size(); i++)
            byCat[records[i].category].push_back(i);
        std::map<int, size_t> entryPos; // record index -> offset of its 7-byte entry (this file)
        // Every file lists every record of each category, including those held by the other file;
        // the selector byte tells the reader which file to look in.
        for (int k = 0; k < 17; k++) {
            int cat = kOrder[k];
            uint32_t table = (uint32_t)f.size();
            out.offsetTables[which][cat] = table;
            size_t e = entries + (size_t)k * 7;
            f.b[e] = (uint8_t)cat;
            f.b[e + 1] = 0;
            f.b[e + 2] = 0;
            patchU32(f.b, (uint32_t)e + 3, table);
            auto& list = byCat[cat];
            long count = (long)list.size();
            // Overrides only the stored count, keyed by category number as text, e.g. {"10": 0};
            // the u32 length still covers the real entries.
            if (m.contains("tableCounts") && m["tableCounts"].contains(std::to_string(cat)))
                count = m["tableCounts"][std::to_string(cat)].get<long>();
            f.u32((uint32_t)(2 + list.size() * 7));
            f.u16((unsigned)count);
            for (size_t idx : list) {
                entryPos[(int)idx] = f.size();
                f.u8((unsigned)records[idx].selector);
                f.u16((unsigned)records[idx].id);
                f.u32(0); // patched once the record is placed
            }
        }
        // Records that live in this file.
        if (placed.empty()) placed.assign(records.size(), 0);
        int mySelector = which == 0 ? 2 : 1;
        for (size_t i = 0; i < records.size(); i++) {
            if (records[i].selector != mySelector) continue;
            // Offset of the record's u32 length in this file.
            placed[i] = (uint32_t)f.size();
            f.u32((uint32_t)records[i].body.size());
            f.raw(records[i].body);
        }
        // Kept for patchEntries, which needs both files' offsets before it can fill in the
        // entries.
        entryPositions[which] = entryPos;
        return f.b;
    }

    // For each file, the record index mapped to the start of its 7-byte entry; +3 skips the
    // selector and the id.
    std::map<int, size_t> entryPositions[2];

  public:
    // Offset-table entries point at records that may lie in the other file:
    // fill them in once both files are laid out.
    void patchEntries(Output& out) {
        for (int which = 0; which < 2; which++) {
            std::vector<uint8_t>& image = which == 0 ? out.main : out.linked;
            // The linked image is empty when the model has no linked file.
            if (image.empty()) continue;
            for (auto& [idx, pos] : entryPositions[which])
                patchU32(image, (uint32_t)pos + 3, placed[(size_t)idx]);
        }
    }
};

} // namespace

// Grows the image with zeros when the write runs past its end: a 4-byte write at offset 10 of a
// 12-byte image grows it to 14.
void patchBytes(std::vector<uint8_t>& image, uint32_t offset, const std::vector<uint8_t>& bytes) {
    if (offset + bytes.size() > image.size()) image.resize(offset + bytes.size(), 0);
    std::memcpy(image.data() + offset, bytes.data(), bytes.size());
}

// Little-endian: 0xABCD is written as CD AB.
void patchU16(std::vector<uint8_t>& image, uint32_t offset, uint16_t value) {
    patchBytes(image, offset, {(uint8_t)(value & 0xFF), (uint8_t)(value >> 8)});
}

// Little-endian, lowest byte at `offset`.
void patchU32(std::vector<uint8_t>& image, uint32_t offset, uint32_t value) {
    patchBytes(image, offset,
               {(uint8_t)(value & 0xFF), (uint8_t)((value >> 8) & 0xFF),
                (uint8_t)((value >> 16) & 0xFF), (uint8_t)(value >> 24)});
}

// `out` is reset first; on failure it may already hold part of the results, and `error` gets the
// exception text. `error` is not cleared on success.
bool compile(const std::string& text, Output& out, std::string& error) {
    out = Output{};
    try {
        json j = json::parse(text);
        Compiler c(j);
        c.run(out);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

// The whole document is the xfm object. "codePage" sits beside the metric keys and picks the same
// "CP<n>" converter the Compiler uses, with 1252 when absent.
bool buildXfm(const std::string& text, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    try {
        json j = json::parse(text);
        out = xfmBlock(j, "CP" + std::to_string(j.value("codePage", 1252)));
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

// Adds "__dir" to the model so file references resolve against the model's folder: "model.json"
// gives "." and "a/b.json" gives "a". A "__dir" already in the model is replaced, and errors are
// prefixed with the path.
bool compileFile(const std::string& path, Output& out, std::string& error) {
    std::ifstream f(path);
    if (!f) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    try {
        json j = json::parse(ss.str());
        size_t slash = path.find_last_of('/');
        j["__dir"] = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
        out = Output{};
        Compiler c(j);
        c.run(out);
        return true;
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
}

// The main file is always written. The linked file is written only when both its name and its
// bytes are non-empty, and the presets follow. Writing stops at the first failure, with `error`
// set.
bool writeFiles(const Output& out, const std::string& dir, std::string& error) {
    auto put = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string p = dir + "/" + name;
        FILE* f = std::fopen(p.c_str(), "wb");
        if (!f) {
            error = "cannot write " + p + ": " + std::strerror(errno);
            return false;
        }
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose runs even after a short write so the handle is released; either failure makes the
        // write fail.
        ok = std::fclose(f) == 0 && ok;
        if (!ok) error = "cannot write " + p;
        return ok;
    };
    if (!put(out.mainName, out.main)) return false;
    if (!out.linkedName.empty() && !out.linked.empty() && !put(out.linkedName, out.linked))
        return false;
    for (const PresetFile& f : out.presets)
        if (!put(f.name, f.bytes)) return false;
    return true;
}

// The text is parsed again without exceptions, so a bad document only drops the model and version
// lines. `names` is indexed by category number; entries 0..2 stay empty because kOrder starts at
// 3.
std::string summary(const Output& out, const std::string& text) {
    std::ostringstream s;
    json j = json::parse(text, nullptr, false);
    static const char* names[20] = {"",
                                    "",
                                    "",
                                    "device options",
                                    "document options",
                                    "input trays",
                                    "output bins",
                                    "device constraints",
                                    "document constraints",
                                    "image conditions",
                                    "papers",
                                    "fonts",
                                    "images",
                                    "device items",
                                    "document items",
                                    "job-control texts",
                                    "VRM data",
                                    "sizes",
                                    "binary items",
                                    "messages"};
    if (j.is_object() && j.contains("main")) {
        s << "model:   " << j["main"].value("model", std::string()) << "\n";
        s << "version: " << j["main"].value("version", std::string()) << "\n";
    }
    s << "file:    " << out.mainName << " (" << out.main.size() << " bytes)\n";
    if (!out.linkedName.empty())
        s << "linked:  " << out.linkedName << " (" << out.linked.size() << " bytes)\n";
    std::map<int, int> counts;
    for (auto& [key, loc] : out.records)
        counts[key.first]++;
    for (int k = 0; k < 17; k++) {
        int cat = kOrder[k];
        // counts[cat] inserts 0 for a missing category, so every category in kOrder prints a line.
        s << "  " << names[cat] << ": " << counts[cat] << "\n";
    }
    return s.str();
}

} // namespace dddc
