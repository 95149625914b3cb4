// The text helpers of the row handlers: numbers with decimal places, the
// check of typed text, the OEM form of a text, and the removal of stamp list
// entries without leaks.
#include "frame/ui_frame.h"

#include "common/cdm_value.h"
#include "common/movemem.h"

#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only the first counter (the number of live moveable blocks) is returned and the lock count is
// dropped; the tests compare this number before and after to prove that every text the helpers
// allocate is freed again.
long movemem() {
    long allocated = 0, locked = 0;
    cMoveMemGetCounters(&allocated, &locked);
    return allocated;
}

// Each case gives the decimal places, the signedness, the CDM type, the raw value and the expected
// text. For example, one place with an unsigned LONG of (DWORD)-105 reads 4294967191, and
// splitting off one digit gives "429496719.1".
TEST(UiNumtoStr, PlacesSignsAndTypes) {
    struct Case {
        int places;
        BOOL isSigned;
        WORD type;
        DWORD value;
        const char16_t* text;
    } cases[] = {
        {0, FALSE, CDM_TYPE_WORD, 105, u"105"},
        {0, TRUE, CDM_TYPE_SHORT, (DWORD)-7, u"-7"},
        {1, FALSE, CDM_TYPE_WORD, 105, u"10.5"},
        {1, FALSE, CDM_TYPE_DWORD, 7, u"0.7"},
        {1, TRUE, CDM_TYPE_LONG, (DWORD)-105, u"-10.5"},
        {1, TRUE, CDM_TYPE_SHORT, (DWORD)-5, u"-0.5"},          // 16 bits sign-extended
        {1, FALSE, CDM_TYPE_LONG, (DWORD)-105, u"429496719.1"}, // unsigned: as it stands
        {2, FALSE, CDM_TYPE_WORD, 105, u"1.05"},                // the fraction keeps its zero
        {3, TRUE, CDM_TYPE_LONG, (DWORD)-2147483647 - 1, u"-2147483.648"},
    };
    long before = movemem();
    for (const Case& c : cases) {
        WCHAR* text = nullptr;
        // WORD and SHORT values are passed as a pointer to a 16-bit copy, so the helper reads only
        // as many bytes as the type names. (DWORD)-5 is cut to 0xFFFB here, and reading it as
        // SHORT gives -5.
        WORD w = (WORD)c.value;
        const void* value = (c.type == CDM_TYPE_WORD || c.type == CDM_TYPE_SHORT)
                                ? (const void*)&w
                                : (const void*)&c.value;
        ASSERT_TRUE(uiNumtoStr(&text, c.places, c.isSigned, c.type, value)) << c.value;
        EXPECT_EQ(std::u16string(text), c.text) << c.places << " " << c.value;
        // Each text comes from moveable memory and goes back through cMoveMemFree, so the counter
        // check at the end balances.
        cMoveMemFree(text);
    }
    WCHAR* text = nullptr;
    // A string type and a count of ten places are both refused. The check on text afterwards shows
    // that neither refused call wrote the out pointer.
    EXPECT_FALSE(uiNumtoStr(&text, 1, FALSE, CDM_TYPE_STRING, u"12"));
    EXPECT_FALSE(uiNumtoStr(&text, 10, FALSE, CDM_TYPE_LONG, &cases[0].value));
    EXPECT_EQ(text, nullptr);
    // No refused call may leave a block behind.
    EXPECT_EQ(movemem(), before);
}

// Every case checks against the digit range '0'..'9'. An allowed set that is given and not empty
// replaces that range, as the cases marked in the table show.
TEST(UiIsStr, FlagsDecimalsSignsAndSets) {
    // These are one-letter names for the flags, so that the case rows fit on a line.
    constexpr WORD D = UI_ISSTR_DECIMAL, S = UI_ISSTR_SIGN, B = UI_ISSTR_NO_BLANK,
                   E = UI_ISSTR_EMPTY_OK;
    struct Case {
        const char* text;
        const char* allowed;
        WORD flags;
        int places;
        BOOL ok;
    } cases[] = {
        {"123", nullptr, 0, 0, TRUE},
        {"12a", nullptr, 0, 0, FALSE},
        {"1.5", nullptr, 0, 1, FALSE}, // no decimals without the flag
        {"1.5", nullptr, D, 1, TRUE},
        {"1.55", nullptr, D, 1, FALSE}, // too many places
        {"1.5.", nullptr, D, 2, FALSE}, // a second point
        {"-15", nullptr, S, 0, TRUE},
        {"+15", nullptr, S, 0, TRUE},
        {"-15", nullptr, 0x0001, 0, FALSE}, // one of the two sign bits is not enough
        {"-15", nullptr, 0x0100, 0, FALSE},
        {"-", nullptr, S, 0, FALSE}, // empty after the sign
        {"-", nullptr, S | E, 0, TRUE},
        {"", nullptr, 0, 0, FALSE},
        {"", nullptr, E, 0, TRUE},
        {"   ", " ", B | E, 0, FALSE}, // white space only
        {"   ", " ", E, 0, TRUE},
        {"ab c", "abc ", B, 0, TRUE}, // the allowed set instead of the range
        {"abd", "abc", 0, 0, FALSE},
        {"5", "", 0, 0, TRUE}, // an empty set: the range
    };
    for (const Case& c : cases)
        EXPECT_EQ(uiIsStr(c.text, '0', '9', c.allowed, c.flags, c.places), c.ok)
            << '"' << c.text << "\" flags " << c.flags;
    // A null text fails even with the empty-ok flag set.
    EXPECT_FALSE(uiIsStr(nullptr, '0', '9', nullptr, E, 0));
}

