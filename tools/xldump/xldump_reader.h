// The dumper's reader: one pass over a job or a renderer stream that gathers
// the operators and checks the structure as it goes. Its checks of each
// operator live in xldump_checks.cpp.
#pragma once

#include "xldump.h"
#include "xldump_tables.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace xld::detail {

inline constexpr char kUel[] = "\x1b%-12345X";
inline constexpr size_t kUelLen = 9;

struct Fatal {};

struct Image {
    bool open = false;
    unsigned mapping = 0, depth = 0, width = 0, height = 0;
};

class Reader {
  public:
    Reader(const uint8_t* p, size_t n, Dump& d, bool keepOps)
        : p_(p), n_(n), d_(d), keepOps_(keepOps) {}
    void run(Mode mode);

  private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    Dump& d_;
    bool keepOps_;
    bool job_ = false, nest_ = true;
    bool bindingBig_ = false, big_ = false;

    // Structure.
    bool session_ = false, source_ = false, page_ = false;
    // The renderer is recording a spool area: what it writes is page
    // content that the spool side replays inside a page later.
    bool recording_ = false;
    Block block_ = B_NONE;
    Image image_, pattern_;
    int colorSpace_ = 0; // 0 unknown
    std::vector<int> gsStack_;

    // The font header being gathered: its bytes so far and, for messages,
    // where each piece began in the header and in the stream.
    bool fontOpen_ = false;
    Font font_;
    std::vector<uint8_t> fontHeader_;
    std::vector<std::pair<size_t, size_t>> fontPieces_;

    // The operator being gathered.
    bool pending_ = false;
    Value pendingValue_;
    size_t pendingOffset_ = 0;
    std::vector<Attr> attrs_;
    size_t attrsStart_ = SIZE_MAX;

    void error(size_t at, const std::string& msg) {
        if (d_.errors.size() < 200) d_.errors.push_back({at, msg});
    }
    [[noreturn]] void fatal(size_t at, const std::string& msg) {
        error(at, msg);
        throw Fatal{};
    }
    bool has(size_t k) const { return k <= n_ - pos_; }
    bool uelAt(size_t at) const {
        return n_ - at >= kUelLen && std::memcmp(p_ + at, kUel, kUelLen) == 0;
    }

    // `start` is where the item being read began, for the message.
    uint64_t readUInt(size_t bytes, const char* what, size_t start) {
        if (!has(bytes)) fatal(start, std::string("stream ends inside ") + what);
        uint64_t v = 0;
        for (size_t i = 0; i < bytes; ++i) {
            uint64_t b = p_[pos_ + i];
            v |= big_ ? b << (8 * (bytes - 1 - i)) : b << (8 * i);
        }
        pos_ += bytes;
        return v;
    }
    double readElement(Base b, const char* what, size_t start) {
        uint64_t u = readUInt(sizeOf(b), what, start);
        switch (b) {
        case T_SINT16:
            return (int16_t)(uint16_t)u;
        case T_SINT32:
            return (int32_t)(uint32_t)u;
        case T_REAL32: {
            uint32_t bits = (uint32_t)u;
            float f;
            std::memcpy(&f, &bits, 4);
            return f;
        }
        default:
            return (double)u;
        }
    }

    void readValue();
    void readAttrId();
    void readOperator();
    void takeData(Op& op, const OpDef* def);
    void checkOp(Op& op, const OpDef* def);
    void checkContext(const Op& op, const OpDef* def);
    void checkStructureClosed(size_t at, const char* where);
    void checkRaster(const Op& op, const Image& img, const char* what);
    void trackFont(const Op& op);
    size_t fontOffset(size_t at) const;
    void checkFontHeader(size_t endOffset);
    void checkGtSegment(size_t at, size_t size);
    void binary();
    void pjlSection();
    void streamHeader(const std::string& language);
};

} // namespace xld::detail
