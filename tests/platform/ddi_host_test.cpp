// The DDI host: a driver library loaded at run time and driven in GDI's
// order, with ResetDC in a document, escapes passed through, every call's
// result logged, and the spooler job that holds what the driver wrote.
#include "ddi_host_fixture.h"

#include "standin/ddihost.h"
#include "standin/winspool.h"
#include "win/kernel32.h"
#include "win/spooljob.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qt::fakeDriver;
using qt::landscape;
using qt::spooled;

using Host = qt::DdiHost;

} // namespace

// One document from DC creation to deletion; the surface checks come first because creating the DC
// already enabled a PDEV and its surface before any document starts.
TEST_F(Host, DocumentRunsInGdiOrderAndItsJobHoldsWhatTheDriverWrote) {
    ASSERT_TRUE(load());
    STANDIN_DDI_DC* dc = createDC();
    ASSERT_NE(dc, nullptr);
    DHPDEV pdev = Standin_DdiHostPdev(dc);
    SURFOBJ* so = Standin_DdiHostSurface(dc);
    ASSERT_NE(so, nullptr);
    // The surface reaches the driver's PDEV through its device.
    EXPECT_EQ(so->dhpdev, pdev);
    EXPECT_EQ(so->hdev, Standin_DdiHostDevice(dc));
    EXPECT_EQ(so->iType, STYPE_DEVICE);
    // These are the sizes the fake reports for a DC made with no DEVMODE; the ResetDC test expects
    // a different horizontal resolution once landscape is asked for.
    EXPECT_EQ(so->sizlBitmap.cx, 4960);
    EXPECT_EQ(Standin_DdiHostGdiInfo(dc)->ulLogPixelsX, 600u);
    EXPECT_NE(Standin_DdiHostDevInfo(dc)->hpalDefault, nullptr);

    // The returned spooler job id names the job in the spooled text and in the job result read
    // back at the end.
    DWORD job = Standin_DdiHostStartDoc(dc, u"Letter");
    ASSERT_NE(job, 0u);
    // Each StartPage/EndPage pair reaches the driver as DrvStartPage then DrvSendPage, so two
    // pages add four log entries.
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(Standin_DdiHostStartPage(dc));
        ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    }
    char in[] = "ping", out[8] = {};
    // The fake copies the escape's input into its output, so the result is the 4 bytes of "ping",
    // and out, zeroed beforehand, ends up a terminated string.
    EXPECT_EQ(Standin_DdiHostEscape(dc, 0x1234, 4, in, sizeof out, out), 4u);
    EXPECT_STREQ(out, "ping");
    ASSERT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);

    // The driver is enabled once at load; the PDEV is enabled and completed before its surface,
    // and deleting the DC takes the surface down before the PDEV, the reverse of setup.
    std::vector<ULONG> want = {
        STANDIN_DDI_ENABLE_DRIVER, INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV,
        INDEX_DrvEnableSurface,    INDEX_DrvStartDoc,   INDEX_DrvStartPage,
        INDEX_DrvSendPage,         INDEX_DrvStartPage,  INDEX_DrvSendPage,
        INDEX_DrvEscape,           INDEX_DrvEndDoc,     INDEX_DrvDisableSurface,
        INDEX_DrvDisablePDEV};
    EXPECT_EQ(order(), want);
    for (const STANDIN_DDI_CALL& c : calls()) {
        // Neither has a PDEV to log yet: the first runs at load, and DrvEnablePDEV is the call
        // that creates it.
        if (c.iFunc == STANDIN_DDI_ENABLE_DRIVER || c.iFunc == INDEX_DrvEnablePDEV) continue;
        EXPECT_EQ(c.dhpdev, pdev) << c.iFunc;
        // DrvCompletePDEV, DrvDisableSurface and DrvDisablePDEV return nothing in the DDI, so only
        // the other calls are expected to log a nonzero result.
        if (c.iFunc != INDEX_DrvCompletePDEV && c.iFunc != INDEX_DrvDisableSurface &&
            c.iFunc != INDEX_DrvDisablePDEV) {
            EXPECT_NE(c.result, 0) << c.iFunc;
        }
    }
    std::string j = std::to_string(job);
    // The fake writes a line at DrvStartDoc with the document name and job id, page and send lines
    // numbered from 1, and end at DrvEndDoc; the escape adds nothing.
    EXPECT_EQ(spooled(job), "doc Letter " + j + "\npage 1\nsend 1\npage 2\nsend 2\nend\n");
    STANDIN_JOB_RESULT r{};
    ASSERT_TRUE(Standin_GetJobResult(job, &r));
    EXPECT_EQ(r.Status, JOB_STATUS_PRINTED);
    // Equal counts mean every byte the driver spooled reached the port.
    EXPECT_EQ(r.PortBytes, r.SpooledBytes);
}