// Both conversions allocate from moveable memory and are freed there. The null input must fail
// without allocating, which the counter comparison proves.
TEST(UiWideCharToMultiByte, OemTextInMoveableMemory) {
    long before = movemem();
    char* ansi = nullptr;
    ASSERT_TRUE(uiWideCharToMultiByte(u"Draft 2", &ansi));
    EXPECT_STREQ(ansi, "Draft 2");
    cMoveMemFree(ansi);
    ASSERT_TRUE(uiWideCharToMultiByte(u"", &ansi));
    EXPECT_STREQ(ansi, "");
    cMoveMemFree(ansi);
    EXPECT_FALSE(uiWideCharToMultiByte(nullptr, &ansi));
    EXPECT_EQ(movemem(), before);
}

// The list gets n nodes, and each node and its record is a zeroed GlobalAlloc block. The ids run
// 1..n in order, so a removal shows up as a gap in the ids.
StampList makeList(int n) {
    StampList list{};
    for (int i = 0; i < n; ++i) {
        auto* node = (StampNode*)GlobalAlloc(GPTR, sizeof(StampNode));
        node->size = sizeof(RegStampData);
        node->record = (RegStampData*)GlobalAlloc(GPTR, sizeof(RegStampData));
        node->record->id = (WORD)(i + 1);
        // New nodes are appended at the tail. The first node has no tail yet, so it becomes the
        // head; each later node is hung on the old tail's next.
        node->prev = list.tail;
        (list.tail ? list.tail->next : list.head) = node;
        list.tail = node;
    }
    return list;
}

// Besides collecting the ids from head to tail, the walk checks the back links: each node's
// successor points back to it, and the last node is the tail.
std::vector<int> ids(const StampList& list) {
    std::vector<int> out;
    for (StampNode* n = list.head; n; n = n->next) {
        out.push_back(n->record->id);
        EXPECT_EQ(n->next ? n->next->prev : list.tail, n);
    }
    return out;
}

// Positions count from 0. Cases 4 and -1 lie outside a four-node list, so they return FALSE and
// leave all four nodes linked.
TEST(UiWMRemoveList, UnlinksAndFreesNodes) {
    struct Case {
        int at;
        BOOL ok;
        std::vector<int> left;
    } cases[] = {
        {0, TRUE, {2, 3, 4}},     {2, TRUE, {1, 2, 4}},      {3, TRUE, {1, 2, 3}},
        {4, FALSE, {1, 2, 3, 4}}, {-1, FALSE, {1, 2, 3, 4}},
    };
    long live = Standin_GlobalLiveBlocks();
    for (const Case& c : cases) {
        StampList list = makeList(4);
        EXPECT_EQ(uiWMRemoveAtList(&list, c.at), c.ok) << c.at;
        EXPECT_EQ(ids(list), c.left) << c.at;
        // A count of 20 on a list of at most four nodes still empties it and reports success.
        EXPECT_TRUE(uiWMRemoveAllList(&list, 20));
        EXPECT_EQ(list.head, nullptr);
        EXPECT_EQ(list.tail, nullptr);
    }
    EXPECT_EQ(Standin_GlobalLiveBlocks(), live) << "a node or its record was kept";
    // Removing two from a three-node list takes them from the head, which leaves id 3. Removing
    // one more then empties the list.
    StampList list = makeList(3);
    EXPECT_TRUE(uiWMRemoveAllList(&list, 2));
    EXPECT_EQ(ids(list), std::vector<int>{3});
    EXPECT_TRUE(uiWMRemoveAllList(&list, 1));
    EXPECT_EQ(list.head, nullptr);
}

} // namespace
