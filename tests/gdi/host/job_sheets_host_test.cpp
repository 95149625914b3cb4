// Whole jobs through the DDI host: sheets and documents, their order,
// duplex, copies, banners, papers, trays and bins, and failed output.
#include "job_host_fixture.h"

using namespace jobhost;

namespace {

// The BeginPage attributes that say where and on what a sheet is printed.
struct Media {
    int source = -1, size = -1;   // MediaSource, MediaSize; -1 when absent
    // These stay 0 when the first BeginPage has no CustomMediaSize, which is why the A4 default
    // cases expect 0 x 0 next to MediaSize 2.
    double width = 0, height = 0; // CustomMediaSize in CustomMediaSizeUnits 1 (mm)
    int bin = -1;                 // MediaDestination; -1 when absent
};

// Parses the whole stream but reads only its first BeginPage, so a later sheet on other media is
// never seen; any attribute that page lacks keeps the sentinel from Media.
Media mediaOf(const std::vector<uint8_t>& stream) {
    Media m;
    xld::Dump d = xld::parse(stream, xld::Mode::Raw);
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    for (const xld::Op& op : d.ops) {
        if (op.name() != "BeginPage") continue;
        if (const xld::Attr* a = op.find(0x26)) m.source = (int)a->value.at(0);
        if (const xld::Attr* a = op.find(0x25)) m.size = (int)a->value.at(0);
        if (const xld::Attr* a = op.find(0x24)) m.bin = (int)a->value.at(0);
        if (const xld::Attr* a = op.find(0x2F)) {
            m.width = a->value.at(0);
            m.height = a->value.at(1);
            const xld::Attr* units = op.find(0x30);
            // The && short-circuit turns a missing units attribute into a failed expectation
            // instead of a null dereference; a custom size is only accepted in units 1.
            EXPECT_TRUE(units && units->value.at(0) == 1);
        }
        // Stops at the first BeginPage, so the result describes one sheet only.
        break;
    }
    return m;
}

} // namespace

// Compares the full list of operator names, so any added, dropped or reordered operator for a
// single plain page fails here.
TEST_F(Job, OnePlainPageIsACompleteStreamInTheFixedOrder) {
    auto bytes = print(1, plain);
    xld::Dump d = xld::parse(bytes, xld::Mode::Raw);
    ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    auto n = names(d);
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
    // "Doc" is three UTF-16LE units, six bytes; no terminating zero pair follows.
    EXPECT_EQ(d.ops[1].data, (std::vector<uint8_t>{'D', 0, 'o', 0, 'c', 0}));
    const xld::Op* page = opsNamed(d, "BeginPage")[0];
    ASSERT_NE(page->find(0x34), nullptr); // SimplexPageMode
    EXPECT_EQ(page->find(0x34)->value.at(0), 0);
    EXPECT_EQ(page->find(0x35), nullptr);                             // no DuplexPageMode
    EXPECT_EQ(page->find(0x28)->value.at(0), 0);                      // Orientation
    EXPECT_EQ(opsNamed(d, "EndPage")[0]->find(0x31)->value.at(0), 1); // PageCopies
}

// With a null name the name command still goes out, holding two zero bytes, a single zero UTF-16
// unit, where "Doc" had no terminator at all.
TEST_F(Job, ADocumentWithoutANameSendsTwoZeroBytes) {
    auto bytes = print(1, plain, nullptr);
    xld::Dump d = xld::parse(bytes, xld::Mode::Raw);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.ops[1].data, (std::vector<uint8_t>{0, 0}));
}

