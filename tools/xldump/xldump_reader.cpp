// Reading a job or a renderer stream: PJL, the stream header, the binary
// stream's values, attribute ids, data and operators.
#include "xldump_reader.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace xld {

namespace detail {

namespace {

// Treats NUL, the control bytes 0x09 to 0x0D and space as whitespace between tokens of the binary
// stream.
bool isWhite(uint8_t b) {
    return b == 0x00 || (b >= 0x09 && b <= 0x0D) || b == 0x20;
}

// The language of a PJL line "@PJL ENTER LANGUAGE = NAME" in upper case,
// with or without blanks between the words and around "=", keywords in any
// case; false for any other line.
bool enterLanguage(const std::string& line, std::string& language) {
    // The caller passes only lines that begin with "@PJL", so scanning can start past those four
    // bytes.
    size_t i = 4; // after "@PJL"
    auto blanks = [&] {
        size_t from = i;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        return i > from;
    };
    auto word = [&](const char* w) {
        size_t n = std::strlen(w);
        // Matches a keyword case-insensitively and never reads past the end of the line. Because
        // blanks stops at the line's end, i never exceeds the size, so the subtraction cannot
        // wrap.
        if (line.size() - i < n || strncasecmp(line.c_str() + i, w, n) != 0) return false;
        i += n;
        return true;
    };
    // At least one blank must come before ENTER and before LANGUAGE. Blanks around "=" are
    // optional.
    if (!blanks() || !word("ENTER") || !blanks() || !word("LANGUAGE")) return false;
    blanks();
    if (i >= line.size() || line[i] != '=') return false;
    ++i;
    blanks();
    // Trailing blanks are dropped from the name. For a line ending in "=" the last non-blank is
    // the "=" itself, so end is less than i and the language comes back empty while the function
    // still returns true.
    size_t end = line.find_last_not_of(" \t");
    language.clear();
    for (size_t k = i; end != std::string::npos && k <= end; ++k)
        language += (char)std::toupper((unsigned char)line[k]);
    return true;
}

} // namespace

// binary calls this only when the byte at pos_ is a data-type tag. The value is parsed and then
// held as pending until an attribute id claims it.
void Reader::readValue() {
    size_t at = pos_;
    uint8_t tag = p_[pos_++];
    // A value still pending here never got an id. It is reported at its own offset and then
    // replaced by the new one.
    if (pending_) error(pendingOffset_, "value is not followed by an attribute id");
    Value v;
    v.type = tag;
    Base b = baseOf(tag);
    int shape = shapeOf(tag);
    // Shape 1 is an array: a ubyte (0xC0) or uint16 (0xC1) length tag follows, then the count,
    // then count elements.
    if (shape == 1) {
        if (!has(1)) fatal(at, "stream ends inside an array length");
        uint8_t lt = p_[pos_];
        if (lt != 0xC0 && lt != 0xC1) fatal(pos_, "array length is not a ubyte or uint16 value");
        ++pos_;
        uint64_t count = readUInt(lt == 0xC0 ? 1 : 2, "an array length", at);
        // Checked before reserve so a bogus count cannot allocate or read past the buffer. For
        // example, a uint16 array of 3 needs 6 bytes left. The count is at most 65535, so the
        // product cannot overflow.
        if (count * sizeOf(b) > n_ - pos_)
            fatal(at, "array of " + std::to_string(count) + " elements runs past the end");
        v.v.reserve((size_t)count);
        for (uint64_t i = 0; i < count; ++i)
            v.v.push_back(readElement(b, "an array", at));
    } else {
        // Non-array shapes have a fixed element count: shape 0 has one element, shape 2 (xy) has
        // two, and any other shape (box) has four.
        int k = shape == 0 ? 1 : shape == 2 ? 2 : 4;
        for (int i = 0; i < k; ++i)
            v.v.push_back(readElement(b, "a value", at));
    }
    pending_ = true;
    pendingValue_ = std::move(v);
    pendingOffset_ = at;
    // Records where the operator's attribute list began, for the message about trailing attributes
    // at the end of the stream.
    if (attrsStart_ == SIZE_MAX) attrsStart_ = at;
}

// Pairs the pending value with the id that follows a 0xF8 tag (one-byte id) or a 0xF9 tag
// (two-byte id).
void Reader::readAttrId() {
    size_t at = pos_;
    uint8_t tag = p_[pos_++];
    uint16_t id = (uint16_t)readUInt(tag == 0xF8 ? 1 : 2, "an attribute id", at);
    if (attrsStart_ == SIZE_MAX) attrsStart_ = at;
    // An id with no value before it is reported and dropped. Nothing is added to attrs_.
    if (!pending_) {
        error(at, "attribute id " + hexByte(id) + " without a value");
        return;
    }
    pending_ = false;
    const AttrDef* def = findAttr(id);
    // An unknown id or a value type its kind forbids is only reported. The attribute is still kept
    // so later checks and the dump can see it.
    if (!def) {
        error(at, "unknown attribute " + hexByte(id));
    } else if (!kindAllows(def->kind, pendingValue_.type)) {
        error(pendingOffset_,
              std::string(def->name) + " cannot be a " + typeName(pendingValue_.type));
    }
    // A repeated id is reported once but both copies are kept. Op::find returns the first.
    for (const auto& a : attrs_)
        if (a.id == id) {
            error(at, "attribute " + (def ? std::string(def->name) : hexByte(id)) + " given twice");
            break;
        }
    attrs_.push_back({id, std::move(pendingValue_), pendingOffset_});
}

// Attaches the embedded data block that may follow the operator's tag, checking it against the
// operator's data rule.
void Reader::takeData(Op& op, const OpDef* def) {
    // Points operators want data only when NumberOfPoints is given.
    bool wants = def->data == D_REQUIRED || def->data == D_OPTIONAL ||
                 (def->data == D_POINTS && op.find(A_NumberOfPoints));
    // With no data tag next, only a missing block that is wanted and not merely optional is an
    // error.
    if (pos_ >= n_ || (p_[pos_] != 0xFA && p_[pos_] != 0xFB)) {
        if (wants && def->data != D_OPTIONAL)
            error(op.offset, op.name() + " without its embedded data");
        return;
    }
    size_t at = pos_;
    uint8_t tag = p_[pos_++];
    // A 0xFB tag is followed by a one-byte length and a 0xFA tag by a four-byte length.
    uint64_t len = readUInt(tag == 0xFB ? 1 : 4, "an embedded data length", at);
    if (len > n_ - pos_)
        fatal(at, "embedded data of " + std::to_string(len) + " bytes runs past the end (" +
                      std::to_string(n_ - pos_) + " left)");
    // Data the operator does not take is reported but still skipped, so parsing resumes after it.
    if (!wants) error(at, "embedded data after " + op.name() + ", which takes none");
    op.hasData = true;
    op.dataOffset = pos_;
    op.dataLength = (size_t)len;
    // Bytes are copied only when operators are kept. dataBytes counts every block either way.
    if (keepOps_) op.data.assign(p_ + pos_, p_ + pos_ + len);
    pos_ += (size_t)len;
    d_.dataBytes += (size_t)len;
}

// Builds an Op from the gathered attributes and its data, then runs the checks and the font
// tracking.
void Reader::readOperator() {
    size_t at = pos_;
    uint8_t tag = p_[pos_];
    const OpDef* def = findOp(tag);
    // An unknown tag ends parsing before the byte is consumed, so the fatal offset points at it.
    if (!def) fatal(at, "illegal tag " + hexByte(tag));
    ++pos_;
    if (pending_) {
        error(pendingOffset_, "value is not followed by an attribute id");
        pending_ = false;
    }
    Op op;
    op.offset = at;
    op.tag = tag;
    op.attrs = std::move(attrs_);
    // Clearing after the move leaves attrs_ empty for the next operator, because a moved-from
    // vector is only guaranteed valid, not empty.
    attrs_.clear();
    attrsStart_ = SIZE_MAX;
    // Data is taken before the checks run, so they see hasData and dataLength.
    takeData(op, def);
    // In a printer job, the private operator and the ObjectType attribute are both reported.
    if (job_ && tag == 0xFF) error(at, "private operator KMUMComm in a printer job");
    if (job_)
        if (const Attr* a = op.find(A_ObjectType))
            error(a->offset, "private attribute ObjectType in a printer job");
    checkContext(op, def);
    checkOp(op, def);
    trackFont(op);
    // Without Keep::Everything the operator is checked and then discarded.
    if (keepOps_) d_.ops.push_back(std::move(op));
}

// The binary stream, up to a UEL (job) or the end.
void Reader::binary() {
    // Main token loop. It dispatches on the first byte until the input ends or, in a job, a UEL
    // stops it.
    while (pos_ < n_) {
        uint8_t b = p_[pos_];
        if (b == 0x1B) {
            // In a job, a UEL ends the stream and is left for pjlSection to consume. Any other
            // escape byte is fatal.
            if (job_ && uelAt(pos_)) break;
            fatal(pos_, "escape byte inside the binary stream");
        }
        if (isWhite(b)) {
            ++pos_;
        } else if (isDataType(b)) {
            readValue();
        } else if (b == 0xF8 || b == 0xF9) {
            readAttrId();
        } else if (b == 0xFA || b == 0xFB) {
            fatal(pos_, "embedded data without an operator that takes it");
        } else {
            // Every remaining byte is taken as an operator tag, and readOperator rejects the ones
            // it does not know.
            readOperator();
        }
    }
    checkStructureClosed(pos_, job_ ? "at the closing UEL" : "at the end of the stream");
    // Only in fragment mode, where nest_ is false, may a trailing value or attribute list be left
    // without its operator.
    if (!nest_ && (pending_ || !attrs_.empty()))
        error(attrsStart_ == SIZE_MAX ? pos_ : attrsStart_,
              "attributes without an operator at the end");
}

// Parses the header line "B name;class;revision" with an optional ";text" after it. B is the
// binding byte.
void Reader::streamHeader(const std::string& language) {
    size_t at = pos_;
    uint8_t binding = p_[pos_];
    const uint8_t* nl = (const uint8_t*)std::memchr(p_ + pos_, '\n', n_ - pos_);
    if (!nl) fatal(at, "stream header has no line end");
    std::string line((const char*)p_ + pos_, (const char*)nl);
    pos_ = (size_t)(nl - p_) + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The header is stored before it is validated, so a dump that stops here still shows the line.
    d_.streamHeader = line;
    if (binding == '\'') fatal(at, "ASCII stream binding is not supported");
    if (binding != '(' && binding != ')') fatal(at, "stream header without a binding byte");
    // "(" selects big-endian reading in readUInt and ")" selects little-endian.
    bindingBig_ = big_ = binding == '(';
    if (line.size() < 2 || line[1] != ' ') fatal(at, "stream header: no space after the binding");
    std::string rest = line.substr(2);
    size_t semi = rest.find(';');
    if (semi == std::string::npos) fatal(at, "stream header: no language name");
    std::string name = rest.substr(0, semi);
    // ";class;revision", then free text (a comment, the generator's name)
    // after a further ";".
    unsigned cls = 0, rev = 0;
    int used = 0;
    // %n gives the number of characters sscanf consumed. For "HP-PCL XL;2;0;comment" it is 4
    // (";2;0"), and the next character must be ";" or the end of the line.
    if (std::sscanf(rest.c_str() + semi, ";%u;%u%n", &cls, &rev, &used) != 2 ||
        (semi + used < rest.size() && rest[semi + used] != ';'))
        fatal(at, "stream header: no class and revision");
    if (name != "HP-PCL XL" && name != "KPR5")
        error(at, "stream header names the language \"" + name + "\"");
    // Class 1 is accepted with any revision. Class 2 is accepted only at revision 0.
    if (cls != 1 && !(cls == 2 && rev == 0))
        error(at, "stream header asks for class " + std::to_string(cls) + "." +
                      std::to_string(rev) + ", which a 2.0 printer does not read");
    // PCLXL must pair with HP-PCL XL and KPR5 must pair with KPR5. Any other pairing is reported.
    if (language.empty()) {
        error(at, "stream header without ENTER LANGUAGE");
    } else if ((language == "PCLXL") != (name == "HP-PCL XL") ||
               (language == "KPR5") != (name == "KPR5")) {
        error(at, "stream header \"" + name + "\" does not match ENTER LANGUAGE=" + language);
    }
}

// Walks a PJL job: UELs, blank line ends, @PJL lines and binary streams, in any order, with each
// stream running until the next UEL.
void Reader::pjlSection() {
    std::string language;
    bool sawBinary = false, uelAfterBinary = false;
    if (!uelAt(0)) error(0, "job does not start with a UEL");
    while (pos_ < n_) {
        // Each UEL clears the language, so every stream needs an ENTER LANGUAGE after the last
        // UEL. A UEL after a stream counts as that stream's closing UEL.
        if (uelAt(pos_)) {
            pos_ += kUelLen;
            ++d_.uels;
            if (sawBinary) uelAfterBinary = true;
            language.clear();
            continue;
        }
        uint8_t b = p_[pos_];
        if (b == '\r' || b == '\n') {
            ++pos_;
            continue;
        }
        if (n_ - pos_ >= 4 && std::memcmp(p_ + pos_, "@PJL", 4) == 0) {
            const uint8_t* nl = (const uint8_t*)std::memchr(p_ + pos_, '\n', n_ - pos_);
            if (!nl) fatal(pos_, "PJL line has no line end");
            std::string line((const char*)p_ + pos_, (const char*)nl);
            pos_ = (size_t)(nl - p_) + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            d_.pjl.push_back(line);
            // After ENTER LANGUAGE, the very next byte must start a stream header.
            if (enterLanguage(line, language)) {
                if (language != "PCLXL" && language != "KPR5")
                    error(pos_, "ENTER LANGUAGE=" + language + " is not PCL XL");
                if (pos_ >= n_) fatal(pos_, "job ends after ENTER LANGUAGE");
                if (p_[pos_] != '(' && p_[pos_] != ')' && p_[pos_] != '\'')
                    fatal(pos_, "no stream header after ENTER LANGUAGE");
            }
            continue;
        }
        // A stream header starts with a binding byte followed by a space. binary then returns at
        // the next UEL or at the end of the input.
        if ((b == '(' || b == ')' || b == '\'') && n_ - pos_ >= 2 && p_[pos_ + 1] == ' ') {
            streamHeader(language);
            sawBinary = true;
            // Starting a new stream resets the flag, so the closing-UEL check at the end applies
            // to the last stream.
            uelAfterBinary = false;
            binary();
            continue;
        }
        fatal(pos_, "neither PJL, a UEL nor a stream header");
    }
    if (!sawBinary)
        error(pos_, "job holds no PCL XL stream");
    else if (!uelAfterBinary)
        error(pos_, "job ends without a closing UEL");
}

void Reader::run(Mode mode) {
    if (mode == Mode::Auto) {
        // Input that starts with ESC, "@PJL" or "(" / ")" plus a space is taken as a job. A bare
        // stream header therefore runs in job mode and is reported as not starting with a UEL.
        bool jobLike = (n_ > 0 && p_[0] == 0x1B) || (n_ >= 4 && std::memcmp(p_, "@PJL", 4) == 0) ||
                       (n_ >= 2 && (p_[0] == '(' || p_[0] == ')') && p_[1] == ' ');
        mode = jobLike ? Mode::Job : Mode::Raw;
    }
    d_.mode = mode;
    job_ = mode == Mode::Job;
    // nest_ is false only in fragment mode. It is the flag binary tests before reporting leftover
    // attributes.
    nest_ = mode != Mode::Fragment;
    // A Fatal only stops parsing. fatal records its message first, and the dump keeps everything
    // gathered up to that point.
    try {
        if (job_)
            pjlSection();
        else
            binary();
    } catch (const Fatal&) {
    }
}

} // namespace detail

