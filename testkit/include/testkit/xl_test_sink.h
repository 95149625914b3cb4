// An encoder wired to a memory sink that records every write to the spooler
// and can fail or cut short a chosen one.
#pragma once

#include "gdi/xl_encoder.h"

#include <cstring>
#include <memory>
#include <vector>

namespace xlt {

struct Sink {
    std::vector<uint8_t> out; // every byte the spooler took
    std::vector<DWORD> calls; // the length asked for in each call
    long failCall = -1;       // index of the call that fails
    long shortCall = -1;      // index of the call that takes one byte less
};

inline BOOL sinkWrite(void* ctx, const void* bytes, DWORD length, DWORD* written) {
    auto* s = static_cast<Sink*>(ctx);
    long index = (long)s->calls.size();
    s->calls.push_back(length);
    if (index == s->failCall) {
        *written = 0;
        return FALSE;
    }
    DWORD n = index == s->shortCall && length ? length - 1 : length;
    const BYTE* p = static_cast<const BYTE*>(bytes);
    s->out.insert(s->out.end(), p, p + n);
    *written = n;
    return TRUE;
}

// A fresh encoder as the device record sets it up: zeroed, buffer reset,
// state at the printer's page start.
struct Encoder {
    Sink sink;
    std::unique_ptr<XLENC> enc{new XLENC{}};
    Encoder() {
        psinitbuf(enc.get());
        XlInitCgs(enc.get());
        enc->pfnWritePrinter = sinkWrite;
        enc->writeContext = &sink;
    }
    XLENC* operator->() { return enc.get(); }
    operator XLENC*() { return enc.get(); }
    // Everything written so far, flushed.
    std::vector<uint8_t> bytes() {
        psflush(enc.get());
        return sink.out;
    }
    // What was written since the last call.
    std::vector<uint8_t> take() {
        psflush(enc.get());
        std::vector<uint8_t> b(sink.out.begin() + taken, sink.out.end());
        taken = sink.out.size();
        return b;
    }
    size_t taken = 0;
};

} // namespace xlt
