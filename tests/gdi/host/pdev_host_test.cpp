// The renderer as the graphics engine sees it: libqovagdi.so loaded by the
// DDI host, a printer DC on the default model, its capabilities, the merged
// DEVMODE, the forms, ResetDC and the record checks.
#include "printer_fixture.h"

#include "gdi/ddi.h"
#include "gdi/xlpdev.h"

#include "standin/ddihost.h"
#include "standin/winspool.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The one printer name used both to install the printer and to create every DC.
const char16_t* kPrinter = u"Qova XL";

// The renderer library from the build tree, as UTF-16 for the wide Windows calls.
std::u16string driverLibrary() {
    return qt::W(qt::buildDir() + "/lib/libqovagdi.so");
}

// Builds a DEVMODEW with no driver-private part: dmSize is the bare structure, and only the given
// dmFields bits claim any member.
DEVMODEW publicDevmode(DWORD fields) {
    DEVMODEW dm{};
    dm.dmSpecVersion = 0x401;
    dm.dmSize = sizeof dm;
    dm.dmFields = fields;
    return dm;
}

// The live surface and palette counts are taken when the fixture is built, before the test body.
// TearDown then catches any surface or palette the driver fails to free.
struct Gdi : ::testing::Test {
    qt::PrinterFixture fx;
    STANDIN_DDI_DRIVER* drv = nullptr;
    long surfaces = Standin_EngLiveSurfaces(), palettes = Standin_EngLivePalettes();

    // A printer whose driver file is the renderer, with an optional default
    // DEVMODE of its own.
    void install(const DEVMODEW* printerDefault = nullptr) {
        ASSERT_TRUE(fx.addRendererPrinter(kPrinter, printerDefault));
    }
    void load() {
        // Loads with version 0 and block size 0. The refused pairs in the 119 test are an old
        // engine version and an 8-byte block.
        drv = Standin_DdiHostLoadDriver(driverLibrary().c_str(), 0, 0);
        ASSERT_NE(drv, nullptr);
    }
    STANDIN_DDI_DC* createDC(const DEVMODEW* dm = nullptr) {
        return Standin_DdiHostCreateDC(drv, kPrinter, dm);
    }
    static XLPDEV* pdev(STANDIN_DDI_DC* dc) { return (XLPDEV*)Standin_DdiHostPdev(dc); }

    void TearDown() override {
        // Unload is checked only when load succeeded, then the leak counts are compared even if it
        // did not.
        if (drv) {
            EXPECT_TRUE(Standin_DdiHostUnloadDriver(drv));
        }
        EXPECT_EQ(Standin_EngLiveSurfaces(), surfaces);
        EXPECT_EQ(Standin_EngLivePalettes(), palettes);
    }
};

// A4 in PSReal (1/18432 inch): 210 x 297 mm, the model's 4.2 mm margins.
constexpr LONG A4_W = 152390, A4_H = 215523, MARGIN = 3047;
// Right and top are the far edge less the margin less one: 152390 - 3047 - 1 = 149342 and 215523 -
// 3047 - 1 = 212475. All four values are millimetres times 18432 / 25.4, truncated.
constexpr LONG A4_RIGHT = 149342, A4_TOP = 212475;

} // namespace

TEST_F(Gdi, TableHoldsTheTwentyFourFunctionsInOrderAndOnlyTheEntryIsExported) {
    install();
    load();
    const DRVENABLEDATA* ded = Standin_DdiHostEnableData(drv);
    ASSERT_NE(ded, nullptr);
    EXPECT_EQ(ded->iDriverVersion, 0x20000u);
    ASSERT_EQ(ded->c, 24u);
    // The iFunc index of each of the 24 table slots, in table order; each slot must also have a
    // function.
    const ULONG want[] = {0,  7,  1,  2,  3,  4,  18, 20, 19, 23, 26, 27,
                          28, 53, 32, 14, 15, 16, 12, 33, 35, 24, 34, 37};
    for (ULONG i = 0; i < 24; ++i) {
        EXPECT_EQ(ded->pdrvfn[i].iFunc, want[i]) << i;
        EXPECT_NE(ded->pdrvfn[i].pfn, nullptr) << i;
    }
    // The table has no DrvDisableDriver entry, so the host finds nothing for it.
    EXPECT_EQ(Standin_DdiHostFunction(drv, INDEX_DrvDisableDriver), nullptr);

    // Loads the library apart from the host, to see which names its export table gives out.
    HMODULE lib = LoadLibraryW(driverLibrary().c_str());
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(GetProcAddress(lib, "DrvEnableDriver"), nullptr);
    for (const char* hidden : {"DrvEnablePDEV", "DrvDisablePDEV", "FillPsDevData", "xlwrite"})
        EXPECT_EQ(GetProcAddress(lib, hidden), nullptr) << hidden;
    FreeLibrary(lib);
}

