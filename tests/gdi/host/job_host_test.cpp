// Whole jobs driven through the DDI host: the spooled stream read back with
// the dumper, its operator order and private commands checked, and a drawn
// job through the spool side to the port.
#include "interpreter.h"
#include "printer_fixture.h"

#include "gdi/brush.h"
#include "gdi/xlpdev.h"

#include "common/ddmid.h"
#include "common/dtf_presets.h"
#include "common/textconv.h"

#include "standin/ddihost.h"
#include "standin/win32k_draw.h"
#include "standin/win32k_text.h"
#include "standin/winspool.h"
#include "win/devmode.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/spooljob.h"
#include "win/winspool.h"

#include "xldump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <tuple>
#include <string>
#include <vector>

namespace {

// The one printer every test works on: the fixture registers it in SetUp, and every DC, form,
// spool fault and spool-side switch below names it.
const char16_t* kPrinter = u"Qova XL";

// Each test starts with the renderer printer added and the driver library loaded into the DDI
// host; the helpers drive whole jobs and fetch, by job id, what the spooler took and what the port
// received.
struct Job : ::testing::Test {
    qt::PrinterFixture fx;
    STANDIN_DDI_DRIVER* drv = nullptr;

    // Both steps assert, so a test body never runs with drv still null; the driver is loaded from
    // the build tree's lib directory through a UTF-16 path.
    void SetUp() override {
        ASSERT_TRUE(fx.addRendererPrinter(kPrinter));
        drv = Standin_DdiHostLoadDriver(qt::W(qt::buildDir() + "/lib/libqovagdi.so").c_str(), 0, 0);
        ASSERT_NE(drv, nullptr);
    }
    // Unloading is checked only when SetUp got as far as loading; a failed load leaves drv null
    // and nothing to unload.
    void TearDown() override {
        if (drv) {
            EXPECT_TRUE(Standin_DdiHostUnloadDriver(drv));
        }
    }

    // Prints `pages` blank pages after `setup` has changed the record, and
    // returns the spooled renderer stream. `devmode` is the application's.
    std::vector<uint8_t> print(int pages, const std::function<void(XLPDEV*)>& setup,
                               const char16_t* docName = u"Doc",
                               const DEVMODEW* devmode = nullptr) {
        // A job id of 0 means the DC or StartDoc failed; that is already reported as a non-fatal
        // expectation, and an empty stream is handed back so the caller's parse fails in turn.
        DWORD job = printBlank(pages, setup, docName, devmode);
        return job ? spooled(job) : std::vector<uint8_t>{};
    }
    // The same, answering the job; `draw`, when given, draws on each page.
    DWORD printBlank(int pages, const std::function<void(XLPDEV*)>& setup,
                     const char16_t* docName = u"Doc", const DEVMODEW* devmode = nullptr,
                     const std::function<void(STANDIN_DDI_DC*)>& draw = nullptr) {
        // The DC takes the application's devmode or, when it is null, the printer's own; setup
        // then edits the driver's device record before StartDoc, so its changes hold for the whole
        // job.
        STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, devmode);
        EXPECT_NE(dc, nullptr);
        // Without a DC nothing is started, and 0 tells the caller there is no job.
        if (!dc) return 0;
        auto* p = (XLPDEV*)Standin_DdiHostPdev(dc);
        if (setup) setup(p);
        DWORD job = Standin_DdiHostStartDoc(dc, docName);
        EXPECT_NE(job, 0u);
        // Each page is bracketed by StartPage and EndPage with its index streamed into any
        // failure; draw runs between the two so its output lands on that page.
        for (int i = 0; i < pages; ++i) {
            EXPECT_TRUE(Standin_DdiHostStartPage(dc)) << i;
            if (draw) draw(dc);
            EXPECT_TRUE(Standin_DdiHostEndPage(dc)) << i;
        }
        EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
        // The DC goes after EndDoc, but the job id stays usable for reading the job's spooled and
        // port data afterwards.
        Standin_DdiHostDeleteDC(dc);
        return job;
    }

    // One page printed with the printer's merged DEVMODE as `change` leaves
    // it, handed to CreateDC as an application's.
    std::vector<uint8_t> printWith(const std::function<void(VrmDevmode&)>& change) {
        // A throwaway DC is made only to read the devmode the driver merged from the printer's
        // settings; the copy outlives the DC.
        STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
        EXPECT_NE(dc, nullptr);
        if (!dc) return {};
        VrmDevmode dm = ((XLPDEV*)Standin_DdiHostPdev(dc))->devmode;
        Standin_DdiHostDeleteDC(dc);
        // Colour mode 1, the same plain path plain() selects, is set before change runs, so a case
        // may still override it.
        dm.colorMode = 1;
        change(dm);
        // The changed record goes in through its public DEVMODE part, as an application's devmode
        // would.
        return print(1, nullptr, u"Doc", &dm.dm);
    }

    // Jobs of the printer go through the spool side to the port.
    bool throughSpoolSide() { return fx.sendThroughSpoolSide(kPrinter); }

    // What the spooler took from the renderer, and what reached the port.
    static std::vector<uint8_t> jobData(DWORD job, ULONG which) { return qt::jobData(job, which); }
    // Both readers pass the job id and a selector to the shared helper: STANDIN_JOB_SPOOLED for
    // the renderer's output as spooled, STANDIN_JOB_PORT for the bytes that reached the port.
    static std::vector<uint8_t> spooled(DWORD job) { return jobData(job, STANDIN_JOB_SPOOLED); }
    static std::vector<uint8_t> portData(DWORD job) { return jobData(job, STANDIN_JOB_PORT); }
};

// The BeginPage attributes that say where and on what a sheet is printed.
struct Media {
    int source = -1, size = -1;   // MediaSource, MediaSize; -1 when absent
    // Both stay 0 when the page carries no custom size, so the fixed-size cases expect 0 x 0.
    double width = 0, height = 0; // CustomMediaSize in CustomMediaSizeUnits 1 (mm)
    int bin = -1;                 // MediaDestination; -1 when absent
};

// Reads only the first BeginPage of a raw stream: source from attribute 0x26, size from 0x25, bin
// from 0x24 and a custom size from 0x2F, taking the first element of each; later pages are not
// looked at.
Media mediaOf(const std::vector<uint8_t>& stream) {
    Media m;
    // Raw mode reads the renderer's stream as spooled, private commands included; a parse error
    // fails the test non-fatally and the scan still runs over whatever ops the dump holds.
    xld::Dump d = xld::parse(stream, xld::Mode::Raw);
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    for (const xld::Op& op : d.ops) {
        if (op.name() != "BeginPage") continue;
        if (const xld::Attr* a = op.find(0x26)) m.source = (int)a->value.at(0);
        if (const xld::Attr* a = op.find(0x25)) m.size = (int)a->value.at(0);
        if (const xld::Attr* a = op.find(0x24)) m.bin = (int)a->value.at(0);
        // A custom size holds width then height; its units attribute must exist and equal 1,
        // otherwise the expectation fails while the size is still kept.
        if (const xld::Attr* a = op.find(0x2F)) {
            m.width = a->value.at(0);
            m.height = a->value.at(1);
            const xld::Attr* units = op.find(0x30);
            EXPECT_TRUE(units && units->value.at(0) == 1);
        }
        // Only the first page counts, so the loop stops at it.
        break;
    }
    return m;
}

// Colour not judged: the sheet goes out directly.
void plain(XLPDEV* p) {
    // Colour mode 1 sends the sheet straight out; the default record instead records each sheet
    // and replays it behind a colour comment, as the default-job test shows.
    p->devmode.colorMode = 1;
}

// Operators with the private commands named by their code and label, so
// that a whole job reads as one list.
std::vector<std::string> names(const xld::Dump& d) {
    // Private commands are the ops with tag 0xFF whose attribute 0xFF holds the command code; the
    // code is shown through xld::commandName, with "?" for a code it gives no name for.
    std::vector<std::string> out;
    for (const xld::Op& op : d.ops) {
        if (op.tag == 0xFF) {
            const xld::Attr* a = op.find(0xFF);
            // A private command without its code attribute is named as code 99.
            unsigned code = a ? (unsigned)a->value.at(0) : 99;
            std::string n = xld::commandName(code) ? xld::commandName(code) : "?";
            // Code 8 carries a label as data bytes, appended as text: a label "EndPage(Log)"
            // yields commandName(8) followed by " EndPage(Log)", which later tests spell
            // "timestamp EndPage(Log)".
            if (code == 8 && op.hasData) {
                n += ' ';
                n.append(op.data.begin(), op.data.end());
            }
            // Codes 10, 12 and 15 carry a four-byte number of which only the first byte is shown:
            // area or side 0 reads as the command's name followed by " 0".
            if ((code == 10 || code == 12 || code == 15) && op.data.size() == 4) {
                n += ' ';
                n += std::to_string(op.data[0]);
            }
            out.push_back(n);
        } else {
            out.push_back(op.name());
        }
    }
    return out;
}

// The pointers point into d.ops in stream order and stay valid only while the dump lives.
std::vector<const xld::Op*> opsNamed(const xld::Dump& d, const std::string& name) {
    std::vector<const xld::Op*> out;
    for (const xld::Op& op : d.ops)
        if (op.name() == name) out.push_back(&op);
    return out;
}

// "Qova" in the font file at 100 pixels an em and 600 dpi from (600, 700),
// for the text calls of the host; freed with the run.
struct QovaRun {
    // Held as a member so the UTF-16 path the font descriptor points at lives as long as the font
    // made from it.
    std::u16string file;
    FONTOBJ* font = nullptr;
    STROBJ* str = nullptr;
    explicit QovaRun(const std::string& path) : file(qt::W(path)) {
        STANDIN_FONT_DESC fd{};
        fd.file = file.c_str();
        // The same scale on both axes and no shear: an upright run, where the downloaded-font test
        // mirrors by negating the first term.
        fd.xform = {100.0f / 2048, 0, 0, 100.0f / 2048};
        fd.resolution = {600, 600};
        font = Standin_CreateFont(&fd);
        // A failed font leaves the string null as well; the tests assert both pointers before
        // drawing.
        if (!font) return;
        STANDIN_STRING_DESC sd{};
        sd.font = font;
        sd.text = u"Qova";
        sd.count = 4;
        // The run starts at (600, 700) pixels, inside the text test's clip box {100, 120, 3000,
        // 2000} and next to its opaque rectangle.
        sd.origin = {600, 700};
        str = Standin_CreateString(&sd);
    }
    // The string goes before the font it was made from; either may be null after a failed
    // constructor.
    ~QovaRun() {
        if (str) Standin_DeleteString(str);
        if (font) Standin_DeleteFont(font);
    }
    // Copying is deleted so two objects can never free the same font and string.
    QovaRun(const QovaRun&) = delete;
    QovaRun& operator=(const QovaRun&) = delete;
};

} // namespace

TEST_F(Job, OnePlainPageIsACompleteStreamInTheFixedOrder) {
    // plain selects the direct path, so the raw stream holds one sheet in writing order with no
    // recorded areas to replay.
    auto bytes = print(1, plain);
    xld::Dump d = xld::parse(bytes, xld::Mode::Raw);
    ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    auto n = names(d);
    // Commands 0 and 1 open the job before the session; the timestamp labels stand just before
    // BeginPage, EndPage and EndSession; command 15 with side 0 precedes the page, and command 14
    // precedes the page transform steps ending in SetClipToPage.
    const std::vector<std::string> want = {xld::commandName(0),
                                           xld::commandName(1),
                                           "BeginSession",
                                           "OpenDataSource",
                                           xld::commandName(8),
                                           std::string(xld::commandName(15)) + " 0",
                                           std::string(xld::commandName(8)) + " BeginPage",
                                           "BeginPage",
                                           xld::commandName(14),
                                           "SetPageDefaultCTM",
                                           "SetPageOrigin",
                                           "SetPageScale",
                                           "SetPageRotation",
                                           "SetClipToPage",
                                           std::string(xld::commandName(8)) + " EndPage(Log)",
                                           std::string(xld::commandName(8)) + " EndPage",
                                           "EndPage",
                                           "CloseDataSource",
                                           std::string(xld::commandName(8)) + " EndSession",
                                           "EndSession"};
    EXPECT_EQ(n, want);
    EXPECT_EQ(d.sessions, 1u);
    EXPECT_EQ(d.pages, 1u);

    // The devmode goes out whole, the name as UTF-16 without its end.
    EXPECT_EQ(d.ops[0].data.size(), 2072u);
    // By the order checked above, ops[0] and ops[1] are commands 0 and 1; "Doc" is three UTF-16
    // units, six bytes with the low byte first.
    EXPECT_EQ(d.ops[1].data, (std::vector<uint8_t>{'D', 0, 'o', 0, 'c', 0}));
    // A page without duplex carries SimplexPageMode 0 and no DuplexPageMode; the duplex test
    // checks the opposite.
    const xld::Op* page = opsNamed(d, "BeginPage")[0];
    ASSERT_NE(page->find(0x34), nullptr); // SimplexPageMode
    EXPECT_EQ(page->find(0x34)->value.at(0), 0);
    EXPECT_EQ(page->find(0x35), nullptr);                             // no DuplexPageMode
    EXPECT_EQ(page->find(0x28)->value.at(0), 0);                      // Orientation
    // The copy count sits on EndPage, not on BeginPage.
    EXPECT_EQ(opsNamed(d, "EndPage")[0]->find(0x31)->value.at(0), 1); // PageCopies
}

TEST_F(Job, ADocumentWithoutANameSendsTwoZeroBytes) {
    // A null document name goes to StartDoc; command 1 then holds just two zero bytes, a lone
    // UTF-16 terminator, while a named document carries no terminator.
    auto bytes = print(1, plain, nullptr);
    xld::Dump d = xld::parse(bytes, xld::Mode::Raw);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.ops[1].data, (std::vector<uint8_t>{0, 0}));
}

