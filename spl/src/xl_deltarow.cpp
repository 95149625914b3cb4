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
#if defined(__x86_64__)
#include <immintrin.h>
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

#define QOVA_INLINE inline __attribute__((always_inline))

// Bit i set where row[i] differs from seed[i], for the first `span` bytes
// (at most 64).
QOVA_INLINE uint64_t diffMask(const BYTE* row, const BYTE* seed, DWORD span) {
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

// The window from `base` cut so that no run goes on past its end, unless
// the run fills the window, whose end is then a multiple of 8 from its
// start: the window ends at the start of the run that may go on.
QOVA_INLINE uint64_t cutWindow(uint64_t m, DWORD base, DWORD n, DWORD& span) {
    if (base + span < n && (m >> (span - 1)) & 1) {
        const uint64_t same = ~m & (span == 64 ? ~0ull : (1ull << span) - 1);
        if (same) {
            span = DWORD(64 - std::countl_zero(same));
            m &= (1ull << span) - 1;
        }
    }
    return m;
}

// Where the window's commands start: a run of L bytes is ceil(L / 8)
// commands, all but the first without offset, so a command starts at a
// run's start and 8 bytes after a command whose run goes on.
QOVA_INLINE uint64_t commandStarts(uint64_t m) {
    // Bit i of `on` set where bytes i to i + 8 all changed: a command at i
    // carries 8 bytes and the run goes on into another at i + 8.
    uint64_t on = m & (m >> 1);
    on &= on >> 2;
    on &= on >> 4;
    on &= on >> 1;
    // Hops of 8, 16 and 32 bytes from the runs' starts, each taken where
    // every command it passes goes on.
    const uint64_t on2 = on & (on >> 8);
    const uint64_t on4 = on2 & (on2 >> 16);
    uint64_t starts = m & ~(m << 1);
    starts |= (starts & on) << 8;
    starts |= (starts & on2) << 16;
    starts |= (starts & on4) << 32;
    return starts;
}

// The bytes a command takes for its offset and run, before writing it.
QOVA_INLINE DWORD commandSize(DWORD offset, DWORD run) {
    return 1 + (offset < kShortOffset ? 0 : (offset - kShortOffset) / 255 + 1) + run;
}

// The record being written: its command bytes so far and the end of the
// last run.
struct Record {
    BYTE* commands;
    DWORD length = 0;
    DWORD lastEnd = 0;
};

// The commands of one window, starting where `starts` has a bit; with
// kChecked each is checked against the limit (false when one does not fit)
// and against the row's end before eight bytes are copied.
template <bool kChecked>
QOVA_INLINE bool putCommands(Record& rec, const BYTE* row, DWORD n, DWORD base, uint64_t m,
                             uint64_t starts, DWORD limit) {
    BYTE* p = rec.commands + rec.length;
    DWORD lastEnd = rec.lastEnd;
    while (starts) {
        const DWORD s = DWORD(std::countr_zero(starts));
        starts &= starts - 1;
        const DWORD run = std::min<DWORD>(DWORD(std::countr_one(m >> s)), DELTAROW_MAX_RUN);
        const DWORD at = base + s;
        const DWORD offset = at - lastEnd;
        if (kChecked && commandSize(offset, run) > limit - DWORD(p - rec.commands)) return false;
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
    rec.length = DWORD(p - rec.commands);
    rec.lastEnd = lastEnd;
    return true;
}

// One window of `span` bytes from `base` (cut, with mask m) written a
// command at a time; false when the commands do not fit the limit.
QOVA_INLINE bool plainWindow(Record& rec, const BYTE* row, DWORD n, DWORD base, DWORD span,
                             uint64_t m, DWORD limit) {
    const DWORD end = base + span;
    if (m == ~0ull && base - rec.lastEnd < kShortOffset && 3 * 64 + 1 <= limit - rec.length &&
        end + DELTAROW_MAX_RUN <= n) [[unlikely]] {
        // Every byte of the window changed (a photograph's grain): eight
        // commands of eight bytes, the first with the gap before it.
        BYTE* p = rec.commands + rec.length;
        for (DWORD k = 0; k < kWindow; k += DELTAROW_MAX_RUN) {
            p[0] = BYTE(((DELTAROW_MAX_RUN - 1) << 5) | (k ? 0 : base - rec.lastEnd));
            std::memcpy(p + 1, row + base + k, DELTAROW_MAX_RUN);
            p += 1 + DELTAROW_MAX_RUN;
        }
        rec.length = DWORD(p - rec.commands);
        rec.lastEnd = end;
        return true;
    }
    const uint64_t starts = commandStarts(m);
    // Where every command of the window fits the limit whatever its offset
    // and the row holds eight bytes past the window, the commands go out
    // without a check each. A command takes at most its run and two bytes
    // (an offset within the window needs at most one extra byte; the
    // window's first may need more, for the gap before it), and there are
    // no more commands than bytes.
    const DWORD first = starts ? base + DWORD(std::countr_zero(starts)) - rec.lastEnd : 0;
    const DWORD most = 3 * span + first / 255 + 1;
    if (most <= limit - rec.length && end + DELTAROW_MAX_RUN <= n) [[likely]]
        return putCommands<false>(rec, row, n, base, m, starts, limit);
    return putCommands<true>(rec, row, n, base, m, starts, limit);
}

// The record a window at a time, each window's mask from `mask`, cut as
// cutWindow cuts it, and its commands from `window`, which falls back to
// plainWindow where it cannot.
template <class Mask, class Window>
QOVA_INLINE DWORD compressRow(BYTE* out, const BYTE* row, const BYTE* seed, DWORD n, DWORD limit,
                              Mask mask, Window window) {
    Record rec{out + 2};
    DWORD j = 0;
    while (j < n) {
        const DWORD base = j;
        DWORD span = std::min(kWindow, n - base);
        const uint64_t m = cutWindow(mask(row + base, seed + base, span), base, n, span);
        j = base + span;
        if (!window(rec, row, n, base, span, m, limit)) return 0;
    }
    out[0] = BYTE(rec.length);
    out[1] = BYTE(rec.length >> 8);
    return rec.length + 2;
}

// The extra offset bytes of the commands of one window: those whose gap
// before them is 31 bytes or more. `first` is the gap before the window's
// first change.
QOVA_INLINE DWORD extraOffsetBytes(uint64_t m, DWORD first) {
    auto extra = [](DWORD offset) {
        return offset < kShortOffset ? 0 : (offset - kShortOffset) / 255 + 1;
    };
    DWORD size = extra(first);
    // The unchanged bytes between the window's first and last change, and
    // whether 31 of them follow each other anywhere.
    const DWORD low = DWORD(std::countr_zero(m)), high = DWORD(63 - std::countl_zero(m));
    if (high - low < kShortOffset + 1) return size;
    const uint64_t inside = ~m & (((1ull << high) - 1) & ~((2ull << low) - 1));
    uint64_t t = inside & (inside >> 1);
    t &= t >> 2;
    t &= t >> 4;
    t &= t >> 8;
    t &= t >> 15;
    if (!t) return size;
    // A long gap inside the window: the runs one by one.
    uint64_t starts = (m & ~(m << 1)) & ~(1ull << low);
    const uint64_t ends = m & ~(m >> 1); // the last byte of each run
    uint64_t before = ends;
    while (starts) {
        const DWORD s = DWORD(std::countr_zero(starts));
        starts &= starts - 1;
        // The end of the run before this one.
        const uint64_t prior = before & ((1ull << s) - 1);
        const DWORD end = DWORD(64 - std::countl_zero(prior));
        size += extra(s - end);
    }
    return size;
}

// The size of the row's record, counted without writing: the changed
// bytes, one byte a command, and the offsets' extra bytes. The row is taken
// in fixed 64-byte pieces, which do not wait on each other as the writer's
// cut windows do: a piece's commands are counted as if a run that goes on
// from the piece before started afresh at the piece's first byte, and put
// right from the bytes its last command still had room for (`open`), which
// only a piece that is all changed carries further than its end.
template <class Mask>
QOVA_INLINE DWORD rowRecordSize(const BYTE* row, const BYTE* seed, DWORD n, Mask mask) {
    DWORD size = 2, lastEnd = 0, open = 0;
    for (DWORD base = 0; base < n; base += kWindow) {
        const DWORD span = std::min(kWindow, n - base);
        const uint64_t m = mask(row + base, seed + base, span);
        if (!m) {
            open = 0;
            continue;
        }
        size += DWORD(std::popcount(m) + std::popcount(commandStarts(m)));
        // The run's first t bytes here: ceil(t / 8) commands counted,
        // ceil((t - open) / 8) the true number (none when the open command
        // takes them all). Without branches: whether a run goes on is
        // anybody's guess in a photograph.
        const DWORD t = DWORD(std::countr_one(m)), o = (m & 1) ? open : 0;
        size += (t > o ? (t - o + 7) / 8 : 0) - (t + 7) / 8;
        size += extraOffsetBytes(m, base + DWORD(std::countr_zero(m)) - lastEnd);
        lastEnd = base + DWORD(64 - std::countl_zero(m));
        // The last run, where it reaches the piece's end: its last command
        // has room for what 8 leaves of its length; a piece all changed
        // leaves the room as it was.
        const DWORD room = (8 - DWORD(std::countl_one(m)) % 8) % 8;
        open = !(m >> 63) ? 0 : ~m ? room : open;
    }
    return size;
}

#if defined(__x86_64__)
#define QOVA_WIDE_TARGET                                                                           \
    __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt,lzcnt")))

// The changed bytes of a window of `span` bytes, compared 64 at a time;
// only the window's bytes are read.
struct WideMask {
    __attribute__((target("avx512f,avx512bw"))) uint64_t
    operator()(const BYTE* row, const BYTE* seed, DWORD span) const {
        const __mmask64 in = span == kWindow ? ~0ull : (1ull << span) - 1;
        return uint64_t(_mm512_mask_cmpneq_epu8_mask(in, _mm512_maskz_loadu_epi8(in, row),
                                                     _mm512_maskz_loadu_epi8(in, seed)));
    }
};

// The commands of one window written at once, where the vector unit has
// the byte compression: every byte of the window gets a header lane (used
// where a command starts) and a data lane (used where the byte changed);
// the two are interleaved and compressed to the commands in order. A
// command's run is the changed bytes from its start, at most 8; its offset
// the unchanged bytes before it, `gap` more for those before the window's
// first change. False (nothing written) when an offset needs extra bytes
// or the commands do not fit `room`. Only the window's `span` bytes of the
// row are read and only the commands' bytes written.
QOVA_WIDE_TARGET QOVA_INLINE bool wideCommands(BYTE* p, DWORD& written, const BYTE* row, DWORD span,
                                               uint64_t m, uint64_t starts, DWORD gap, DWORD room) {
    const DWORD size = DWORD(_mm_popcnt_u64(m) + _mm_popcnt_u64(starts));
    if (size > room) return false;
    const __m512i lane = _mm512_set_epi8(
        63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
        40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
        17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    // The commands in order: where each starts and where it ends (its last
    // byte: before an unchanged byte or the next command's start), and 65 +
    // where the one before ended, 64 - gap for the first. A command's
    // offset is the difference (none for the further commands of a run), its
    // count the length less one; both go back to the lane of its start.
    const uint64_t ends = m & (~(m >> 1) | (starts >> 1));
    const __m512i begun = _mm512_maskz_compress_epi8(starts, lane);
    const __m512i last = _mm512_maskz_compress_epi8(ends, lane);
    const __m512i ended = _mm512_mask_permutexvar_epi8(_mm512_set1_epi8(char(64 - gap)), ~1ull,
                                                       _mm512_sub_epi8(lane, _mm512_set1_epi8(1)),
                                                       _mm512_add_epi8(last, _mm512_set1_epi8(65)));
    const __m512i gaps = _mm512_sub_epi8(_mm512_add_epi8(begun, _mm512_set1_epi8(64)), ended);
    if (_mm512_mask_cmpge_epu8_mask(_bzhi_u64(~0ull, DWORD(_mm_popcnt_u64(starts))), gaps,
                                    _mm512_set1_epi8(char(kShortOffset))))
        return false;
    // (length - 1) << 5, looked up for 0 to 7 in every 16-byte part.
    const __m512i counts = _mm512_maskz_broadcast_i32x4(
        0xFFFF, _mm_setr_epi8(0, 32, 64, 96, -128, -96, -64, -32, 0, 0, 0, 0, 0, 0, 0, 0));
    const __m512i header = _mm512_maskz_expand_epi8(
        starts, _mm512_add_epi8(gaps, _mm512_shuffle_epi8(counts, _mm512_sub_epi8(last, begun))));
    const __m512i data = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, span), row);
    // Header and data lanes interleaved: lane 2i the header of byte i, lane
    // 2i + 1 its data; the first 32 bytes, then the others.
    const __m512i pairs = _mm512_set_epi8(
        95, 31, 94, 30, 93, 29, 92, 28, 91, 27, 90, 26, 89, 25, 88, 24, 87, 23, 86, 22, 85, 21, 84,
        20, 83, 19, 82, 18, 81, 17, 80, 16, 79, 15, 78, 14, 77, 13, 76, 12, 75, 11, 74, 10, 73, 9,
        72, 8, 71, 7, 70, 6, 69, 5, 68, 4, 67, 3, 66, 2, 65, 1, 64, 0);
    const __m512i low = _mm512_permutex2var_epi8(header, pairs, data);
    const __m512i high =
        _mm512_permutex2var_epi8(header, _mm512_add_epi8(pairs, _mm512_set1_epi8(32)), data);
    constexpr uint64_t kEven = 0x5555555555555555ull;
    const uint64_t keepLow = _pdep_u64(uint32_t(starts), kEven) | _pdep_u64(uint32_t(m), ~kEven);
    const uint64_t keepHigh = _pdep_u64(starts >> 32, kEven) | _pdep_u64(m >> 32, ~kEven);
    const DWORD first = DWORD(_mm_popcnt_u64(keepLow));
    _mm512_mask_storeu_epi8(p, _bzhi_u64(~0ull, first), _mm512_maskz_compress_epi8(keepLow, low));
    _mm512_mask_storeu_epi8(p + first, _bzhi_u64(~0ull, size - first),
                            _mm512_maskz_compress_epi8(keepHigh, high));
    written = size;
    return true;
}

QOVA_WIDE_TARGET DWORD compressRowWide(BYTE* out, const BYTE* row, const BYTE* seed, DWORD n,
                                       DWORD limit) {
    auto window = [](Record& rec, const BYTE* r, DWORD n, DWORD base, DWORD span, uint64_t m,
                     DWORD limit) QOVA_WIDE_TARGET {
        DWORD wrote = 0;
        if (m && base - rec.lastEnd < kShortOffset &&
            wideCommands(rec.commands + rec.length, wrote, r + base, span, m, commandStarts(m),
                         base - rec.lastEnd, limit - rec.length)) {
            rec.length += wrote;
            rec.lastEnd = base + DWORD(64 - std::countl_zero(m));
            return true;
        }
        return plainWindow(rec, r, n, base, span, m, limit);
    };
    return compressRow(out, row, seed, n, limit, WideMask{}, window);
}

__attribute__((target("avx512f,avx512bw,bmi,bmi2,popcnt,lzcnt"))) DWORD
rowRecordSizeWide(const BYTE* row, const BYTE* seed, DWORD n) {
    return rowRecordSize(row, seed, n, WideMask{});
}

// GCC 12's vector shift intrinsics pass an undefined vector through, which
// it then reports as used uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define QOVA_LANES_TARGET                                                                          \
    __attribute__((target("avx512f,avx512bw,avx512cd,avx512vpopcntdq,bmi,bmi2,popcnt,lzcnt")))

// commandStarts of eight pieces' masks at once, one in each 64-bit lane.
QOVA_LANES_TARGET QOVA_INLINE __m512i commandStartsLanes(__m512i m) {
    __m512i on = _mm512_and_si512(m, _mm512_srli_epi64(m, 1));
    on = _mm512_and_si512(on, _mm512_srli_epi64(on, 2));
    on = _mm512_and_si512(on, _mm512_srli_epi64(on, 4));
    on = _mm512_and_si512(on, _mm512_srli_epi64(on, 1));
    const __m512i on2 = _mm512_and_si512(on, _mm512_srli_epi64(on, 8));
    const __m512i on4 = _mm512_and_si512(on2, _mm512_srli_epi64(on2, 16));
    __m512i starts = _mm512_andnot_si512(_mm512_slli_epi64(m, 1), m);
    starts = _mm512_or_si512(starts, _mm512_slli_epi64(_mm512_and_si512(starts, on), 8));
    starts = _mm512_or_si512(starts, _mm512_slli_epi64(_mm512_and_si512(starts, on2), 16));
    starts = _mm512_or_si512(starts, _mm512_slli_epi64(_mm512_and_si512(starts, on4), 32));
    return starts;
}

// The record's size counted eight pieces at a time, one in each lane of a
// vector, as rowRecordSize counts them one by one. A lane takes the gap
// before its piece and the room of the command open at its start from the
// piece before alone, which holds unless a piece is unchanged, all
// changed, or has 31 unchanged bytes in a row; a row with such a piece
// (flat parts of a picture, long runs) is counted one piece at a time.
QOVA_LANES_TARGET DWORD rowRecordSizeLanes(const BYTE* row, const BYTE* seed, DWORD n) {
    const DWORD pieces = (n + kWindow - 1) / kWindow, tail = n % kWindow;
    const __m512i zero = _mm512_setzero_si512(), ones = _mm512_set1_epi64(-1);
    const __m512i one = _mm512_set1_epi64(1), seven = _mm512_set1_epi64(7);
    const __m512i top = _mm512_set1_epi64((long long)(1ull << 63));
    uint64_t masks[8];
    __m512i before = zero; // lane 7: the mask of the piece before the group
    uint64_t size = 2;
    for (DWORD first = 0; first < pieces; first += 8) {
        const DWORD count = std::min<DWORD>(8, pieces - first);
        for (DWORD k = 0; k < 8; ++k) {
            const DWORD base = (first + k) * kWindow;
            const DWORD span = k < count ? std::min(kWindow, n - base) : 0;
            masks[k] = WideMask{}(row + base, seed + base, span);
        }
        const __mmask8 lanes = __mmask8((1u << count) - 1);
        // Built from the masks as they stand, not read back from memory,
        // where it would wait for the eight stores.
        const __m512i m = _mm512_set_epi64(
            (long long)masks[7], (long long)masks[6], (long long)masks[5], (long long)masks[4],
            (long long)masks[3], (long long)masks[2], (long long)masks[1], (long long)masks[0]);
        // The bytes each lane holds: all 64 but in the row's last piece.
        __m512i held = ones;
        if (tail && first + count == pieces)
            held = _mm512_mask_set1_epi64(held, __mmask8(1u << (count - 1)),
                                          (long long)((1ull << tail) - 1));
        __m512i gaps = _mm512_andnot_si512(m, held);
        gaps = _mm512_and_si512(gaps, _mm512_srli_epi64(gaps, 1));
        gaps = _mm512_and_si512(gaps, _mm512_srli_epi64(gaps, 2));
        gaps = _mm512_and_si512(gaps, _mm512_srli_epi64(gaps, 4));
        gaps = _mm512_and_si512(gaps, _mm512_srli_epi64(gaps, 8));
        gaps = _mm512_and_si512(gaps, _mm512_srli_epi64(gaps, 15));
        if (_mm512_mask_test_epi64_mask(lanes, gaps, gaps) |
            _mm512_mask_cmpeq_epi64_mask(lanes, m, zero) |
            _mm512_mask_cmpeq_epi64_mask(lanes, m, held))
            return rowRecordSizeWide(row, seed, n);
        const __m512i prev = _mm512_alignr_epi64(m, before, 7);
        // A run that goes on from the piece before, into a command with
        // room for what 8 leaves of the run's length there.
        const __m512i lead = _mm512_lzcnt_epi64(_mm512_xor_si512(prev, ones));
        const __m512i room = _mm512_and_si512(
            _mm512_sub_epi64(_mm512_set1_epi64(8), _mm512_and_si512(lead, seven)), seven);
        const __mmask8 goesOn = _mm512_test_epi64_mask(prev, top) & _mm512_test_epi64_mask(m, one);
        const __m512i open = _mm512_maskz_mov_epi64(goesOn, room);
        // The changed bytes at the piece's start: ceil(t / 8) commands
        // counted there, ceil((t - open) / 8) the true number.
        const __m512i t = _mm512_sub_epi64(
            _mm512_popcnt_epi64(_mm512_xor_si512(m, _mm512_add_epi64(m, one))), one);
        const __m512i counted = _mm512_srli_epi64(_mm512_add_epi64(t, seven), 3);
        const __m512i real =
            _mm512_maskz_srli_epi64(_mm512_cmpgt_epu64_mask(t, open),
                                    _mm512_add_epi64(_mm512_sub_epi64(t, open), seven), 3);
        // The gap before the piece's first change, from the last change of
        // the piece before (the row's start for the first piece): an extra
        // offset byte from 31 on.
        __m512i after = _mm512_lzcnt_epi64(prev);
        if (first == 0) after = _mm512_mask_mov_epi64(after, 1, zero);
        const __m512i gap = _mm512_add_epi64(
            _mm512_popcnt_epi64(_mm512_andnot_si512(m, _mm512_sub_epi64(m, one))), after);
        __m512i sum =
            _mm512_add_epi64(_mm512_popcnt_epi64(m), _mm512_popcnt_epi64(commandStartsLanes(m)));
        sum = _mm512_add_epi64(sum, _mm512_sub_epi64(real, counted));
        sum = _mm512_mask_add_epi64(sum, _mm512_cmpge_epu64_mask(gap, _mm512_set1_epi64(31)), sum,
                                    one);
        size += uint64_t(_mm512_mask_reduce_add_epi64(lanes, sum));
        before = m;
    }
    return DWORD(size);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

using RowSize = DWORD (*)(const BYTE*, const BYTE*, DWORD);
RowSize pickRowSize() {
    __builtin_cpu_init();
    // Every processor with the 512-bit byte compares has the bit counts.
    if (!__builtin_cpu_supports("avx512bw") || !__builtin_cpu_supports("bmi2"))
        return DeltaRowSizePlain;
    return __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512vpopcntdq")
               ? rowRecordSizeLanes
               : rowRecordSizeWide;
}
const RowSize kRowSize = pickRowSize();

using CompressRow = DWORD (*)(BYTE*, const BYTE*, const BYTE*, DWORD, DWORD);
CompressRow pickCompressRow() {
    __builtin_cpu_init(); // this may run before the library's own constructors
    return __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512vbmi") &&
                   __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi2")
               ? compressRowWide
               : DeltaRowCompressPlainWithin;
}
const CompressRow kCompressRow = pickCompressRow();
#else
constexpr auto kCompressRow = DeltaRowCompressPlainWithin;
constexpr auto kRowSize = DeltaRowSizePlain;
#endif

} // namespace

DWORD DeltaRowCompressPlainWithin(BYTE* out, const BYTE* row, const BYTE* seed, DWORD n,
                                  DWORD limit) {
    return compressRow(out, row, seed, n, limit, diffMask, plainWindow);
}

DWORD DeltaRowCompressWithin(BYTE* out, const BYTE* row, const BYTE* seed, DWORD n, DWORD limit) {
    // The row is compared 64 bytes at a time into a mask of changed bytes,
    // and the commands are read off it.
    return kCompressRow(out, row, seed, n, limit);
}

DWORD DeltaRowSize(const BYTE* row, const BYTE* seed, DWORD n) {
    return kRowSize(row, seed, n);
}

DWORD DeltaRowSizePlain(const BYTE* row, const BYTE* seed, DWORD n) {
    return rowRecordSize(row, seed, n, diffMask);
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