using namespace detail;

// ---- Public interface ---------------------------------------------------------------------

bool Value::isArray() const {
    // A tag outside the data types has base T_BAD, so it is not an array even when its shape bits
    // say 1.
    return shapeOf(type) == 1 && baseOf(type) != T_BAD;
}

std::string Value::text() const {
    std::string s;
    for (double d : v)
        s.push_back((char)(unsigned char)(unsigned)d);
    return s;
}

std::string Op::name() const {
    const char* n = operatorName(tag);
    std::string s = n ? n : hexByte(tag);
    // For KMUMComm with a single-element KMUMCommCode, the command name is appended. Code 15, for
    // example, gives KMUMComm(pagestart).
    if (tag == 0xFF)
        if (const Attr* c = find(0xFF); c && c->value.v.size() == 1)
            if (const char* cmd = commandName((unsigned)c->value.at(0)))
                s += std::string("(") + cmd + ")";
    return s;
}

// Linear search that returns the first attribute with this id, or nullptr.
const Attr* Op::find(uint16_t id) const {
    for (const auto& a : attrs)
        if (a.id == id) return &a;
    return nullptr;
}

std::vector<std::string> Dump::opNames() const {
    std::vector<std::string> names;
    names.reserve(ops.size());
    for (const auto& op : ops)
        names.push_back(op.name());
    return names;
}

Dump parse(const uint8_t* bytes, size_t size, Mode mode, Keep keep) {
    Dump d;
    d.size = size;
    // A null buffer is read as empty, so the reader touches no bytes.
    if (!bytes) size = 0;
    // Operators and data bytes are kept only for Keep::Everything.
    Reader r(bytes, size, d, keep == Keep::Everything);
    r.run(mode);
    return d;
}

} // namespace xld