TEST_F(Job, DefaultJobRecordsEachSheetAndReplaysItBehindItsColourComment) {
    // No setup: the printer's default record, with the colour judged, which makes every sheet
    // recorded and replayed.
    auto bytes = print(2, nullptr);
    // Recorded areas stand before their BeginPage in the raw stream: the
    // spool side replays them behind it, so page nesting is not checked here.
    xld::Dump d = xld::parse(bytes, xld::Mode::Fragment);
    ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    auto n = names(d);
    // The timestamp command's name, prefixed to each label in the list below.
    const std::string ts = xld::commandName(8);
    // One sheet is 18 names: command 9 opens a store and command 10 with area 0 holds the page's
    // setup up to its EndPage(Log) label; after command 11 come the side command 15, the timestamp
    // label and the colour Comment before BeginPage, then command 12 replays area 0 ahead of
    // command 13 and the page end.
    const std::vector<std::string> sheet = {xld::commandName(9),
                                            std::string(xld::commandName(10)) + " 0",
                                            xld::commandName(14),
                                            "SetPageDefaultCTM",
                                            "SetPageOrigin",
                                            "SetPageScale",
                                            "SetPageRotation",
                                            "SetClipToPage",
                                            ts + " EndPage(Log)",
                                            xld::commandName(11),
                                            std::string(xld::commandName(15)) + " 0",
                                            ts + " BeginPage",
                                            "Comment",
                                            "BeginPage",
                                            std::string(xld::commandName(12)) + " 0",
                                            xld::commandName(13),
                                            ts + " EndPage",
                                            "EndPage"};
    // The first five names, the job's start, are skipped, so sheet s spans names 5 + 18s up to 5 +
    // 18(s + 1): names 5 to 22 for the first sheet, 23 to 40 for the second.
    ASSERT_GE(n.size(), 5 + 2 * sheet.size());
    for (size_t s = 0; s < 2; ++s)
        EXPECT_EQ(std::vector<std::string>(n.begin() + 5 + s * sheet.size(),
                                           n.begin() + 5 + (s + 1) * sheet.size()),
                  sheet)
            << "sheet " << s;
    // Each Comment holds its text in attribute 0x81; the blank sheets carry JVPC=01, where the
    // images test looks for JVPC=03 on a colour sheet.
    for (const xld::Op* c : opsNamed(d, "Comment"))
        EXPECT_EQ(c->find(0x81)->value.text(), "JVPC=01");
}

TEST_F(Job, DuplexSidesAlternateFrontAndBack) {
    auto bytes = print(3, [](XLPDEV* p) {
        plain(p);
        // dmDuplex 2 asks for two-sided printing, DMDUP_VERTICAL in the Windows DEVMODE.
        p->devmode.dm.dmDuplex = 2;
    });
    xld::Dump d = xld::parse(bytes, xld::Mode::Raw);
    ASSERT_TRUE(d.ok());
    std::vector<int> starts;
    for (const xld::Op& op : d.ops)
        if (op.tag == 0xFF && op.find(0xFF)->value.at(0) == 15) starts.push_back(op.data[0]);
    EXPECT_EQ(starts, (std::vector<int>{0, 1, 0}));
    auto pages = opsNamed(d, "BeginPage");
    ASSERT_EQ(pages.size(), 3u);
    // Every duplex page drops SimplexPageMode and carries DuplexPageMode 1, and its DuplexPageSide
    // (0x36) is 1 only on the second page, the back.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pages[i]->find(0x34), nullptr) << i;
        ASSERT_NE(pages[i]->find(0x35), nullptr) << i;
        EXPECT_EQ(pages[i]->find(0x35)->value.at(0), 1) << i;
        EXPECT_EQ(pages[i]->find(0x36)->value.at(0), i == 1 ? 1 : 0) << i;
    }
}

TEST_F(Job, CopiesGoIntoPageCopiesUnlessTheDriverCollates) {
    // Two cases: without collation the printer is asked for 3 PageCopies on the one EndPage; with
    // collate 1 the stream asks for a single copy.
    for (auto [collate, want] : {std::pair<LONG, int>{0, 3}, {1, 1}}) {
        // Structured bindings cannot be captured by a lambda in C++17, so collate is copied
        // through an init-capture.
        auto bytes = print(1, [collate = collate](XLPDEV* p) {
            plain(p);
            // copyCount lives on the device record next to the devmode's collate flag; both are
            // set before StartDoc.
            p->copyCount = 3;
            p->devmode.collate = collate;
        });
        xld::Dump d = xld::parse(bytes, xld::Mode::Raw);
        ASSERT_TRUE(d.ok());
        auto ends = opsNamed(d, "EndPage");
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0]->find(0x31)->value.at(0), want) << collate;
    }
}

TEST_F(Job, TwoUpEndsAHalfFilledSideAtTheEndOfTheDocument) {
    auto bytes = print(3, [](XLPDEV* p) {
        plain(p);
        // nupCode 2 is the 2-up layout: three logical pages fill one side and half of a second.
        p->devmode.nupCode = 2;
    });
    xld::Dump d = xld::parse(bytes, xld::Mode::Raw);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(opsNamed(d, "BeginPage").size(), 2u);
    EXPECT_EQ(opsNamed(d, "EndPage").size(), 2u);
    auto n = names(d);
    // The stream ends EndPage, CloseDataSource, timestamp EndSession, EndSession, as in the
    // single-page test, so the side the document end closes stands four names from the end.
    EXPECT_EQ(n[n.size() - 4], "EndPage"); // the half-filled side, before the session end
}

TEST_F(Job, ABannerJobKeepsItsOwnCopyOfThePaperFromTheFirstPage) {
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    auto* p = (XLPDEV*)Standin_DdiHostPdev(dc);
    ASSERT_NE(p->printerData, nullptr);
    // Position 1 puts the banner first, as the banner-position test shows; it is set on the
    // printer data the record points at, before StartDoc.
    p->printerData->bannerPosition = 1;
    ASSERT_NE(Standin_DdiHostStartDoc(dc, u"Doc"), 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    // By the first StartPage both forms are filled in: the banner's paper is a separate object
    // from the output form's, yet has the same id and the form the same width.
    ASSERT_NE(p->outForm.paper, nullptr);
    ASSERT_NE(p->bannerForm.paper, nullptr);
    EXPECT_NE(p->bannerForm.paper, p->outForm.paper);
    EXPECT_EQ(p->bannerForm.paper->head.id, p->outForm.paper->head.id);
    EXPECT_EQ(p->bannerForm.width, p->outForm.width);
    EXPECT_TRUE(Standin_DdiHostEndPage(dc));
    EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
}

TEST_F(Job, ASecondStartPageWritesNothingAndAFailedOutputStopsThePages) {
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    auto* p = (XLPDEV*)Standin_DdiHostPdev(dc);
    plain(p);
    ASSERT_NE(Standin_DdiHostStartDoc(dc, u"Doc"), 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    // The output position and the logical page count, taken with one page open, to compare after a
    // direct second StartPage.
    BYTE* pos = p->xl.outbuf.pos;
    LONG pages = p->logicalPage;
    using StartPage = BOOL (*)(SURFOBJ*);
    // DrvStartPage is fetched from the host's function table and called directly rather than
    // through the host's StartPage, so it runs while a page is already open.
    auto startPage =
        reinterpret_cast<StartPage>((void*)Standin_DdiHostFunction(drv, INDEX_DrvStartPage));
    ASSERT_NE(startPage, nullptr);
    EXPECT_TRUE(startPage(Standin_DdiHostSurface(dc)));
    EXPECT_EQ(p->xl.outbuf.pos, pos);
    EXPECT_EQ(p->logicalPage, pages);
    EXPECT_TRUE(Standin_DdiHostEndPage(dc));
    // Marking the output as failed on the open record makes the next direct StartPage and the
    // document end both report FALSE.
    p->xl.flStatus |= XLPDEV_OUTPUT_FAILED;
    EXPECT_FALSE(startPage(Standin_DdiHostSurface(dc)));
    EXPECT_FALSE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
}

TEST_F(Job, UserSizesArePrintedOnTheirOwnSize) {
    // The form the user interface keeps for user-defined size 1, at the
    // model's default paper until the user defines the size.
    HANDLE printer = nullptr;
    // Adding a form needs full access to the printer.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, &all));
    // The stored name is the devmode cases' "User Defined Size 1" with a "Custom" prefix.
    std::u16string stored = u"CustomUser Defined Size 1";
    // FORM_INFO_1W sizes are in thousandths of a millimetre: 210 x 297 mm, with an imageable area
    // from 4.2 mm to 205.8 mm across and 4.2 mm to 292.8 mm down.
    FORM_INFO_1W form{FORM_USER, stored.data(), {210000, 297000}, {4200, 4200, 205800, 292800}};
    ASSERT_TRUE(AddFormW(printer, 1, (LPBYTE)&form));
    ClosePrinter(printer);

    // Clears the four paper fields and sets only those given; dmPaperSize 256 is DMPAPER_USER, and
    // width and length count tenths of a millimetre, so 2000 x 2500 is the 200 x 250 mm most cases
    // expect.
    auto custom = [](VrmDevmode& dm, DWORD fields) {
        dm.dm.dmFields =
            (dm.dm.dmFields & ~(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME)) |
            fields;
        dm.dm.dmPaperSize = 256;
        dm.dm.dmPaperWidth = 2000;
        dm.dm.dmPaperLength = 2500;
    };
    struct Case {
        const char* what;
        std::function<void(VrmDevmode&)> change;
        Media want;
    } cases[] = {
        {"A4, the default", [](VrmDevmode&) {}, {1, 2, 0, 0}},
        {"width and length",
         [&](VrmDevmode& dm) { custom(dm, DM_PAPERWIDTH | DM_PAPERLENGTH); },
         {1, -1, 200, 250}},
        {"a user paper size with its size",
         [&](VrmDevmode& dm) { custom(dm, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH); },
         {1, -1, 200, 250}},
        {"user size 3 by paper id",
         [&](VrmDevmode& dm) {
             // Paper id 264 with its own width and length still prints 200 x 250 mm.
             custom(dm, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
             dm.dm.dmPaperSize = 264;
         },
         {1, -1, 200, 250}},
        {"user size 1 by name with its size",
         [&](VrmDevmode& dm) {
             // The form name picks user size 1, but with width and length also given the sheet is
             // 200 x 250 mm.
             custom(dm, DM_FORMNAME | DM_PAPERWIDTH | DM_PAPERLENGTH);
             CopyStringW(dm.dm.dmFormName, u"User Defined Size 1", 32);
         },
         {1, -1, 200, 250}},
        {"user size 1 by name alone: its form's size",
         [&](VrmDevmode& dm) {
             // By name alone the size comes from the form added above: 210 x 297 mm.
             custom(dm, DM_FORMNAME);
             CopyStringW(dm.dm.dmFormName, u"User Defined Size 1", 32);
         },
         {1, -1, 210, 297}},
        {"on the bypass tray",
         [&](VrmDevmode& dm) {
             // inputTray 4 is the bypass tray, which the stream names as source 3, as the tray
             // test also shows.
             custom(dm, DM_PAPERWIDTH | DM_PAPERLENGTH);
             dm.inputTray = 4;
         },
         {3, -1, 200, 250}},
        {"output paper user size 1",
         [&](VrmDevmode& dm) {
             custom(dm, DM_PAPERWIDTH | DM_PAPERLENGTH);
             // With output paper user size 1 and the record's own width and length, the sheet
             // stays 200 x 250 mm.
             dm.outputPaper = 262;
         },
         {1, -1, 200, 250}},
        {"a fixed paper on output paper user size 1: its form's size",
         [&](VrmDevmode& dm) {
             custom(dm, DM_FORMNAME);
             // A3 by name, yet output paper user size 1 gives the sheet its form's 210 x 297 mm.
             CopyStringW(dm.dm.dmFormName, u"A3", 32);
             dm.outputPaper = 262;
         },
         {1, -1, 210, 297}},
        {"outside the user range: the default",
         [&](VrmDevmode& dm) {
             custom(dm, DM_PAPERWIDTH | DM_PAPERLENGTH);
             // 3100 tenths make 310 mm across, outside the user range, so the page falls back to
             // the A4 default: size 2, no custom size.
             dm.dm.dmPaperWidth = 3100;
         },
         {1, 2, 0, 0}},
    };
    // Each case prints one page and checks the first BeginPage's source, size and custom
    // dimensions; the bin is not checked here.
    for (const Case& c : cases) {
        Media m = mediaOf(printWith(c.change));
        EXPECT_EQ(m.source, c.want.source) << c.what;
        EXPECT_EQ(m.size, c.want.size) << c.what;
        EXPECT_NEAR(m.width, c.want.width, 0.01) << c.what;
        EXPECT_NEAR(m.height, c.want.height, 0.01) << c.what;
    }
}

TEST_F(Job, ATrayTheModelLacksTakesItsDefaultTray) {
    // The model's trays: 7 automatic (argument 1, the default), 4 bypass (3).
    struct Case {
        WORD source;
        SHORT defaultSource;
        int want;
    } cases[] = {{258, 15, 1}, {258, 0, 1}, {258, 4, 3}, {99, 4, 1}, {4, 15, 3}};
    // An unknown source 258 takes the default source where the model has that tray (4 gives 3) and
    // the automatic tray where it does not (15 and 0 give 1); 99 gives 1 even with default 4, and
    // source 4 itself gives 3 whatever the default.
    for (const Case& c : cases) {
        Media m = mediaOf(printWith([&](VrmDevmode& dm) {
            // printWith has already made the job plain; only the record's source and the public
            // default source change per case.
            dm.inputTray = c.source;
            dm.dm.dmDefaultSource = c.defaultSource;
        }));
        EXPECT_EQ(m.source, c.want) << c.source << " " << c.defaultSource;
    }
}

TEST_F(Job, ABinTheModelLacksTakesItsDefaultBin) {
    // The model's bins: 1 face down (argument 1, the default), 2 face up (2).
    struct Case {
        WORD bin;
        int want;
    } cases[] = {{1, 1}, {2, 2}, {12, 1}, {15, 1}, {0, 1}};
    // Bins 1 and 2 exist on the model and go out as they are; 12, 15 and 0 become bin 1.
    for (const Case& c : cases) {
        Media m = mediaOf(printWith([&](VrmDevmode& dm) { dm.outputBin = c.bin; }));
        EXPECT_EQ(m.bin, c.want) << c.bin;
    }
}

TEST_F(Job, APageEndWithoutAnOpenPageWritesNothing) {
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    auto* p = (XLPDEV*)Standin_DdiHostPdev(dc);
    plain(p);
    using SendPage = BOOL (*)(SURFOBJ*);
    // DrvSendPage, fetched from the table and called directly with no page open.
    auto sendPage =
        reinterpret_cast<SendPage>((void*)Standin_DdiHostFunction(drv, INDEX_DrvSendPage));
    ASSERT_NE(sendPage, nullptr);
    DWORD job = Standin_DdiHostStartDoc(dc, u"Doc");
    ASSERT_NE(job, 0u);
    // Before the first page and after a page's end: TRUE, and no byte.
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    // Taken after EndPage, to show that the stray SendPage moves neither the buffer nor the
    // physical page count.
    BYTE* pos = p->xl.outbuf.pos;
    LONG physical = p->physicalPage;
    EXPECT_TRUE(sendPage(Standin_DdiHostSurface(dc)));
    EXPECT_EQ(p->xl.outbuf.pos, pos);
    EXPECT_EQ(p->physicalPage, physical);
    EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);

    // The spooled stream holds only the one EndPage of the real page end.
    xld::Dump d = xld::parse(spooled(job), xld::Mode::Raw);
    ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    EXPECT_EQ(opsNamed(d, "EndPage").size(), 1u);
}

TEST_F(Job, ADocumentWhoseLastFlushFailsReportsFailure) {
    // A write fault set on the printer's spool side before the DC exists; it is cleared at the end
    // with a null pointer so later tests write normally.
    STANDIN_WRITE_FAULTS faults{1, 0, 0, 0, 0};
    ASSERT_TRUE(Standin_SetSpoolFaults(kPrinter, &faults));
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    plain((XLPDEV*)Standin_DdiHostPdev(dc));
    ASSERT_NE(Standin_DdiHostStartDoc(dc, u"Doc"), 0u);
    // The page fits the output buffer: only the flush at the end writes.
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    using EndDoc = BOOL (*)(SURFOBJ*, FLONG);
    // DrvEndDoc is called directly so the driver's own answer is seen; the host's EndDoc
    // afterwards reports the failure too.
    auto endDoc = reinterpret_cast<EndDoc>((void*)Standin_DdiHostFunction(drv, INDEX_DrvEndDoc));
    ASSERT_NE(endDoc, nullptr);
    EXPECT_FALSE(endDoc(Standin_DdiHostSurface(dc), 0));
    EXPECT_FALSE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
    Standin_SetSpoolFaults(kPrinter, nullptr);
}

TEST_F(Job, BookletOfSingleSheetSubBookletsStartsANewStoreAfterEveryFourthPage) {
    auto bytes = print(8, [](XLPDEV* p) {
        plain(p);
        // layoutKind 4 is the booklet layout of the booklet-order test, here in sub-booklets of
        // one sheet: four pages each.
        p->devmode.layoutKind = 4;
        p->devmode.subBooklets = 1;
        p->devmode.sheetsPerSubBooklet = 1;
    });
    xld::Dump d = xld::parse(bytes, xld::Mode::Fragment);
    ASSERT_TRUE(d.ok());
    std::vector<std::string> n = names(d);
    std::vector<size_t> opens;
    std::vector<std::string> areas;
    // opens keeps where each store's command 9 stands; areas keeps every command 10 name with its
    // number, matched as a prefix by rfind at position 0.
    for (size_t i = 0; i < n.size(); ++i) {
        if (n[i] == xld::commandName(9)) opens.push_back(i);
        if (n[i].rfind(xld::commandName(10), 0) == 0) areas.push_back(n[i]);
    }
    // One store for the job's start, then one after pages 4 and 8.
    EXPECT_EQ(opens.size(), 3u);
    ASSERT_EQ(areas.size(), 8u);
    // Area numbers start again in each store.
    for (size_t k = 0; k < 8; ++k)
        EXPECT_EQ(areas[k], std::string(xld::commandName(10)) + " " + std::to_string(k % 4));
}

TEST_F(Job, EveryHookedDrawingEntryIsReachedThroughTheHost) {
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(Standin_DdiHostStartDoc(dc, u"Draw"), 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));

    // Curves and a geometric pen: what the renderer's DEVINFO claims.
    PATHOBJ* path = Standin_PathCreate();
    // POINTFIX is 28.4 fixed point: 320 is 20 pixels and 480 is 30, so the curve runs from the
    // origin to (30, 20) pixels.
    const POINTFIX c[3] = {{320, 0}, {480, 160}, {480, 320}};
    Standin_PathMoveTo(path, 0, 0);
    Standin_PathBezierTo(path, c);
    Standin_PathCloseFigure(path);
    // A 4000 x 4000 page clip, and the 8 x 8 source mapped onto an 8 x 8 destination at (16, 16).
    RECTL page{0, 0, 4000, 4000}, dst{16, 16, 24, 24}, src{0, 0, 8, 8};
    POINTL at{0, 0};
    CLIPOBJ* clip = Standin_ClipCreateRect(&page);
    XFORML m{1, 0, 0, 1, 0, 0};
    XFORMOBJ* xform = Standin_XformCreate(&m);
    XLATEOBJ* xlate = Standin_XlateCreate(STANDIN_XLATE_IDENTITY);
    // An 8 x 8 24 bpp engine bitmap, locked for use as source and as read-back target.
    HBITMAP hbm = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_24BPP, 0, nullptr);
    SURFOBJ* bitmap = EngLockSurface((HSURF)hbm);
    BRUSHOBJ* solid = Standin_DdiHostCreateSolidBrush(dc, 0x0000FF);
    BRUSHOBJ* hatch = Standin_DdiHostCreateHatchBrush(dc, HS_CROSS, 0, 0xFFFFFF);
    LINEATTRS pen{};
    pen.fl = LA_GEOMETRIC;
    pen.elWidth.e = 3.0f;

    // The log is emptied here so only the calls below are checked, not those of CreateDC, StartDoc
    // or StartPage.
    Standin_DdiHostClearCalls(drv);
    // ROP4 0xCCCC is a plain source copy in both halves.
    Standin_DdiHostBitBlt(dc, bitmap, nullptr, clip, xlate, &dst, &at, nullptr, solid, &at, 0xCCCC);
    Standin_DdiHostStretchBlt(dc, bitmap, nullptr, clip, xlate, nullptr, nullptr, &dst, &src,
                              nullptr, 3);
    Standin_DdiHostCopyBits(dc, bitmap, clip, xlate, &dst, &at);
    // ReadBits has no entry of its own in the expected list: it reaches the driver as DrvCopyBits,
    // the second CopyBits entry.
    Standin_DdiHostReadBits(dc, bitmap, nullptr, xlate, &src, &at);
    Standin_DdiHostStrokePath(dc, path, clip, xform, solid, &at, &pen, R2_COPYPEN);
    Standin_DdiHostFillPath(dc, path, clip, solid, &at, R2_COPYPEN, FP_WINDINGMODE);
    Standin_DdiHostStrokeAndFillPath(dc, path, clip, xform, solid, &pen, solid, &at, R2_COPYPEN,
                                     FP_ALTERNATEMODE);
    // Asking for the hatch's realisation produces the DrvRealizeBrush entry that ends the expected
    // list.
    BRUSHOBJ_pvGetRbrush(hatch);

    const std::vector<ULONG> want = {INDEX_DrvBitBlt,
                                     INDEX_DrvStretchBlt,
                                     INDEX_DrvCopyBits,
                                     INDEX_DrvCopyBits,
                                     INDEX_DrvStrokePath,
                                     INDEX_DrvFillPath,
                                     INDEX_DrvStrokeAndFillPath,
                                     INDEX_DrvRealizeBrush};
    // A null buffer makes Standin_DdiHostCalls answer the log's length; the second call fills a
    // buffer of that size.
    std::vector<STANDIN_DDI_CALL> log(Standin_DdiHostCalls(drv, nullptr, 0));
    Standin_DdiHostCalls(drv, log.data(), (ULONG)log.size());
    ASSERT_EQ(log.size(), want.size());
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].iFunc, want[i]) << i;
        EXPECT_FALSE(log[i].refused) << i; // the renderer hooked it and claims what it needs
        // Each call reached the driver with this DC's PDEV as its dhpdev.
        EXPECT_EQ(log[i].dhpdev, Standin_DdiHostPdev(dc)) << i;
    }

    // Everything made for the drawing is freed before the page ends; the bitmap is unlocked before
    // its surface is deleted.
    Standin_BrushDelete(hatch);
    Standin_BrushDelete(solid);
    EngUnlockSurface(bitmap);
    EngDeleteSurface((HSURF)hbm);
    Standin_XlateDelete(xlate);
    Standin_XformDelete(xform);
    Standin_ClipDelete(clip);
    EngDeletePath(path);
    EXPECT_TRUE(Standin_DdiHostEndPage(dc));
    EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
}

