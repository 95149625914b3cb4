// The halftone test and the renderer's dither-pattern reader: patterns read
// from the device-data files of the record, the cache in the XLPDEV, and the
// default model's pattern set.
#include "dither_fixture.h"
#include "xl_pdev_record.h"

#include "gdi/dither.h"

#include "common/ddd.h"
#include "common/ddd_query.h"
#include "common/ddmid.h"

#include "standin/win32k.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The reader on a bare record over freshly compiled device-data files.
struct GdiSide {
    xlt::Record r;
    std::unique_ptr<qt::TempDir> dir;
    DddFile main{}, linked{};
    // Frees the cached pattern before closing the data files, so the pool holds no block from the
    // reader once the fixture is gone.
    ~GdiSide() {
        FreeDitherPattern(r);
        close();
    }
    void close() {
        // Files are closed only when a main file was opened; both pointers are then cleared, so a
        // second close does nothing and the reader sees a record without device data.
        if (r->dddMain) ddd_CloseFile(&main, &linked);
        r->dddMain = r->dddLinked = nullptr;
    }
    // Each call drops the previous pattern and files first; replacing the directory destroys the
    // old one. If the open fails, the ASSERT returns early with both pointers still null.
    void use(const std::string& json) {
        FreeDitherPattern(r);
        close();
        dir = std::make_unique<qt::TempDir>();
        const std::u16string path = qt::compileInto(*dir, json);
        ASSERT_EQ(ddd_OpenFile((const WCHAR*)path.c_str(), 0, &main, &linked), DDD_OK);
        r->dddMain = &main;
        r->dddLinked = &linked;
    }
    VrmDevmode& devmode() { return r->devmode; }
    // Forwards to the reader with the record, so the shared checks see the same cache that cache()
    // exposes.
    const BYTE* get(WORD* w, WORD* h, const BYTE** tone) { return GetDitherPattern(r, w, h, tone); }
    DitherCache& cache() { return r->dither; }
    long liveBlocks() { return Standin_PoolLiveBlocks(); }
};

} // namespace

