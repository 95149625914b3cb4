// The record of a DC: each call with its arguments, the state it found and
// its answer.
#include "gdi32_internal.h"

#include <cstdio>
#include <cstring>

namespace gdi {

namespace {

// Copies the DC's drawing state into a plain record. Pen, brush and palette go in as their
// handles, or null when none is selected. The clip fields stay value-initialised unless
// surfaceClip succeeds.
STANDIN_GDI_STATE snapshot(const Dc& dc) {
    const State& st = dc.st;
    STANDIN_GDI_STATE s{};
    s.mapMode = st.mapMode;
    s.windowOrg = st.windowOrg;
    s.windowExt = st.windowExt;
    s.viewportOrg = st.viewportOrg;
    s.viewportExt = st.viewportExt;
    s.pen = st.pen ? st.pen->handle : nullptr;
    s.brush = st.brush ? st.brush->handle : nullptr;
    s.palette = st.palette ? st.palette->handle : nullptr;
    s.rop2 = st.rop2;
    s.bkMode = st.bkMode;
    s.bkColor = st.bkColor;
    s.textColor = st.textColor;
    s.polyFillMode = st.polyFillMode;
    s.textAlign = st.textAlign;
    s.charExtra = st.charExtra;
    Rgn within;
    if (surfaceClip(dc, within)) {
        s.clip = within.complexity();
        s.clipBox = within.box();
    }
    // The depth of the saved-state stack at the moment of the call.
    s.saved = (int)dc.saved.size();
    return s;
}

} // namespace

std::string hex(const void* p) {
    if (!p) return "0";
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx", (unsigned long long)reinterpret_cast<uintptr_t>(p));
    return buf;
}

// When there is no DC or it is not recording, nothing is filled and begin is not called, so the
// destructor finds no record to update.
Call::Call(Dc* dc, const char* name) : dc_(dc) {
    if (!dc_ || !dc_->recording) return;
    std::snprintf(rec_.call, sizeof rec_.call, "%s", name);
    rec_.state = snapshot(*dc_);
    begin();
}

Call::Call(Dc* dc, const char* name, const char* format, ...) : dc_(dc) {
    if (!dc_ || !dc_->recording) return;
    std::snprintf(rec_.call, sizeof rec_.call, "%s", name);
    va_list ap;
    va_start(ap, format);
    // The arguments are formatted into the fixed buffer and truncated if they are too long, as the
    // call name is above.
    std::vsnprintf(rec_.args, sizeof rec_.args, format, ap);
    va_end(ap);
    rec_.state = snapshot(*dc_);
    begin();
}

// The record takes its place when the call begins, so that calls made from
// inside it (by a document event) follow it.
void Call::begin() {
    dc_->records.push_back(rec_);
    index_ = dc_->records.size() - 1;
    // The serial is pre-incremented, so the first one is 1. recordSerials runs parallel to
    // records, so the same index finds both.
    serial_ = ++dc_->recordSerial;
    dc_->recordSerials.push_back(serial_);
}

Call::~Call() {
    // After a clear, a later call can take the same index under a newer serial. For example,
    // record 0 has serial 5; after a clear, a new call takes index 0 with serial 6. This
    // destructor then sees 6 ≠ 5 and leaves that record alone.
    if (!serial_) return;
    // The record may have been cleared in the meantime.
    if (index_ < dc_->records.size() && dc_->recordSerials[index_] == serial_)
        dc_->records[index_].result = result_;
}

} // namespace gdi

using namespace gdi;

QOVA_API BOOL Standin_GdiSetRecording(HDC hdc, BOOL on) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    // Any nonzero value turns recording on.
    dc->recording = on != FALSE;
    return TRUE;
}

QOVA_API ULONG Standin_GdiRecords(HDC hdc, STANDIN_GDI_RECORD* records, ULONG max) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return 0;
    // Copies at most max records, and none when the buffer is null. The return value is the full
    // count, so a caller can size its buffer.
    for (ULONG i = 0; records && i < max && i < dc->records.size(); ++i)
        records[i] = dc->records[i];
    return (ULONG)dc->records.size();
}

QOVA_API void Standin_GdiClearRecords(HDC hdc) {
    if (std::shared_ptr<Dc> dc = dcOf(hdc)) {
        // Both vectors are cleared together to keep their indexes parallel. recordSerial is not
        // reset, so serials stay unique across clears.
        dc->records.clear();
        dc->recordSerials.clear();
    }
}
