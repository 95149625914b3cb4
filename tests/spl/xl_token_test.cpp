// The token reader: every tag kind, lengths from the stream, truncation and
// corrupt lengths, the pool and the list helpers.
#include "xl_job.h"
#include "testkit/xl_stream.h"

#include "standin/kernel32.h"

#include <gtest/gtest.h>

using xlb::Bytes;
using xlb::Stream;

namespace {

struct Tok {
    uint8_t tag;
    uint32_t rawSize;
    uint32_t valueLength;
    Bytes raw;
};

struct TokenRun {
    std::vector<Tok> toks;
    bool alive;
    DWORD poolInUse;
};

// Reads every token of the stream on the parser thread.
TokenRun tokens(const Bytes& stream, size_t chunk = 0) {
    std::vector<Tok> out;
    xlt::Job job([&](XlComContext* c) {
        while (XLData* t = ParseTag(c)) {
            EXPECT_EQ(t->value, t->raw() + t->rawSize - t->valueLength);
            EXPECT_EQ(t->raw()[0], t->tag);
            out.push_back(
                {t->tag, t->rawSize, t->valueLength, Bytes(t->raw(), t->raw() + t->rawSize)});
            XLDataFree(c, t);
        }
    });
    job.run(stream, chunk);
    return {out, job.alive(), job.ctx()->reader.pool.count};
}

TEST(XlToken, EveryKindHasItsSize) {
    struct Case {
        Bytes bytes;
        uint32_t rawSize, valueLength;
    } cases[] = {
        {{0x41}, 1, 0},                                // operator
        {{0xFF}, 1, 0},                                // the private operator
        {{0xC0, 7}, 2, 1},                             // ubyte
        {{0xC3, 1, 2}, 3, 2},                          // sint16
        {{0xC5, 0, 0, 0x80, 0x3F}, 5, 4},              // real32
        {{0xD0, 1, 2}, 3, 2},                          // ubyte_xy
        {{0xD5, 1, 2, 3, 4, 5, 6, 7, 8}, 9, 8},        // real32_xy
        {{0xE1, 1, 2, 3, 4, 5, 6, 7, 8}, 9, 8},        // uint16_box
        {{0xE0, 1, 2, 3, 4}, 5, 4},                    // ubyte_box
        {{0xC6}, 1, 0},                                // reserved value types: the tag alone
        {{0xEF}, 1, 0},                                //
        {{0xC8, 0xC0, 3, 'a', 'b', 'c'}, 6, 3},        // ubyte_array, ubyte length
        {{0xC9, 0xC1, 2, 0, 1, 0, 2, 0}, 8, 4},        // uint16_array, uint16 length
        {{0xCD, 0xC2, 1, 0, 0, 0, 1, 2, 3, 4}, 10, 4}, // real32_array, uint32 length
        {{0xCB, 0xC3, 1, 0, 9, 9}, 6, 2},              // sint16 length
        {{0xC8, 0xC4, 1, 0, 0, 0, 5}, 7, 1},           // sint32 length
        {{0xC8, 0xC5, 0, 0, 0, 0x40, 1, 2}, 8, 2},     // real32 length 2.0
        {{0xC8, 0xC1, 0, 0}, 4, 0},                    // empty array
        {{0xF8, 0x03}, 2, 1},                          // attribute id
        {{0xF9, 0x03, 0x01}, 3, 2},                    // two-byte attribute id
        {{0xFB, 2, 9, 9}, 4, 2},                       // embedded data, 1-byte length
        {{0xFA, 1, 0, 0, 0, 9}, 6, 1},                 // embedded data, 4-byte length
        {{0xFB, 0}, 2, 0},                             // empty embedded data
    };
    Bytes all;
    for (const Case& c : cases) {
        TokenRun r = tokens(c.bytes);
        ASSERT_EQ(r.toks.size(), 1u) << std::hex << int(c.bytes[0]);
        EXPECT_EQ(r.toks[0].tag, c.bytes[0]);
        EXPECT_EQ(r.toks[0].rawSize, c.rawSize) << std::hex << int(c.bytes[0]);
        EXPECT_EQ(r.toks[0].valueLength, c.valueLength) << std::hex << int(c.bytes[0]);
        EXPECT_TRUE(r.alive);
        all.insert(all.end(), c.bytes.begin(), c.bytes.end());
    }
    // One after another, whole in one buffer or cut at every place: a token
    // is the same whether the buffer holds more after it or ends in it.
    for (size_t chunk : {size_t(0), size_t(1), size_t(2), size_t(5), size_t(7)}) {
        TokenRun r = tokens(all, chunk);
        ASSERT_EQ(r.toks.size(), std::size(cases)) << chunk;
        for (size_t i = 0; i < r.toks.size(); ++i) {
            EXPECT_EQ(r.toks[i].raw, cases[i].bytes) << chunk << ", token " << i;
            EXPECT_EQ(r.toks[i].valueLength, cases[i].valueLength) << chunk << ", token " << i;
        }
        EXPECT_TRUE(r.alive);
    }
}

TEST(XlToken, MalformedStreamsFailTheJob) {
    const Bytes cases[] = {
        {0x00}, // invalid tags
        {0x40},
        {0xBA},
        {0xF0},
        {0xFC},
        {0xFE},
        {0xC1, 1},                            // truncated value
        {0xE3, 1, 2, 3},                      // truncated box
        {0xC8},                               // array without its length
        {0xC8, 0xC1, 1},                      // truncated length
        {0xC8, 0xC1, 3, 0, 'a'},              // truncated elements
        {0xC8, 0xC8, 0, 0},                   // length typed as an array
        {0xC8, 0xD0, 1, 1},                   // length typed as a pair
        {0xC8, 0xC6},                         // length of a reserved type
        {0xC8, 0xC3, 0xFF, 0xFF},             // negative sint16 length
        {0xC8, 0xC4, 0, 0, 0, 0x80},          // negative sint32 length
        {0xC8, 0xC5, 0, 0, 0xC0, 0x3F},       // real32 length 1.5
        {0xC8, 0xC5, 0, 0, 0x80, 0xBF},       // real32 length -1.0
        {0xC8, 0xC5, 0, 0, 0xC0, 0x7F},       // real32 NaN
        {0xCA, 0xC2, 0xFF, 0xFF, 0xFF, 0xFF}, // 16 GiB of uint32 elements
        {0xF8},                               // attribute id missing
        {0xF9, 1},
        {0xFB}, // embedded length missing
        {0xFA, 1, 0},
        {0xFB, 5, 1, 2},                   // embedded data past the end
        {0xFA, 0xFF, 0xFF, 0xFF, 0x7F, 1}, // embedded data above the cap
    };
    for (const Bytes& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        TokenRun r = tokens(c);
        EXPECT_TRUE(r.toks.empty());
        EXPECT_FALSE(r.alive);
        EXPECT_EQ(r.poolInUse, 0u);
    }
}

TEST(XlToken, EndBetweenTokensIsTheNormalEnd) {
    TokenRun r = tokens(Stream().u8(1).attr(0x46).op(0x6E).b);
    EXPECT_EQ(r.toks.size(), 3u);
    EXPECT_TRUE(r.alive);
    r = tokens({});
    EXPECT_TRUE(r.toks.empty());
    EXPECT_TRUE(r.alive);
}

TEST(XlToken, TokensSpanTheSpoolersBuffers) {
    Bytes s = Stream().u8array(Bytes(700, 3)).attr(0x81).op(0x47).data(Bytes(5000, 9)).b;
    for (size_t chunk : {1, 3, 256, 4096}) {
        TokenRun r = tokens(s, chunk);
        ASSERT_EQ(r.toks.size(), 4u) << chunk;
        EXPECT_EQ(r.toks[0].valueLength, 700u);
        EXPECT_EQ(r.toks[3].valueLength, 5000u);
        EXPECT_TRUE(r.alive);
    }
}

TEST(XlToken, SmallTokensUseThePoolLargeOnesTheHeap) {
    Stream s;
    for (int i = 0; i < 20; ++i)
        s.u8(uint8_t(i));
    s.data(Bytes(300, 7));
    xlt::Job job([](XlComContext* c) {
        std::vector<XLData*> held;
        while (XLData* t = ParseTag(c))
            held.push_back(t);
        ASSERT_EQ(held.size(), 21u);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(held[i]->slot, i);
        for (int i = 16; i < 21; ++i)
            EXPECT_EQ(held[i]->slot, -1); // pool full, or too big
        EXPECT_EQ(held[20]->valueLength, 300u);
        EXPECT_EQ(c->reader.pool.count, 16u);
        XLDataFree(c, held[3]);
        XLData* again = XLDataAlloc(c, 2);
        EXPECT_EQ(again->slot, 3); // the first free slot
        held[3] = again;
        for (XLData* t : held)
            XLDataFree(c, t);
        EXPECT_EQ(c->reader.pool.count, 0u);
    });
    job.run(s.b);
}

TEST(XlToken, OutOfMemoryFailsTheJobWithoutALeak) {
    long before = -1, after = -2;
    xlt::Job job([&](XlComContext* c) {
        before = Standin_GlobalLiveBlocks();
        Standin_FailGlobalAllocAfter(0);
        EXPECT_EQ(ParseTag(c), nullptr);
        Standin_FailGlobalAllocAfter(-1);
        after = Standin_GlobalLiveBlocks();
    });
    job.run(Stream().data(Bytes(1000, 1)).b);
    EXPECT_FALSE(job.alive());
    EXPECT_EQ(after, before);
}

// ---- Lists and searches ------------------------------------------------------

XLData* listOf(xlt::BareContext& job, const Bytes& stream) {
    return xlt::tokensOf(job, stream);
}

TEST(XlTokenList, SearchesFindOnlyWhatIsThere) {
    xlt::BareContext job;
    // FillMode value, id; a two-byte id 0x46; the operator.
    XLData* list = listOf(job, Stream().u8(1).attr(0x46).u16(5).raw({0xF9, 0x4B, 0}).op(0x6E).b);
    ASSERT_EQ(XLDataListCount(list), 5u);
    XLData* v = SearchAttributeData(list, 0x46);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->tag, 0xC0);
    EXPECT_EQ(v->value[0], 1);
    EXPECT_EQ(SearchAttribute(list, 0x4B), nullptr); // two-byte ids never match
    EXPECT_EQ(SearchAttributeData(list, 0x03), nullptr);
    EXPECT_EQ(SearchOperator(list)->tag, 0x6E);
    EXPECT_EQ(SearchTag(list, 0xC1)->valueLength, 2u);
    EXPECT_EQ(SearchEmbedData(list), nullptr);
    XLDataListFree(job.ctx, list);

