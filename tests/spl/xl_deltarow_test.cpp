// Delta-row records, byte for byte, and what the printer rebuilds from them.
#include "spl/xl_compress.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes record(const Bytes& row, const Bytes& seed) {
    Bytes out(row.size() * 2 + 8, 0xEE);
    const DWORD n = DeltaRowCompress(out.data(), row.data(), seed.data(), DWORD(row.size()));
    out.resize(n);
    return out;
}

// The record written a command at a time, as where the processor has no
// vector byte compression.
Bytes plainRecord(const Bytes& row, const Bytes& seed) {
    Bytes out(row.size() * 2 + 8, 0xEE);
    const DWORD n = DeltaRowCompressPlainWithin(out.data(), row.data(), seed.data(),
                                                DWORD(row.size()), DELTAROW_MAX_LENGTH);
    out.resize(n);
    return out;
}

// The printer's side: the seed row patched by the record's commands.
Bytes patch(const Bytes& rec, Bytes seed) {
    const size_t len = rec[0] | (rec[1] << 8);
    EXPECT_EQ(len + 2, rec.size());
    size_t at = 0;
    for (size_t i = 2; i < rec.size();) {
        const BYTE cmd = rec[i++];
        const size_t run = (cmd >> 5) + 1;
        size_t offset = cmd & 31;
        if (offset == 31) {
            BYTE more;
            do {
                more = rec[i++];
                offset += more;
            } while (more == 255);
        }
        at += offset;
        for (size_t k = 0; k < run; ++k)
            seed.at(at++) = rec[i++];
    }
    return seed;
}

Bytes with(Bytes b, std::initializer_list<std::pair<size_t, BYTE>> changes) {
    for (auto [at, v] : changes)
        b.at(at) = v;
    return b;
}