TEST_F(Job, TheDriverRealisesADcsHatchAndPatternBrushes) {
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    BRUSHOBJ* hatch = Standin_DdiHostCreateHatchBrush(dc, HS_DIAGCROSS, 0x0000FF, 0xFFFFFF);
    // The COLORREF 0x0000FF, red, converted to the driver's device colour.
    const ULONG red = Standin_DdiHostDeviceColor(dc, 0x0000FF);
    EXPECT_EQ(red, 0x00FF0000u); // blue in the low byte
    HBITMAP hbm = EngCreateBitmap(SIZEL{3, 2}, 0, BMF_8BPP, 0, nullptr);
    SURFOBJ* bits = EngLockSurface((HSURF)hbm);
    // Each pixel holds its index x + 3y: 0 1 2 on the top row, 3 4 5 on the second.
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 3; ++x)
            Standin_BitmapSetPixel(bits, x, y, (ULONG)(x + 3 * y));
    // A two-entry table: index 0 to device red, index 1 to 0x123456.
    const ULONG table[2] = {red, 0x00123456};
    XLATEOBJ* xlate = Standin_XlateCreateTable(table, 2);
    BRUSHOBJ* pattern = Standin_DdiHostCreatePatternBrush(dc, bits, xlate, HS_DDI_MAX);

    // Realised on first request: the hatch's palette holds two entries, the white background first
    // and the red foreground second.
    auto* h = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(hatch));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->style, (ULONG)HS_DIAGCROSS);
    EXPECT_EQ(h->paletteCount, 2u);
    EXPECT_EQ(RBrushPaletteEntry(h, 0), 0x00FFFFFFu);
    EXPECT_EQ(RBrushPaletteEntry(h, 1), red);

    // The 8 bpp pattern keeps its format and a 256-entry palette: entry 1 comes from the table,
    // and entry 2, past the table's two entries, is 0.
    auto* p = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(pattern));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->format, (ULONG)BMF_8BPP);
    EXPECT_EQ(p->paletteCount, 256u);
    EXPECT_EQ(RBrushPaletteEntry(p, 1), 0x00123456u);
    EXPECT_EQ(RBrushPaletteEntry(p, 2), 0u);
    // The engine's bottom-up bitmap arrives top row first.
    EXPECT_EQ(RBrushBits(p)[0], 0);
    // Rows are expected 4 bytes apart, three pixels padded, so byte 4 is the second row's first
    // pixel, 0 + 3 × 1 = 3.
    EXPECT_EQ(RBrushBits(p)[4], 3);

    // The whole log is counted here: exactly two DrvRealizeBrush entries, one per brush, each
    // answered TRUE.
    std::vector<STANDIN_DDI_CALL> log(Standin_DdiHostCalls(drv, nullptr, 0));
    Standin_DdiHostCalls(drv, log.data(), (ULONG)log.size());
    int realised = 0;
    for (const STANDIN_DDI_CALL& c : log)
        if (c.iFunc == INDEX_DrvRealizeBrush) {
            ++realised;
            EXPECT_EQ(c.result, TRUE);
        }
    EXPECT_EQ(realised, 2);

    Standin_BrushDelete(pattern);
    Standin_BrushDelete(hatch);
    Standin_XlateDelete(xlate);
    EngUnlockSurface(bits);
    EngDeleteSurface((HSURF)hbm);
    Standin_DdiHostDeleteDC(dc);
}

namespace {

// Pixels to FIX, the 28.4 fixed point of path coordinates: F(150) = 2400.
constexpr FIX F(LONG pixels) {
    return pixels * 16;
}

// A straight-edged path through pts in order, closed when asked; pts must hold at least one point,
// read unchecked, and the caller frees the path with EngDeletePath.
PATHOBJ* polygon(const std::vector<POINTL>& pts, bool closed) {
    PATHOBJ* po = Standin_PathCreate();
    Standin_PathMoveTo(po, F(pts[0].x), F(pts[0].y));
    for (size_t i = 1; i < pts.size(); ++i)
        Standin_PathLineTo(po, F(pts[i].x), F(pts[i].y));
    if (closed) Standin_PathCloseFigure(po);
    return po;
}

// The path, shape and clip operators of one page each, the relative point
// lists named as the absolute ones.
std::vector<std::vector<std::string>> shapesByPage(const xld::Dump& d) {
    // Relative forms are renamed before the filter, so the expected lists name only LinePath and
    // BezierPath.
    static const std::set<std::string> keep = {
        "NewPath",     "SetCursor",      "LinePath",        "BezierPath", "CloseSubPath",
        "PaintPath",   "Rectangle",      "RectanglePath",   "Ellipse",    "SetClipToPage",
        "SetClipMode", "SetClipReplace", "SetClipRectangle"};
    std::vector<std::vector<std::string>> pages;
    for (const xld::Op& op : d.ops) {
        std::string s = op.name();
        // Each BeginPage opens a new list; ops before the first page are dropped.
        if (s == "BeginPage") pages.emplace_back();
        if (s == "LineRelPath") s = "LinePath";
        if (s == "BezierRelPath") s = "BezierPath";
        if (keep.count(s) && !pages.empty()) pages.back().push_back(s);
    }
    return pages;
}

// The marked and the strongly red pixels of a binary picture ("P6", three
// bytes a pixel).
struct Ink {
    size_t marked = 0, red = 0;
};
// Counts every whole pixel: marked when any channel is below 255, red when red is above 200 and
// green and blue below 80; a trailing partial pixel is ignored.
Ink inkOf(const std::vector<uint8_t>& ppm) {
    const qt::Picture pic = qt::readPpm(ppm);
    Ink ink;
    for (size_t at = 0; at + 2 < pic.rgb.size(); at += 3) {
        const uint8_t r = pic.rgb[at], g = pic.rgb[at + 1], b = pic.rgb[at + 2];
        ink.marked += r != 0xFF || g != 0xFF || b != 0xFF;
        ink.red += r > 200 && g < 80 && b < 80;
    }
    return ink;
}

// Prints the job with the interpreter into `stem`1.ppm, `stem`2.ppm, ... at
// 20 dpi and answers what it said; a failed run or a PCL XL error fails the
// test.
std::string printJob(const std::vector<uint8_t>& port, const std::string& stem) {
    // The port bytes go to stem.prn, and the interpreter renders them at 20 dpi into stem1.ppm,
    // stem2.ppm and so on.
    const std::string file = stem + ".prn";
    qt::writeFile(file, port);
    const qt::Printout out = qt::printWithInterpreter(file, stem, 20);
    // A run that is not clean fails the test non-fatally; what the interpreter said still comes
    // back for the callers' messages.
    EXPECT_TRUE(out.clean()) << out.said;
    return out.said;
}

} // namespace

