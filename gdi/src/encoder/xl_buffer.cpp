// The output buffer between the writers and the spooler. Small writes gather
// in 4096 bytes; bulk data that does not fit goes through in buffer-sized
// pieces and only its tail stays behind. The first failed or short write to
// the spooler is sticky: from then on nothing more leaves the device.
#include "gdi/xl_encoder.h"

#include <cstring>

namespace {

// One call of the sink; false (and the failed state) unless every byte went.
bool writePrinter(PXLENC pdev, const BYTE* bytes, ULONG length) {
    DWORD written = 0;
    if (!pdev->pfnWritePrinter ||
        !pdev->pfnWritePrinter(pdev->writeContext, bytes, length, &written) || written != length) {
        pdev->flStatus |= XLPDEV_OUTPUT_FAILED;
        return false;
    }
    return true;
}

} // namespace

void psinitbuf(PXLENC pdev) {
    pdev->outbuf.capacity = XL_OUTBUF_SIZE;
    pdev->outbuf.count = 0;
    pdev->outbuf.pos = pdev->outbuf.storage;
}

int psflush(PXLENC pdev) {
    XLOUTBUF& b = pdev->outbuf;
    if (b.count == 0 || xl_OutputFailed(pdev)) {
        b.count = 0;
        b.pos = b.storage;
        return 1;
    }
    bool ok = writePrinter(pdev, b.storage, b.count);
    // Dropped on failure too: nothing buffered may reach the spooler later.
    b.count = 0;
    b.pos = b.storage;
    return ok ? 1 : 0;
}

int xlwrite(PXLENC pdev, const void* bytes, ULONG length) {
    if (xl_OutputFailed(pdev)) return 0;
    if (length == 0) return 1;
    if (!bytes) return 0;
    XLOUTBUF& b = pdev->outbuf;
    if (!b.pos) psinitbuf(pdev); // a zero-filled record not yet reset
    const BYTE* p = static_cast<const BYTE*>(bytes);
    if ((ULONGLONG)b.count + length > b.capacity) {
        if (!psflush(pdev)) return 0;
        // The pieces go straight from the caller's bytes: same stream as
        // copying them through the storage first, one copy less.
        while (length > XL_OUTBUF_TAIL) {
            ULONG piece = length < XL_OUTBUF_SIZE ? length : XL_OUTBUF_SIZE;
            if (!writePrinter(pdev, p, piece)) return 0;
            p += piece;
            length -= piece;
        }
    }
    std::memcpy(b.pos, p, length);
    b.pos += length;
    b.count += length;
    return 1;
}