TEST(DeltaRow, Records) {
    const Bytes seed(600, 0x11);
    Bytes ten = seed;
    for (size_t i = 5; i < 15; ++i)
        ten[i] = BYTE(i);
    struct Case {
        const char* what;
        Bytes row, out;
    } cases[] = {
        {"equal to the seed", seed, {0, 0}},
        {"change at byte 0", with(seed, {{0, 9}}), {2, 0, 0x00, 9}},
        {"change at byte 30", with(seed, {{30, 9}}), {2, 0, 30, 9}},
        {"change at byte 40", with(seed, {{40, 9}}), {3, 0, 31, 9, 9}},
        {"offset 31", with(seed, {{31, 9}}), {3, 0, 31, 0, 9}},
        {"offset 285", with(seed, {{285, 9}}), {3, 0, 31, 254, 9}},
        {"offset 286", with(seed, {{286, 9}}), {4, 0, 31, 255, 0, 9}},
        {"offset 541", with(seed, {{541, 9}}), {5, 0, 31, 255, 255, 0, 9}},
        {"run of 10 is 8 + 2",
         ten,
         {12, 0, (7 << 5) | 5, 5, 6, 7, 8, 9, 10, 11, 12, (1 << 5) | 0, 13, 14}},
        {"offsets count from the end of the last run",
         with(seed, {{2, 1}, {3, 2}, {10, 3}, {599, 4}}),
         {10, 0, (1 << 5) | 2, 1, 2, 6, 3, 31, 255, 255, 47, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(record(c.row, seed), c.out) << c.what;
        EXPECT_EQ(patch(c.out, seed), c.row) << c.what;
    }
}

TEST(DeltaRow, Parts) {
    const Bytes row = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, seed(10, 0);
    EXPECT_EQ(CountDiffByte(row.data(), seed.data(), 10), 8u);
    EXPECT_EQ(CountDiffByte(row.data(), seed.data(), 3), 3u);
    const Bytes half = {0, 0, 0};
    EXPECT_EQ(CountDiffByte(row.data(), half.data(), 3), 3u);
    EXPECT_EQ(CountDiffByte(half.data(), half.data(), 3), 0u);
    Bytes out(8);
    EXPECT_EQ(MakeDeltaRowData(out.data(), 3, 2, row.data()), 3u);
    EXPECT_EQ(out[0], (1 << 5) | 3);
    EXPECT_EQ(out[2], 2);
}

// Rows of an image one after another: each row's record goes against the row
// before it, and the seed ends as the last row.
TEST(DeltaRow, SeedFollowsTheRows) {
    std::vector<Bytes> rows = {{0, 0, 5, 0}, {0, 0, 5, 0}, {7, 0, 5, 0}, {7, 8, 8, 8}};
    Bytes seed(4, 0), band(64, 0xEE);
    DWORD size = 0;
    BYTE* p = band.data();
    for (const Bytes& r : rows) {
        p = MakeXLdata_DeltaRow(p, r.data(), seed.data(), 4, &size);
        ASSERT_NE(p, nullptr);
    }
    const Bytes expect = {2, 0, 2, 5, /**/ 0, 0, /**/ 2, 0, 0, 7, /**/ 4, 0, (2 << 5) | 1, 8, 8, 8};
    EXPECT_EQ(Bytes(band.data(), p), expect);
    EXPECT_EQ(size, expect.size());
    EXPECT_EQ(seed, rows.back());
}

// An all-changed row needs n + ceil(n / 8) command bytes: 58,253 bytes just
// fit the 16-bit length, one more does not and the row is refused.
TEST(DeltaRow, RecordLengthLimit) {
    for (DWORD n : {58253u, 58254u}) {
        const Bytes seed(n, 0);
        const Bytes row(n, 1);
        Bytes band(n * 2, 0);
        Bytes s = seed;
        DWORD size = 5;
        BYTE* p = MakeXLdata_DeltaRow(band.data(), row.data(), s.data(), n, &size);
        if (n == 58253) {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(band[0], 0xFF);
            EXPECT_EQ(band[1], 0xFF);
            EXPECT_EQ(size, 5u + 0xFFFF + 2);
            EXPECT_EQ(patch(Bytes(band.data(), p), seed), row);
        } else {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(size, 5u);
            EXPECT_EQ(DeltaRowCompress(band.data(), row.data(), seed.data(), n), 0u);
        }
        EXPECT_EQ(s, row) << "the seed follows the row in either form";
    }
}

// The encoder as it was first written, byte by byte: the record must stay
// exactly this whatever way the row is walked.
Bytes earlierRecord(const Bytes& row, const Bytes& seed) {
    Bytes out(row.size() * 2 + 8);
    DWORD length = 0, lastEnd = 0, j = 0;
    const DWORD n = DWORD(row.size());
    while (j < n) {
        if (row[j] == seed[j]) {
            ++j;
            continue;
        }
        DWORD run = 0;
        while (j + run < n && run < 8 && row[j + run] != seed[j + run])
            ++run;
        length += MakeDeltaRowData(out.data() + 2 + length, j - lastEnd, run, row.data() + j);
        j += run;
        lastEnd = j;
    }
    if (length > DELTAROW_MAX_LENGTH) return {};
    out[0] = BYTE(length);
    out[1] = BYTE(length >> 8);
    out.resize(length + 2);
    return out;
}

// Rows that walk every way through the word-wide comparison: changes that
// start, end and stop inside a word or on its edges, whole words of change
// or of none, short tails, long offsets, photograph noise.
TEST(DeltaRow, SameRecordsAsTheEarlierEncoder) {
    std::mt19937 rng(7);
    auto noisy = [&](size_t n, unsigned changeIn) {
        Bytes r(n);
        for (size_t i = 0; i < n; ++i)
            r[i] = rng() % changeIn ? 0x40 : BYTE(rng());
        return r;
    };
    const Bytes flat(1000, 0x40);
    struct Case {
        const char* what;
        Bytes row, seed;
    } cases[] = {
        {"empty", {}, {}},
        {"one byte changed", {1}, {0}},
        {"seven bytes, a tail only", {1, 2, 3, 4, 5, 6, 7}, Bytes(7, 0)},
        {"a word of change", Bytes(8, 1), Bytes(8, 0)},
        {"nine changed", Bytes(9, 1), Bytes(9, 0)},
        {"change across a word edge", with(flat, {{6, 1}, {7, 2}, {8, 3}, {9, 4}}), flat},
        {"every other byte", noisy(300, 2), {}},
        {"change in the last byte", with(flat, {{999, 1}}), flat},
        {"change in the first and the last", with(flat, {{0, 1}, {999, 1}}), flat},
        {"all changed", Bytes(1001, 0x41), Bytes(1001, 0x40)},
        {"equal", flat, flat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes seed = c.seed;
        seed.resize(c.row.size(), 0x40);
        EXPECT_EQ(record(c.row, seed), earlierRecord(c.row, seed));
        EXPECT_EQ(plainRecord(c.row, seed), earlierRecord(c.row, seed));
    }
    // Noise at several densities and row lengths, against the row before.
    for (unsigned changeIn : {1u, 2u, 3u, 9u, 40u, 400u}) {
        for (size_t n : {1u, 5u, 8u, 15u, 16u, 17u, 255u, 768u, 4001u}) {
            SCOPED_TRACE(::testing::Message() << "1 in " << changeIn << ", " << n << " bytes");
            const Bytes before = noisy(n, 1);
            Bytes row = before;
            for (size_t i = 0; i < n; ++i)
                if (rng() % changeIn == 0) row[i] ^= BYTE(1 + rng() % 255);
            EXPECT_EQ(record(row, before), earlierRecord(row, before));
            EXPECT_EQ(plainRecord(row, before), earlierRecord(row, before));
        }
    }
}

// Given a limit the record is the same while its commands fit, and refused
// at the first byte beyond it.
TEST(DeltaRow, RecordWithinALimit) {
    const Bytes seed(100, 0);
    const Bytes row = with(seed, {{3, 1}, {40, 2}, {41, 3}, {99, 4}});
    const Bytes full = record(row, seed);
    const DWORD commands = DWORD(full.size()) - 2; // 2 + 4 + 3 bytes
    ASSERT_EQ(commands, 9u);
    Bytes out(64);
    for (DWORD limit : {commands, commands + 1, DWORD(DELTAROW_MAX_LENGTH)}) {
        ASSERT_EQ(DeltaRowCompressWithin(out.data(), row.data(), seed.data(), 100, limit),
                  full.size());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + (long)full.size()), full) << limit;
    }
    for (DWORD limit : {0u, 1u, 2u, 5u, commands - 1})
        EXPECT_EQ(DeltaRowCompressWithin(out.data(), row.data(), seed.data(), 100, limit), 0u)
            << limit;
    EXPECT_EQ(DeltaRowCompressWithin(out.data(), seed.data(), seed.data(), 100, 0), 2u)
        << "a row equal to its seed needs no command";
}

// Every limit around a record's size, on rows whose commands are checked a
// window at a time: long runs cut into several commands, whole windows of
// change, offsets that take extra bytes, the row's last bytes. A record is
// given whole at its own size or more and refused below it.
TEST(DeltaRow, EveryLimitAroundTheRecord) {
    std::mt19937 rng(11);
    auto changed = [&](const Bytes& seed, unsigned sameIn) {
        Bytes row = seed;
        for (BYTE& b : row)
            if (rng() % sameIn != 0) b ^= BYTE(1 + rng() % 255);
        return row;
    };
    const Bytes flat(900, 0x40);
    Bytes gaps = flat; // changes after gaps of 30, 31, 286 and 300 bytes
    for (size_t at : {30u, 31u, 62u, 63u, 64u, 350u, 351u, 352u, 653u, 899u})
        gaps[at] = 1;
    struct Case {
        const char* what;
        Bytes row;
    } cases[] = {
        {"photograph noise, 1 in 8 equal", changed(flat, 8)},
        {"long runs, 1 in 40 equal", changed(flat, 40)},
        {"all changed", Bytes(900, 0x41)},
        {"gaps that take extra offset bytes", gaps},
        {"a short row", Bytes(13, 0x41)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes seed = flat;
        seed.resize(c.row.size());
        const Bytes full = record(c.row, seed);
        ASSERT_EQ(patch(full, seed), c.row);
        const DWORD commands = DWORD(full.size()) - 2;
        Bytes out(c.row.size() * 2 + 8);
        for (auto* compress : {DeltaRowCompressWithin, DeltaRowCompressPlainWithin}) {
            for (DWORD limit = 0; limit <= commands + 200; ++limit) {
                const DWORD n =
                    compress(out.data(), c.row.data(), seed.data(), DWORD(c.row.size()), limit);
                if (limit < commands) {
                    ASSERT_EQ(n, 0u) << limit;
                } else {
                    ASSERT_EQ(n, full.size()) << limit;
                    ASSERT_EQ(Bytes(out.begin(), out.begin() + (long)n), full) << limit;
                }
            }
        }
    }
}

// A record's size counted without writing it is the size written, on rows
// of every density and length, with gaps that take extra offset bytes
// (inside a window and across windows) and with runs that cross windows; a
// row whose commands overflow the 16-bit length counts beyond it.
TEST(DeltaRow, SizeCountedWithoutWriting) {
    std::mt19937 rng(13);
    const Bytes flat(1200, 0x40);
    auto gapped = [&](std::initializer_list<size_t> at) {
        Bytes r = flat;
        for (size_t i : at)
            r[i] = 1;
        return r;
    };
    std::vector<Bytes> rows = {
        {},
        gapped({0}),
        gapped({30, 31, 62, 63, 64, 350, 351, 352, 653, 1199}),
        gapped({1, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 63}), // a 31-byte gap in a window
        gapped({2, 32}),                                         // a 29-byte gap
        gapped({2, 34}),                                         // a 31-byte gap
        gapped({5, 800}),                                        // 794 bytes: three extra
        Bytes(1200, 0x41),
    };
    for (unsigned sameIn : {2u, 3u, 8u, 40u, 400u})
        for (size_t n : {1u, 7u, 63u, 64u, 65u, 768u, 1200u}) {
            Bytes r(flat.begin(), flat.begin() + (long)n);
            for (BYTE& b : r)
                if (rng() % sameIn != 0) b ^= BYTE(1 + rng() % 255);
            rows.push_back(r);
        }
    // Changed nearly everywhere, with gaps of 29 to 32 bytes that straddle
    // the 64-byte stretches at every split.
    for (size_t length : {29u, 30u, 31u, 32u})
        for (size_t start = 64 - length; start < 64; start += 3) {
            Bytes r = flat;
            for (size_t i = 0; i < r.size(); ++i)
                if (i % 50 != 7 && (i < start || i >= start + length)) r[i] ^= 0x11;
            rows.push_back(r);
        }
    // Runs and gaps of random lengths: runs that start at every phase of a
    // 64-byte stretch and go on across one or several of them, gaps short
    // and long.
    for (int k = 0; k < 300; ++k) {
        Bytes r = flat;
        const unsigned longest = k % 3 == 0 ? 200 : 20;
        for (size_t i = rng() % 70; i < r.size();) {
            const size_t run = 1 + rng() % longest;
            for (size_t j = i; j < std::min(r.size(), i + run); ++j)
                r[j] ^= 0x80;
            i += run + 1 + rng() % (k % 5 == 0 ? 300 : 12);
        }
        rows.push_back(r);
    }
    for (const Bytes& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.size() << " bytes, row " << (&row - rows.data()));
        const Bytes seed(flat.begin(), flat.begin() + (long)row.size());
        const DWORD written = DWORD(record(row, seed).size());
        ASSERT_GT(written, 0u);
        EXPECT_EQ(DeltaRowSize(row.data(), seed.data(), DWORD(row.size())), written);
        EXPECT_EQ(DeltaRowSizePlain(row.data(), seed.data(), DWORD(row.size())), written);
    }
    // 60,000 changed bytes take 67,500 command bytes: no record at all.
    const Bytes wide(60000, 0x41), under(60000, 0x40);
    Bytes out(70000);
    ASSERT_EQ(DeltaRowCompress(out.data(), wide.data(), under.data(), 60000), 0u);
    EXPECT_EQ(DeltaRowSize(wide.data(), under.data(), 60000), 67502u);
}

// The encoders write nothing beyond the row's longest record (every byte
// changed: n + ceil(n / 8) command bytes), however the row changes; the
// buffer here is exactly that long, so that a sanitiser sees any write past.
TEST(DeltaRow, StaysInsideTheLongestRecord) {
    std::mt19937 rng(5);
    for (DWORD n : {64u, 127u, 128u, 129u, 200u, 768u, 1000u}) {
        for (unsigned sameIn : {1000u, 9u, 3u, 2u}) {
            SCOPED_TRACE(::testing::Message() << n << " bytes, 1 in " << sameIn << " equal");
            const Bytes seed(n, 0x40);
            Bytes row = seed;
            for (BYTE& b : row)
                if (rng() % sameIn != 0) b ^= BYTE(1 + rng() % 255);
            const Bytes expect = earlierRecord(row, seed);
            for (auto* compress : {DeltaRowCompressWithin, DeltaRowCompressPlainWithin}) {
                const size_t longest = 2 + n + (n + 7) / 8;
                auto out = std::make_unique<BYTE[]>(longest);
                const DWORD size =
                    compress(out.get(), row.data(), seed.data(), n, DELTAROW_MAX_LENGTH);
                ASSERT_LE(size, longest);
                EXPECT_EQ(Bytes(out.get(), out.get() + size), expect);
            }
        }
    }
}

} // namespace