TEST_F(Gdi, AnOldEngineOrAShortEnableBlockIsRefusedWith119) {
    install();
    // An engine version of 0x10000 fails whatever the size, and the current version fails with an
    // 8-byte enable block.
    for (auto [version, cj] : {std::pair<ULONG, ULONG>{0x10000, 0}, {0x20000, 8}}) {
        EXPECT_EQ(Standin_DdiHostLoadDriver(driverLibrary().c_str(), version, cj), nullptr);
        EXPECT_EQ(GetLastError(), 119u) << version << " " << cj;
    }
}

TEST_F(Gdi, DefaultDeviceContextDescribesA4At600Dpi) {
    install();
    load();
    STANDIN_DDI_DC* dc = createDC();
    ASSERT_NE(dc, nullptr);
    XLPDEV* p = pdev(dc);
    // The record is bracketed by the same four bytes at head and tail; the 87 test breaks the tail
    // copy.
    ASSERT_EQ(std::memcmp(p->headMagic, "DRPK", 4), 0);
    ASSERT_EQ(std::memcmp(p->tailMagic, "DRPK", 4), 0);

    // Forms: A4 from the forms database with the device data's margins; the
    // output paper "same as the document" keeps it.
    EXPECT_EQ(std::u16string(p->curForm.name), u"A4");
    EXPECT_EQ(p->curForm.width, A4_W);
    EXPECT_EQ(p->curForm.height, A4_H);
    EXPECT_EQ(p->curForm.left, MARGIN);
    EXPECT_EQ(p->curForm.bottom, MARGIN);
    EXPECT_EQ(p->curForm.right, A4_RIGHT);
    EXPECT_EQ(p->curForm.top, A4_TOP);
    EXPECT_EQ(p->curForm.paper, nullptr);
    EXPECT_EQ(p->outForm.width, A4_W);
    ASSERT_NE(p->outForm.paper, nullptr);
    EXPECT_EQ(p->outForm.paper->head.id, 9);

    const GDIINFO* gi = Standin_DdiHostGdiInfo(dc);
    EXPECT_EQ(gi->ulVersion, 0x400u);
    EXPECT_EQ(gi->ulTechnology, 2u);
    EXPECT_EQ(gi->ulLogPixelsX, 600u);
    EXPECT_EQ(gi->ulLogPixelsY, 600u);
    // The printable area at 600 dpi: 4960 - 2 * 99 = 4762 and 7015 - 2 * 99 = 6817.
    EXPECT_EQ(gi->ulHorzRes, 4762u);
    EXPECT_EQ(gi->ulVertRes, 6817u);
    // The printable form area is converted from 1/18432 inch to 1/25400 inch, truncated, and
    // negated. For the width, (149342 - 3047) / 18432 * 25400 = 201600.
    EXPECT_EQ((LONG)gi->ulHorzSize, -201600);
    EXPECT_EQ((LONG)gi->ulVertSize, -288599);
    EXPECT_EQ(gi->cBitsPixel, 24u);
    EXPECT_EQ(gi->ulNumColors, 0xFFFFFFu);
    EXPECT_EQ(gi->flTextCaps, 0x19F7u);
    EXPECT_EQ(gi->ulAspectXY, 848u);
    EXPECT_EQ(gi->denStyleStep, 24);
    // The margin at 600 dpi: 3047 * 600 / 18432 = 99.2, truncated to 99.
    EXPECT_EQ(gi->ptlPhysOffset.x, 99);
    EXPECT_EQ(gi->ptlPhysOffset.y, 99);
    // The whole sheet at 600 dpi: 152390 * 600 / 18432 = 4960.6 and 215523 * 600 / 18432 = 7015.7,
    // both truncated.
    EXPECT_EQ(gi->szlPhysSize.cx, 4960);
    EXPECT_EQ(gi->szlPhysSize.cy, 7015);
    EXPECT_EQ(gi->ulHTPatternSize, 7u);
    EXPECT_EQ(gi->ciDevice.Red.x, 6380);
    EXPECT_EQ(gi->ciDevice.MagentaInYellowDye, 10000);
    EXPECT_EQ(gi->flHTFlags, 2u);

    const DEVINFO* di = Standin_DdiHostDevInfo(dc);
    EXPECT_EQ(di->flGraphicsCaps, 0x211Fu);
    EXPECT_EQ(di->lfDefaultFont.lfHeight, -83);
    EXPECT_EQ(di->lfDefaultFont.lfWeight, 400);
    EXPECT_EQ(std::u16string(di->lfDefaultFont.lfFaceName), u"Arial");
    EXPECT_EQ(di->lfDefaultFont.lfCharSet, 128);
    EXPECT_EQ(di->lfDefaultFont.lfPitchAndFamily, 34);
    EXPECT_EQ(std::u16string(di->lfAnsiFixFont.lfFaceName), u"Courier New");
    EXPECT_EQ(di->lfAnsiFixFont.lfPitchAndFamily, 49);
    EXPECT_EQ(di->lfAnsiFixFont.lfCharSet, 0);
    EXPECT_EQ(di->cFonts, 0u);
    EXPECT_EQ(di->iDitherFormat, (ULONG)BMF_24BPP);
    EXPECT_NE(di->hpalDefault, nullptr);

    SURFOBJ* so = Standin_DdiHostSurface(dc);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->dhpdev, (DHPDEV)p);
    // The surface takes the printable size, matching ulHorzRes and ulVertRes.
    EXPECT_EQ(so->sizlBitmap.cx, 4762);
    EXPECT_EQ(so->sizlBitmap.cy, 6817);

    EXPECT_EQ(std::u16string(p->portName), u"LPT2:");
    EXPECT_EQ(std::u16string(p->printerName), kPrinter);
    // Before any page, the sheet count starts at 1 and the logical page count at 0.
    EXPECT_EQ(p->physicalPage, 1);
    EXPECT_EQ(p->logicalPage, 0);
    Standin_DdiHostDeleteDC(dc);
}