    // An id at the head has no value: the list's last token is not taken.
    list = listOf(job, Stream().attr(0x46).op(0x6E).u8(9).b);
    EXPECT_NE(SearchAttribute(list, 0x46), nullptr);
    EXPECT_EQ(SearchAttributeData(list, 0x46), nullptr);
    XLDataListFree(job.ctx, list);
    // Nor an operator standing in front of the id.
    list = listOf(job, Stream().op(0x6E).attr(0x46).b);
    EXPECT_EQ(SearchAttributeData(list, 0x46), nullptr);
    XLDataListFree(job.ctx, list);
    EXPECT_EQ(job->reader.pool.count, 0u);
}

TEST(XlTokenList, CopyCompareSpliceRemove) {
    xlt::BareContext job;
    Bytes one = Stream().u8(2).attr(0x03).op(0x6A).b;
    XLData* a = listOf(job, one);
    XLData* b = XLDataListCopy(job.ctx, a);
    EXPECT_TRUE(XLDataListIsEqual(a, b));
    b->prev->prev->value[0] ^= 1; // the id's byte
    EXPECT_FALSE(XLDataListIsEqual(a, b));
    XLDataListFree(job.ctx, b);
    XLData* shorter = listOf(job, Stream().u8(2).attr(0x03).b);
    EXPECT_FALSE(XLDataListIsEqual(a, shorter));
    EXPECT_FALSE(XLDataListIsEqual(shorter, a));
    a = XLListAddTailList(a, shorter);
    EXPECT_EQ(XLDataListCount(a), 5u);
    EXPECT_EQ(a->prev->tag, 0xF8);
    XLData* second = a->next;
    EXPECT_EQ(XLListRemove(a), second);
    EXPECT_TRUE(XLListIsAlone(a));
    EXPECT_EQ(XLDataListCount(second), 4u);
    XLDataFree(job.ctx, a);
    XLDataListFree(job.ctx, second);
    EXPECT_EQ(job->reader.pool.count, 0u);
}

TEST(XlTokenList, EqualTokensCompareTagLengthAndValue) {
    xlt::BareContext job;
    XLData* l = listOf(job, Stream().u16(1).s16(1).u16(1).u16(2).b);
    XLData* u1 = l;
    XLData* s1 = l->next;
    XLData* u1b = s1->next;
    XLData* u2 = u1b->next;
    EXPECT_TRUE(XLDataIsEqual(u1, u1b));
    EXPECT_FALSE(XLDataIsEqual(u1, s1));
    EXPECT_FALSE(XLDataIsEqual(u1, u2));
    XLDataListFree(job.ctx, l);
}

} // namespace
