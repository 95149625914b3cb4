// Word lists and item states of the constraint engine: growth beyond the
// inline buffer, no lost or repeated entries, lists handed out, copies that
// own their grown lists, and memory running out at every allocation.
#include "cnst_fixture.h"
#include "standin/kernel32.h"

namespace {

using cf::words;

class Words : public ::testing::Test {
  protected:
    // Records how many global-memory blocks are live before each test, so that TearDown can
    // require the same count when the test ends.
    void SetUp() override { live = Standin_GlobalLiveBlocks(); }
    void TearDown() override {
        // Several tests end with a failure still armed, for example after handing out with memory
        // exhausted or after the last allocation check. Passing -1 lifts that failure before the
        // leak check, and it also keeps the failure from reaching the next test.
        Standin_FailGlobalAllocAfter(-1);
        EXPECT_EQ(Standin_GlobalLiveBlocks(), live) << "global blocks leaked";
    }
    long live = 0;
};

// Each value from 1 to 23 is added twice. The second add must change nothing, so the list ends
// with each value once, in the order the values were added.
TEST_F(Words, ListsGrowInStepsOfFiveAndKeepEveryEntryOnce) {
    CnstChangedList list{};
    std::vector<WORD> expect;
    for (WORD v = 1; v <= 23; ++v) {
        ASSERT_EQ(cnstUtil_AddWordArray(v, &list), 0);
        ASSERT_EQ(cnstUtil_AddWordArray(v, &list), 0); // present already: not added again
        expect.push_back(v);
        // Capacity is 5 for the first five entries and then rises by 5 each time the list is full.
        // For v=6 the formula gives 5+((0)/5+1)*5=10, for v=11 it gives 5+(5/5+1)*5=15, and for
        // v=23 it gives 5+(17/5+1)*5=25.
        WORD room = v <= 5 ? 5 : WORD(5 + ((v - 6) / 5 + 1) * 5);
        EXPECT_EQ(list.capacity, room) << "after " << v;
        // Grown storage appears only with the sixth entry. The first five entries stay in the
        // list's own storage.
        EXPECT_EQ(list.grown != nullptr, v > 5);
    }
    EXPECT_EQ(words(list), expect);

    // Here the target list already holds 30 and 7. The merge appends the 23 source entries and
    // skips the 7 it already has, which gives 2+22=24 entries. The first entry stays 30 and the
    // last is 23.
    CnstWordArray<CNST_RELATED_INLINE> other{};
    ASSERT_EQ(cnstUtil_AddWordArray(30, &other), 0);
    ASSERT_EQ(cnstUtil_AddWordArray(7, &other), 0);
    ASSERT_EQ(cnstUtil_MergeWordArray(&other, &list), 0);
    EXPECT_EQ(other.count, 24); // 7 was there already
    EXPECT_EQ(other.words()[0], 30);
    EXPECT_EQ(other.words()[23], 23);

    // The status starts at 9 so the check below shows that the call wrote 0 on success.
    WORD st = 9;
    // The handed-out copy has the same entries in the same order. The list still owns its own
    // storage afterwards, so both lists are freed below. The fixture's block count then shows that
    // nothing was left over.
    std::vector<WORD> out = cf::takeList(cnstUtil_HandOutWordArray(&list, &st));
    EXPECT_EQ(st, 0);
    EXPECT_EQ(out, expect);
    cnstUtil_FreeWordArray(&list);
    cnstUtil_FreeWordArray(&other);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.grown, nullptr);
}

