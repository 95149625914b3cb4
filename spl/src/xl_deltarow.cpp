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

#if defined(__x86_64__)
#define QOVA_WIDE_TARGET                                                                           \
    __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi2,popcnt")))

// The commands of one window written at once, where the vector unit has
// the byte compression: every byte of the window gets a header lane (used
// where a command starts) and a data lane (used where the byte changed);
// the two are interleaved and compressed to the commands in order. A
// command's run is the changed bytes from its start, at most 8; its offset
// the unchanged bytes before it, `gap` more for those before the window's
// first change. The window is left to the plain walk (false) when an
// offset needs extra bytes or the commands do not fit `room`. It stores
// 128 bytes from `p` whatever it writes: the caller keeps that inside the
// row's longest record.
QOVA_WIDE_TARGET bool wideCommands(BYTE* p, DWORD& written, const BYTE* row, uint64_t m,
                                   uint64_t starts, DWORD gap, DWORD room) {
    const DWORD size = DWORD(_mm_popcnt_u64(m) + _mm_popcnt_u64(starts));
    if (size > room || gap >= kShortOffset) return false;
    const __m512i lane = _mm512_set_epi8(
        63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
        40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
        17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i one = _mm512_set1_epi8(1);
    // Lane i holds 65 + the last changed byte at or before i, or 64 - gap
    // where none is: a running maximum over the lanes, as the values grow.
    __m512i last =
        _mm512_mask_add_epi8(_mm512_set1_epi8(char(64 - gap)), m, lane, _mm512_set1_epi8(65));
    for (int s = 1; s < 64; s <<= 1) {
        const __m512i from = _mm512_sub_epi8(lane, _mm512_set1_epi8(char(s)));
        last = _mm512_max_epu8(last, _mm512_maskz_permutexvar_epi8(~0ull << s, from, last));
    }
    // The same before each lane, then the offset: i + 64 - that.
    const __m512i before = _mm512_mask_permutexvar_epi8(_mm512_set1_epi8(char(64 - gap)), ~1ull,
                                                        _mm512_sub_epi8(lane, one), last);
    const __m512i offset = _mm512_sub_epi8(_mm512_add_epi8(lane, _mm512_set1_epi8(64)), before);
    if (_mm512_mask_cmpge_epu8_mask(starts, offset, _mm512_set1_epi8(char(kShortOffset))))
        return false;
    // (run - 1) << 5: 32 for each further changed byte, up to 7.
    __m512i header = offset;
    uint64_t on = m;
    for (int k = 1; k < int(DELTAROW_MAX_RUN); ++k) {
        on &= m >> k;
        header = _mm512_mask_add_epi8(header, on, header, _mm512_set1_epi8(32));
    }
    const __m512i data = _mm512_loadu_si512(row);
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
    _mm512_storeu_si512(p, _mm512_maskz_compress_epi8(keepLow, low));
    p += _mm_popcnt_u64(keepLow);
    _mm512_storeu_si512(p, _mm512_maskz_compress_epi8(keepHigh, high));
    written = size;
    return true;
}

using WideCommands = bool (*)(BYTE*, DWORD&, const BYTE*, uint64_t, uint64_t, DWORD, DWORD);
WideCommands pickWide() {
    __builtin_cpu_init(); // this may run before the library's own constructors
    return __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("bmi2")
               ? wideCommands
               : nullptr;
}
const WideCommands kWide = pickWide();
#endif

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
#if defined(__x86_64__)
        // 128 bytes stored from the record's end stay inside the row's
        // longest record while 128 bytes of the row are left: what the
        // record holds so far takes at most 9 bytes for every 8 of the row.
        DWORD wrote = 0;
        if (kWide && m && base + 2 * kWindow <= n &&
            kWide(commands + length, wrote, row + base, m, starts, base - lastEnd,
                  limit - length)) {
            length += wrote;
            lastEnd = base + DWORD(64 - std::countl_zero(m));
            continue;
        }
#endif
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