TEST_F(Gdi, DevmodeMergesDefaultsPrinterDataPrinterDefaultAndApplicationInOrder) {
    // The stored printer data names a user; the printer's default asks for 3
    // copies and duplex; the application for 5 copies and landscape.
    {
        HANDLE h = nullptr;
        // DM_COPIES and DM_DUPLEX: the printer default claims only copies and duplex.
        DEVMODEW printerDefault = publicDevmode(0x100 | 0x1000);
        printerDefault.dmCopies = 3;
        printerDefault.dmDuplex = 2;
        install(&printerDefault);
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW((LPWSTR)kPrinter, &h, &access));
        PrinterDataBlock block{};
        block.size = sizeof block;
        block.structVersion = 0x301;
        block.driverVersion = 0x1001;
        // Fourteen bytes are "pduser" plus its terminator, as seven UTF-16 units.
        std::memcpy(block.userName, u"pduser", 14);
        DWORD size = sizeof block;
        // The block is stored in pieces: its total size, the first 768 bytes in PrinterData1, and
        // the rest in PrinterData2.
        ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"PrinterDataSize", REG_DWORD, (LPBYTE)&size, 4), 0u);
        ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"PrinterData1", REG_BINARY, (LPBYTE)&block, 768), 0u);
        ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"PrinterData2", REG_BINARY, (LPBYTE)&block + 768,
                                  sizeof block - 768),
                  0u);
        ClosePrinter(h);
    }
    load();
    DEVMODEW app = publicDevmode(0x1 | 0x100);
    app.dmOrientation = 2;
    app.dmCopies = 5;
    STANDIN_DDI_DC* dc = createDC(&app);
    ASSERT_NE(dc, nullptr);
    XLPDEV* p = pdev(dc);
    // The application's 5 copies win over the default's 3. Duplex 2 survives from the printer
    // default because the application does not claim it, and orientation 2 comes from the
    // application.
    EXPECT_EQ(p->devmode.dm.dmCopies, 5);
    EXPECT_EQ(p->copyCount, 5);
    EXPECT_EQ(p->devmode.dm.dmDuplex, 2);
    EXPECT_EQ(p->devmode.dm.dmOrientation, 2);
    EXPECT_EQ(p->devmode.ExtraField, 0x71035031u);
    EXPECT_EQ(std::u16string(p->printerData->userName), u"pduser");

    // Landscape turns the current form only.
    EXPECT_EQ(p->curForm.landscape, 1u);
    // Width and height swap, and the margins turn with them. Bottom becomes 152390 - 149342 =
    // 3048, right becomes the old top, and top becomes 152390 - 3047 = 149343.
    EXPECT_EQ(p->curForm.width, A4_H);
    EXPECT_EQ(p->curForm.height, A4_W);
    EXPECT_EQ(p->curForm.left, MARGIN);
    EXPECT_EQ(p->curForm.bottom, A4_W - A4_RIGHT);
    EXPECT_EQ(p->curForm.right, A4_TOP);
    EXPECT_EQ(p->curForm.top, A4_W - MARGIN);
    EXPECT_EQ(p->outForm.landscape, 0u);
    EXPECT_EQ(p->outForm.width, A4_W);
    // The surface width is now 6817, the portrait height.
    EXPECT_EQ(Standin_DdiHostSurface(dc)->sizlBitmap.cx, 6817);
    Standin_DdiHostDeleteDC(dc);
}

