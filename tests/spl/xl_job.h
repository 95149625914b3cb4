// A spool-side job for the token-reader tests: a printer on a fresh machine,
// a document on it as the port, and the job context with its parser thread.
// A stream goes in through the hand-off; the port's bytes come out.
#pragma once

#include "spl/xlcom.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace xlt {

using Action = std::function<void(XlComContext*)>;

class Job {
  public:
    // Without an action the thread runs the job's own Parser; such jobs may
    // run at once, a job with an action runs alone.
    explicit Job(Action onParserThread = {});
    // A job on `printer` (an open handle the job closes) instead of the
    // shared machine's printer.
    explicit Job(HANDLE printer, Action onParserThread = {});
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    XlComContext* ctx() { return ctx_; }
    // Hands the stream over in buffers of `chunk` bytes (0: one buffer),
    // ends the input and waits for the parser thread; returns the port's
    // bytes. The context stays readable until the job goes.
    std::vector<uint8_t> run(const std::vector<uint8_t>& stream, size_t chunk = 0);
    std::vector<uint8_t> port() const;
    bool alive() const { return ctx_->alive.load() != 0; }
    // Sets a flag field of the job's devmode copy by DDMID.
    void setFlag(DDMID id, bool on);
    // Sets a numeric field of the devmode copy or the printer data by DDMID,
    // in the field's own type and width.
    void setValue(DDMID id, DWORD value);

  private:
    HANDLE printer_ = nullptr;
    DWORD doc_ = 0;
    XlComContext* ctx_ = nullptr;
    bool ownsAction_ = false;
};

// Stores the default printer data of the shared machine's printer, as the
// user interface does once a printer is installed, so that each job takes
// the stored block rather than making it from the device data again (the
// fuzz targets, which start a job for every input). Once a program; FALSE
// when it cannot be stored.
bool storePrinterData();

// A handle of the shared machine's printer, opened for the caller.
HANDLE openMachinePrinter();

// A printer job cut into its PJL job header (up to and with the stream
// header's line), the PCL XL stream and the closing UEL (empty when the job
// has none). `ok` is false unless the bytes start with a UEL and hold a
// stream header.
struct JobBytes {
    bool ok = false;
    std::string header;
    std::vector<uint8_t> stream;
    std::string tail;
    // The header's lines without their line ends, the UEL dropped.
    std::vector<std::string> lines() const;
};
JobBytes splitJob(const std::vector<uint8_t>& port);
constexpr char kUel[] = "\x1B%-12345X";

// A context without printer or thread, for the list-level tests: tokens,
// pool, graphics-state cache and colour stage, with a job heap.
struct BareContext {
    BareContext();
    ~BareContext();
    XlComContext* ctx;
    XlComContext* operator->() { return ctx; }
    operator XlComContext*() { return ctx; }
};

// Sets a numeric field of the context's devmode copy by DDMID, in the
// field's own width.
void setSetting(XlComContext* ctx, DDMID id, LONG value);
// Sets a 16-bit word of the devmode copy at a byte offset (the document-type
// block has no DDMIDs).
void setDevmodeWord(XlComContext* ctx, size_t offset, WORD value);

// The "~JV" files in the spooler's temporary directory: the recording and
// store files of jobs that have not yet closed them.
size_t tempFiles();

// The stream's tokens as one list (built with XLDataMake); null for no bytes.
// Fails the test on bytes that are no whole tokens.
XLData* tokensOf(XlComContext* ctx, const std::vector<uint8_t>& bytes);
// Cuts the first operator list (its attributes, the operator and any
// embedded data after it) off the front of *rest and returns it; *rest keeps
// the remainder, null when nothing is left. *rest must hold an operator.
XLData* takeOperatorList(XLData** rest);
// The raw bytes of every token of the list, in order.
std::vector<uint8_t> bytesOf(const XLData* list);

} // namespace xlt
