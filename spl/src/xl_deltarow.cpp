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

// The commands of one window, starting where `starts` has a bit; with
// kChecked each is checked against the limit (false when one does not fit)
// and against the row's end before eight bytes are copied.
template <bool kChecked>
inline bool putCommands(BYTE* commands, DWORD& length, DWORD& lastEnd, const BYTE* row, DWORD n,
                        DWORD base, uint64_t m, uint64_t starts, DWORD limit) {
    BYTE* p = commands + length;
    while (starts) {
        const DWORD s = DWORD(std::countr_zero(starts));
        starts &= starts - 1;
        const DWORD run = std::min<DWORD>(DWORD(std::countr_one(m >> s)), DELTAROW_MAX_RUN);
        const DWORD at = base + s;
        const DWORD offset = at - lastEnd;
        if (kChecked && commandSize(offset, run) > limit - DWORD(p - commands)) return false;
        if (offset < kShortOffset && (!kChecked || at + DELTAROW_MAX_RUN <= n)) [[likely]] {
            // Eight bytes are copied whatever the run: those past it are
            // written over by what follows, and stay inside the row's
            // longest record, which the caller has room for.
            p[0] = BYTE(((run - 1) << 5) | offset);
            std::memcpy(p + 1, row + at, DELTAROW_MAX_RUN);
            p += 1 + run;
        } else {
            p += MakeDeltaRowData(p, offset, run, row + at);
        }
        lastEnd = at + run;
    }
    length = DWORD(p - commands);
    return true;
}

} // namespace

DWORD DeltaRowCompressWithin(BYTE* out, const BYTE* row, const BYTE* seed, DWORD n, DWORD limit) {
    // The row is compared 64 bytes at a time into a mask of changed bytes,
    // and the commands are read off it: a run of L bytes is ceil(L / 8)
    // commands, all but the first without offset, so a command starts at
    // a run's start and 8 bytes after a command whose run goes on. A window
    // ends before a run that may go on past it, unless the run fills the
    // window, whose end is then a multiple of 8 from its start.
    DWORD length = 0;
    DWORD lastEnd = 0;
    BYTE* const commands = out + 2;
    DWORD j = 0;
    while (j < n) {
        const DWORD base = j;
        DWORD span = std::min(kWindow, n - base);
        uint64_t m = diffMask(row + base, seed + base, span);
        if (base + span < n && (m >> (span - 1)) & 1) {
            const uint64_t same = ~m & (span == 64 ? ~0ull : (1ull << span) - 1);
            if (same) {
                span = DWORD(64 - std::countl_zero(same)); // up to the last run's start
                m &= (1ull << span) - 1;
            }
        }
        j = base + span;
        if (m == ~0ull && base - lastEnd < kShortOffset && 3 * 64 + 1 <= limit - length &&
            j + DELTAROW_MAX_RUN <= n) [[unlikely]] {
            // Every byte of the window changed (a photograph's grain): eight
            // commands of eight bytes, the first with the gap before it.
            BYTE* p = commands + length;
            for (DWORD k = 0; k < kWindow; k += DELTAROW_MAX_RUN) {
                p[0] = BYTE(((DELTAROW_MAX_RUN - 1) << 5) | (k ? 0 : base - lastEnd));
                std::memcpy(p + 1, row + base + k, DELTAROW_MAX_RUN);
                p += 1 + DELTAROW_MAX_RUN;
            }
            length = DWORD(p - commands);
            lastEnd = j;
            continue;
        }
        // Bit i of `on` set where bytes i to i + 8 all changed: a command
        // at i carries 8 bytes and the run goes on into another at i + 8.
        uint64_t on = m & (m >> 1);
        on &= on >> 2;
        on &= on >> 4;
        on &= on >> 1;
        uint64_t starts = m & ~(m << 1);
        for (uint64_t next = starts; (next = (next & on) << 8) != 0;)
            starts |= next;
        // Where every command of the window fits the limit whatever its
        // offset and the row holds eight bytes past the window, the
        // commands go out without a check each. A command takes at most
        // its run and two bytes (an offset within the window needs at most
        // one extra byte; the window's first may need more, for the gap
        // before it), and there are no more commands than bytes.
        const DWORD first = starts ? base + DWORD(std::countr_zero(starts)) - lastEnd : 0;
        const DWORD most = 3 * span + first / 255 + 1;
        if (most <= limit - length && base + span + DELTAROW_MAX_RUN <= n) [[likely]]
            putCommands<false>(commands, length, lastEnd, row, n, base, m, starts, limit);
        else if (!putCommands<true>(commands, length, lastEnd, row, n, base, m, starts, limit))
            return 0;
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