TEST_F(Gdi, PaperComesFromTheFirstRuleTheDevmodeAnswers) {
    install();
    load();
    // A form name the spooler does not know passes the paper on to the size
    // and then to the paper id.
    struct Case {
        DWORD fields;
        SHORT width, length, paperSize;
        const char16_t* name;
        LONG psWidth, psHeight, psRight;
        WORD outPaper; // the paper the sheets are printed on
    } cases[] = {
        // 200 x 250 mm lies in the user-defined range 90..304.8 x 148..457.2:
        // it takes the user paper's margins and is printed on that paper.
        {0x1000C, 2000, 2500, 0, u"", 145133, 181417, 142086, 262},
        // 80 mm is narrower than that range: the merge refuses the size and
        // the paper is the default one.
        {0x1000C, 800, 2500, 0, u"A4", A4_W, A4_H, A4_RIGHT, 9},
        // Within 1 mm of A4: the device-data paper with its name.
        {0x1000C, 2105, 2965, 0, u"A4", A4_W, A4_H, A4_RIGHT, 9},
        // Letter by paper id.
        {0x10002, 0, 0, 1, u"Letter", 156672, 202752, 153624, 1},
    };
    for (const Case& c : cases) {
        DEVMODEW app = publicDevmode(c.fields);
        // Fifteen UTF-16 units: the fourteen-character form name plus its terminator. The spooler
        // does not know this form.
        std::memcpy(app.dmFormName, u"Poster 200x250", 30);
        app.dmPaperWidth = c.width;
        app.dmPaperLength = c.length;
        app.dmPaperSize = c.paperSize;
        STANDIN_DDI_DC* dc = createDC(&app);
        // The width streamed on each failure tells which case it was.
        ASSERT_NE(dc, nullptr) << c.width;
        XLPDEV* p = pdev(dc);
        EXPECT_EQ(std::u16string(p->curForm.name), c.name) << c.width;
        // The output paper code is the same in every case, whatever the document paper.
        EXPECT_EQ(p->devmode.outputPaper, 267) << c.width;
        EXPECT_EQ(p->curForm.width, c.psWidth) << c.width;
        EXPECT_EQ(p->curForm.height, c.psHeight) << c.width;
        EXPECT_EQ(p->curForm.left, MARGIN) << c.width;
        EXPECT_EQ(p->curForm.right, c.psRight) << c.width;
        EXPECT_EQ(p->curForm.paper, nullptr);
        // The sheet is the document's paper, custom sizes included.
        ASSERT_NE(p->outForm.paper, nullptr);
        EXPECT_EQ(p->outForm.paper->head.id, c.outPaper) << c.width;
        EXPECT_EQ(p->outForm.width, c.psWidth) << c.width;
        EXPECT_EQ(p->outForm.height, c.psHeight) << c.width;
        Standin_DdiHostDeleteDC(dc);
    }
}

