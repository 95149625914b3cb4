// The same reader in its kernel-mode build: engine modules and pool memory.
#include "ddd_fixture.h"

#include "common/ddd.h"
#include "standin/win32k.h"

#include <gtest/gtest.h>

// Opening must take pool blocks for the image, and closing must give every one of them back.
TEST(KernelBuild, OpensTheDefaultModelFromPoolMemory) {
    long before = Standin_PoolLiveBlocks();
    DddFile main{}, linked{};
    std::u16string path = qt::defaultModelPath();
    ASSERT_EQ(ddd_OpenFile((const WCHAR*)path.c_str(), 0, &main, &linked), DDD_OK);
    // 0x01000007 is version 1.0.7 packed, with major 1 in the top byte and build 7 in the low
    // bits.
    EXPECT_EQ(main.version, 0x01000007u);
    EXPECT_GT(Standin_PoolLiveBlocks(), before); // the image lives in pool memory
    WORD sel;
    EXPECT_EQ(DFILE_GotoData(0, &main, &linked, DDD_FILE_MAIN, DDD_CAT_PAPER, 9, &sel), DDD_OK);
    EXPECT_EQ(ddd_CloseFile(&main, &linked), DDD_OK);
    EXPECT_EQ(Standin_PoolLiveBlocks(), before);
}

TEST(KernelBuild, SameRulesForExtensionAndMemory) {
    qt::TempDir dir;
    std::u16string path = qt::compileInto(dir, qt::minimalModel());
    // The same path with its last three letters lowered to "ddd", which the open must refuse.
    std::u16string lower = path.substr(0, path.size() - 3) + u"ddd";
    DddFile main{}, linked{};
    EXPECT_EQ(ddd_OpenFile((const WCHAR*)lower.c_str(), 0, &main, &linked), DDD_ERROR);
    // When the first pool allocation fails, the open reports DDD_NOMEMORY and the main image stays
    // null.
    Standin_FailPoolAllocAfter(0);
    EXPECT_EQ(ddd_OpenFile((const WCHAR*)path.c_str(), 0, &main, &linked), DDD_NOMEMORY);
    Standin_FailPoolAllocAfter(-1);
    EXPECT_EQ(main.image, nullptr);
}
