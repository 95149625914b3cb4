// The stream dumper: reads a printer job (PJL, the PCL XL stream header, the
// binary stream, UELs) or a raw renderer stream, lists every operator with
// its attributes and checks the structure the way a printer would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace xld {

enum class Mode {
    Auto,     // a job when it starts with a UEL, PJL or a stream header, else raw
    Job,      // what a printer receives: private extensions are errors
    Raw,      // the renderer's stream: private extensions allowed
    Fragment, // a run of operators: no session, data source or page nesting checked
};

struct Value {
    uint8_t type = 0;      // the data-type tag
    std::vector<double> v; // 1 scalar, 2 for xy, 4 for a box, or the array elements
    bool isArray() const;
    double at(size_t i) const { return i < v.size() ? v[i] : 0; }
    std::string text() const; // an array's elements as characters
};

struct Attr {
    uint16_t id = 0;
    Value value;
    size_t offset = 0; // of the value
};

struct Op {
    size_t offset = 0; // of the operator tag
    uint8_t tag = 0;
    std::vector<Attr> attrs;
    bool hasData = false;
    size_t dataOffset = 0;
    size_t dataLength = 0;
    std::vector<uint8_t> data; // empty unless the operators are kept

    std::string name() const;
    const Attr* find(uint16_t id) const;
};

// A font the stream downloads, its header joined from its ReadFontHeader
// pieces and read as a printer reads it.
struct Font {
    size_t offset = 0; // of its BeginFontHeader
    std::string name;
    unsigned technology = 0; // font scaling technology: 1 TrueType, 254 bitmap
    unsigned characters = 0;
    std::vector<std::string> segments; // in order; "NULL" for the end segment
    size_t headerBytes = 0;
};

struct Issue {
    size_t offset = 0;
    std::string message;
};

struct Dump {
    Mode mode = Mode::Raw;        // the mode the stream was read in
    std::vector<std::string> pjl; // PJL lines, in order, without line ends
    std::string streamHeader;     // the PCL XL stream header line, without its end
    std::vector<Op> ops;
    std::vector<Font> fonts; // every font header, also when the operators are not kept
    std::vector<Issue> errors;
    size_t sessions = 0, pages = 0, privateCommands = 0, dataBytes = 0, uels = 0;
    size_t size = 0;

    bool ok() const { return errors.empty(); }
    std::vector<std::string> opNames() const;
};

// What a dump keeps: every operator with its attributes and data, or only
// the PJL lines, the stream header, the errors and the counts (a check).
enum class Keep { Everything, ErrorsOnly };

Dump parse(const uint8_t* bytes, size_t size, Mode mode = Mode::Auto, Keep keep = Keep::Everything);
inline Dump parse(const std::vector<uint8_t>& bytes, Mode mode = Mode::Auto,
                  Keep keep = Keep::Everything) {
    return parse(bytes.data(), bytes.size(), mode, keep);
}

// One line per PJL line and operator, the errors, then a summary.
void print(const Dump& dump, std::ostream& out);
std::string formatOp(const Op& op);
std::string formatFont(const Font& font);
std::string formatValue(const Value& value);

// Names of the language's tags; null for unknown ones.
const char* operatorName(uint8_t tag);
const char* attributeName(uint16_t id);
const char* typeName(uint8_t tag);
// The name of a private command code, or null.
const char* commandName(unsigned code);

} // namespace xld