TEST_F(Job, DefaultJobRecordsEachSheetAndReplaysItBehindItsColourComment) {
    // No setup callback, so the job keeps the default devmode, which records each sheet before
    // sending it.
    auto bytes = print(2, nullptr);
    // Recorded areas stand before their BeginPage in the raw stream: the
    // spool side replays them behind it, so page nesting is not checked here.
    xld::Dump d = xld::parse(bytes, xld::Mode::Fragment);
    ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    auto n = names(d);
    const std::string ts = xld::commandName(8);
    // The 18 names of one sheet; sheet s starts at index 5 + 18 * s, so sheet 0 spans 5..22 and
    // sheet 1 spans 23..40.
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
    // 5 + 2 * 18 = 41 names at least, so both slices below stay in range.
    ASSERT_GE(n.size(), 5 + 2 * sheet.size());
    for (size_t s = 0; s < 2; ++s)
        EXPECT_EQ(std::vector<std::string>(n.begin() + 5 + s * sheet.size(),
                                           n.begin() + 5 + (s + 1) * sheet.size()),
                  sheet)
            << "sheet " << s;
    // Each Comment in the stream, one per sheet here, must carry exactly the text "JVPC=01".
    for (const xld::Op* c : opsNamed(d, "Comment"))
        EXPECT_EQ(c->find(0x81)->value.text(), "JVPC=01");
}

TEST_F(Job, DuplexSidesAlternateFrontAndBack) {
    auto bytes = print(3, [](XLPDEV* p) {
        plain(p);
        p->devmode.dm.dmDuplex = 2;
    });
    xld::Dump d = xld::parse(bytes, xld::Mode::Raw);
    ASSERT_TRUE(d.ok());
    std::vector<int> starts;
    for (const xld::Op& op : d.ops)
        if (op.tag == 0xFF && op.find(0xFF)->value.at(0) == 15) starts.push_back(op.data[0]);
    // Three duplex pages give sides front, back, front.
    EXPECT_EQ(starts, (std::vector<int>{0, 1, 0}));
    auto pages = opsNamed(d, "BeginPage");
    ASSERT_EQ(pages.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // A duplex page carries DuplexPageMode instead of SimplexPageMode, and its DuplexPageSide
        // is 1 only on the second page.
        EXPECT_EQ(pages[i]->find(0x34), nullptr) << i;
        ASSERT_NE(pages[i]->find(0x35), nullptr) << i;
        EXPECT_EQ(pages[i]->find(0x35)->value.at(0), 1) << i;
        EXPECT_EQ(pages[i]->find(0x36)->value.at(0), i == 1 ? 1 : 0) << i;
    }
}

TEST_F(Job, CopiesGoIntoPageCopiesUnlessTheDriverCollates) {
    for (auto [collate, want] : {std::pair<LONG, int>{0, 3}, {1, 1}}) {
        // The binding is copied into its own capture because a structured binding cannot be
        // captured by name before C++20.
        auto bytes = print(1, [collate = collate](XLPDEV* p) {
            plain(p);
            p->copyCount = 3;
            p->devmode.collate = collate;
        });
        xld::Dump d = xld::parse(bytes, xld::Mode::Raw);
        ASSERT_TRUE(d.ok());
        auto ends = opsNamed(d, "EndPage");
        ASSERT_EQ(ends.size(), 1u);
        // Without collation the three copies go into PageCopies; with collate set the page says 1.
        EXPECT_EQ(ends[0]->find(0x31)->value.at(0), want) << collate;
    }
}

// Three pages two-up fill one side with pages 1 and 2 and leave page 3 alone on a second side,
// which EndDoc has to close.
TEST_F(Job, TwoUpEndsAHalfFilledSideAtTheEndOfTheDocument) {
    auto bytes = print(3, [](XLPDEV* p) {
        plain(p);
        p->devmode.nupCode = 2;
    });
    xld::Dump d = xld::parse(bytes, xld::Mode::Raw);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(opsNamed(d, "BeginPage").size(), 2u);
    EXPECT_EQ(opsNamed(d, "EndPage").size(), 2u);
    auto n = names(d);
    // After the last EndPage come CloseDataSource, the EndSession command and EndSession, so that
    // EndPage sits fourth from the end.
    EXPECT_EQ(n[n.size() - 4], "EndPage"); // the half-filled side, before the session end
}

