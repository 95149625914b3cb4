// The default build and the merge in the kernel-mode build: the renderer's
// road, with the engine's forms and pool memory only.
#include "printer_fixture.h"

#include "common/cddd.h"
#include "common/cdm_defaults.h"
#include "common/cdm_forms.h"
#include "common/cdm_merge.h"
#include "common/cmn_platform.h"
#include "common/textconv.h"
#include "standin/kernel32.h"
#include "standin/win32k.h"
#include "win/win32k.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Opens the printer, a renderer device on it and the device data on that device, all before the
// live-block counts are sampled, so the leak checks at the end measure only what the build, merge
// and form lookup leave behind.
TEST(KernelDefaults, BuildMergeAndCheckWithTheEnginesForms) {
    qt::PrinterFixture machine;
    HANDLE printer = machine.open();
    ASSERT_NE(printer, nullptr);
    HDEV device = Standin_CreateDevice(printer);
    ASSERT_NE(device, nullptr);
    WORD error = 0;
    DddHandle* h = cddd_Open(device, &error);
    ASSERT_NE(h, nullptr) << error;
    long global = Standin_GlobalLiveBlocks(), pool = Standin_PoolLiveBlocks();

    VrmDevmode dm;
    PrinterDataBlock pd;
    // FALSE picks the renderer's build, which takes the built-in document-type block.
    ASSERT_EQ(cdm_SetDefaultDevmode(h, &dm, &pd, u"Kernel", FALSE), 1);
    EXPECT_EQ(cdm_IsDevmode(h, &dm, &pd), 1);
    EXPECT_EQ(qt::U8(dm.dm.dmFormName), "A4");

    // Only the 220-byte public part is copied, and dmDriverExtra is zeroed so the merge reads no
    // private part; dmFields names only the form, so only the form is merged.
    std::vector<BYTE> in(220, 0);
    std::memcpy(in.data(), &dm, 220);
    auto* app = reinterpret_cast<DEVMODEW*>(in.data());
    app->dmDriverExtra = 0;
    app->dmFields = DM_FORMNAME;
    CopyStringW(app->dmFormName, u"Legal", 32);
    ASSERT_EQ(cdm_ModifyDevmode(h, &dm, app, &pd, printer, 15), 1);
    EXPECT_EQ(dm.dm.dmPaperSize, 5);
    EXPECT_EQ(dm.dm.dmPaperLength, 3556);

    // The returned name is one pool block, live until cmn_Free.
    WCHAR* name = GetFormNameByID(printer, 9, h->main, h->linked);
    EXPECT_EQ(qt::U8(name), "A4");
    EXPECT_EQ(Standin_PoolLiveBlocks(), pool + 1);
    cmn_Free(name);

    // An unchanged global count shows the kernel build allocated no global memory anywhere in the
    // test.
    EXPECT_EQ(Standin_GlobalLiveBlocks(), global) << "global memory in the kernel build";
    EXPECT_EQ(Standin_PoolLiveBlocks(), pool) << "pool blocks leaked";
    cddd_Close(h);
    Standin_DeleteDevice(device);
    ClosePrinter(printer);
}

} // namespace