// Strokes, fills and clips of two pages through the spool side: the port
// receives a complete printer job whose clips are sent once per change and
// again on a new page, with nothing of the private extensions left.
TEST_F(Job, DrawnPagesReachThePortAsAPrinterJob) {
    // From here this printer's jobs go on through the spool side, so the port data is filled.
    ASSERT_TRUE(throughSpoolSide());

    // inner is the rectangle clip, region the two rectangles of the complex clip, trivial the
    // whole 4000 x 4000 page.
    const RECTL inner{200, 200, 1000, 800};
    const RECTL region[2] = {{100, 1000, 900, 1600}, {900, 1200, 1700, 2000}};
    XFORML identity{1, 0, 0, 1, 0, 0};
    XFORMOBJ* xform = Standin_XformCreate(&identity);
    CLIPOBJ* rect = Standin_ClipCreateRect(&inner);
    CLIPOBJ* complex = Standin_ClipCreateRegion(region, 2);
    const RECTL page{0, 0, 4000, 4000};
    CLIPOBJ* trivial = Standin_ClipCreateTrivial(&page);
    // Shapes in pixels, turned into FIX by polygon: the triangle and zigzag lie around the
    // region's rectangles, the square inside inner; only the triangle and square are closed.
    PATHOBJ* triangle = polygon({{150, 1050}, {1600, 1300}, {400, 1900}}, true);
    PATHOBJ* zigzag = polygon({{120, 1100}, {500, 1500}, {900, 1100}, {1300, 1900}}, false);
    PATHOBJ* square = polygon({{100, 100}, {700, 100}, {700, 700}, {100, 700}}, true);
    PATHOBJ* curve = Standin_PathCreate();
    // The curve starts at (300, 300) and bends through (600, 250) and (1100, 500) to (700, 850),
    // beyond inner's 200..1000 by 200..800 on the right and below.
    const POINTFIX c[3] = {{F(600), F(250)}, {F(1100), F(500)}, {F(700), F(850)}};
    Standin_PathMoveTo(curve, F(300), F(300));
    Standin_PathBezierTo(curve, c);
    Standin_PathCloseFigure(curve);
    // The clip after BeginPage is the page's already: the spool side drops
    // the renderer's SetClipToPage there.
    const std::vector<std::string> sendRegion = {"NewPath",       "RectanglePath", "CloseSubPath",
                                                 "RectanglePath", "CloseSubPath",  "SetClipMode",
                                                 "SetClipReplace"};
    // A fill is a closed polygon painted; a stroke of the open zigzag has no CloseSubPath.
    const std::vector<std::string> fill = {"NewPath", "SetCursor", "LinePath", "CloseSubPath",
                                           "PaintPath"};
    const std::vector<std::string> stroke = {"NewPath", "SetCursor", "LinePath", "PaintPath"};
    // Page 1 in call order: the region and the triangle fill, the zigzag stroke in the same
    // region, the curve under the rectangle clip, the square as one Rectangle, then the wide
    // zigzag with the trivial clip.
    std::vector<std::string> first = sendRegion;
    first.insert(first.end(), fill.begin(), fill.end());
    first.insert(first.end(), stroke.begin(), stroke.end()); // the same region: not sent again
    for (const char* op : {"SetClipRectangle", "NewPath", "SetCursor", "BezierPath", "CloseSubPath",
                           "PaintPath",                   // a rectangle the curve leaves
                           "SetClipToPage", "Rectangle"}) // the square cut to the rectangle
        first.push_back(op);
    first.insert(first.end(), stroke.begin(), stroke.end()); // trivial: the page's clip stays
    std::vector<std::string> second = sendRegion;            // a new page forgets the region
    second.insert(second.end(), fill.begin(), fill.end());
    const std::vector<std::vector<std::string>> want = {first, second};

    // The same job twice, plain first and then with the colour judged; both must reach the port as
    // the same operators.
    for (bool judged : {false, true}) {
        SCOPED_TRACE(judged ? "colour judged" : "plain");
        STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
        ASSERT_NE(dc, nullptr);
        if (!judged) plain((XLPDEV*)Standin_DdiHostPdev(dc));
        // As COLORREFs, 0x0000FF is red and 0xFF0000 blue.
        BRUSHOBJ* red = Standin_DdiHostCreateSolidBrush(dc, 0x0000FF);
        BRUSHOBJ* blue = Standin_DdiHostCreateSolidBrush(dc, 0xFF0000);
        // thin is a default, cosmetic pen; wide is a geometric pen 12 units wide.
        LINEATTRS thin{};
        LINEATTRS wide{};
        wide.fl = LA_GEOMETRIC;
        wide.elWidth.e = 12.0f;
        POINTL at{0, 0};
        DWORD job = Standin_DdiHostStartDoc(dc, u"Shapes");
        ASSERT_NE(job, 0u);

        ASSERT_TRUE(Standin_DdiHostStartPage(dc));
        EXPECT_TRUE(
            Standin_DdiHostFillPath(dc, triangle, complex, red, &at, R2_COPYPEN, FP_ALTERNATEMODE));
        EXPECT_TRUE(
            Standin_DdiHostStrokePath(dc, zigzag, complex, xform, blue, &at, &thin, R2_COPYPEN));
        EXPECT_TRUE(Standin_DdiHostStrokeAndFillPath(dc, curve, rect, xform, blue, &wide, red, &at,
                                                     R2_COPYPEN, FP_WINDINGMODE));
        EXPECT_TRUE(
            Standin_DdiHostFillPath(dc, square, rect, blue, &at, R2_COPYPEN, FP_ALTERNATEMODE));
        EXPECT_TRUE(
            Standin_DdiHostStrokePath(dc, zigzag, trivial, xform, red, &at, &wide, R2_COPYPEN));
        ASSERT_TRUE(Standin_DdiHostEndPage(dc));
        ASSERT_TRUE(Standin_DdiHostStartPage(dc));
        EXPECT_TRUE(
            Standin_DdiHostFillPath(dc, triangle, complex, red, &at, R2_COPYPEN, FP_ALTERNATEMODE));
        ASSERT_TRUE(Standin_DdiHostEndPage(dc));
        EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
        Standin_BrushDelete(blue);
        Standin_BrushDelete(red);
        Standin_DdiHostDeleteDC(dc);

        // The spool side's result for the job: handled by the user-mode driver, no error, marked
        // printed.
        STANDIN_JOB_RESULT r{};
        ASSERT_TRUE(Standin_GetJobResult(job, &r));
        EXPECT_TRUE(r.UserModeDriver);
        EXPECT_EQ(r.Error, 0u);
        EXPECT_TRUE(r.Status & JOB_STATUS_PRINTED);
        const std::vector<uint8_t> port = portData(job);
        ASSERT_FALSE(port.empty());

        // Job mode reads the port bytes as a whole printer job, PJL included.
        xld::Dump d = xld::parse(port, xld::Mode::Job);
        ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        EXPECT_FALSE(d.pjl.empty());
        EXPECT_EQ(d.sessions, 1u);
        EXPECT_EQ(d.pages, 2u);
        EXPECT_EQ(d.privateCommands, 0u);
        // No op is a private command and none carries attribute 0xFE: the spool side took all of
        // them out.
        for (const xld::Op& op : d.ops) {
            EXPECT_NE(op.tag, 0xFF) << op.offset;
            EXPECT_EQ(op.find(0xFE), nullptr) << op.offset;
        }
        EXPECT_EQ(shapesByPage(d), want);

        // Without an interpreter only the stream checks run for this pass.
        const std::string gpcl6 = qt::interpreter();
        if (gpcl6.empty()) continue;
        const std::string said = printJob(port, fx.root() + "/page");
        // Each page printed, and with ink on it.
        for (int page = 1; page <= 2; ++page) {
            const std::string ppm = fx.root() + "/page" + std::to_string(page) + ".ppm";
            ASSERT_TRUE(std::filesystem::exists(ppm)) << page << "\n" << said;
            const Ink ink = inkOf(qt::readFile(ppm));
            EXPECT_GT(ink.marked, 0u) << page;
            // The monochrome job prints the red fills grey.
            EXPECT_EQ(ink.red > 0, judged) << page;
        }
        // No third picture: the job has exactly two sides.
        EXPECT_FALSE(std::filesystem::exists(fx.root() + "/page3.ppm"));
        // The pictures are removed so the second pass writes fresh ones under the same names.
        for (int page = 1; page <= 2; ++page)
            std::filesystem::remove(fx.root() + "/page" + std::to_string(page) + ".ppm");
    }

    EngDeletePath(curve);
    EngDeletePath(square);
    EngDeletePath(zigzag);
    EngDeletePath(triangle);
    Standin_ClipDelete(trivial);
    Standin_ClipDelete(complex);
    Standin_ClipDelete(rect);
    Standin_XformDelete(xform);
}

// A text call through the host on a DejaVu font: missing arguments are
// refused with 87, and the clip and the opaque rectangle of a call reach the
// spooled stream ahead of its runs, which stays whole.
TEST_F(Job, TextCallsWriteTheirClipAndOpaqueRectangle) {
    // The test is skipped where this font file is not installed.
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "font missing: " << path;
    const QovaRun run(path);
    ASSERT_NE(run.font, nullptr);
    ASSERT_NE(run.str, nullptr);
    // Plain pointers for the calls; run keeps ownership and frees both at the end of the test.
    FONTOBJ* font = run.font;
    STROBJ* str = run.str;

    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    const DWORD job = Standin_DdiHostStartDoc(dc, u"Doc");
    ASSERT_NE(job, 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    BRUSHOBJ* fore = Standin_DdiHostCreateSolidBrush(dc, 0x000000);
    BRUSHOBJ* back = Standin_DdiHostCreateSolidBrush(dc, 0x00FF00);
    // The clip box and the opaque rectangle that must reappear, in this order, in the stream.
    const RECTL box{100, 120, 3000, 2000};
    CLIPOBJ* clip = Standin_ClipCreateRect(&box);
    ASSERT_TRUE(fore && back && clip);
    // No opaque rectangle, no foreground brush and no origin: the call is refused with FALSE and
    // ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(Standin_DdiHostTextOut(dc, str, font, clip, nullptr, nullptr, nullptr, back,
                                        nullptr, R2_COPYPEN));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    RECTL opaque{590, 600, 900, 720};
    POINTL origin{0, 0};
    // Its result is not checked; only what it wrote is.
    Standin_DdiHostTextOut(dc, str, font, clip, nullptr, &opaque, fore, back, &origin, R2_COPYPEN);
    EXPECT_TRUE(Standin_DdiHostEndPage(dc));
    EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
    Standin_ClipDelete(clip);
    Standin_BrushDelete(back);
    Standin_BrushDelete(fore);

    xld::Dump d = xld::parse(spooled(job), xld::Mode::Raw);
    ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    auto clips = opsNamed(d, "SetClipRectangle");
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0]->find(0x42)->value.v, (std::vector<double>{100, 120, 3000, 2000}));
    auto rects = opsNamed(d, "Rectangle");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0]->find(0x42)->value.v, (std::vector<double>{590, 600, 900, 720}));
    // Both boxes go out as given, and the clip stands ahead of the opaque rectangle by stream
    // offset.
    EXPECT_LT(clips[0]->offset, rects[0]->offset);
}

// A blit whose foreground and background ROPs differ goes to the engine with
// the arguments it came with, and the engine reads the device back through
// the renderer (white) and hands the combined result back to it.
TEST_F(Job, TwoRopBlitsAndMaskedStretchesArePuntedAndComeBackAsCopies) {
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(Standin_DdiHostStartDoc(dc, u"Punt"), 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    HBITMAP hsrc = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_24BPP, 0, nullptr);
    HBITMAP hmask = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, 0, nullptr);
    SURFOBJ* src = EngLockSurface((HSURF)hsrc);
    SURFOBJ* mask = EngLockSurface((HSURF)hmask);
    BRUSHOBJ* hatch = Standin_DdiHostCreateHatchBrush(dc, HS_CROSS, 0, 0xFFFFFF);
    const RECTL page{0, 0, 4000, 4000};
    CLIPOBJ* clip = Standin_ClipCreateRect(&page);
    RECTL dst{16, 16, 24, 24}, srcRect{0, 0, 8, 8};
    // Mask and brush origins differ from the source point, so the recorded punt can be matched
    // pointer for pointer.
    POINTL at{0, 0}, maskAt{1, 1}, origin{2, 3};
    SURFOBJ* device = Standin_DdiHostSurface(dc);

    struct Blit {
        const char* name;
        std::function<BOOL()> call;
        // kind is the engine entry expected to receive the punt; rop4 is the ROP passed, 0 for the
        // stretch, which takes none.
        ULONG kind;
        ROP4 rop4;
    };
    const Blit blits[] = {
        {"brush over a masked background",
         [&] {
             // ROP4 0xAAF0: where the mask is set the low byte 0xF0 copies the brush, elsewhere
             // the high byte 0xAA leaves the destination.
             return Standin_DdiHostBitBlt(dc, src, mask, clip, nullptr, &dst, &at, &maskAt, hatch,
                                          &origin, 0xAAF0);
         },
         STANDIN_PUNT_BITBLT, 0xAAF0},
        {"source XOR pattern without a mask",
         [&] {
             // 0x5ACC: source copy (0xCC) in one half and pattern XOR destination (0x5A) in the
             // other, with no mask; the punt must carry none either.
             return Standin_DdiHostBitBlt(dc, src, nullptr, clip, nullptr, &dst, &at, nullptr,
                                          hatch, &origin, 0x5ACC);
         },
         STANDIN_PUNT_BITBLT, 0x5ACC},
        {"masked stretch",
         [&] {
             // A stretch with a mask, punted to the engine's StretchBlt.
             return Standin_DdiHostStretchBlt(dc, src, mask, clip, nullptr, nullptr, nullptr, &dst,
                                              &srcRect, &maskAt, 3);
         },
         STANDIN_PUNT_STRETCHBLT, 0},
    };
    for (const Blit& b : blits) {
        SCOPED_TRACE(b.name);
        // Punts and the call log are cleared per blit so each holds only this blit's work.
        Standin_EngClearPunts();
        Standin_DdiHostClearCalls(drv);
        // Until source images are drawn the copy back is refused.
        b.call();
        STANDIN_ENG_PUNT p{};
        // Exactly one punt, to the expected engine entry, carrying the device surface and the very
        // pointers the call was given.
        ASSERT_EQ(Standin_EngPunts(&p, 1), 1u);
        EXPECT_EQ(p.iCall, b.kind);
        EXPECT_EQ(p.target, device);
        EXPECT_EQ(p.source, src);
        EXPECT_EQ(p.clip, clip);
        EXPECT_EQ(p.pDstRect, &dst);
        EXPECT_EQ(p.mask, b.rop4 == 0x5ACC ? nullptr : mask);
        // BitBlt punts carry the ROP, brush, brush origin and source point; stretch punts the
        // source rectangle and mask point.
        if (b.kind == STANDIN_PUNT_BITBLT) {
            EXPECT_EQ(p.rop4, b.rop4);
            EXPECT_EQ(p.brush, hatch);
            EXPECT_EQ(p.pBrushOrigin, &origin);
            EXPECT_EQ(p.pSrcPoint, &at);
        } else {
            EXPECT_EQ(p.pSrcRect, &srcRect);
            EXPECT_EQ(p.pMaskPoint, &maskAt);
        }
        // Read back (white, answered by the renderer), then the result
        // written, both inside the blit.
        std::vector<STANDIN_DDI_CALL> log(Standin_DdiHostCalls(drv, nullptr, 0));
        Standin_DdiHostCalls(drv, log.data(), (ULONG)log.size());
        // Three calls: the read back as DrvCopyBits, answered TRUE; the write back as a second
        // DrvCopyBits; then the outer entry itself, logged last.
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0].iFunc, (ULONG)INDEX_DrvCopyBits);
        EXPECT_TRUE(log[0].result);
        EXPECT_EQ(log[1].iFunc, (ULONG)INDEX_DrvCopyBits);
        EXPECT_EQ(log[2].iFunc,
                  (ULONG)(b.kind == STANDIN_PUNT_BITBLT ? INDEX_DrvBitBlt : INDEX_DrvStretchBlt));
    }
    // What the engine reads of the page is white.
    Standin_BitmapSetPixel(src, 3, 3, 0x123456);
    // A non-white pixel is set first, so the read back visibly replaces it with white.
    ASSERT_TRUE(Standin_DdiHostReadBits(dc, src, nullptr, nullptr, &srcRect, &at));
    ULONG v = 0;
    ASSERT_TRUE(Standin_BitmapGetPixel(src, 3, 3, &v));
    EXPECT_EQ(v, 0xFFFFFFu);

    // The punt record is cleared again so later tests start with none.
    Standin_EngClearPunts();
    Standin_ClipDelete(clip);
    Standin_BrushDelete(hatch);
    EngUnlockSurface(mask);
    EngUnlockSurface(src);
    EngDeleteSurface((HSURF)hmask);
    EngDeleteSurface((HSURF)hsrc);
    EXPECT_TRUE(Standin_DdiHostEndPage(dc));
    EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
}