TEST_F(Job, ABannerJobKeepsItsOwnCopyOfThePaperFromTheFirstPage) {
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    auto* p = (XLPDEV*)Standin_DdiHostPdev(dc);
    ASSERT_NE(p->printerData, nullptr);
    p->printerData->bannerPosition = 1;
    ASSERT_NE(Standin_DdiHostStartDoc(dc, u"Doc"), 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_NE(p->outForm.paper, nullptr);
    ASSERT_NE(p->bannerForm.paper, nullptr);
    // A different pointer with the same form id and width shows the banner's paper is a separate
    // copy of the first page's paper, not a shared one.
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
    // Output position and page count are taken while a page is open, so the second start can be
    // checked for writing no byte and counting no page.
    BYTE* pos = p->xl.outbuf.pos;
    LONG pages = p->logicalPage;
    using StartPage = BOOL (*)(SURFOBJ*);
    // The driver's StartPage entry is fetched by its index and called directly on the DC's
    // surface.
    auto startPage =
        reinterpret_cast<StartPage>((void*)Standin_DdiHostFunction(drv, INDEX_DrvStartPage));
    ASSERT_NE(startPage, nullptr);
    EXPECT_TRUE(startPage(Standin_DdiHostSurface(dc)));
    EXPECT_EQ(p->xl.outbuf.pos, pos);
    EXPECT_EQ(p->logicalPage, pages);
    EXPECT_TRUE(Standin_DdiHostEndPage(dc));
    // Once the output-failed flag is set, StartPage returns FALSE and the document end reports
    // failure too.
    p->xl.flStatus |= XLPDEV_OUTPUT_FAILED;
    EXPECT_FALSE(startPage(Standin_DdiHostSurface(dc)));
    EXPECT_FALSE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
}

TEST_F(Job, UserSizesArePrintedOnTheirOwnSize) {
    // The form the user interface keeps for user-defined size 1, at the
    // model's default paper until the user defines the size.
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, &all));
    std::u16string stored = u"CustomUser Size 1";
    // FORM_INFO_1W sizes are in thousandths of a millimetre: a 210 x 297 mm form with a 4.2 mm
    // inset imageable rectangle, the size the by-name-alone cases expect.
    FORM_INFO_1W form{FORM_USER, stored.data(), {210000, 297000}, {4200, 4200, 205800, 292800}};
    ASSERT_TRUE(AddFormW(printer, 1, (LPBYTE)&form));
    ClosePrinter(printer);

    // Clears every paper field and sets only the given ones; dmPaperWidth and dmPaperLength are in
    // tenths of a millimetre, so 2000 x 2500 becomes the expected 200 x 250 mm, and 256 is
    // DMPAPER_USER.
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
             custom(dm, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
             dm.dm.dmPaperSize = 264;
         },
         {1, -1, 200, 250}},
        {"user size 1 by name with its size",
         [&](VrmDevmode& dm) {
             custom(dm, DM_FORMNAME | DM_PAPERWIDTH | DM_PAPERLENGTH);
             CopyStringW(dm.dm.dmFormName, u"User Size 1", 32);
         },
         {1, -1, 200, 250}},
        {"user size 1 by name alone: its form's size",
         [&](VrmDevmode& dm) {
             custom(dm, DM_FORMNAME);
             CopyStringW(dm.dm.dmFormName, u"User Size 1", 32);
         },
         {1, -1, 210, 297}},
        {"on the bypass tray",
         [&](VrmDevmode& dm) {
             custom(dm, DM_PAPERWIDTH | DM_PAPERLENGTH);
             // Input tray 4 gives MediaSource 3, the same result as tray 4 in the tray test below.
             dm.inputTray = 4;
         },
         {3, -1, 200, 250}},
        {"output paper user size 1",
         [&](VrmDevmode& dm) {
             custom(dm, DM_PAPERWIDTH | DM_PAPERLENGTH);
             dm.outputPaper = 262;
         },
         {1, -1, 200, 250}},
        {"a fixed paper on output paper user size 1: its form's size",
         [&](VrmDevmode& dm) {
             custom(dm, DM_FORMNAME);
             CopyStringW(dm.dm.dmFormName, u"A3", 32);
             // A3 named by form, but output paper 262 gives the stored form's 210 x 297 mm instead
             // of A3.
             dm.outputPaper = 262;
         },
         {1, -1, 210, 297}},
        {"outside the user range: the default",
         [&](VrmDevmode& dm) {
             custom(dm, DM_PAPERWIDTH | DM_PAPERLENGTH);
             // 3100 tenths is 310 mm wide; the expected result is the default MediaSize 2 with no
             // custom size.
             dm.dm.dmPaperWidth = 3100;
         },
         {1, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        Media m = mediaOf(printWith(c.change));
        EXPECT_EQ(m.source, c.want.source) << c.what;
        EXPECT_EQ(m.size, c.want.size) << c.what;
        // Custom sizes are compared in millimetres to within 0.01.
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
    for (const Case& c : cases) {
        Media m = mediaOf(printWith([&](VrmDevmode& dm) {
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
    // The driver's SendPage entry is fetched by index and called on the surface after the page has
    // already ended.
    auto sendPage =
        reinterpret_cast<SendPage>((void*)Standin_DdiHostFunction(drv, INDEX_DrvSendPage));
    ASSERT_NE(sendPage, nullptr);
    DWORD job = Standin_DdiHostStartDoc(dc, u"Doc");
    ASSERT_NE(job, 0u);
    // Before the first page and after a page's end: TRUE, and no byte.
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    BYTE* pos = p->xl.outbuf.pos;
    LONG physical = p->physicalPage;
    EXPECT_TRUE(sendPage(Standin_DdiHostSurface(dc)));
    EXPECT_EQ(p->xl.outbuf.pos, pos);
    // No byte and no physical page are added, and the spooled stream below still holds a single
    // EndPage.
    EXPECT_EQ(p->physicalPage, physical);
    EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);

    xld::Dump d = xld::parse(spooled(job), xld::Mode::Raw);
    ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    EXPECT_EQ(opsNamed(d, "EndPage").size(), 1u);
}

TEST_F(Job, ADocumentWhoseLastFlushFailsReportsFailure) {
    // The fault set on the printer makes the spool write fail; the page stays in the buffer until
    // the final flush.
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
    auto endDoc = reinterpret_cast<EndDoc>((void*)Standin_DdiHostFunction(drv, INDEX_DrvEndDoc));
    ASSERT_NE(endDoc, nullptr);
    // The driver's own EndDoc returns FALSE when that flush fails, and the host's EndDoc then
    // reports FALSE as well.
    EXPECT_FALSE(endDoc(Standin_DdiHostSurface(dc), 0));
    EXPECT_FALSE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
    Standin_SetSpoolFaults(kPrinter, nullptr);
}

// With one-sheet sub-booklets, each sub-booklet holds four pages, so eight pages make two of them.
TEST_F(Job, BookletOfSingleSheetSubBookletsStartsANewStoreAfterEveryFourthPage) {
    auto bytes = print(8, [](XLPDEV* p) {
        plain(p);
        p->devmode.layoutKind = 4;
        p->devmode.subBooklets = 1;
        p->devmode.sheetsPerSubBooklet = 1;
    });
    xld::Dump d = xld::parse(bytes, xld::Mode::Fragment);
    ASSERT_TRUE(d.ok());
    std::vector<std::string> n = names(d);
    std::vector<size_t> opens;
    std::vector<std::string> areas;
    for (size_t i = 0; i < n.size(); ++i) {
        if (n[i] == xld::commandName(9)) opens.push_back(i);
        // rfind(x, 0) == 0 is a prefix test: it matches the command name with any area number
        // after it.
        if (n[i].rfind(xld::commandName(10), 0) == 0) areas.push_back(n[i]);
    }
    // One store for the job's start, then one after pages 4 and 8.
    EXPECT_EQ(opens.size(), 3u);
    ASSERT_EQ(areas.size(), 8u);
    // Area numbers start again in each store.
    for (size_t k = 0; k < 8; ++k)
        EXPECT_EQ(areas[k], std::string(xld::commandName(10)) + " " + std::to_string(k % 4));
}
