// The job context as the token reader sees it, without the spooler's
// threads: input is a byte vector, output another.
#include "xl_job.h"

#include "common/ddm_field.h"
#include "win/kernel32.h"

#include <algorithm>
#include <cstring>

struct XlComContext {
    std::vector<uint8_t> in;
    size_t pos = 0;
    bool alive = true;
    bool refuse = false;
    std::vector<uint8_t> out;
    VrmDevmode devmode{};
    PrinterDataBlock printerData{};
    WCHAR docName[261]{};
    XlReaderState reader{};
    XlCgsCache cgs{};
};

DWORD GetData(XlComContext* ctx, BYTE* dst, DWORD n) {
    if (!ctx->alive) return 0;
    size_t k = std::min<size_t>(n, ctx->in.size() - ctx->pos);
    std::memcpy(dst, ctx->in.data() + ctx->pos, k);
    ctx->pos += k;
    return (DWORD)k;
}
LONG XlCom_PutData(XlComContext* ctx, const BYTE* bytes, DWORD n) {
    if (ctx->refuse) return -1;
    ctx->out.insert(ctx->out.end(), bytes, bytes + n);
    return (LONG)n;
}
VrmDevmode* XlCom_GetVrmDevmode(XlComContext* ctx) { return &ctx->devmode; }
WCHAR* XlCom_GetDocName(XlComContext* ctx) { return ctx->docName; }
BOOL DDMS_GetBool(XlComContext* ctx, DDMID id) {
    WORD type = 0;
    DWORD size = 0, value = 0;
    ddm_GetValue(id, &ctx->devmode, &ctx->printerData, &type, &size, &value);
    return value != 0;
}
BOOL XlCom_IsAlive(XlComContext* ctx) { return ctx->alive; }
void XlCom_SetFailed(XlComContext* ctx) { ctx->alive = false; }
XlReaderState* XlCom_GetReaderState(XlComContext* ctx) { return &ctx->reader; }
XlCgsCache* XlCom_GetCgsCache(XlComContext* ctx) { return &ctx->cgs; }

namespace xlt {

Job::Job() : ctx_(new XlComContext) {}
Job::~Job() {
    ExitXLCGS(ctx_);
    delete ctx_;
}

void Job::feed(const std::vector<uint8_t>& stream) {
    ctx_->in = stream;
    ctx_->pos = 0;
}

std::vector<uint8_t> Job::run(const std::vector<uint8_t>& stream, int mode, size_t) {
    feed(stream);
    XlParseStream(ctx_, mode);
    return ctx_->out;
}

std::vector<uint8_t> Job::output() const { return ctx_->out; }
bool Job::alive() const { return ctx_->alive; }
void Job::refuseOutput() { ctx_->refuse = true; }
VrmDevmode& Job::devmode() { return ctx_->devmode; }
const WCHAR* Job::docName() { return ctx_->docName; }
XlCgsCache& Job::cgs() { return ctx_->cgs; }
XlTokenPool& Job::pool() { return ctx_->reader.pool; }

void Job::setFlag(DDMID id, bool on) {
    WORD type = 0;
    DWORD size = 0, value = 0;
    ddm_GetValue(id, &ctx_->devmode, &ctx_->printerData, &type, &size, &value);
    value = on ? 1 : 0;
    ddm_SetValue(id, &ctx_->devmode, &ctx_->printerData, type, size, &value);
}

} // namespace xlt