// Black, white and brush rectangles and a fill through the spool side: the
// port receives a complete printer job with one Rectangle for each blit.
TEST_F(Job, FillsAndBrushBlitsReachThePortAsAPrinterJob) {
    ASSERT_TRUE(throughSpoolSide());
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    plain((XLPDEV*)Standin_DdiHostPdev(dc));
    BRUSHOBJ* red = Standin_DdiHostCreateSolidBrush(dc, 0x0000FF);
    // A blue-on-white diagonal hatch; 0xFF0000 is blue as a COLORREF.
    BRUSHOBJ* hatch = Standin_DdiHostCreateHatchBrush(dc, HS_DIAGCROSS, 0xFF0000, 0xFFFFFF);
    HBITMAP hpat = EngCreateBitmap(SIZEL{4, 4}, 0, BMF_24BPP, 0, nullptr);
    SURFOBJ* pat = EngLockSurface((HSURF)hpat);
    // A checker that alternates pixel by pixel: 0x00FF00 where x + y is odd, 0x0000FF where it is
    // even.
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x)
            Standin_BitmapSetPixel(pat, x, y, (x + y) & 1 ? 0x00FF00u : 0x0000FFu);
    XLATEOBJ* same = Standin_XlateCreate(STANDIN_XLATE_IDENTITY);
    BRUSHOBJ* pattern = Standin_DdiHostCreatePatternBrush(dc, pat, same, HS_DDI_MAX);
    const RECTL inner{150, 150, 900, 900};
    CLIPOBJ* clip = Standin_ClipCreateRect(&inner);
    PATHOBJ* square = polygon({{1000, 1000}, {1400, 1000}, {1400, 1400}, {1000, 1400}}, true);
    POINTL at{0, 0};
    DWORD job = Standin_DdiHostStartDoc(dc, u"Blits");
    ASSERT_NE(job, 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    struct Rect {
        RECTL r;
        BRUSHOBJ* brush;
        ROP4 rop4;
        CLIPOBJ* clip;
    };
    // No source for any blit: 0x0000 and 0xFFFF need no brush either, and 0xAAAA leaves the
    // destination as it is, which is why it draws nothing.
    const Rect rects[] = {
        {{100, 100, 400, 300}, nullptr, 0x0000, nullptr}, // black
        {{150, 150, 250, 250}, nullptr, 0xFFFF, nullptr}, // white inside it
        {{500, 100, 800, 400}, red, 0xF0F0, clip},        // solid, inside the clip
        {{100, 500, 1000, 800}, hatch, 0xAAF0, clip},     // hatch over the page, clipped
        {{500, 500, 800, 800}, pattern, 0x5A5A, nullptr}, // pattern XOR the page
        {{2000, 2000, 2100, 2100}, red, 0xAAAA, nullptr}, // nothing at all
    };
    for (const Rect& r : rects) {
        RECTL rc = r.r;
        EXPECT_TRUE(Standin_DdiHostBitBlt(dc, nullptr, nullptr, r.clip, nullptr, &rc, nullptr,
                                          nullptr, r.brush, &at, r.rop4))
            << r.rop4;
    }
    // A closed axis-aligned square with no clip, which the fill sends as one Rectangle.
    EXPECT_TRUE(
        Standin_DdiHostFillPath(dc, square, nullptr, red, &at, R2_COPYPEN, FP_ALTERNATEMODE));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);

    STANDIN_JOB_RESULT res{};
    ASSERT_TRUE(Standin_GetJobResult(job, &res));
    EXPECT_EQ(res.Error, 0u);
    EXPECT_TRUE(res.Status & JOB_STATUS_PRINTED);
    const std::vector<uint8_t> port = portData(job);
    xld::Dump d = xld::parse(port, xld::Mode::Job);
    ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    EXPECT_EQ(d.pages, 1u);
    EXPECT_EQ(d.privateCommands, 0u);
    // Five blits and the square the fill makes one Rectangle of.
    const std::vector<const xld::Op*> boxes = opsNamed(d, "Rectangle");
    // Index 3 is the hatch blit: {100, 500, 1000, 800} cut to the clip {150, 150, 900, 900} gives
    // {150, 500, 900, 800}.
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes[3]->find(0x42)->value.v,              // BoundingBox
              (std::vector<double>{150, 500, 900, 800})); // the hatch cut to its clip

    const std::string gpcl6 = qt::interpreter();
    if (!gpcl6.empty()) {
        const std::string said = printJob(port, fx.root() + "/blits");
        const std::string ppm = fx.root() + "/blits1.ppm";
        ASSERT_TRUE(std::filesystem::exists(ppm)) << said;
        EXPECT_GT(inkOf(qt::readFile(ppm)).marked, 0u);
    }

    EngDeletePath(square);
    Standin_ClipDelete(clip);
    Standin_BrushDelete(pattern);
    Standin_BrushDelete(hatch);
    Standin_BrushDelete(red);
    Standin_XlateDelete(same);
    EngUnlockSurface(pat);
    EngDeleteSurface((HSURF)hpat);
}

namespace {

// The page transform written before a logical page's SetClipToPage: the
// origin summed over its SetPageOrigin steps, in pixels.
struct PageCtm {
    double x = 0, y = 0, scale = 0, angle = 0;
    size_t originSteps = 0;
};

// For each SetPageDefaultCTM: sums the points (0x2A) of the SetPageOrigin steps right after it and
// counts them, then expects SetPageScale, SetPageRotation and SetClipToPage to follow; the scale
// (0x2B) must be equal on both axes, and the angle comes from 0x29.
std::vector<PageCtm> pageTransforms(const xld::Dump& d) {
    std::vector<PageCtm> out;
    for (size_t i = 0; i < d.ops.size(); ++i) {
        if (d.ops[i].name() != "SetPageDefaultCTM") continue;
        PageCtm t;
        size_t j = i + 1;
        // A large offset takes more than one SetPageOrigin step; the sum is the page's origin, two
        // steps for the far binding shift.
        for (; j < d.ops.size() && d.ops[j].name() == "SetPageOrigin"; ++j, ++t.originSteps) {
            t.x += d.ops[j].find(0x2A)->value.at(0);
            t.y += d.ops[j].find(0x2A)->value.at(1);
        }
        const std::vector<std::string> rest = {"SetPageScale", "SetPageRotation", "SetClipToPage"};
        for (size_t k = 0; k < rest.size(); ++k) {
            EXPECT_LT(j + k, d.ops.size());
            if (j + k < d.ops.size()) {
                EXPECT_EQ(d.ops[j + k].name(), rest[k]) << i;
            }
        }
        // Scale and angle are read only when both ops lie in range; otherwise they stay 0 and the
        // expectation on them fails.
        if (j + 1 < d.ops.size()) {
            const xld::Op& scale = d.ops[j];
            if (const xld::Attr* a = scale.find(0x2B)) {
                t.scale = a->value.at(0);
                EXPECT_EQ(a->value.at(1), t.scale);
            }
            if (const xld::Attr* a = d.ops[j + 1].find(0x29)) t.angle = a->value.at(0);
        }
        out.push_back(t);
    }
    return out;
}

// Compares page by page: the origin within one pixel, the scale within 1e-4, the angle exactly,
// and the count of origin steps only where the expectation gives one.
void expectTransforms(const std::vector<uint8_t>& stream, const std::vector<PageCtm>& want,
                      const std::string& what) {
    xld::Dump d = xld::parse(stream, xld::Mode::Raw);
    ASSERT_TRUE(d.ok()) << what << ": " << (d.errors.empty() ? "" : d.errors[0].message);
    std::vector<PageCtm> got = pageTransforms(d);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1) << what << " page " << i + 1;
        EXPECT_NEAR(got[i].y, want[i].y, 1) << what << " page " << i + 1;
        EXPECT_NEAR(got[i].scale, want[i].scale, 1e-4) << what << " page " << i + 1;
        EXPECT_EQ(got[i].angle, want[i].angle) << what << " page " << i + 1;
        if (want[i].originSteps) {
            EXPECT_EQ(got[i].originSteps, want[i].originSteps) << what;
        }
    }
}

} // namespace

// A4 at 600 dpi with 4.2 mm margins: the imageable area starts 99 pixels in.
TEST_F(Job, EachLogicalPageIsPlacedByItsLayoutBeforeItsClip) {
    // orientation 2 asks for landscape through the application's devmode; originSteps stays 0
    // where its count does not matter.
    struct Case {
        const char* what;
        int pages;
        std::function<void(XLPDEV*)> setup;
        short orientation;
        std::vector<PageCtm> want;
    } cases[] = {
        {"plain", 1, plain, 1, {{99, 99, 1, 0, 1}}},
        // Turned pages stacked and fitted by their width into half a sheet.
        {"2-up",
         3,
         [](XLPDEV* p) {
             plain(p);
             // Each turned page is scaled by 201.6 / 288.6 = 0.698546, its 288.6 mm length fitted
             // to the sheet's 201.6 mm imageable width.
             p->devmode.nupCode = 2;
         },
         1,
         {{99, 3467, 0.698546, 90}, {99, 6876, 0.698546, 90}, {99, 3467, 0.698546, 90}}},
        {"4-up",
         4,
         [](XLPDEV* p) {
             plain(p);
             // 4-up at half size: the second column starts at 4.2 + 201.6 / 2 = 105 mm, 2480
             // pixels; the second row at 4.2 + 288.6 / 2 = 148.5 mm, 3508 pixels.
             p->devmode.nupCode = 3;
         },
         1,
         {{99, 99, 0.5, 0}, {2480, 99, 0.5, 0}, {99, 3508, 0.5, 0}, {2480, 3508, 0.5, 0}}},
        // Two columns of half-size pages, centred in the sheet's height.
        {"custom 2 x 1",
         2,
         [](XLPDEV* p) {
             plain(p);
             p->devmode.layoutKind = 1;
             p->devmode.layoutColumns = 2;
             p->devmode.layoutRows = 1;
             // The half-size page's 144.3 mm height is centred in 288.6 mm: 4.2 + 72.15 = 76.35 mm
             // down, 1804 pixels.
             p->devmode.layoutOrientation = 1;
         },
         1,
         {{99, 1804, 0.5, 0}, {2480, 1804, 0.5, 0}}},
        {"landscape", 1, plain, 2, {{99, 6917, 1, 90}}},
        {"landscape turned",
         1,
         [](XLPDEV* p) {
             plain(p);
             // Turned the other way, by 270 degrees: the origin at the imageable area's right
             // edge, 4.2 + 201.6 = 205.8 mm, 4861 pixels.
             p->devmode.landscapeTurned = 1;
         },
         2,
         {{4861, 99, 1, 270}}},
        // A 2 m binding shift puts the page 47244 pixels right: more than
        // one SetPageOrigin carries.
        {"far binding shift",
         1,
         [](XLPDEV* p) {
             plain(p);
             p->devmode.marginShiftSide = 1;
             // The field counts tenths of a millimetre: 20000 is 2000 mm, 2000 / 25.4 × 600 =
             // 47244 pixels.
             p->devmode.frontMarginShift = 20000;
         },
         1,
         {{47244, 99, 1, 0, 2}}},
    };
    for (const Case& c : cases) {
        DEVMODEW* dm = nullptr;
        VrmDevmode merged{};
        // Landscape goes in as the application's devmode; turned by 90 degrees, the plain page's
        // origin lies at the imageable area's foot, 4.2 + 288.6 = 292.8 mm, 6917 pixels down.
        if (c.orientation == 2) {
            STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
            ASSERT_NE(dc, nullptr);
            merged = ((XLPDEV*)Standin_DdiHostPdev(dc))->devmode;
            Standin_DdiHostDeleteDC(dc);
            merged.dm.dmFields |= DM_ORIENTATION;
            merged.dm.dmOrientation = 2;
            dm = &merged.dm;
        }
        // dm stays null for the portrait cases, so the printer's own record applies.
        expectTransforms(print(c.pages, c.setup, u"Doc", dm), c.want, c.what);
    }
}

