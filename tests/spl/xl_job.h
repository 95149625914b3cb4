// A job context for the token-reader tests: a stream goes in, the bytes the
// port would receive come out.
#pragma once

#include "spl/xl_cgsfilter.h"
#include "spl/xl_token.h"

#include "common/devmode.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace xlt {

class Job {
  public:
    Job();
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    XlComContext* ctx() { return ctx_; }
    // Feeds the stream (as consecutive buffers of at most `chunk` bytes) and
    // parses it to its end in the given mode; returns the output.
    std::vector<uint8_t> run(const std::vector<uint8_t>& stream, int mode = XLPARSE_FULL,
                             size_t chunk = 0);
    // Only feeds the stream; ParseTag and friends then read it.
    void feed(const std::vector<uint8_t>& stream);
    std::vector<uint8_t> output() const;
    bool alive() const;
    void refuseOutput(); // a failed port: PutData answers -1 from now on
    VrmDevmode& devmode();
    const WCHAR* docName();
    XlCgsCache& cgs();
    XlTokenPool& pool();
    // Sets a flag field of the devmode copy by DDMID.
    void setFlag(DDMID id, bool on);

  private:
    XlComContext* ctx_;
};

} // namespace xlt
