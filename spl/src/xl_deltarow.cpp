// Delta-row rows (CompressMode 3): each row as the changes against the row
// before it.
#include "spl/xl_compress.h"

#include <cstring>

namespace {
constexpr DWORD kShortOffset = 31;
} // namespace

DWORD CountDiffByte(const BYTE* row, const BYTE* seed, DWORD n) {
    DWORD run = 0;
    while (run < n && run < DELTAROW_MAX_RUN && row[run] != seed[run])
        ++run;
    return run;
}

DWORD MakeDeltaRowData(BYTE* out, DWORD offset, DWORD run, const BYTE* bytes) {
    BYTE* p = out;
    const BYTE count = BYTE((run - 1) << 5);
    if (offset < kShortOffset) {
        *p++ = BYTE(count | offset);
    } else {
        *p++ = BYTE(count | kShortOffset);
        DWORD rest = offset - kShortOffset;
        for (; rest >= 255; rest -= 255)
            *p++ = 255;
        *p++ = BYTE(rest);
    }
    std::memcpy(p, bytes, run);
    return DWORD(p - out) + run;
}

DWORD DeltaRowCompress(BYTE* out, const BYTE* row, const BYTE* seed, DWORD n) {
    DWORD length = 0;
    DWORD lastEnd = 0;
    DWORD j = 0;
    while (j < n) {
        if (row[j] == seed[j]) {
            ++j;
            continue;
        }
        const DWORD run = CountDiffByte(row + j, seed + j, n - j);
        length += MakeDeltaRowData(out + 2 + length, j - lastEnd, run, row + j);
        j += run;
        lastEnd = j;
    }
    // A longer record cannot be told to the printer: the caller sends the
    // row uncompressed instead.
    if (length > DELTAROW_MAX_LENGTH) return 0;
    out[0] = BYTE(length);
    out[1] = BYTE(length >> 8);
    return length + 2;
}

BYTE* MakeXLdata_DeltaRow(BYTE* pos, const BYTE* row, BYTE* seed, DWORD rowBytes, DWORD* compSize) {
    const DWORD size = DeltaRowCompress(pos, row, seed, rowBytes);
    // The printer's seed follows the row whichever form carries it.
    std::memcpy(seed, row, rowBytes);
    if (size == 0) return nullptr;
    if (compSize) *compSize += size;
    return pos + size;
}