TEST_F(Job, AResetDcBetweenPagesKeepsThePageTransform) {
    auto twoUp = [](XLPDEV* p) {
        plain(p);
        p->devmode.nupCode = 2;
    };
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    twoUp((XLPDEV*)Standin_DdiHostPdev(dc));
    DWORD job = Standin_DdiHostStartDoc(dc, u"Doc");
    ASSERT_NE(job, 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    // Copied after the first page, while the second 2-up cell is still to come.
    const XLPAGECTM kept = ((XLPDEV*)Standin_DdiHostPdev(dc))->curPageCtm;
    // A ResetDC without a devmode between the pages; the transform must survive it.
    ASSERT_TRUE(Standin_DdiHostResetDC(dc, nullptr));
    const XLPAGECTM& now = ((XLPDEV*)Standin_DdiHostPdev(dc))->curPageCtm;
    EXPECT_EQ(FLOATOBJ_GetFloat(&now.originX), FLOATOBJ_GetFloat(&kept.originX));
    EXPECT_EQ(FLOATOBJ_GetFloat(&now.originY), FLOATOBJ_GetFloat(&kept.originY));
    EXPECT_EQ(FLOATOBJ_GetFloat(&now.scaleX), FLOATOBJ_GetFloat(&kept.scaleX));
    // Still the 2-up turn of 90 degrees.
    EXPECT_EQ(now.angle, 90u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
    // The second page takes the second cell, as without the reset.
    expectTransforms(spooled(job), {{99, 3467, 0.698546, 90}, {99, 6876, 0.698546, 90}},
                     "reset between the pages");
}

TEST_F(Job, ATwoUpJobReachesThePortAsAPrinterJob) {
    ASSERT_TRUE(throughSpoolSide());
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    auto* p = (XLPDEV*)Standin_DdiHostPdev(dc);
    plain(p);
    p->devmode.nupCode = 2;
    DWORD job = Standin_DdiHostStartDoc(dc, u"Doc");
    ASSERT_NE(job, 0u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Standin_DdiHostStartPage(dc));
        ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    }
    ASSERT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
    std::vector<uint8_t> port = portData(job);
    ASSERT_FALSE(port.empty());
    xld::Dump d = xld::parse(port, xld::Mode::Job);
    ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    EXPECT_EQ(d.sessions, 1u);
    EXPECT_EQ(d.pages, 2u);
    EXPECT_EQ(d.privateCommands, 0u);
    // Three logical pages each write a SetPageRotation of 90, though they land on two sides.
    EXPECT_EQ(opsNamed(d, "SetPageRotation").size(), 3u);
    for (const xld::Op* r : opsNamed(d, "SetPageRotation"))
        EXPECT_EQ(r->find(0x29)->value.at(0), 90);
}

namespace {

// A bitmap of the engine, freed with the test.
struct HostBitmap {
    HBITMAP h = nullptr;
    SURFOBJ* so = nullptr;
    // Creates and locks a w x hgt engine bitmap of the given format and sets each pixel from
    // pixel(x, y); the destructor unlocks before deleting.
    HostBitmap(ULONG format, LONG w, LONG hgt, const std::function<ULONG(LONG, LONG)>& pixel) {
        h = EngCreateBitmap(SIZEL{w, hgt}, 0, format, 0, nullptr);
        so = EngLockSurface((HSURF)h);
        for (LONG y = 0; y < hgt; ++y)
            for (LONG x = 0; x < w; ++x)
                Standin_BitmapSetPixel(so, x, y, pixel(x, y));
    }
    ~HostBitmap() {
        EngUnlockSurface(so);
        EngDeleteSurface((HSURF)h);
    }
    // Copying is deleted so one bitmap is never unlocked and deleted twice.
    HostBitmap(const HostBitmap&) = delete;
    HostBitmap& operator=(const HostBitmap&) = delete;
};

} // namespace

TEST_F(Job, ImagesOfEveryFormatReachThePortAsAPrinterJob) {
    ASSERT_TRUE(throughSpoolSide());
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    // Red and blue in each format, a checker of 4-pixel squares.
    auto checker = [](ULONG a, ULONG b) {
        // Squares of four pixels: (0, 0) to (3, 3) take b, (4, 0) takes a.
        return [a, b](LONG x, LONG y) { return ((x / 4 + y / 4) & 1) ? a : b; };
    };
    // The palette formats hold indexes, 1 and 0, 3 and 9, 7 and 200; the direct formats hold the
    // colours themselves.
    HostBitmap one(BMF_1BPP, 30, 30, checker(1, 0));
    HostBitmap four(BMF_4BPP, 31, 30, checker(3, 9));
    HostBitmap eight(BMF_8BPP, 30, 30, checker(7, 200));
    HostBitmap sixteen(BMF_16BPP, 30, 29, checker(0xF800, 0x001F));        // 5-6-5
    HostBitmap twentyFour(BMF_24BPP, 33, 30, checker(0xFF0000, 0x0000FF)); // RGB in memory
    HostBitmap thirtyTwo(BMF_32BPP, 30, 30, checker(0x00FF0000, 0x000000FF));
    // One table for the palette formats: every entry white but 0 black, 3 and 7 red, 9 and 200
    // blue.
    std::vector<ULONG> entries(256, 0x00FFFFFF);
    entries[0] = 0;
    entries[3] = entries[7] = 0x00FF0000; // red as a device colour
    entries[9] = entries[200] = 0x000000FF;
    XLATEOBJ* table = Standin_XlateCreateTable(entries.data(), 256);
    // The same entries cut to two for 1 bpp: 0 black, 1 white.
    XLATEOBJ* two = Standin_XlateCreateTable(entries.data(), 2);
    // 16 bpp goes through the 5-6-5 translation, 24 and 32 bpp through the byte swap.
    XLATEOBJ* f565 = Standin_XlateCreate(STANDIN_XLATE_565);
    XLATEOBJ* swap = Standin_XlateCreate(STANDIN_XLATE_BYTESWAP);
    DWORD job = Standin_DdiHostStartDoc(dc, u"Images");
    ASSERT_NE(job, 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    struct Image {
        SURFOBJ* so;
        XLATEOBJ* xlate;
    };
    const Image images[] = {{one.so, two},      {four.so, table},      {eight.so, table},
                            {sixteen.so, f565}, {twentyFour.so, swap}, {thirtyTwo.so, swap}};
    LONG left = 100;
    for (const Image& im : images) {
        RECTL src{0, 0, im.so->sizlBitmap.cx, im.so->sizlBitmap.cy};
        // Each image is stretched into a 300 x 300 box, the boxes 350 pixels apart from x = 100.
        RECTL dst{left, 100, left + 300, 400};
        EXPECT_TRUE(Standin_DdiHostStretchBlt(dc, im.so, nullptr, nullptr, im.xlate, nullptr,
                                              nullptr, &dst, &src, nullptr, 3));
        // The same mirrored below it.
        RECTL flipped{left + 300, 700, left, 400};
        // Both edges reversed, right before left and bottom before top, in the box below the
        // first.
        EXPECT_TRUE(Standin_DdiHostStretchBlt(dc, im.so, nullptr, nullptr, im.xlate, nullptr,
                                              nullptr, &flipped, &src, nullptr, 3));
        left += 350;
    }
    // The 33 x 30 bitmap copied at its own size: the thirteenth image.
    RECTL copy{100, 800, 133, 830};
    POINTL at{0, 0};
    EXPECT_TRUE(Standin_DdiHostCopyBits(dc, twentyFour.so, nullptr, swap, &copy, &at));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);

    STANDIN_JOB_RESULT res{};
    ASSERT_TRUE(Standin_GetJobResult(job, &res));
    EXPECT_EQ(res.Error, 0u);
    EXPECT_TRUE(res.Status & JOB_STATUS_PRINTED);
    const std::vector<uint8_t> port = portData(job);
    xld::Dump d = xld::parse(port, xld::Mode::Job);
    ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    EXPECT_EQ(d.pages, 1u);
    // Twelve stretches and the copy.
    EXPECT_EQ(opsNamed(d, "BeginImage").size(), 13u);
    // The colour images made the automatic sheet a colour sheet.
    const std::vector<const xld::Op*> comments = opsNamed(d, "Comment");
    bool colourSheet = false;
    // JVPC=03 in any Comment's 0x81 marks the colour sheet; blank sheets carry JVPC=01.
    for (const xld::Op* c : comments)
        colourSheet |= c->find(0x81) && c->find(0x81)->value.text() == "JVPC=03";
    EXPECT_TRUE(colourSheet);

    const std::string gpcl6 = qt::interpreter();
    if (!gpcl6.empty()) {
        const std::string said = printJob(port, fx.root() + "/images");
        const std::string ppm = fx.root() + "/images1.ppm";
        ASSERT_TRUE(std::filesystem::exists(ppm)) << said;
        const Ink ink = inkOf(qt::readFile(ppm));
        EXPECT_GT(ink.marked, 0u);
        EXPECT_GT(ink.red, 0u);
    }
    Standin_XlateDelete(swap);
    Standin_XlateDelete(f565);
    Standin_XlateDelete(two);
    Standin_XlateDelete(table);
}

TEST_F(Job, BandsOfOnePhotographAreLinkedThroughTheHost) {
    // The application asks for the photo correction.
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    VrmDevmode dm = ((XLPDEV*)Standin_DdiHostPdev(dc))->devmode;
    Standin_DdiHostDeleteDC(dc);
    dm.colorMode = 2; // colour: linking is for colour output only
    dm.photoCorrection = 1;
    dc = Standin_DdiHostCreateDC(drv, kPrinter, &dm.dm);
    ASSERT_NE(dc, nullptr);
    // Pixels of x × 5 + y × 9, so the band is not one flat colour.
    HostBitmap band(BMF_24BPP, 40, 10, [](LONG x, LONG y) { return (ULONG)(x * 5 + y * 9); });
    XLATEOBJ* same = Standin_XlateCreate(STANDIN_XLATE_IDENTITY);
    BRUSHOBJ* red = Standin_DdiHostCreateSolidBrush(dc, 0x0000FF);
    PATHOBJ* square = polygon({{100, 100}, {200, 100}, {200, 200}, {100, 200}}, true);
    POINTL at{0, 0};
    DWORD job = Standin_DdiHostStartDoc(dc, u"Bands");
    ASSERT_NE(job, 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    RECTL src{0, 0, 40, 10};
    // Each band is the whole 40 x 10 source stretched to 400 wide and the given height, at x =
    // 100.
    auto stretch = [&](LONG top, LONG height) {
        RECTL dst{100, top, 500, top + height};
        return Standin_DdiHostStretchBlt(dc, band.so, nullptr, nullptr, same, nullptr, nullptr,
                                         &dst, &src, nullptr, 3);
    };
    // Three equal bands; a path (a square: one Rectangle); two bands the
    // page end closes.
    EXPECT_TRUE(stretch(300, 100));
    EXPECT_TRUE(stretch(400, 100));
    EXPECT_TRUE(stretch(500, 100));
    EXPECT_TRUE(
        Standin_DdiHostFillPath(dc, square, nullptr, red, &at, R2_COPYPEN, FP_ALTERNATEMODE));
    EXPECT_TRUE(stretch(700, 100));
    EXPECT_TRUE(stretch(800, 50));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);

    xld::Dump d = xld::parse(spooled(job), xld::Mode::Raw);
    ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    // Only the link commands, images, Rectangles and the page end are kept, in stream order.
    std::vector<std::string> seq;
    for (const std::string& n : names(d))
        if (n == "startimagelink" || n == "endimagelink" || n == "BeginImage" || n == "Rectangle" ||
            n == "EndPage")
            seq.push_back(n);
    const std::string S = "startimagelink", E = "endimagelink", I = "BeginImage";
    // Bands from 300 to 600 form one link, ended by the fill's Rectangle; bands from 700 to 850 a
    // second, closed before EndPage.
    EXPECT_EQ(seq, (std::vector<std::string>{S, I, I, I, E, "Rectangle", S, I, I, E, "EndPage"}));
    EngDeletePath(square);
    Standin_BrushDelete(red);
    Standin_XlateDelete(same);
}

// A grey job whose document type lets the spool side halftone: a 24-bpp
// image drawn at its own size goes out as it is, where with the halftoning
// switch off it is turned with the page and halved to the document type's
// 300 dpi.
TEST_F(Job, ImagesKeptForHalftoningAreNeitherTurnedNorReduced) {
    ASSERT_TRUE(throughSpoolSide());
    // Grey pixels: equal red, green and blue, each (4x + 3y) mod 256.
    HostBitmap photo(BMF_24BPP, 64, 32,
                     [](LONG x, LONG y) { return 0x010101u * (ULONG)((x * 4 + y * 3) & 255); });
    for (bool dither : {true, false}) {
        SCOPED_TRACE(dither ? "halftoned" : "not halftoned");
        STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
        ASSERT_NE(dc, nullptr);
        VrmDevmode dm = ((XLPDEV*)Standin_DdiHostPdev(dc))->devmode;
        Standin_DdiHostDeleteDC(dc);
        dm.colorMode = 1; // grey scale
        // Full scale, so the image is drawn at its own 64 x 32 size.
        dm.scalePercent = 100;
        // The document-type block's flag and the rotation-always bit are set in both passes; only
        // the dither bit changes between them.
        dtf_Block(&dm)->flags |= 1;
        // ExtraField bits are counted from EXTRA_HP_COMPATIBLE: the id minus that base is the bit.
        auto bit = [](DDMID id) { return 1u << (id - EXTRA_HP_COMPATIBLE); };
        dm.ExtraField |= bit(EXTRA_BITMAP_ROTATION_ALWAYS);
        dm.ExtraField =
            dither ? dm.ExtraField | bit(EXTRA_BW_DITHER) : dm.ExtraField & ~bit(EXTRA_BW_DITHER);
        const DWORD job = printBlank(1, nullptr, u"Halftone", &dm.dm, [&](STANDIN_DDI_DC* page) {
            // A destination of 64 x 32, the photo's own size.
            RECTL dst{300, 300, 364, 332};
            POINTL at{0, 0};
            EXPECT_TRUE(Standin_DdiHostCopyBits(page, photo.so, nullptr, nullptr, &dst, &at));
        });
        ASSERT_NE(job, 0u);

        xld::Dump d = xld::parse(spooled(job), xld::Mode::Raw);
        ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        const std::vector<const xld::Op*> images = opsNamed(d, "BeginImage");
        ASSERT_EQ(images.size(), 1u);
        const xld::Op& bi = *images[0];
        // SourceWidth, SourceHeight and DestinationSize; turned, the image's
        // rows are the source's columns.
        EXPECT_EQ(bi.find(0x6C)->value.v, (std::vector<double>{dither ? 64.0 : 16}));
        // Halftoned, 64 wide and 32 high as drawn; turned, the 32 columns are halved to 16 rows
        // across and the 64 rows to 32.
        EXPECT_EQ(bi.find(0x6B)->value.v, (std::vector<double>{32}));
        // The destination size turns with the image: 64 x 32 as drawn, 32 x 64 turned.
        EXPECT_EQ(bi.find(0x67)->value.v,
                  (dither ? std::vector<double>{64, 32} : std::vector<double>{32, 64}));
        // Turned by 90 degrees (PageAngle) for the image and back by 270.
        std::vector<double> turns;
        for (const xld::Op* op : opsNamed(d, "SetPageRotation"))
            if (op->find(0x29)->value.at(0) != 0) turns.push_back(op->find(0x29)->value.at(0));
        // Only nonzero rotations count, so the pages' own 0 rotations are ignored.
        EXPECT_EQ(turns, dither ? std::vector<double>{} : (std::vector<double>{90, 270}));

        STANDIN_JOB_RESULT res{};
        ASSERT_TRUE(Standin_GetJobResult(job, &res));
        EXPECT_EQ(res.Error, 0u);
        const std::vector<uint8_t> port = portData(job);
        xld::Dump printed = xld::parse(port, xld::Mode::Job);
        ASSERT_TRUE(printed.ok()) << (printed.errors.empty() ? "" : printed.errors[0].message);
        // Either way the image reaches the port.
        EXPECT_FALSE(opsNamed(printed, "BeginImage").empty());
        if (qt::interpreter().empty()) continue;
        const std::string stem = fx.root() + (dither ? "/halftoned" : "/reduced");
        const std::string said = printJob(port, stem);
        ASSERT_TRUE(std::filesystem::exists(stem + "1.ppm")) << said;
        EXPECT_GT(inkOf(qt::readFile(stem + "1.ppm")).marked, 0u);
    }
}

namespace {

// The private command's first data byte (an area or a sheet side), as names() shows it.
std::string area(unsigned code, int n) {
    // area(12, 0) is commandName(12) followed by " 0".
    return std::string(xld::commandName(code)) + " " + std::to_string(n);
}

struct Origin {
    double x = 0, y = 0, scale = 0;
};

// The transform that starts at op i (SetPageDefaultCTM), its origin summed
// over its steps.
Origin transformAt(const xld::Dump& d, size_t i) {
    // Sums the SetPageOrigin steps (0x2A) right after op i, then reads the x scale (0x2B) of a
    // following SetPageScale; the scale stays 0 when none follows.
    Origin o;
    for (++i; i < d.ops.size() && d.ops[i].name() == "SetPageOrigin"; ++i) {
        o.x += d.ops[i].find(0x2A)->value.at(0);
        o.y += d.ops[i].find(0x2A)->value.at(1);
    }
    if (i < d.ops.size() && d.ops[i].name() == "SetPageScale")
        o.scale = d.ops[i].find(0x2B)->value.at(0);
    return o;
}

// A4 at `dpi`: millimetres from the paper's corner in pixels, rounded.
double px(double mm, int dpi) {
    // Rounded to nearest: px(4.2, 600) = floor(99.21 + 0.5) = 99.
    return std::floor(mm / 25.4 * dpi + 0.5);
}

// The operators of each sheet side, BeginPage to EndPage, of a spooled stream.
std::vector<std::vector<size_t>> sides(const xld::Dump& d) {
    // Index lists that include BeginPage and EndPage; ops between sides belong to none.
    std::vector<std::vector<size_t>> out;
    bool in = false;
    for (size_t i = 0; i < d.ops.size(); ++i) {
        if (d.ops[i].name() == "BeginPage") {
            out.emplace_back();
            in = true;
        }
        if (in) out.back().push_back(i);
        if (d.ops[i].name() == "EndPage") in = false;
    }
    return out;
}

} // namespace

TEST_F(Job, RepeatPrintsThePageInEveryCellOfOneSide) {
    // A count below 1 prints as 1 x 1: the page is never dropped.
    for (int count : {0, 1, 2, 3}) {
        SCOPED_TRACE(count);
        // Counts 0 and 1 both give one cell; 2 gives 2 x 2 and 3 gives 3 x 3.
        const int n = std::max(count, 1);
        auto bytes = print(1, [count](XLPDEV* p) {
            plain(p);
            // layoutKind 2 is the repeat layout.
            p->devmode.layoutKind = 2;
            p->devmode.repeatCount = (SHORT)count;
        });
        xld::Dump d = xld::parse(bytes, xld::Mode::Fragment);
        ASSERT_TRUE(d.ok());
        std::vector<std::string> got = names(d);
        // The comparison starts at command 11, past the job's start and the recorded area.
        auto start = std::find(got.begin(), got.end(), std::string(xld::commandName(11)));
        ASSERT_NE(start, got.end());
        std::vector<std::string> tail(start, got.end());
        std::vector<std::string> want = {xld::commandName(11), area(15, 0), "timestamp BeginPage",
                                         "BeginPage", xld::commandName(14)};
        // One group per cell: the cell's transform inside PushGS and PopGS and a replay of area 0.
        const std::vector<std::string> group = {
            "PushGS",          "SetPageDefaultCTM", "SetPageOrigin", "SetPageScale",
            "SetPageRotation", area(12, 0),         "PopGS"};
        for (int i = 0; i < n * n; ++i)
            want.insert(want.end(), group.begin(), group.end());
        const std::vector<std::string> end = {"timestamp EndPage",    "EndPage",
                                              xld::commandName(13),   "CloseDataSource",
                                              "timestamp EndSession", "EndSession"};
        want.insert(want.end(), end.begin(), end.end());
        EXPECT_EQ(tail, want);
        // Cell i, row by row from the top left, each 1/n of the page.
        size_t cell = 0;
        for (size_t i = 0; i < d.ops.size(); ++i) {
            if (d.ops[i].name() != "SetPageDefaultCTM") continue;
            Origin o = transformAt(d, i);
            const int col = (int)cell % n, row = (int)cell / n;
            // At n = 2 the second column starts 4.2 + 100.8 = 105 mm in, 2480 pixels, and the
            // second row 4.2 + 144.3 = 148.5 mm down, 3508 pixels.
            EXPECT_NEAR(o.x, px(4.2 + col * 201.6 / n, 600), 1) << cell;
            EXPECT_NEAR(o.y, px(4.2 + row * 288.6 / n, 600), 1) << cell;
            EXPECT_NEAR(o.scale, 1.0 / n, 1e-4) << cell;
            ++cell;
        }
        // Exactly n² transforms, one per cell.
        EXPECT_EQ(cell, (size_t)(n * n));
    }
}

namespace {

// One dashed mark as the stream draws it: where it starts and which way.
struct Mark {
    // Where the first dash starts, and its direction as a unit step on one axis.
    long x, y, dx, dy;
    bool operator<(const Mark& o) const {
        return std::tie(x, y, dx, dy) < std::tie(o.x, o.y, o.dx, o.dy);
    }
    // Equality from the ordering, for comparing sorted lists.
    bool operator==(const Mark& o) const { return !(*this < o) && !(o < *this); }
};

// The twelve marks of a sheet whose imageable area is w x h pixels.
std::vector<Mark> marksFor(long w, long h, long dpi) {
    // m is 10 mm in pixels, 236 at 600 dpi and 118 at 300; f insets the marks by one pixel above
    // 300 dpi; r and b are the last column and row less that inset, 4760 and 6815 for a 4762 x
    // 6817 area.
    const long m = 100 * dpi / 254, f = dpi > 300 ? 1 : 0, r = w - f - 1, b = h - f - 1;
    // Two marks at each corner, running along both edges into the sheet, and one at the middle of
    // each edge set back by half of m: (4762 − 236) / 2 = 2263.
    std::vector<Mark> v = {{f, f, 1, 0},           {f, f, 0, 1},           {r, f, -1, 0},
                           {r, f, 0, 1},           {f, b, 1, 0},           {f, b, 0, -1},
                           {r, b, -1, 0},          {r, b, 0, -1},          {f, (h - m) / 2, 0, 1},
                           {r, (h - m) / 2, 0, 1}, {(w - m) / 2, f, 1, 0}, {(w - m) / 2, b, 1, 0}};
    // Sorted, so the comparison does not depend on drawing order.
    std::sort(v.begin(), v.end());
    return v;
}

// The marks of one sheet side: paths of five dashes of 1.6 mm, 0.5 mm apart.
std::vector<Mark> marksOf(const xld::Dump& d, const std::vector<size_t>& side, long dpi) {
    // Dash and gap are truncated separately: 37 + 11 = 48 pixels a step at 600 dpi, 18 + 5 = 23 at
    // 300.
    const long dash = 16 * dpi / 254, step = dash + 5 * dpi / 254;
    std::vector<Mark> out;
    for (size_t k = 0; k < side.size(); ++k) {
        if (d.ops[side[k]].name() != "NewPath") continue;
        std::vector<std::pair<double, double>> cursor, end;
        // Gathers each SetCursor point (0x4C) and LinePath end (0x45) up to the path's PaintPath.
        for (++k; k < side.size() && d.ops[side[k]].name() != "PaintPath"; ++k) {
            const xld::Op& op = d.ops[side[k]];
            if (op.name() == "SetCursor")
                cursor.push_back({op.find(0x4C)->value.at(0), op.find(0x4C)->value.at(1)});
            if (op.name() == "LinePath")
                end.push_back({op.find(0x45)->value.at(0), op.find(0x45)->value.at(1)});
        }
        EXPECT_EQ(cursor.size(), 5u);
        EXPECT_EQ(end.size(), 5u);
        // A path that is not five dashes is reported and left out.
        if (cursor.size() != 5 || end.size() != 5) continue;
        // The direction comes from the first dash: from (1, 1) to (38, 1) gives dx = 37 / 37 = 1,
        // dy = 0.
        Mark mk{(long)cursor[0].first, (long)cursor[0].second,
                (long)((end[0].first - cursor[0].first) / dash),
                (long)((end[0].second - cursor[0].second) / dash)};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(cursor[i].first, mk.x + mk.dx * step * (long)i);
            EXPECT_EQ(cursor[i].second, mk.y + mk.dy * step * (long)i);
            EXPECT_EQ(end[i].first, cursor[i].first + mk.dx * dash);
            EXPECT_EQ(end[i].second, cursor[i].second + mk.dy * dash);
        }
        out.push_back(mk);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST_F(Job, PosterPrintsEveryTileOnItsOwnSideWithItsMarks) {
    struct Case {
        int n, dpi;
        bool marks, landscape;
    } cases[] = {
        {2, 600, true, false},  {2, 300, true, false}, {3, 600, true, true},
        {2, 600, false, false}, {2, 300, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " x " << c.n << " at " << c.dpi << " marks "
                                        << c.marks << " landscape " << c.landscape);
        STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
        ASSERT_NE(dc, nullptr);
        VrmDevmode dm = ((XLPDEV*)Standin_DdiHostPdev(dc))->devmode;
        Standin_DdiHostDeleteDC(dc);
        dm.colorMode = 1;
        dm.layoutKind = 3;
        dm.posterSize = (SHORT)c.n;
        dm.posterMarks = c.marks;
        if (c.landscape) {
            dm.dm.dmFields |= DM_ORIENTATION;
            dm.dm.dmOrientation = 2;
        }
        const int dpi = c.dpi;
        auto resolution = [dpi](XLPDEV* p) {
            // The resolution is set on the record after CreateDC, on both axes.
            p->devmode.dm.dmPrintQuality = (SHORT)dpi;
            p->devmode.dm.dmYResolution = (SHORT)dpi;
        };
        xld::Dump d = xld::parse(print(1, resolution, u"Doc", &dm.dm), xld::Mode::Fragment);
        ASSERT_TRUE(d.ok());
        std::vector<std::vector<size_t>> s = sides(d);
        // One side per tile.
        ASSERT_EQ(s.size(), (size_t)(c.n * c.n));
        // The imageable area of A4 in pixels, turned with the page.
        long w = (long)(201.6 / 25.4 * c.dpi), h = (long)(288.6 / 25.4 * c.dpi);
        // Truncated pixels: at 600 dpi 201.6 mm is 4762 and 288.6 mm is 6817; landscape swaps
        // them.
        if (c.landscape) std::swap(w, h);
        for (size_t t = 0; t < s.size(); ++t) {
            SCOPED_TRACE(t);
            std::vector<std::string> n;
            for (size_t i : s[t])
                n.push_back(names(d)[i]);
            // Its own start, the page replayed, and the end of the side.
            EXPECT_EQ(names(d)[s[t][0] - 2], area(15, 0));
            // Each side: its command 15 two ops before BeginPage, then BeginPage, command 14,
            // PushGS, the replay group and PopGS.
            ASSERT_GE(n.size(), 10u);
            EXPECT_EQ(std::vector<std::string>(n.begin(), n.begin() + 3),
                      (std::vector<std::string>{"BeginPage", xld::commandName(14), "PushGS"}));
            EXPECT_EQ(n[7], area(12, 0));
            EXPECT_EQ(n[8], "PopGS");
            // Op 3 of a side is the replay group's SetPageDefaultCTM, scaled up by the number of
            // tiles across.
            EXPECT_EQ(transformAt(d, s[t][3]).scale, c.n);
            EXPECT_EQ(n.back(), "EndPage");
            std::vector<Mark> got = marksOf(d, s[t], c.dpi);
            if (!c.marks) {
                EXPECT_TRUE(got.empty());
                EXPECT_EQ(std::count(n.begin(), n.end(), "SetClipToPage"), 0);
                continue;
            }
            EXPECT_TRUE(got == marksFor(w, h, c.dpi));
            // The marks on the whole sheet at zoom 1, clipped to the page.
            EXPECT_EQ(n[9], xld::commandName(14));
            // Op 10 of a marked side is the marks' SetPageDefaultCTM, at zoom 1.
            EXPECT_EQ(transformAt(d, s[t][10]).scale, 1);
            EXPECT_EQ(std::count(n.begin(), n.end(), "SetClipToPage"), 1);
        }
    }
}

TEST_F(Job, BookletSidesComeInBookletOrder) {
    struct Case {
        const char* what;
        int pages, sheetsPerBooklet;
        // Per side: the back side flag and the recorded pages it replays.
        std::vector<std::pair<int, std::vector<int>>> want;
    } cases[] = {
        {"8 pages", 8, 0, {{0, {4, 3}}, {1, {5, 2}}, {0, {6, 1}}, {1, {7, 0}}}},
        {"5 pages", 5, 0, {{0, {4, 3}}, {1, {2}}, {0, {1}}, {1, {0}}}},
        {"4 pages", 4, 0, {{0, {2, 1}}, {1, {3, 0}}}},
        {"1 page", 1, 0, {{1, {0}}}},
        // Sub-booklets of two sheets: eight pages, then the last two.
        {"10 pages in booklets of 2 sheets",
         10,
         2,
         {{0, {4, 3}}, {1, {5, 2}}, {0, {6, 1}}, {1, {7, 0}}, {0, {1}}, {1, {0}}}},
    };
    // The record is not made plain, so each side carries a colour Comment.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = print(c.pages, [&c](XLPDEV* p) {
            p->devmode.layoutKind = 4;
            p->devmode.subBooklets = c.sheetsPerBooklet != 0;
            p->devmode.sheetsPerSubBooklet = (WORD)c.sheetsPerBooklet;
        });
        xld::Dump d = xld::parse(bytes, xld::Mode::Fragment);
        ASSERT_TRUE(d.ok());
        std::vector<std::string> n = names(d);
        std::vector<std::vector<size_t>> s = sides(d);
        ASSERT_EQ(s.size(), c.want.size());
        for (size_t k = 0; k < s.size(); ++k) {
            SCOPED_TRACE(k);
            const int back = c.want[k].first;
            ASSERT_GE(s[k][0], 3u);
            // Three ops before each BeginPage: the side command with its back flag, the booklet's
            // timestamp label and the Comment.
            EXPECT_EQ(n[s[k][0] - 3], area(15, back));
            EXPECT_EQ(n[s[k][0] - 2], "timestamp BeginPage(Booklet)");
            // Blank pages judged monochrome: the side carries code 1.
            ASSERT_EQ(n[s[k][0] - 1], "Comment");
            EXPECT_EQ(d.ops[s[k][0] - 1].find(0x81)->value.text(), "JVPC=01");
            EXPECT_EQ(d.ops[s[k][0]].find(0x36)->value.at(0), back); // DuplexPageSide
            // Command 12's first data byte is the recorded page it replays; in sub-booklets the
            // last two pages are areas 0 and 1 again, areas starting anew in each store.
            std::vector<int> replayed;
            for (size_t i : s[k])
                if (n[i].rfind(xld::commandName(12), 0) == 0) replayed.push_back(d.ops[i].data[0]);
            EXPECT_EQ(replayed, c.want[k].second);
        }
    }
}

