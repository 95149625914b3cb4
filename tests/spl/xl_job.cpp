/*
 * Builds spool-side test jobs and list-level helpers for the token-reader tests. A Job opens a
 * printer on one shared fixture machine and starts a document whose spooled data serves as the
 * port. It then starts the job context with either the Parser or the single global Action, each
 * followed by PrnBufRestore. run feeds the stream through DataAvail, ends the input and reads the
 * spooled bytes back through port. splitJob and JobBytes::lines cut those bytes into PJL header,
 * stream and UEL tail, while tokensOf, takeOperatorList and bytesOf build, split and flatten
 * circular token lists.
 */
#include "xl_job.h"

#include "printer_fixture.h"

#include "spl/xl_stages.h"

#include "common/cddd.h"
#include "common/ddm_field.h"
#include "common/pd_printerdata.h"
#include "standin/kernel32.h"
#include "win/kernel32_runtime.h"
#include "win/spooljob.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <new>
#include "standin/winspool.h"

namespace xlt {

namespace {

// One machine for the whole test program: the jobs do not change it.
qt::PrinterFixture& machine() {
    // Allocated once and never deleted, so the fixture is not destroyed during static destruction
    // and stays usable for the whole program.
    static qt::PrinterFixture* fx = new qt::PrinterFixture();
    return *fx;
}

// The action of the one job that has one; jobs without an action never touch
// it, so that several of those can run at once.
Action gAction;

DWORD runAction(XlComContext* c) {
    // Reads the one global action, which is why only one job with an action may run at a time.
    gAction(c);
    PrnBufRestore(c);
    return 0;
}

DWORD runParser(XlComContext* c) {
    Parser(c);
    PrnBufRestore(c);
    return 0;
}

} // namespace

Job::Job(Action onParserThread) : Job(machine().open(), std::move(onParserThread)) {}

Job::Job(HANDLE printer, Action onParserThread) : printer_(printer) {
    EXPECT_NE(printer_, nullptr);
    DOC_INFO_1W info{(LPWSTR)u"port", nullptr, nullptr};
    doc_ = StartDocPrinterW(printer_, 1, (LPBYTE)&info);
    EXPECT_NE(doc_, 0u);
    ownsAction_ = static_cast<bool>(onParserThread);
    // The action is stored before XlCom_StartDoc, so runAction already finds it when the context
    // starts.
    if (ownsAction_) gAction = std::move(onParserThread);
    ctx_ = XlCom_StartDoc(printer_, doc_, ownsAction_ ? runAction : runParser);
    // Aborts instead of returning, because ctx(), alive() and the destructor would all use a null
    // context.
    if (!ctx_) {
        ADD_FAILURE() << "the job context did not start";
        std::abort();
    }
}

Job::~Job() {
    // The context is closed before gAction is cleared, since runAction calls it.
    XlCom_Close(ctx_);
    if (ownsAction_) gAction = nullptr;
    AbortPrinter(printer_);
    ClosePrinter(printer_);
    // The queue keeps a job that is over until it is deleted: a program that
    // runs thousands would find them all on every look-up of the queue.
    if (doc_) Standin_ForgetJob(doc_);
}

HANDLE openMachinePrinter() {
    return machine().open();
}

bool storePrinterData() {
    // Runs the lambda once per program; later calls return the cached result, including a false
    // one, without retrying.
    static const bool stored = [] {
        HANDLE printer = machine().open(PRINTER_ALL_ACCESS);
        if (!printer) return false;
        DddHandle* ddd = cddd_Open(printer);
        PrinterDataBlock block{};
        bool ok =
            ddd && pd_GetPrinterData(printer, &block, ddd) && pd_SetPrinterData(printer, &block);
        if (ddd) cddd_Close(ddd);
        ClosePrinter(printer);
        return ok;
    }();
    return stored;
}

std::vector<uint8_t> Job::run(const std::vector<uint8_t>& stream, size_t chunk) {
    // Zero means one buffer holding the whole stream; an empty stream gets 1 so the step is never
    // zero. For example, 10 bytes with chunk 4 go in as 4, 4 and 2.
    if (!chunk) chunk = stream.size() ? stream.size() : 1;
    for (size_t at = 0; at < stream.size(); at += chunk) {
        size_t n = std::min(chunk, stream.size() - at);
        DWORD written = 0;
        // A refused hand-off stops feeding, but the input is still ended and the port is read.
        if (!DataAvail(ctx_, stream.data() + at, (DWORD)n, &written)) break;
    }
    XlCom_EndInput(ctx_);
    return port();
}

std::vector<uint8_t> Job::port() const {
    DWORD needed = 0;
    // The first call passes no buffer and only asks for the size; the second call fills a vector
    // of exactly that size.
    Standin_GetJobData(doc_, STANDIN_JOB_SPOOLED, nullptr, 0, &needed);
    std::vector<uint8_t> v(needed);
    if (needed) Standin_GetJobData(doc_, STANDIN_JOB_SPOOLED, v.data(), needed, &needed);
    return v;
}

void Job::setFlag(DDMID id, bool on) {
    setSetting(ctx_, id, on ? 1 : 0);
}

void Job::setValue(DDMID id, DWORD value) {
    setSetting(ctx_, id, (LONG)value);
}

JobBytes splitJob(const std::vector<uint8_t>& port) {
    JobBytes j;
    const std::string s(port.begin(), port.end());
    const std::string uel = kUel;
    // Without a leading UEL, or without a newline-preceded ") " line ending in a newline, ok stays
    // false and every part stays empty.
    if (s.compare(0, uel.size(), uel) != 0) return j;
    size_t header = s.find("\n) ");
    size_t end = header == std::string::npos ? header : s.find('\n', header + 1);
    if (end == std::string::npos) return j;
    j.ok = true;
    j.header = s.substr(0, end + 1);
    size_t streamEnd = s.size();
    // A trailing UEL is split off only if it lies wholly after the header; otherwise the tail is
    // empty and the stream runs to the end.
    if (s.size() >= end + 1 + uel.size() && s.compare(s.size() - uel.size(), uel.size(), uel) == 0)
        streamEnd -= uel.size();
    j.stream.assign(port.begin() + (long)end + 1, port.begin() + (long)streamEnd);
    j.tail = s.substr(streamEnd);
    return j;
}

std::vector<std::string> JobBytes::lines() const {
    std::vector<std::string> v;
    // sizeof includes the terminating NUL, hence the -1. A final line without a newline is kept,
    // and a header ending in a newline gives no empty last line.
    size_t at = header.compare(0, sizeof kUel - 1, kUel) == 0 ? sizeof kUel - 1 : 0;
    while (at < header.size()) {
        size_t nl = header.find('\n', at);
        if (nl == std::string::npos) nl = header.size();
        v.push_back(header.substr(at, nl - at));
        at = nl + 1;
    }
    return v;
}

void setSetting(XlComContext* ctx, DDMID id, LONG value) {
    WORD type = 0;
    DWORD size = 0, old = 0;
    // Reads the field's type and size so that the set uses them; the old value itself is
    // discarded.
    ddm_GetValue(id, &ctx->devmode, &ctx->printerData, &type, &size, &old);
    // 16-bit fields take the low half of the cell.
    EXPECT_EQ(ddm_SetValue(id, &ctx->devmode, &ctx->printerData, type, size, &value), DDM_OK) << id;
}

void setDevmodeWord(XlComContext* ctx, size_t offset, WORD value) {
    BYTE* dm = reinterpret_cast<BYTE*>(&ctx->devmode);
    // Writes the word low byte first at any alignment; offset+1 must lie inside the devmode.
    dm[offset] = (BYTE)value;
    dm[offset + 1] = (BYTE)(value >> 8);
}

XLData* tokensOf(XlComContext* ctx, const std::vector<uint8_t>& b) {
    XLData* list = nullptr;
    size_t at = 0;
    while (at < b.size()) {
        // The token length comes from the row of its lead byte. An array with row size 2, a 2-byte
        // length field and a length of 3 gives n = 2 + 2 + 2*3 = 10. Kinds not matched below take
        // one byte.
        const XlParseRow& r = _XLParseTable[b[at]];
        size_t n = 1;
        auto le = [&](size_t from, size_t width) {
            size_t v = 0;
            for (size_t i = 0; i < width && from + i < b.size(); ++i)
                v |= size_t(b[from + i]) << (8 * i);
            return v;
        };
        if (r.kind == XLK_DATA || r.kind == XLK_ATTRIBUTE) n = 1 + size_t(r.size) * size_t(r.count);
        if (r.kind == XLK_ARRAY && at + 1 < b.size()) {
            size_t w = size_t(_XLParseTable[b[at + 1]].size);
            n = 2 + w + size_t(r.size) * le(at + 2, w);
        }
        if (r.kind == XLK_EMBED) n = 1 + size_t(r.size) + le(at + 1, size_t(r.size));
        // A token running past the end fails the test and frees the partly built list.
        XLData* t = at + n <= b.size() ? XLDataMake(ctx, b.data() + at, (DWORD)n) : nullptr;
        if (!t) {
            ADD_FAILURE() << "no whole token at " << at;
            XLDataListFree(ctx, list);
            return nullptr;
        }
        list = XLListAddTail(list, t);
        at += n;
    }
    return list;
}

BareContext::BareContext() : ctx(new XlComContext{}) {
    // A growable heap that the exit calls below run against before it is destroyed.
    ctx->heap = HeapCreate(0, 1, 0);
    ctx->objectType = 0xFF;
    ctx->alive.store(1); // a job that runs until something fails it
}
BareContext::~BareContext() {
    ExitXLCGS(ctx);
    FreeRGBtoRGB(ctx);
    ExitXLCC(ctx);
    if (ctx->heap) HeapDestroy(ctx->heap);
    delete ctx;
}

XLData* takeOperatorList(XLData** rest) {
    XLData* all = *rest;
    XLData* t = all;
    // The list is circular, so *rest must hold an operator for this loop to stop.
    while (!IsOperator(t))
        t = t->next;
    // Embedded data directly after the operator goes with it, unless the operator is the ring's
    // last token.
    XLData* end = t->next != all && IsEmbedData(t->next) ? t->next : t;
    XLData* after = end->next == all ? nullptr : end->next;
    // Closes the front into its own ring, from all to end, and the remainder into another, from
    // after to the old last token.
    if (after) {
        XLData* last = all->prev;
        end->next = all;
        all->prev = end;
        after->prev = last;
        last->next = after;
    }
    *rest = after;
    return all;
}

std::vector<uint8_t> bytesOf(const XLData* list) {
    std::vector<uint8_t> out;
    // A null list gives no bytes; otherwise each token is walked once around the ring.
    if (const XLData* t = list) do {
            out.insert(out.end(), t->raw(), t->raw() + t->rawSize);
            t = t->next;
        } while (t != list);
    return out;
}

size_t tempFiles() {
    WCHAR dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    char host[1024];
    // An unmappable temp path counts as zero; the error_code also makes an unreadable directory
    // yield zero instead of throwing.
    if (!Standin_MapPath(dir, host, sizeof host)) return 0;
    size_t n = 0;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(host, ec))
        if (e.path().filename().string().rfind("~JV", 0) == 0) n++;
    return n;
}

} // namespace xlt