// Each refused load passes a non-default engine version or table size; zero for both, as load()
// uses, is what the host accepts for this same library.
TEST_F(Host, EnableChecksTheEngineVersionAndTheTable) {
    struct Case {
        ULONG version, cj;
    } refused[] = {{0x10000, 0}, {DDI_DRIVER_VERSION_NT4 - 1, 0}, {0, 8}};
    for (const Case& c : refused) {
        SetLastError(0);
        EXPECT_EQ(Standin_DdiHostLoadDriver(fakeDriver().c_str(), c.version, c.cj), nullptr);
        EXPECT_EQ(GetLastError(), 119u) << c.version << " " << c.cj;
    }
    SetLastError(0);
    // This library loads but has no driver entry point, which gives a different error from the
    // missing file below.
    EXPECT_EQ(
        Standin_DdiHostLoadDriver(qt::W(qt::buildDir() + "/lib/libkernel32.so").c_str(), 0, 0),
        nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(Standin_DdiHostLoadDriver(qt::W(fx.root() + "/none.so").c_str(), 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);

    // The fake's switches break the table it hands back, dropping DrvDisablePDEV's entry or
    // listing it twice, and the host fails the load; each switch goes back to -1 so the next case
    // and the final load see an intact table.
    for (const char* broken : {"dropIndex", "duplicateIndex"}) {
        set(broken, INDEX_DrvDisablePDEV);
        SetLastError(0);
        EXPECT_EQ(Standin_DdiHostLoadDriver(fakeDriver().c_str(), 0, 0), nullptr) << broken;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_DRIVER);
        set(broken, -1);
    }

    ASSERT_TRUE(load());
    // The driver's table as it gave it; a second load shares the driver.
    const DRVENABLEDATA* ded = Standin_DdiHostEnableData(drv);
    ASSERT_NE(ded, nullptr);
    EXPECT_EQ(ded->iDriverVersion, DDI_DRIVER_VERSION_NT4);
    ASSERT_EQ(ded->c, 20u);
    EXPECT_EQ(ded->pdrvfn[1].iFunc, (ULONG)INDEX_DrvResetPDEV);
    // Lookup by index returns the pointer the table holds; DrvQueryFont is not in the table, so
    // its lookup is null.
    EXPECT_EQ(Standin_DdiHostFunction(drv, INDEX_DrvResetPDEV), ded->pdrvfn[1].pfn);
    EXPECT_EQ(Standin_DdiHostFunction(drv, INDEX_DrvQueryFont), nullptr);
    // A second load returns the same handle without enabling the driver again, so one unload here
    // leaves the first load for TearDown, and the log still holds a single enable entry.
    EXPECT_EQ(Standin_DdiHostLoadDriver(fakeDriver().c_str(), 0, 0), drv);
    EXPECT_TRUE(Standin_DdiHostUnloadDriver(drv));
    EXPECT_EQ(order(), std::vector<ULONG>{STANDIN_DDI_ENABLE_DRIVER});
}

// SetUp turns recording on; turning it off before load means even the load's own entry is missing.
TEST_F(Host, CallsAreLoggedOnlyWhileTheHostRecords) {
    // A job's calls leave no record behind unless a test asks for one.
    Standin_DdiHostRecordCalls(FALSE);
    ASSERT_TRUE(load());
    STANDIN_DDI_DC* dc = createDC();
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(Standin_DdiHostStartDoc(dc, u"Quiet"), 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    EXPECT_TRUE(calls().empty());
    Standin_DdiHostRecordCalls(TRUE);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    Standin_DdiHostRecordCalls(FALSE);
    ASSERT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
    // What was logged stays when recording stops.
    EXPECT_EQ(order(), (std::vector<ULONG>{INDEX_DrvStartPage, INDEX_DrvSendPage}));
    // Turned back on so the state matches what SetUp set before TearDown turns it off.
    Standin_DdiHostRecordCalls(TRUE);
}

// ResetDC is accepted between pages of a document and builds a fresh PDEV while keeping the same
// spooler job.
TEST_F(Host, ResetDCInADocumentMovesTheJobToTheNewPdev) {
    ASSERT_TRUE(load());
    STANDIN_DDI_DC* dc = createDC();
    ASSERT_NE(dc, nullptr);
    DWORD job = Standin_DdiHostStartDoc(dc, u"Mixed");
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    DEVMODEW dm = landscape();
    SetLastError(0);
    EXPECT_FALSE(Standin_DdiHostResetDC(dc, &dm)); // not inside a page
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));

    DHPDEV old = Standin_DdiHostPdev(dc);
    // Clearing the log leaves only the reset's calls to compare below.
    Standin_DdiHostClearCalls(drv);
    ASSERT_TRUE(Standin_DdiHostResetDC(dc, &dm));
    DHPDEV fresh = Standin_DdiHostPdev(dc);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(Standin_DdiHostSurface(dc)->dhpdev, fresh);
    EXPECT_EQ(Standin_DdiHostGdiInfo(dc)->ulHorzRes, 7000u); // the new DEVMODE took effect

    // DrvEnablePDEV is logged with no PDEV because it creates one; the new PDEV is completed and
    // given a surface, DrvResetPDEV is logged against it, the old surface and PDEV are taken down,
    // and DrvStartDoc on the new PDEV continues the job.
    struct Want {
        ULONG index;
        DHPDEV pdev;
    } want[] = {{INDEX_DrvEnablePDEV, nullptr},  {INDEX_DrvCompletePDEV, fresh},
                {INDEX_DrvEnableSurface, fresh}, {INDEX_DrvResetPDEV, fresh},
                {INDEX_DrvDisableSurface, old},  {INDEX_DrvDisablePDEV, old},
                {INDEX_DrvStartDoc, fresh}};
    std::vector<STANDIN_DDI_CALL> got = calls();
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].iFunc, want[i].index) << i;
        EXPECT_EQ(got[i].dhpdev, want[i].pdev) << i;
    }
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
    std::string j = std::to_string(job);
    // The continue line is the fake's DrvStartDoc on the new PDEV with the same job id, and page
    // numbering carries on at 2 rather than restarting.
    EXPECT_EQ(spooled(job),
              "doc Mixed " + j + "\npage 1\nsend 1\ncontinue " + j + "\npage 2\nsend 2\nend\n");
}