TEST_F(Job, BannerSheetsAtTheStartOrTheEndOfTheJob) {
    for (WORD position : {1, 2}) {
        SCOPED_TRACE(position);
        auto bytes = print(
            2,
            [position](XLPDEV* p) {
                plain(p);
                // Position 1 puts the banner side first, 2 puts it last; the document is named
                // Letter so the banner's text can be found.
                p->printerData->bannerPosition = position;
            },
            u"Letter");
        xld::Dump d = xld::parse(bytes, xld::Mode::Raw);
        ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        std::vector<std::string> n = names(d);
        std::vector<std::vector<size_t>> s = sides(d);
        ASSERT_EQ(s.size(), 3u);
        const size_t banner = position == 1 ? 0 : 2;
        EXPECT_EQ(n[s[banner][0] - 2], "timestamp BeginPage(Banner)");
        // The banner side's last Text op; its 0xAB values are taken as UTF-16 units.
        std::u16string last;
        for (size_t i : s[banner])
            if (d.ops[i].name() == "Text") {
                last.clear();
                for (double ch : d.ops[i].find(0xAB)->value.v)
                    last += (char16_t)ch;
            }
        EXPECT_TRUE(last == u"Letter");
        // The banner's end label stands just before the side's EndPage.
        EXPECT_EQ(n[s[banner].back() - 1], "timestamp EndPage(Banner)");
    }
}

