// The loader's store of data blocks: items kept once, the image buffer filled
// and read in pieces, every copy bounded by the block's sizes.
#include "qovaimg.h"
#include "test_support.h"

#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Loads the engine through the narrow-string entry and frees it on scope exit. A test that frees
// the handle itself sets h to null, and the later call with null is refused.
struct Loader {
    TpeLoaderHandle* h = TPE_LoadTPE32A((qt::buildDir() + "/lib/libqovaenh.so").c_str());
    ~Loader() { TPE_FreeTPE32(h); }
};

// Consecutive BYTE values from first, wrapping at 256, so that every position can be recognised
// after pieces are joined.
std::vector<BYTE> bytes(size_t n, BYTE first) {
    std::vector<BYTE> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

} // namespace

TEST(TpeStore, BlocksFormAListThatClearEmpties) {
    // The count of live global blocks, taken before any store activity, so the test can check that
    // freeing returns to it.
    long live = Standin_GlobalLiveBlocks();
    Loader l;
    ASSERT_NE(l.h, nullptr);
    EXPECT_EQ(TPE_GetHeadImgBlock32(l.h), nullptr);
    TpeImgBlock* a = TPE_CreateImgBlock32(l.h, 2, 2);
    TpeImgBlock* b = TPE_CreateImgBlock32(l.h, 3, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Blocks are linked in creation order: a becomes the head, b follows it, and b ends the list.
    EXPECT_EQ(TPE_GetHeadImgBlock32(l.h), a);
    EXPECT_EQ(TPE_GetNextImgBlock32(a), b);
    EXPECT_EQ(TPE_GetNextImgBlock32(b), nullptr);
    EXPECT_EQ(TPE_GetNextImgBlock32(nullptr), nullptr);
    EXPECT_EQ(TPE_GetHeadImgBlock32(nullptr), nullptr);
    EXPECT_EQ(TPE_CreateImgBlock32(nullptr, 2, 2), nullptr);

    auto item = bytes(10, 1);
    ASSERT_EQ(TPE_StoreData32(a, TPE_DATA_FIRST, item.data(), 10), 0);
    // Clearing releases every block together with its items, leaving the list empty.
    ASSERT_EQ(TPE_ClearStoredData32(l.h), 0);
    EXPECT_EQ(TPE_GetHeadImgBlock32(l.h), nullptr);
    EXPECT_EQ(TPE_ClearStoredData32(nullptr), -1);

    // Blocks left in the store go with the loader handle.
    TpeImgBlock* c = TPE_CreateImgBlock32(l.h, 4, 4);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(TPE_StoreData32(c, TPE_DATA_SECOND, item.data(), 10), 0);
    // Freeing the loader also releases block c and its item, bringing the global count back to the
    // baseline. h is nulled so the destructor's second call is refused.
    TPE_FreeTPE32(l.h);
    l.h = nullptr;
    EXPECT_EQ(Standin_GlobalLiveBlocks(), live);

    Loader m;
    // One allocation succeeds (the block) and the next (its buffer) fails. Creation then returns
    // null, and no half-built block is left in the list.
    Standin_FailGlobalAllocAfter(1); // the block, not its buffer
    EXPECT_EQ(TPE_CreateImgBlock32(m.h, 2, 2), nullptr);
    Standin_FailGlobalAllocAfter(-1);
    EXPECT_EQ(TPE_GetHeadImgBlock32(m.h), nullptr);
}

TEST(TpeStore, ItemsAreKeptOnceAndReadBackBounded) {
    Loader l;
    TpeImgBlock* b = TPE_CreateImgBlock32(l.h, 1, 1);
    ASSERT_NE(b, nullptr);
    auto first = bytes(8, 10), second = bytes(5, 100);
    BYTE out[16] = {};
    // n starts at 99 to show that a failed read still resets it to 0.
    DWORD n = 99;
    EXPECT_EQ(TPE_GetStoredData32(b, TPE_DATA_FIRST, out, sizeof out, &n, 0), -1); // empty
    EXPECT_EQ(n, 0u);

    ASSERT_EQ(TPE_StoreData32(b, TPE_DATA_FIRST, first.data(), 8), 0);
    ASSERT_EQ(TPE_StoreData32(b, TPE_DATA_SECOND, second.data(), 5), 0);
    // An item already stored cannot be replaced.
    EXPECT_EQ(TPE_StoreData32(b, TPE_DATA_FIRST, second.data(), 5), -1); // already set

    EXPECT_EQ(TPE_GetStoredData32(b, TPE_DATA_FIRST, out, sizeof out, &n, 0), 0);
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(std::vector<BYTE>(out, out + 8), first);
    // A smaller destination gets what fits, and nothing past it.
    BYTE small[4] = {0, 0, 0, 0};
    // Only 3 of the 5 bytes are copied: 100, 101, 102. small[3] keeps its 0.
    EXPECT_EQ(TPE_GetStoredData32(b, TPE_DATA_SECOND, small, 3, &n, 0), 0);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(small[2], 102);
    EXPECT_EQ(small[3], 0);

    // Item id 4 is refused on store, and id 0 on read.
    EXPECT_EQ(TPE_StoreData32(b, 4, first.data(), 8), -1);
    EXPECT_EQ(TPE_StoreData32(nullptr, TPE_DATA_FIRST, first.data(), 8), -1);
    EXPECT_EQ(TPE_StoreData32(b, TPE_DATA_SECOND, nullptr, 8), -1);
    EXPECT_EQ(TPE_GetStoredData32(b, 0, out, sizeof out, &n, 0), -1);
    EXPECT_EQ(TPE_GetStoredData32(b, TPE_DATA_FIRST, out, sizeof out, nullptr, 0), -1);
    EXPECT_EQ(TPE_GetStoredData32(b, TPE_DATA_FIRST, nullptr, 4, &n, 0), -1);
    EXPECT_EQ(TPE_GetStoredData32(nullptr, TPE_DATA_FIRST, out, sizeof out, &n, 0), -1);

    TpeImgBlock* c = TPE_CreateImgBlock32(l.h, 1, 1);
    Standin_FailGlobalAllocAfter(0);
    // When the copy's allocation fails, the item stays unset, so the read after it fails as well.
    EXPECT_EQ(TPE_StoreData32(c, TPE_DATA_FIRST, first.data(), 8), -1);
    Standin_FailGlobalAllocAfter(-1);
    EXPECT_EQ(TPE_GetStoredData32(c, TPE_DATA_FIRST, out, sizeof out, &n, 0), -1);
}

TEST(TpeStore, ImageIsAppendedWithinItsBufferAndReadInPieces) {
    Loader l;
    // 3 x 2 pixels at 3 bytes each gives an 18-byte buffer.
    TpeImgBlock* b = TPE_CreateImgBlock32(l.h, 3, 2); // 18 bytes
    ASSERT_NE(b, nullptr);
    auto pixels = bytes(18, 1);
    ASSERT_EQ(TPE_StoreData32(b, TPE_DATA_IMAGE, pixels.data(), 10), 0);
    // 10 + 9 would exceed 18 bytes, so the whole append is refused rather than cut short; the
    // following 8 bytes fill the buffer exactly.
    EXPECT_EQ(TPE_StoreData32(b, TPE_DATA_IMAGE, pixels.data() + 10, 9), -1); // one too many
    ASSERT_EQ(TPE_StoreData32(b, TPE_DATA_IMAGE, pixels.data() + 10, 8), 0);
    EXPECT_EQ(TPE_StoreData32(b, TPE_DATA_IMAGE, pixels.data(), 1), -1); // full

    for (DWORD capacity : {1u, 4u, 5u, 17u, 18u, 64u}) {
        std::vector<BYTE> joined;
        BYTE piece[64];
        DWORD n = 0;
        // Each read returns the offset to resume from, or 0 after the last piece. With capacity 5,
        // the returns are 5, 10 and 15, then 0 after the final 3 bytes.
        LONG pos = TPE_GetStoredData32(b, TPE_DATA_IMAGE, piece, capacity, &n, 0);
        joined.insert(joined.end(), piece, piece + n);
        int calls = 1;
        // The call limit ends the loop if a position never reaches 0.
        while (pos > 0 && calls < 100) {
            pos = TPE_GetStoredData32(b, TPE_DATA_IMAGE, piece, capacity, &n, (DWORD)pos);
            ASSERT_GE(pos, 0);
            ASSERT_LE(n, capacity);
            joined.insert(joined.end(), piece, piece + n);
            ++calls;
        }
        EXPECT_EQ(pos, 0) << capacity;
        EXPECT_EQ(joined, pixels) << capacity;
    }
    BYTE piece[4];
    DWORD n;
    // Offset 19 lies past the 18-byte image and is refused.
    EXPECT_EQ(TPE_GetStoredData32(b, TPE_DATA_IMAGE, piece, 4, &n, 19), -1); // past the end

    // A block of no pixels holds no image.
    TpeImgBlock* empty = TPE_CreateImgBlock32(l.h, 0, 5);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(TPE_GetStoredData32(empty, TPE_DATA_IMAGE, piece, 4, &n, 0), -1);
    EXPECT_EQ(TPE_StoreData32(empty, TPE_DATA_IMAGE, pixels.data(), 1), -1);
}
