// The handle layer in the kernel-mode build: the data file named by the
// engine's device, everything in pool memory, nothing in global memory.
#include "ddd_query_fixture.h"
#include "km_device_fixture.h"

#include "common/cddd.h"
#include "common/ddd_query.h"
#include "common/movemem.h"

namespace {

using fx::text;

// Fixture on a kernel-mode device built from the query model text; `device`, `pool` and `machine`
// come from KernelDevice, and every data-file allocation is expected to go to pool memory.
class KernelHandle : public KernelDevice {
  protected:
    KernelHandle() : KernelDevice(qx::modelText()) {}
};

TEST_F(KernelHandle, OpensTheEnginesDataFileInPoolMemory) {
    WORD error = 99;
    DddHandle* h = cddd_Open(device, &error);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(error, CDDD_ERR_NONE);
    // The open must take pool blocks: the live pool count rises above the count the fixture
    // recorded as `pool`.
    EXPECT_GT(Standin_PoolLiveBlocks(), pool);
    EXPECT_EQ(cdddGetPrinterColor(h), 1);
    WCHAR* model = cdddGetModelName(h, &error);
    EXPECT_EQ(text(model), "Query Model 9");
    cMoveMemFree(model);

    CdmValue cell;
    WORD type;
    ASSERT_TRUE(cdddGetDefaultDataInfo(h, 16, &cell, &type, &error));
    EXPECT_EQ(text((const WCHAR*)cell.str), "Final");
    EXPECT_TRUE(cdddGetDefaultDataFree(&cell, type));

    // Paper 262 is looked up by id under DDMID 8, the same answer the user-mode handle tests get.
    CdddPaperInfo key{262, 0, 0, nullptr}, answer{};
    ASSERT_TRUE(cdddSamePaper(h, 8, CDDD_SAME_ID, &key, &answer, &error));
    EXPECT_EQ(text(answer.name), "User size");
    EXPECT_EQ(answer.width, 900);
    cdddSamePaperFree(&answer);

    void* data = nullptr;
    DWORD size = 0;
    // Binary record 11 is read straight from the main and linked files and released here with
    // EngFreeMem, the kernel-mode free.
    ASSERT_EQ(ddd_GetBinaryData(h->main, h->linked, 11, &data, &size), DDD_OK);
    EXPECT_EQ(size, 4u);
    EngFreeMem(data);
    EXPECT_TRUE(cddd_Close(h));
}

TEST_F(KernelHandle, NoDeviceOrNoFileGivesNull) {
    WORD error = 99;
    EXPECT_EQ(cddd_Open(nullptr, &error), nullptr);
    EXPECT_EQ(error, CDDD_ERR_FAILED);

    // Pool allocation fails from the first one on, so the open reports no memory; -1 turns the
    // injected failure off again right after the call.
    Standin_FailPoolAllocAfter(0);
    error = 99;
    EXPECT_EQ(cddd_Open(device, &error), nullptr);
    Standin_FailPoolAllocAfter(-1);
    EXPECT_EQ(error, CDDD_ERR_NOMEMORY);

    // With the data file gone from the driver directory the open is a general failure, not a
    // memory one.
    std::remove((machine->driverDir() + "/QUERY.DDD").c_str());
    error = 99;
    EXPECT_EQ(cddd_Open(device, &error), nullptr);
    EXPECT_EQ(error, CDDD_ERR_FAILED);
}

} // namespace
