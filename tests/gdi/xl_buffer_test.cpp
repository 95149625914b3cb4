// The output buffer: what reaches the spooler when, and the sticky failure.
#include "testkit/xl_test_sink.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (uint8_t)(seed + i * 7);
    return v;
}

struct PieceCase {
    size_t before;            // bytes already buffered
    size_t write;             // size of the write
    std::vector<DWORD> calls; // writes to the spooler it causes
    ULONG buffered;           // what stays behind
};

TEST(XlBuffer, PiecesAndTail) {
    const PieceCase cases[] = {
        {100, 5000, {100, 4096}, 904}, // the flush, one full piece, the tail stays
        {0, 4096, {}, 4096},           // exactly full is still buffered
        {100, 3996, {}, 4096},
        {4096, 1, {4096}, 1},
        {0, 10000, {4096, 4096, 1808}, 0}, // a tail above 1024 bytes goes too
        {0, 5120, {4096}, 1024},           // 1024 is small enough to stay
        {10, 1025 + 4096, {10, 4096, 1025}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " + " << c.write);
        xlt::Encoder e;
        auto first = pattern(c.before, 1), second = pattern(c.write, 50);
        ASSERT_EQ(xlwrite(e, first.data(), (ULONG)first.size()), 1);
        ASSERT_EQ(xlwrite(e, second.data(), (ULONG)second.size()), 1);
        EXPECT_EQ(e.sink.calls, c.calls);
        EXPECT_EQ(e->outbuf.count, c.buffered);
        EXPECT_EQ(e->outbuf.pos, e->outbuf.storage + c.buffered);
        // Nothing lost, nothing reordered.
        auto all = first;
        all.insert(all.end(), second.begin(), second.end());
        EXPECT_EQ(e.bytes(), all);
        EXPECT_EQ(e->outbuf.count, 0u);
    }
}

TEST(XlBuffer, FlushOfAnEmptyBufferWritesNothing) {
    xlt::Encoder e;
    EXPECT_EQ(psflush(e), 1);
    EXPECT_TRUE(e.sink.calls.empty());
    EXPECT_EQ(xlwrite(e, nullptr, 0), 1);
    EXPECT_TRUE(e.sink.calls.empty());
}

TEST(XlBuffer, ShortWriteFailsTheJobForGood) {
    xlt::Encoder e;
    e.sink.shortCall = 0;
    auto data = pattern(3000, 3);
    ASSERT_EQ(xlwrite(e, data.data(), 3000), 1);
    EXPECT_EQ(psflush(e), 0); // this write failed
    EXPECT_TRUE(xl_OutputFailed(e));
    EXPECT_EQ(e->outbuf.count, 0u); // dropped, never sent later

    size_t calls = e.sink.calls.size();
    EXPECT_EQ(xlwrite(e, data.data(), 10), 0);
    EXPECT_EQ(xl_setlinecap(e, 1), -1);
    EXPECT_EQ(e->cgs.lineCap, 0); // the cache did not move
    EXPECT_EQ(xl_newpath(e), -1);
    EXPECT_EQ(xl_rectangle(e, 0, 0, 10, 10), -1);
    EXPECT_EQ(psflush(e), 1); // failed before: nothing to report now
    EXPECT_EQ(e.sink.calls.size(), calls);
    EXPECT_EQ(e->outbuf.count, 0u);
}

TEST(XlBuffer, FailedPieceOfBulkWriteStopsAtOnce) {
    xlt::Encoder e;
    e.sink.failCall = 1; // the second piece
    auto data = pattern(9000, 9);
    EXPECT_EQ(xlwrite(e, data.data(), 9000), 0);
    EXPECT_EQ(e.sink.calls, (std::vector<DWORD>{4096, 4096}));
    EXPECT_EQ(e.sink.out.size(), 4096u);
    EXPECT_TRUE(xl_OutputFailed(e));
    EXPECT_EQ(xl_tag(e, 0x41), -1);
}

TEST(XlBuffer, FailedFlushBeforeBulkWrite) {
    xlt::Encoder e;
    e.sink.failCall = 0;
    auto data = pattern(4000, 2);
    ASSERT_EQ(xlwrite(e, data.data(), 200), 1);
    EXPECT_EQ(xlwrite(e, data.data(), 4000), 0);
    EXPECT_EQ(e.sink.calls.size(), 1u);
    EXPECT_TRUE(e.sink.out.empty());
}

TEST(XlBuffer, NoSinkIsAFailedWrite) {
    XLENC enc{};
    psinitbuf(&enc);
    ASSERT_EQ(xlwrite(&enc, "abc", 3), 1);
    EXPECT_EQ(psflush(&enc), 0);
    EXPECT_TRUE(xl_OutputFailed(&enc));
}

TEST(XlBuffer, ResetDropsBufferedBytes) {
    xlt::Encoder e;
    ASSERT_EQ(xlwrite(e, "abcdef", 6), 1);
    psinitbuf(e);
    EXPECT_EQ(e->outbuf.capacity, 4096u);
    EXPECT_EQ(e->outbuf.count, 0u);
    EXPECT_EQ(psflush(e), 1);
    EXPECT_TRUE(e.sink.calls.empty());
}

} // namespace