TEST_F(Gdi, ResetDcInADocumentCarriesTheJob) {
    install();
    load();
    DEVMODEW letter = publicDevmode(0x2);
    letter.dmPaperSize = 1;

    struct Case {
        WORD nup;
        bool paperHonoured;
    } cases[] = {{0, true}, {2, false}};
    for (const Case& c : cases) {
        STANDIN_DDI_DC* dc = createDC();
        ASSERT_NE(dc, nullptr);
        ASSERT_NE(Standin_DdiHostStartDoc(dc, u"Report"), 0u);
        ASSERT_TRUE(Standin_DdiHostStartPage(dc));
        ASSERT_TRUE(Standin_DdiHostEndPage(dc));
        XLPDEV* old = pdev(dc);
        // Edits the live record by hand to make n-up and a second sheet, so ResetDC has state to
        // carry over.
        old->devmode.nupCode = c.nup;
        old->physicalPage = 2;
        // The old sheet paper is kept so the n-up case can check that the new record reuses it.
        DddPaper* oldPaper = old->outForm.paper;

        ASSERT_TRUE(Standin_DdiHostResetDC(dc, &letter)) << c.nup;
        XLPDEV* nw = pdev(dc);
        // ResetDC builds a new record, and it must still hold the document name, the in-document
        // flag and the one finished page.
        ASSERT_NE(nw, old);
        EXPECT_EQ(nw->logicalPage, 1);
        EXPECT_TRUE(nw->xl.flStatus & XLPDEV_IN_DOCUMENT);
        EXPECT_EQ(std::u16string(nw->docName), u"Report");
        EXPECT_EQ(nw->devmode.dm.dmPaperSize, 1);
        if (c.paperHonoured) {
            EXPECT_NE(nw->outForm.width, A4_W);
            EXPECT_EQ(nw->physicalPage, 1);
        } else {
            // N-up: the sheet stays A4 and the sheet count goes on.
            EXPECT_EQ(nw->outForm.width, A4_W);
            EXPECT_EQ(nw->outForm.paper, oldPaper);
            EXPECT_EQ(nw->physicalPage, 2);
        }
        ASSERT_TRUE(Standin_DdiHostStartPage(dc));
        // The next StartPage counts on from the carried logical page, 1, to 2.
        EXPECT_EQ(pdev(dc)->logicalPage, 2);
        ASSERT_TRUE(Standin_DdiHostEndPage(dc));
        EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
        Standin_DdiHostDeleteDC(dc);
    }
}

TEST_F(Gdi, ResetDcBeforeTheFirstPageKeepsTheNewSettings) {
    install();
    load();
    STANDIN_DDI_DC* dc = createDC();
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(Standin_DdiHostStartDoc(dc, u"Memo"), 0u);
    DEVMODEW letter = publicDevmode(0x2);
    letter.dmPaperSize = 1;
    ASSERT_TRUE(Standin_DdiHostResetDC(dc, &letter));
    XLPDEV* nw = pdev(dc);
    // Before any page, the logical count stays 0 and Letter fully replaces A4. The flag marks that
    // the record came from a reset.
    EXPECT_EQ(nw->logicalPage, 0);
    EXPECT_EQ(nw->devmode.dm.dmPaperSize, 1);
    EXPECT_EQ(std::u16string(nw->curForm.name), u"Letter");
    EXPECT_TRUE(nw->xl.flStatus & XLPDEV_FROM_RESET);
    EXPECT_EQ(std::u16string(nw->docName), u"Memo");
    EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
}

