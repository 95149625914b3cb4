// The dumper's printed form: values, operators, fonts and a whole dump.
#include "xldump.h"
#include "xldump_tables.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace xld {

using namespace detail;

// Prints the type name and then the elements. A ubyte array whose bytes are all printable ASCII
// (0x20 to 0x7E) prints as quoted text, so the bytes of ABC give ubyte_array[3]"ABC". Any other
// value lists its elements in parentheses.
std::string formatValue(const Value& value) {
    std::ostringstream o;
    o << typeName(value.type);
    // real32 elements print with %g. Every other base is cast to long long, which loses nothing
    // because readElement returns only whole numbers for the integer bases.
    auto num = [&](double x) {
        if (baseOf(value.type) == T_REAL32) {
            char b[32];
            std::snprintf(b, sizeof b, "%g", x);
            o << b;
        } else {
            o << (long long)x;
        }
    };
    if (value.isArray()) {
        o << "[" << value.v.size() << "]";
        // An empty array fails this test because of the empty check, so it prints as [0]() and not
        // as empty quotes.
        bool printable = baseOf(value.type) == T_UBYTE && !value.v.empty() &&
                         std::all_of(value.v.begin(), value.v.end(),
                                     [](double x) { return x >= 0x20 && x < 0x7F; });
        if (printable) {
            std::string t = value.text();
            // Text longer than 64 characters is cut to its first 64, with "..." appended.
            if (t.size() > 64) t = t.substr(0, 64) + "...";
            o << "\"" << t << "\"";
            return o.str();
        }
    }
    o << "(";
    // At most 16 elements are printed. The ",..." added after the loop marks that more were left
    // out, so a 20-element array shows 16 numbers and then ",...".
    size_t shown = std::min<size_t>(value.v.size(), 16);
    for (size_t i = 0; i < shown; ++i) {
        if (i) o << ",";
        num(value.v[i]);
    }
    if (shown < value.v.size()) o << ",...";
    o << ")";
    return o.str();
}

std::string formatOp(const Op& op) {
    std::ostringstream o;
    char off[24];
    // Offsets are printed zero-padded to eight hex digits so the operator lines line up in
    // columns.
    std::snprintf(off, sizeof off, "%08zx", op.offset);
    o << off << "  " << op.name();
    for (const auto& a : op.attrs) {
        const char* n = attributeName(a.id);
        // An attribute id with no name in the table is printed as hex, and its value is still
        // printed.
        o << " " << (n ? n : hexByte(a.id)) << "=" << formatValue(a.value);
    }
    if (op.hasData) o << " [data " << op.dataLength << " bytes]";
    return o.str();
}

std::string formatFont(const Font& font) {
    std::ostringstream o;
    char off[24];
    std::snprintf(off, sizeof off, "%08zx", font.offset);
    o << off << "  font \"" << font.name << "\": ";
    // Only technology 1 (TrueType) and 254 (bitmap) have names. Any other technology value is
    // printed as a number.
    if (font.technology == 1)
        o << "TrueType";
    else if (font.technology == 254)
        o << "bitmap";
    else
        o << "technology " << font.technology;
    o << ", " << font.characters << " characters, segments";
    for (const auto& s : font.segments)
        o << " " << s;
    o << ", " << font.headerBytes << " header bytes";
    return o.str();
}

// Prints each section in a fixed order: PJL lines, the stream header, operators, fonts and errors,
// followed by one summary line of counts.
void print(const Dump& dump, std::ostream& out) {
    for (const auto& line : dump.pjl)
        out << "PJL       " << line << "\n";
    if (!dump.streamHeader.empty()) out << "HEADER    " << dump.streamHeader << "\n";
    for (const auto& op : dump.ops)
        out << formatOp(op) << "\n";
    for (const auto& font : dump.fonts)
        out << formatFont(font) << "\n";
    for (const auto& e : dump.errors) {
        char off[48];
        std::snprintf(off, sizeof off, "error at offset %zu (0x%zx): ", e.offset, e.offset);
        out << off << e.message << "\n";
    }
    out << "summary: " << dump.size << " bytes, " << dump.ops.size() << " operators, "
        << dump.sessions << " sessions, " << dump.pages << " pages, " << dump.privateCommands
        << " private commands, " << dump.dataBytes << " bytes of embedded data, "
        << dump.errors.size() << " errors\n";
}

} // namespace xld