// Halftoning is allowed (1) only at 100 %, no n-up, layout 0, and not both margin shift and kept
// width at once.
TEST(HalftoneTest, NeedsAPlainFullSizePageAndNoShiftedOrKeptWidthMargin) {
    struct Case {
        const char* name;
        LONG scale, nup, layout, marginShift, keepWidth;
        ULONG want;
    };
    const Case cases[] = {
        {"plain page", 100, 0, 0, 0, 0, 1},
        {"margin shift without kept width", 100, 0, 0, 1, 0, 1},
        {"kept width without margin shift", 100, 0, 0, 0, 1, 1},
        {"margin shift and kept width", 100, 0, 0, 1, 1, 0},
        {"scaled to 99 %", 99, 0, 0, 0, 0, 0},
        {"2-up", 100, 1, 0, 0, 0, 0},
        {"poster layout", 100, 0, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VrmDevmode dm{};
        qt::setDevmodeNumber(dm, DDMID_SCALE_PERCENT, c.scale);
        qt::setDevmodeNumber(dm, DDMID_NUP, c.nup);
        qt::setDevmodeNumber(dm, DDMID_LAYOUT, c.layout);
        qt::setDevmodeNumber(dm, DDMID_MARGIN_SHIFT, c.marginShift);
        qt::setDevmodeNumber(dm, DDMID_KEEP_WIDTH, c.keepWidth);
        EXPECT_EQ(CheckDitherConvert(&dm), c.want);
    }
    // Without a DEVMODE the answer is 0.
    EXPECT_EQ(CheckDitherConvert(nullptr), 0u);
}

TEST(DitherPatterns, EveryKeyFindsItsPattern) {
    // The shared check drives the reader only through this side object's members.
    GdiSide side;
    qt::expectPatternForEveryKey(side);
}

TEST(DitherPatterns, BrokenItemsGiveNoPatternAndLeaveNothing) {
    GdiSide side;
    qt::expectBrokenItemsRefused(side);
}

TEST(DitherPatterns, AnotherKeyRereadsTheItem) {
    GdiSide side;
    qt::expectKeyChangeRereads(side);
}

TEST(DitherPatterns, WithoutDeviceDataThereIsNoPattern) {
    xlt::Record r;
    qt::setDitherKey(r->devmode, 600, 3, 1);
    // Null width, height and tone pointers are accepted; the result alone shows no pattern was
    // found.
    EXPECT_EQ(GetDitherPattern(r, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetDitherPattern(nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(DitherPatterns, FreeingTheRecordFreesTheCache) {
    // The pool count taken here must come back after the device is freed, which shows
    // FreePdevMemory released the dither cache block with everything else.
    const long before = Standin_PoolLiveBlocks();
    {
        // Zero-filled, so every field not set below starts empty; both magic words are written
        // before FreePdevMemory is given the device.
        auto* pdev = (XLPDEV*)EngAllocMem(FL_ZERO_MEMORY, sizeof(XLPDEV), XL_POOL_TAG);
        ASSERT_NE(pdev, nullptr);
        std::memcpy(pdev->headMagic, XLPDEV_MAGIC, 4);
        std::memcpy(pdev->tailMagic, XLPDEV_MAGIC, 4);
        pdev->heap = HEAPCREATE();
        // Main then linked file, taken from the device's own heap.
        auto* files = (DddFile*)HEAPALLOC(pdev->heap, 2 * sizeof(DddFile));
        ASSERT_NE(files, nullptr);
        ASSERT_EQ(
            ddd_OpenFile((const WCHAR*)qt::defaultModelPath().c_str(), 0, &files[0], &files[1]),
            DDD_OK);
        pdev->dddMain = &files[0];
        pdev->dddLinked = &files[1];
        qt::setDitherKey(pdev->devmode, 600, 3, 1);
        ASSERT_NE(GetDitherPattern(pdev, nullptr, nullptr, nullptr), nullptr);
        // The read must have filled the cache, or the pool check below would prove nothing about
        // freeing it.
        ASSERT_NE(pdev->dither.block, nullptr);
        FreePdevMemory(pdev);
        EngFreeMem(pdev);
    }
    EXPECT_EQ(Standin_PoolLiveBlocks(), before);
}

TEST(DitherPatterns, TheDefaultModelHasASmallOrderedSet) {
    xlt::ModelFiles files;
    void* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(ddd_GetBinaryData(&files.main, &files.linked, DDD_BIN_DITHER, &data, &size), DDD_OK);
    const std::vector<uint8_t> item((const uint8_t*)data, (const uint8_t*)data + size);
    // The item arrives in pool memory and is freed once copied.
    EngFreeMem(data);
    EXPECT_EQ(item, qtk::writeDitherSet(qtk::defaultDitherSet()));

    // The default document type (600 dpi, quality 3, screen 1) gets the
    // 4 x 4 matrix once halftoning is allowed; screen 2 the 8 x 8 one.
    xlt::Record r;
    r->dddMain = &files.main;
    r->dddLinked = &files.linked;
    qt::setDitherKey(r->devmode, 600, 3, 1);
    WORD w = 0, h = 0;
    const BYTE* tone = nullptr;
    const BYTE* m = GetDitherPattern(r, &w, &h, &tone);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    // The matrix is compared as 16 thresholds and the tone table as 256 bytes.
    const qtk::DitherPattern four = qtk::bayerPattern(2);
    EXPECT_EQ(std::vector<uint8_t>(m, m + 16), four.matrix);
    EXPECT_EQ(std::vector<uint8_t>(tone, tone + 256), four.tone);
    qt::setDitherKey(r->devmode, 600, 3, 2);
    // The tone pointer may be null; changing the screen makes the reader take the wider pattern.
    ASSERT_NE(GetDitherPattern(r, &w, &h, nullptr), nullptr);
    EXPECT_EQ(w, 8);
    // Releases the cached block before the record goes away.
    FreeDitherPattern(r);
}