// When DrvResetPDEV fails, the host undoes the PDEV it has just set up and the DC goes on with the
// old one.
TEST_F(Host, FailedResetDropsTheNewPdevAndKeepsTheOld) {
    ASSERT_TRUE(load());
    STANDIN_DDI_DC* dc = createDC();
    DWORD job = Standin_DdiHostStartDoc(dc, u"Kept");
    DHPDEV old = Standin_DdiHostPdev(dc);
    set("failResetPdev", 1);
    Standin_DdiHostClearCalls(drv);
    DEVMODEW dm = landscape();
    SetLastError(0);
    EXPECT_FALSE(Standin_DdiHostResetDC(dc, &dm));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER); // the driver's own error
    EXPECT_EQ(Standin_DdiHostPdev(dc), old);
    std::vector<ULONG> want = {INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV,   INDEX_DrvEnableSurface,
                               INDEX_DrvResetPDEV,  INDEX_DrvDisableSurface, INDEX_DrvDisablePDEV};
    EXPECT_EQ(order(), want);
    // Entry 4 is DrvDisableSurface and its PDEV is not the old one, so the surface taken down is
    // the new one.
    EXPECT_NE(calls()[4].dhpdev, old);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
    // No continue line: DrvStartDoc was not sent again, and the single page went through the old
    // PDEV.
    EXPECT_EQ(spooled(job), "doc Kept " + std::to_string(job) + "\npage 1\nsend 1\nend\n");
}

