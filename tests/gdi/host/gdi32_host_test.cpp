// The renderer under GDI: a printer DC made with CreateDCW on a printer of
// the default model in a fresh root reaches libqovagdi.so's enable and
// document calls in Windows' order, its capabilities are the driver's, and
// escapes reach it.
#include "printer_fixture.h"

#include "standin/gdi32.h"
#include "standin/winspool.h"
#include "standin/ddihost.h"
#include "win/gdi32.h"
#include "win/kernel32.h"
#include "win/spooljob.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char16_t* kPrinter = u"Qova XL";

struct GdiOnRenderer : ::testing::Test {
    qt::PrinterFixture fx;
    std::u16string renderer = qt::W(qt::buildDir() + "/lib/libqovagdi.so");
    STANDIN_DDI_DRIVER* drv = nullptr;

    void SetUp() override {
        std::u16string data = qt::W(fx.model().mainName);
        STANDIN_PRINTER_SETUP s{};
        s.pPrinterName = kPrinter;
        s.pDriverName = u"Qova XL Driver";
        s.pDataFile = data.c_str();
        s.pDriverPath = renderer.c_str();
        s.pPortName = u"LPT1:";
        ASSERT_TRUE(Standin_AddPrinterEx(&s));
        // The test's own load shares the driver and its call log with GDI's.
        drv = Standin_DdiHostLoadDriver(renderer.c_str(), 0, 0);
        ASSERT_NE(drv, nullptr);
        Standin_DdiHostClearCalls(drv);
    }
    void TearDown() override {
        if (drv) {
            EXPECT_TRUE(Standin_DdiHostUnloadDriver(drv));
        }
    }
    std::vector<ULONG> order() {
        std::vector<STANDIN_DDI_CALL> v(Standin_DdiHostCalls(drv, nullptr, 0));
        Standin_DdiHostCalls(drv, v.data(), (ULONG)v.size());
        std::vector<ULONG> out;
        for (auto& c : v)
            out.push_back(c.iFunc);
        return out;
    }
};

} // namespace

TEST_F(GdiOnRenderer, DocumentReachesTheRendererInWindowsOrder) {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof di, u"Letter", nullptr, nullptr, 0};
    int job = StartDocW(dc, &di);
    ASSERT_GT(job, 0);
    ASSERT_EQ(StartPage(dc), 1);
    ASSERT_EQ(EndPage(dc), 1);
    ASSERT_EQ(EndDoc(dc), 1);
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_EQ(order(), (std::vector<ULONG>{INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV,
                                           INDEX_DrvEnableSurface, INDEX_DrvStartDoc,
                                           INDEX_DrvStartPage, INDEX_DrvSendPage, INDEX_DrvEndDoc,
                                           INDEX_DrvDisableSurface, INDEX_DrvDisablePDEV}));
    STANDIN_JOB_RESULT r{};
    ASSERT_TRUE(Standin_GetJobResult((DWORD)job, &r));
    EXPECT_TRUE(r.Status & JOB_STATUS_PRINTED);
    EXPECT_GT(r.PortBytes, 0u);
}

TEST_F(GdiOnRenderer, CapabilitiesAreTheRenderersAndEscapesReachIt) {
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    const GDIINFO* gi = Standin_DdiHostGdiInfo(Standin_GdiHostDC(dc));
    ASSERT_NE(gi, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), (int)gi->ulHorzRes);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), (int)gi->ulVertRes);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), (int)gi->ulLogPixelsX);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), gi->szlPhysSize.cx);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), gi->szlPhysSize.cy);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), gi->ptlPhysOffset.x);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), gi->ptlPhysOffset.y);
    // The renderer gives its sizes in micrometres; GDI answers millimetres.
    ASSERT_LT((LONG)gi->ulHorzSize, 0);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), (-(LONG)gi->ulHorzSize + 500) / 1000);
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), -1); // 24 bits a pixel
    EXPECT_GT(GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, HORZRES));

    // An escape goes to the renderer's DrvEscape.
    Standin_DdiHostClearCalls(drv);
    char tech[8] = {};
    ExtEscape(dc, 20, 0, nullptr, 5, tech);
    EXPECT_EQ(order(), (std::vector<ULONG>{INDEX_DrvEscape}));
    DeleteDC(dc);
}
