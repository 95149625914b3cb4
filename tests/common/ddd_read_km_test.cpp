// The record readers in the kernel-mode build: the file pair comes through
// the engine's module services and every record lives in pool memory.
#include "ddd_read_fixture.h"

#include "standin/kernel32.h"
#include "standin/win32k.h"

namespace {

class KernelReader : public ::testing::Test {
  protected:
    // The live-block counts are taken after the files are written but before ddd_OpenFile.
    // TearDown can then check that opening, every read and closing together leave no pool or
    // global blocks behind.
    void SetUp() override {
        out = fx::compile(fx::model());
        std::string error;
        ASSERT_TRUE(dddc::writeFiles(out, dir.path(), error)) << error;
        pool = Standin_PoolLiveBlocks();
        global = Standin_GlobalLiveBlocks();
        ASSERT_EQ(
            ddd_OpenFile((const WCHAR*)qt::W(dir.file("TEST.DDD")).c_str(), 0, &main, &linked),
            DDD_OK);
        // Several records of the model lie in the linked file, so the pair must open with both
        // images.
        ASSERT_NE(linked.image, nullptr);
    }
    void TearDown() override {
        ddd_CloseFile(&main, &linked);
        EXPECT_EQ(Standin_PoolLiveBlocks(), pool);
        // A changed global count means the kernel build took user-mode memory somewhere during
        // open, read or close.
        EXPECT_EQ(Standin_GlobalLiveBlocks(), global) << "user-mode memory in the kernel build";
    }
    qt::TempDir dir;
    dddc::Output out;
    DddFile main{}, linked{};
    long pool = 0, global = 0;
};

TEST_F(KernelReader, EveryRecordReadsFromPoolMemory) {
    // Walks every record the compiler reported, keyed by (category, id), together with the file
    // selector it should carry.
    for (auto& [key, loc] : out.records) {
        long before = Standin_PoolLiveBlocks();
        void* rec = nullptr;
        ASSERT_EQ(DFILE_GetDataByIDX(1, &main, &linked, (WORD)key.first, (WORD)key.second, 0, &rec),
                  DDD_OK)
            << key.first << "/" << key.second;
        auto* head = (DddRecordHead*)rec;
        EXPECT_EQ(head->id, key.second);
        EXPECT_EQ(head->selector, loc.selector);
        // A read must take at least one pool block, and ddd_Free must bring the count back to its
        // value before the read.
        EXPECT_GT(Standin_PoolLiveBlocks(), before);
        EXPECT_EQ(ddd_Free(&rec, DDD_CAT_ANY), DDD_OK);
        EXPECT_EQ(Standin_PoolLiveBlocks(), before);
    }
}

TEST_F(KernelReader, FieldsMatchTheUserModeBuild) {
    void* rec = nullptr;
    // Paper 9 takes its imageable area from size 2 and its margins from size 3, and its name stops
    // at the line feed.
    ASSERT_EQ(DFILE_GetDataByIDX(1, &main, &linked, 10, 9, 0, &rec), DDD_OK);
    auto* paper = (DddPaper*)rec;
    EXPECT_EQ(fx::text(paper->name), "A4");
    EXPECT_EQ(paper->imageableUpper.y, 2887);
    EXPECT_EQ(paper->marginSecond.x, 44);
    ddd_Free(&rec, 10);
    ASSERT_EQ(DFILE_GetDataByIDX(1, &main, &linked, 11, 3, 0, &rec), DDD_OK);
    auto* font = (DddFont*)rec;
    ASSERT_EQ(font->faceCount, 2);
    EXPECT_EQ(fx::text(font->faces[1]), "Lucida Console");
    EXPECT_EQ(font->metricsSize, 5u);
    ddd_Free(&rec, 11);
    // Message 3 lies in the linked file, and its accented character must survive the conversion.
    ASSERT_EQ(DFILE_GetDataByIDX(1, &main, &linked, 19, 3, 0, &rec), DDD_OK);
    EXPECT_EQ(fx::text(((DddMessage*)rec)->text), "Caf\u00e9 from the linked file");
    ddd_Free(&rec, 19);
}

TEST_F(KernelReader, PoolExhaustionReleasesEverything) {
    const std::pair<WORD, WORD> records[] = {{7, 1}, {10, 9}, {11, 3}, {12, 1}, {4, 16}, {15, 6}};
    for (auto [category, id] : records) {
        int failures = 0;
        // For each record, pool allocation number n and every later one is failed, for n = 0, 1, 2
        // and so on, until a read gets through. Every earlier attempt must fail cleanly.
        for (long n = 0;; n++) {
            long before = Standin_PoolLiveBlocks();
            // The non-null start value shows that a failed read clears the output pointer.
            void* rec = reinterpret_cast<void*>(1);
            Standin_FailPoolAllocAfter(n);
            WORD st = DFILE_GetDataByIDX(1, &main, &linked, category, id, 0, &rec);
            // Failure injection is switched off before any ASSERT can return from the test, so
            // later allocations are not left failing.
            Standin_FailPoolAllocAfter(-1);
            if (st == DDD_OK) {
                ddd_Free(&rec, DDD_CAT_ANY);
                break;
            }
            ASSERT_EQ(st, DDD_NOMEMORY) << category << "/" << id;
            EXPECT_EQ(rec, nullptr);
            EXPECT_EQ(Standin_PoolLiveBlocks(), before);
            failures++;
            // Bounds the loop in case a read never succeeds.
            ASSERT_LT(n, 1000);
        }
        // At least one failed attempt proves that the read allocates at least once.
        EXPECT_GE(failures, 1);
    }
}

} // namespace