// An empty list hands out null with status 0. A list of one inline entry is still copied into a
// separate block rather than handed out as its inline buffer.
TEST_F(Words, ShortAndEmptyListsAreHandedOutInTheirOwnBlockOrNotAtAll) {
    CnstChangedList list{};
    WORD st = 9;
    EXPECT_EQ(cnstUtil_HandOutWordArray(&list, &st), nullptr);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(cnstUtil_AddWordArray(12, &list), 0);
    WORD* out = cnstUtil_HandOutWordArray(&list, &st);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, list.inlineWords);
    EXPECT_EQ(out[0], 12);
    // The handed-out block carries a 0 after its last entry.
    EXPECT_EQ(out[1], 0);
    // GlobalFree returns NULL on success. That result shows the block came from global memory, and
    // freeing it here brings the fixture's block count back to where it started.
    EXPECT_EQ(GlobalFree((HGLOBAL)out), nullptr) << "a global-memory block of its own";

    // The very next global allocation fails, so handing out reports 2 and gives null. The list
    // itself still holds its inline entry and owns no block.
    Standin_FailGlobalAllocAfter(0);
    EXPECT_EQ(cnstUtil_HandOutWordArray(&list, &st), nullptr);
    EXPECT_EQ(st, 2);
}

// The six-argument form takes the value, the inline capacity, the inline buffer, and then pointers
// to the grown storage, the count and the capacity. These checks use an inline capacity of 2.
TEST_F(Words, BadArgumentsAndExhaustedMemoryLeaveTheListAsItWas) {
    WORD inlineWords[2] = {};
    WORD* grown = nullptr;
    WORD count = 0, capacity = 0;
    EXPECT_EQ(cnstUtil_AddWordArray(1, 2, nullptr, &grown, &count, &capacity), 1);
    EXPECT_EQ(cnstUtil_AddWordArray(1, 2, inlineWords, &grown, nullptr, &capacity), 1);
    // The cast picks the list overload, and a null list is refused with status 1 just like a null
    // buffer or a null count.
    EXPECT_EQ(cnstUtil_AddWordArray(1, static_cast<CnstChangedList*>(nullptr)), 1);
    // A list that claims more entries than its storage holds is refused.
    count = 3;
    EXPECT_EQ(cnstUtil_AddWordArray(1, 2, inlineWords, &grown, &count, &capacity), 1);
    count = 0;

    ASSERT_EQ(cnstUtil_AddWordArray(1, 2, inlineWords, &grown, &count, &capacity), 0);
    ASSERT_EQ(cnstUtil_AddWordArray(2, 2, inlineWords, &grown, &count, &capacity), 0);
    Standin_FailGlobalAllocAfter(0);
    // The third value is the first one that needs grown storage. When that allocation fails the
    // add reports 2, and count and grown keep their old values.
    EXPECT_EQ(cnstUtil_AddWordArray(3, 2, inlineWords, &grown, &count, &capacity), 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(grown, nullptr);
    EXPECT_EQ(cnstUtil_AddWordArray(2, 2, inlineWords, &grown, &count, &capacity), 0)
        << "a value present needs no memory";
    Standin_FailGlobalAllocAfter(-1);
    ASSERT_EQ(cnstUtil_AddWordArray(3, 2, inlineWords, &grown, &count, &capacity), 0);
    // The capacity is 7: the inline capacity of 2 plus one step of 5.
    EXPECT_EQ(capacity, 7);
    // The grown block holds all three entries, including the two that were inline before, so it
    // can be read on its own with the count.
    EXPECT_EQ(words(grown, count), (std::vector<WORD>{1, 2, 3}));
    // Freeing the grown block here lets the fixture's leak check pass.
    cnstUtil_FreeWordArray(&grown, &count, &capacity);
}

// A state whose three lists have all grown.
void fill(ConstInfo* info) {
    // fill() sets action and sizeResult as well as the lists, so the copy tests below can check
    // that scalar fields are copied and cleared too.
    info->action = CNST_ACT_WARNING;
    info->sizeResult = CNST_SIZE_BIN_INSIDE;
    for (WORD v = 1; v <= 11; ++v) {
        ASSERT_EQ(cnstUtil_AddWordArray(v, &info->devIds), 0);
        ASSERT_EQ(cnstUtil_AddWordArray(WORD(100 + v), &info->docIds), 0);
    }
    // With 26 entries in related, its grown storage must have grown more than once (capacity 30 by
    // the step-of-five rule), unlike devIds and docIds.
    for (WORD v = 1; v <= 26; ++v)
        ASSERT_EQ(cnstUtil_AddWordArray(WORD(1000 + v), &info->related), 0);
}

// Copying gives b grown lists of its own with the same entries as a. The copy replaces b's earlier
// related entry rather than adding to it.
TEST_F(Words, ACopyOwnsItsGrownListsAndBothAreFreedCleanly) {
    ConstInfo* a = const_AllocConstData();
    ConstInfo* b = const_AllocConstData();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A freshly allocated state starts with action 0 and empty lists.
    EXPECT_EQ(a->action, 0);
    EXPECT_EQ(a->devIds.count, 0);
    fill(a);
    ASSERT_EQ(cnstUtil_AddWordArray(5, &b->related), 0); // replaced by the copy
    ASSERT_EQ(cnstUtil_CopyConstInfo(b, a), 0);
    EXPECT_NE(b->devIds.grown, a->devIds.grown);
    EXPECT_NE(b->related.grown, a->related.grown);
    EXPECT_EQ(b->action, CNST_ACT_WARNING);
    EXPECT_EQ(b->sizeResult, CNST_SIZE_BIN_INSIDE);
    EXPECT_EQ(words(b->devIds), words(a->devIds));
    EXPECT_EQ(words(b->docIds), words(a->docIds));
    EXPECT_EQ(words(b->related), words(a->related));
    // Copying a state onto itself reports success. A null destination is refused with status 1.
    EXPECT_EQ(cnstUtil_CopyConstInfo(a, a), 0);
    EXPECT_EQ(cnstUtil_CopyConstInfo(nullptr, a), 1);
    // a is freed first, and b's grown lists must stay usable afterwards, which shows they were
    // separate blocks.
    EXPECT_TRUE(const_FreeConstData(a));
    // The copy lives on after the original is gone.
    ASSERT_EQ(cnstUtil_AddWordArray(2000, &b->related), 0);
    // The count is 27: the 26 copied entries plus 2000.
    EXPECT_EQ(b->related.count, 27);
    // Clearing empties every list, frees the grown storage and resets action to 0. The state
    // itself stays allocated until const_FreeConstData.
    cnstUtil_ClearConstInfo(b);
    EXPECT_EQ(b->related.count, 0);
    EXPECT_EQ(b->related.grown, nullptr);
    EXPECT_EQ(b->action, 0);
    EXPECT_TRUE(const_FreeConstData(b));
    // Freeing null reports success.
    EXPECT_TRUE(const_FreeConstData(nullptr));
}

// The loop lets the copy succeed only after n allocations. Each failed attempt must report 2 and
// leave the destination empty. The first n that succeeds must be 3, one block for each of the
// three grown lists that fill() makes.
TEST_F(Words, ACopyThatRunsOutOfMemoryLeavesAnEmptyStateAndNoLeak) {
    cf::Info from;
    fill(&from.ci);
    for (long n = 0;; ++n) {
        // A fresh destination for each attempt, so a partial copy from the previous attempt cannot
        // hide an empty-state check.
        cf::Info to;
        Standin_FailGlobalAllocAfter(n);
        WORD st = cnstUtil_CopyConstInfo(&to.ci, &from.ci);
        // The failure is lifted right after the copy, so the checks and the destructors that
        // follow can allocate and free normally.
        Standin_FailGlobalAllocAfter(-1);
        if (st == 0) {
            EXPECT_EQ(n, 3) << "one block per grown list";
            EXPECT_EQ(words(to.ci.related), words(from.ci.related));
            break;
        }
        ASSERT_EQ(st, 2);
        EXPECT_EQ(to.ci.action, 0);
        EXPECT_EQ(to.ci.devIds.count, 0);
        EXPECT_EQ(to.ci.related.grown, nullptr);
    }
    // Allocating a new state is refused with null when no memory is left. TearDown lifts this
    // failure.
    Standin_FailGlobalAllocAfter(0);
    EXPECT_EQ(const_AllocConstData(), nullptr);
}

} // namespace