// Repeat, poster, booklet and banner jobs through the spool side, which
// replays the recorded areas: complete printer jobs with their sheet sides.
TEST_F(Job, ReplayedLayoutsReachThePortAsPrinterJobs) {
    ASSERT_TRUE(throughSpoolSide());
    struct Case {
        const char* what;
        int pages;
        std::function<void(XLPDEV*)> setup;
        size_t sides;
        std::function<bool(size_t)> inked;
    } cases[] = {
        {"repeat 2 x 2", 2,
         [](XLPDEV* p) {
             plain(p);
             p->devmode.layoutKind = 2;
             p->devmode.repeatCount = 2;
         },
         2, [](size_t) { return false; }},
        {"poster 2 x 2 with marks", 1,
         [](XLPDEV* p) {
             plain(p);
             p->devmode.layoutKind = 3;
             p->devmode.posterSize = 2;
             p->devmode.posterMarks = 1;
         },
         4, [](size_t) { return true; }},
        {"booklet of 5", 5, [](XLPDEV* p) { p->devmode.layoutKind = 4; }, 4,
         [](size_t) { return false; }},
        {"banner first", 1,
         [](XLPDEV* p) {
             plain(p);
             p->printerData->bannerPosition = 1;
         },
         2, [](size_t page) { return page == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // printBlank keeps the job id so the port bytes can be read.
        DWORD job = printBlank(c.pages, c.setup);
        ASSERT_NE(job, 0u);
        std::vector<uint8_t> port = portData(job);
        ASSERT_FALSE(port.empty());
        xld::Dump d = xld::parse(port, xld::Mode::Job);
        ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        EXPECT_EQ(d.sessions, 1u);
        EXPECT_EQ(d.pages, c.sides);
        EXPECT_EQ(d.privateCommands, 0u);

        // The printer prints every side: the blank pages stay blank, the
        // marks and the banner's text put ink on theirs.
        const std::string gpcl6 = qt::interpreter();
        if (gpcl6.empty()) continue;
        const std::string stem = fx.root() + "/layout";
        const std::string said = printJob(port, stem);
        for (size_t page = 1; page <= c.sides; ++page) {
            const std::string ppm = stem + std::to_string(page) + ".ppm";
            ASSERT_TRUE(std::filesystem::exists(ppm)) << page << "\n" << said;
            // Ink only where the case says: the poster's marks on every side, the banner on side 1
            // alone.
            EXPECT_EQ(inkOf(qt::readFile(ppm)).marked > 0, c.inked(page)) << page;
            // Removed so the next case starts without pictures.
            std::filesystem::remove(ppm);
        }
        // No side beyond the expected count.
        EXPECT_FALSE(std::filesystem::exists(stem + std::to_string(c.sides + 1) + ".ppm"));
    }
}

// Text in downloaded fonts, as outlines and as bitmaps (with simulated
// bold, and mirrored: the engine's bitmaps are mirrored already, so the
// printer must not mirror them again): one header a font, each glyph once
// (a composite with its components), a second run of the same glyphs
// downloading nothing, the fonts removed at the sheet's end; through the
// spool side the port gets a printer job the interpreter prints with ink.
TEST_F(Job, TextInDownloadedFontsReachesThePortAsAPrinterJob) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "font missing: " << path;
    ASSERT_TRUE(throughSpoolSide());
    const std::u16string wpath = qt::W(path);
    struct Case {
        LONG asBitmap;
        FLONG sims;
        const char* stem;
        // Multiplies the x scale, so -1 mirrors the glyphs.
        float sx = 1; // -1: mirrored
    };
    for (const Case& c :
         {Case{0, 0, "outline"}, Case{1, FO_SIM_BOLD, "bitmap"}, Case{1, 0, "mirrored", -1}}) {
        SCOPED_TRACE(c.stem);
        STANDIN_FONT_DESC fd{};
        fd.file = wpath.c_str();
        // 200 pixels an em, with x negated when mirrored.
        fd.xform = {c.sx * 200.0f / 2048, 0, 0, 200.0f / 2048};
        fd.flSim = c.sims;
        fd.resolution = {600, 600};
        FONTOBJ* font = Standin_CreateFont(&fd);
        ASSERT_NE(font, nullptr);
        STANDIN_STRING_DESC sd{};
        sd.font = font;
        // Six characters: Q, o, v, a, a space and Ä.
        sd.text = u"Qova \u00C4";
        sd.count = 6;
        sd.origin = {1600, 700};
        STROBJ* first = Standin_CreateString(&sd);
        // The same text 400 pixels lower, for the second run.
        sd.origin = {1600, 1100};
        STROBJ* second = Standin_CreateString(&sd);
        ASSERT_TRUE(first && second);

        STANDIN_DDI_DC* probe = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
        ASSERT_NE(probe, nullptr);
        VrmDevmode dm = ((XLPDEV*)Standin_DdiHostPdev(probe))->devmode;
        Standin_DdiHostDeleteDC(probe);
        dm.colorMode = 1;
        // ttAsBitmap 1 sends the glyphs as bitmaps, 0 as outlines.
        dm.ttAsBitmap = c.asBitmap;
        STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, &dm.dm);
        ASSERT_NE(dc, nullptr);
        const DWORD job = Standin_DdiHostStartDoc(dc, u"Doc");
        ASSERT_NE(job, 0u);
        ASSERT_TRUE(Standin_DdiHostStartPage(dc));
        BRUSHOBJ* fore = Standin_DdiHostCreateSolidBrush(dc, 0x000000);
        ASSERT_NE(fore, nullptr);
        POINTL origin{0, 0};
        // No clip, no extra or opaque rectangles and no background: only the foreground brush.
        EXPECT_TRUE(Standin_DdiHostTextOut(dc, first, font, nullptr, nullptr, nullptr, fore,
                                           nullptr, &origin, R2_COPYPEN));
        EXPECT_TRUE(Standin_DdiHostTextOut(dc, second, font, nullptr, nullptr, nullptr, fore,
                                           nullptr, &origin, R2_COPYPEN));
        EXPECT_TRUE(Standin_DdiHostEndPage(dc));
        EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
        Standin_DdiHostDeleteDC(dc);
        Standin_BrushDelete(fore);
        Standin_DeleteString(first);
        Standin_DeleteString(second);
        Standin_DeleteFont(font);

        xld::Dump d = xld::parse(spooled(job), xld::Mode::Raw);
        ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        EXPECT_EQ(opsNamed(d, "BeginFontHeader").size(), 1u);
        EXPECT_EQ(opsNamed(d, "RemoveFont").size(), 1u);
        std::vector<double> codes;
        size_t components = 0;
        for (const xld::Op* op : opsNamed(d, "ReadChar")) {
            // Attribute 0xA2 is the character code; 0xFFFF is counted as a component.
            const double code = op->find(0xA2)->value.at(0);
            if (code == 0xFFFF)
                ++components;
            else
                codes.push_back(code);
        }
        // Q, o, v, a, space and Ä, each once, in the order of the text.
        EXPECT_EQ(codes, (std::vector<double>{0, 1, 2, 3, 4, 5}));
        if (!c.asBitmap) {
            EXPECT_GE(components, 2u); // Ä is A with its diaeresis
        } else {
            EXPECT_EQ(components, 0u);
        }
        auto texts = opsNamed(d, "Text");
        ASSERT_EQ(texts.size(), 2u);
        // Both runs use the same codes, so the second downloads nothing.
        EXPECT_EQ(texts[0]->find(0xAB)->value.v, texts[1]->find(0xAB)->value.v);
        EXPECT_EQ(texts[0]->find(0xAB)->value.v, (std::vector<double>{0, 1, 2, 3, 4, 5}));

        const std::vector<uint8_t> port = portData(job);
        xld::Dump printed = xld::parse(port, xld::Mode::Job);
        ASSERT_TRUE(printed.ok()) << (printed.errors.empty() ? "" : printed.errors[0].message);
        const std::string gpcl6 = qt::interpreter();
        if (gpcl6.empty()) continue;
        printJob(port, fx.root() + "/" + c.stem);
        const Ink ink = inkOf(qt::readFile(fx.root() + "/" + c.stem + "1.ppm"));
        EXPECT_GT(ink.marked, 0u);
    }
}

// Downloaded fonts leave the printer at each sheet's end, at the job's end
// only with EXTRA_CLEAR_DL_FONTS, and inside every recorded page of a
// layout that replays its pages whatever the switch says; a ResetDC between
// pages keeps what the printer holds.
TEST_F(Job, DownloadedFontsLeaveThePrinterBySheetJobOrRecordedPage) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "font missing: " << path;
    ASSERT_TRUE(throughSpoolSide());
    const QovaRun run(path);
    ASSERT_NE(run.font, nullptr);
    ASSERT_NE(run.str, nullptr);
    FONTOBJ* font = run.font;
    STROBJ* str = run.str;
    struct Case {
        WORD layout;
        bool clear, reset;
        size_t headers; // one per download, one RemoveFont each
    } cases[] = {
        {0, false, false, 2}, {0, true, false, 1}, {0, true, true, 1}, {2, true, false, 2}};
    // Headers expected: two without the clear switch, one per sheet; one with it, across a ResetDC
    // as well; two again with the repeat layout, whose recorded pages each download.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "layout " << c.layout << " clear " << c.clear << " reset " << c.reset);
        STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
        ASSERT_NE(dc, nullptr);
        VrmDevmode dm = ((XLPDEV*)Standin_DdiHostPdev(dc))->devmode;
        Standin_DdiHostDeleteDC(dc);
        dm.colorMode = 1;
        dm.layoutKind = c.layout;
        // The repeat layout needs a count; 2 gives 2 x 2 cells.
        if (c.layout == 2) dm.repeatCount = 2;
        // The clear switch's bit, counted from EXTRA_HP_COMPATIBLE.
        if (c.clear) dm.ExtraField |= 1u << (EXTRA_CLEAR_DL_FONTS - EXTRA_HP_COMPATIBLE);
        dc = Standin_DdiHostCreateDC(drv, kPrinter, &dm.dm);
        ASSERT_NE(dc, nullptr);
        const DWORD job = Standin_DdiHostStartDoc(dc, u"Doc");
        ASSERT_NE(job, 0u);
        for (int page = 0; page < 2; ++page) {
            // ResetDC before the second page only, with the same record.
            if (page && c.reset) {
                ASSERT_TRUE(Standin_DdiHostResetDC(dc, &dm.dm));
            }
            ASSERT_TRUE(Standin_DdiHostStartPage(dc));
            // A brush per page, deleted after its text call.
            BRUSHOBJ* fore = Standin_DdiHostCreateSolidBrush(dc, 0x000000);
            POINTL origin{0, 0};
            EXPECT_TRUE(Standin_DdiHostTextOut(dc, str, font, nullptr, nullptr, nullptr, fore,
                                               nullptr, &origin, R2_COPYPEN));
            Standin_BrushDelete(fore);
            ASSERT_TRUE(Standin_DdiHostEndPage(dc));
        }
        EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
        Standin_DdiHostDeleteDC(dc);

        xld::Dump d = xld::parse(spooled(job), xld::Mode::Raw);
        ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        EXPECT_EQ(opsNamed(d, "BeginFontHeader").size(), c.headers);
        EXPECT_EQ(opsNamed(d, "RemoveFont").size(), c.headers);
        // Every page's Text follows a header or a font the printer still has.
        EXPECT_EQ(opsNamed(d, "Text").size(), 2u);
        // The port job must parse; where the interpreter exists it prints the job, printJob
        // checking its run.
        xld::Dump printed = xld::parse(portData(job), xld::Mode::Job);
        ASSERT_TRUE(printed.ok()) << (printed.errors.empty() ? "" : printed.errors[0].message);
        const std::string gpcl6 = qt::interpreter();
        if (!gpcl6.empty()) {
            printJob(portData(job), fx.root() + "/fonts");
        }
    }
}