// Each failure switch is set, exercised and cleared before the next, so later steps run on a
// working driver.
TEST_F(Host, DriverFailuresAreReportedAndCleanedUp) {
    ASSERT_TRUE(load());
    set("failEnablePdev", 1);
    SetLastError(0);
    // The DC fails when DrvEnablePDEV does, and the driver's error is left as the last error.
    EXPECT_EQ(createDC(), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    set("failEnablePdev", 0);

    // A surface the driver did not associate with its device is refused and
    // the PDEV is taken down again.
    set("noAssociate", 1);
    Standin_DdiHostClearCalls(drv);
    EXPECT_EQ(createDC(), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_DRIVER);
    std::vector<ULONG> want = {INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV, INDEX_DrvEnableSurface,
                               INDEX_DrvDisableSurface, INDEX_DrvDisablePDEV};
    // The host still completes the PDEV and enables the surface before finding no association,
    // then disables both in reverse order.
    EXPECT_EQ(order(), want);
    set("noAssociate", 0);

    STANDIN_DDI_DC* dc = createDC();
    ASSERT_NE(dc, nullptr);
    set("failStartDoc", 1);
    EXPECT_EQ(Standin_DdiHostStartDoc(dc, u"Refused"), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // The DC still reports the id of the refused job, which lets the test read that job's result.
    DWORD refused = Standin_DdiHostJobId(dc);
    STANDIN_JOB_RESULT r{};
    ASSERT_TRUE(Standin_GetJobResult(refused, &r));
    EXPECT_EQ(r.Status, JOB_STATUS_DELETED); // the job was taken back
    set("failStartDoc", 0);

    DWORD job = Standin_DdiHostStartDoc(dc, u"Pages");
    ASSERT_NE(job, 0u);
    set("failStartPage", 1);
    EXPECT_FALSE(Standin_DdiHostStartPage(dc));
    EXPECT_FALSE(Standin_DdiHostEndPage(dc)); // no page was opened
    set("failStartPage", 0);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    EXPECT_FALSE(Standin_DdiHostEndDoc(dc)); // a page is open
    // The driver cannot be unloaded while a DC made from it is alive; once the DC is deleted,
    // TearDown's unload succeeds.
    EXPECT_FALSE(Standin_DdiHostUnloadDriver(drv));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUSY);
    // Deleting the DC in a document aborts it: nothing is printed.
    Standin_DdiHostDeleteDC(dc);
    ASSERT_TRUE(Standin_GetJobResult(job, &r));
    EXPECT_EQ(r.Status, JOB_STATUS_DELETED);
    EXPECT_EQ(r.PortBytes, 0u);
    // The spooled text ends with the fake's abort line instead of end, and nothing reached the
    // port.
    EXPECT_EQ(spooled(job), "doc Pages " + std::to_string(job) + "\npage 1\nabort\n");
    EXPECT_FALSE(Standin_DdiHostStartPage(dc)); // a deleted DC is refused
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}
