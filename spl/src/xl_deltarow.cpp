// Delta-row rows (CompressMode 3): each row as the changes against the row
// before it.
#include "spl/xl_compress.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

constexpr DWORD kWindow = 64;

// Bit i set where row[i] differs from seed[i], for the first `span` bytes
// (at most 64).
inline uint64_t diffMask(const BYTE* row, const BYTE* seed, DWORD span) {
#if defined(__SSE2__)
    if (span == kWindow) {
        uint64_t m = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16 * k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seed + 16 * k));
            const uint64_t equal = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(a, b));
            m |= (~equal & 0xFFFF) << (16 * k);
        }
        return m;
    }
#endif
    uint64_t m = 0;
    for (DWORD i = 0; i < span; ++i)
        m |= uint64_t(row[i] != seed[i]) << i;
    return m;
}

// The bytes a command takes for its offset and run, before writing it.
inline DWORD commandSize(DWORD offset, DWORD run) {
    return 1 + (offset < kShortOffset ? 0 : (offset - kShortOffset) / 255 + 1) + run;
}

} // namespace

DWORD DeltaRowCompressWithin(BYTE* out, const BYTE* row, const BYTE* seed, DWORD n, DWORD limit) {
    // The row is compared 64 bytes at a time into a mask of changed bytes;
    // the commands are read off the mask. A run that reaches the end of a
    // window with fewer than 8 bytes starts the next window, so runs are cut
    // exactly where a byte-by-byte walk cuts them.
    DWORD length = 0;
    DWORD lastEnd = 0;
    DWORD j = 0;
    BYTE* const commands = out + 2;
    while (j < n) {
        const DWORD base = j;
        const DWORD span = std::min(kWindow, n - base);
        const uint64_t m = diffMask(row + base, seed + base, span);
        DWORD pos = 0;
        j = base + span;
        while (pos < span) {
            const uint64_t rest = m >> pos;
            if (rest == 0) break;
            pos += DWORD(std::countr_zero(rest));
            const DWORD ones = DWORD(std::countr_one(m >> pos));
            if (ones < DELTAROW_MAX_RUN && pos + ones == span && base + span < n) {
                j = base + pos; // the run may go on in the next window
                break;
            }
            const DWORD run = std::min<DWORD>(ones, DELTAROW_MAX_RUN);
            const DWORD at = base + pos;
            const DWORD offset = at - lastEnd;
            if (commandSize(offset, run) > limit - length) return 0;
            if (offset < kShortOffset && at + DELTAROW_MAX_RUN <= n) {
                // Eight bytes are copied whatever the run: those past it are
                // written over by what follows, and stay inside the row's
                // longest record, which the caller has room for.
                BYTE* p = commands + length;
                p[0] = BYTE(((run - 1) << 5) | offset);
                std::memcpy(p + 1, row + at, DELTAROW_MAX_RUN);
                length += 1 + run;
            } else {
                length += MakeDeltaRowData(commands + length, offset, run, row + at);
            }
            pos += run;
            lastEnd = base + pos;
        }
    }
    out[0] = BYTE(length);
    out[1] = BYTE(length >> 8);
    return length + 2;
}

DWORD DeltaRowCompress(BYTE* out, const BYTE* row, const BYTE* seed, DWORD n) {
    // A longer record cannot be told to the printer: the caller sends the
    // row uncompressed instead.
    return DeltaRowCompressWithin(out, row, seed, n, DELTAROW_MAX_LENGTH);
}

BYTE* MakeXLdata_DeltaRowWithin(BYTE* pos, const BYTE* row, BYTE* seed, DWORD rowBytes,
                                DWORD* compSize, DWORD limit) {
    const DWORD size = DeltaRowCompressWithin(pos, row, seed, rowBytes, limit);
    // The printer's seed follows the row whichever form carries it.
    std::memcpy(seed, row, rowBytes);
    if (size == 0) return nullptr;
    if (compSize) *compSize += size;
    return pos + size;
}

BYTE* MakeXLdata_DeltaRow(BYTE* pos, const BYTE* row, BYTE* seed, DWORD rowBytes, DWORD* compSize) {
    return MakeXLdata_DeltaRowWithin(pos, row, seed, rowBytes, compSize, DELTAROW_MAX_LENGTH);
}