TEST_F(Gdi, ResetAfterAFailedWriteIsRefusedAndTheFailureStays) {
    install();
    load();
    STANDIN_DDI_DC* dc = createDC();
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(Standin_DdiHostStartDoc(dc, u"Broken"), 0u);
    XLPDEV* old = pdev(dc);
    // Marks the record as having failed to write, without any real write error.
    old->xl.flStatus |= XLPDEV_OUTPUT_FAILED;
    EXPECT_FALSE(Standin_DdiHostResetDC(dc, nullptr));
    // The DC keeps its record, still failed.
    EXPECT_EQ(pdev(dc), old);
    // Page output is refused too, and AbortDoc is left to end the job.
    EXPECT_FALSE(Standin_DdiHostStartPage(dc));
    Standin_DdiHostAbortDoc(dc);
    Standin_DdiHostDeleteDC(dc);
}

TEST_F(Gdi, ARecordWithoutItsMagicIsRefusedWith87) {
    install();
    load();
    STANDIN_DDI_DC* dc = createDC();
    ASSERT_NE(dc, nullptr);
    // A copy of a real record with its last four bytes broken.
    std::vector<BYTE> copy(sizeof(XLPDEV));
    std::memcpy(copy.data(), pdev(dc), sizeof(XLPDEV));
    auto* fake = (XLPDEV*)copy.data();
    // Only the tail copy is broken, so the check must look at both ends of the record.
    fake->tailMagic[3] = 'X';

    auto enableSurface =
        (PFN_DrvEnableSurface)(void*)Standin_DdiHostFunction(drv, INDEX_DrvEnableSurface);
    auto complete = (PFN_DrvCompletePDEV)(void*)Standin_DdiHostFunction(drv, INDEX_DrvCompletePDEV);
    auto resetPdev = (PFN_DrvResetPDEV)(void*)Standin_DdiHostFunction(drv, INDEX_DrvResetPDEV);
    auto startDoc = (PFN_DrvStartDoc)(void*)Standin_DdiHostFunction(drv, INDEX_DrvStartDoc);
    SetLastError(0);
    EXPECT_EQ(enableSurface((DHPDEV)fake), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    SetLastError(0);
    complete((DHPDEV)fake, nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    SetLastError(0);
    // The old record is the real one and the new one is the fake, so the check must cover the new
    // record of a reset.
    EXPECT_FALSE(resetPdev(Standin_DdiHostPdev(dc), (DHPDEV)fake));
    EXPECT_EQ(GetLastError(), 87u);
    SURFOBJ so{};
    so.dhpdev = (DHPDEV)fake;
    SetLastError(0);
    EXPECT_FALSE(startDoc(&so, nullptr, 0));
    EXPECT_EQ(GetLastError(), 87u);
    SetLastError(0);
    // A null record gets the same refusal and error as a broken one.
    EXPECT_EQ(enableSurface(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    Standin_DdiHostDeleteDC(dc);
}

TEST_F(Gdi, AMissingDriverFileOrDeviceDataFailsTheEnable) {
    install();
    load();
    // Hides the model's main file, then the library's own file name, one at a time, and restores
    // each before the next.
    for (std::string file : {fx.model().mainName, std::string("qovagdi.dll")}) {
        std::string path = fx.driverDir() + "/" + file;
        std::filesystem::rename(path, path + ".away");
        EXPECT_EQ(createDC(), nullptr) << file;
        std::filesystem::rename(path + ".away", path);
    }
    // With both files back, a DC can be created again, so one failed enable leaves nothing behind.
    STANDIN_DDI_DC* dc = createDC();
    EXPECT_NE(dc, nullptr);
    Standin_DdiHostDeleteDC(dc);
}
