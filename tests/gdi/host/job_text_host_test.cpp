// Whole jobs through the DDI host: text in downloaded fonts and when the
// fonts leave the printer.
#include "job_host_fixture.h"

using namespace jobhost;

// Each case makes its own font and two strings, prints both strings with one black brush on a
// single page, and then checks the ops in the dump. It also checks the bytes that reached the
// port, and the printed image when an interpreter is present.
TEST_F(Job, TextInDownloadedFontsReachesThePortAsAPrinterJob) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Without this font file on the machine, the test is skipped rather than failed.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "font missing: " << path;
    // If this fails, the test stops before any font, string or DC exists, so nothing is left to
    // free.
    ASSERT_TRUE(throughSpoolSide());
    const std::u16string wpath = qt::W(path);
    struct Case {
        LONG asBitmap;
        FLONG sims;
        const char* stem;
        // Multiplies only the x scale of the transform, so -1 flips the glyphs horizontally.
        float sx = 1; // -1: mirrored
    };
    // The three cases are an outline download with no simulation, a bitmap download with bold
    // simulation, and a bitmap download mirrored in x.
    for (const Case& c :
         {Case{0, 0, "outline"}, Case{1, FO_SIM_BOLD, "bitmap"}, Case{1, 0, "mirrored", -1}}) {
        SCOPED_TRACE(c.stem);
        STANDIN_FONT_DESC fd{};
        fd.file = wpath.c_str();
        // 200.0f / 2048 is about 0.0977, so 2048 font units come out as 200 device units. In the
        // mirrored case the x entry becomes about -0.0977.
        fd.xform = {c.sx * 200.0f / 2048, 0, 0, 200.0f / 2048};
        fd.flSim = c.sims;
        fd.resolution = {600, 600};
        FONTOBJ* font = Standin_CreateFont(&fd);
        ASSERT_NE(font, nullptr);
        STANDIN_STRING_DESC sd{};
        sd.font = font;
        sd.text = u"Qova \u00C4";
        // Six UTF-16 units: Q, o, v, a, space and the precomposed Ä, which is a single unit.
        sd.count = 6;
        sd.origin = {1600, 700};
        STROBJ* first = Standin_CreateString(&sd);
        // The descriptor is reused with only the origin moved 400 units down, so both strings
        // share the font, the text and the count.
        sd.origin = {1600, 1100};
        STROBJ* second = Standin_CreateString(&sd);
        ASSERT_TRUE(first && second);

        // This DC exists only to read the driver's merged default devmode. That devmode is copied
        // by value before the DC is deleted, so the edits below start from the driver's own
        // defaults.
        STANDIN_DDI_DC* probe = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
        ASSERT_NE(probe, nullptr);
        VrmDevmode dm = ((XLPDEV*)Standin_DdiHostPdev(probe))->devmode;
        Standin_DdiHostDeleteDC(probe);
        dm.colorMode = 1;
        dm.ttAsBitmap = c.asBitmap;
        // The real DC is created from the edited copy, which turns color mode on and sets the
        // case's TrueType-as-bitmap choice.
        STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, &dm.dm);
        ASSERT_NE(dc, nullptr);
        const DWORD job = Standin_DdiHostStartDoc(dc, u"Doc");
        ASSERT_NE(job, 0u);
        ASSERT_TRUE(Standin_DdiHostStartPage(dc));
        BRUSHOBJ* fore = Standin_DdiHostCreateSolidBrush(dc, 0x000000);
        ASSERT_NE(fore, nullptr);
        POINTL origin{0, 0};
        EXPECT_TRUE(Standin_DdiHostTextOut(dc, first, font, nullptr, nullptr, nullptr, fore,
                                           nullptr, &origin, R2_COPYPEN));
        EXPECT_TRUE(Standin_DdiHostTextOut(dc, second, font, nullptr, nullptr, nullptr, fore,
                                           nullptr, &origin, R2_COPYPEN));
        // The job is finished first and the objects freed after it. The ASSERT on the dump comes
        // only after the frees, so a bad dump leaks nothing.
        xld::Dump d = finishJob(dc, job);
        Standin_BrushDelete(fore);
        Standin_DeleteString(first);
        Standin_DeleteString(second);
        Standin_DeleteFont(font);
        ASSERT_TRUE(d.ok());
        // Two TextOut calls but one header: the second string reuses the font already downloaded.
        // Its single RemoveFont pairs with that single download.
        EXPECT_EQ(opsNamed(d, "BeginFontHeader").size(), 1u);
        EXPECT_EQ(opsNamed(d, "RemoveFont").size(), 1u);
        std::vector<double> codes;
        size_t components = 0;
        for (const xld::Op* op : opsNamed(d, "ReadChar")) {
            // Attribute 0xA2 holds the character code. 0xFFFF is counted as a component glyph and
            // kept out of the code list.
            const double code = op->find(0xA2)->value.at(0);
            if (code == 0xFFFF)
                ++components;
            else
                codes.push_back(code);
        }
        // Q, o, v, a, space and Ä, each once, in the order of the text.
        EXPECT_EQ(codes, (std::vector<double>{0, 1, 2, 3, 4, 5}));
        // Only outline downloads carry component glyphs; the bitmap downloads must have none.
        if (!c.asBitmap) {
            EXPECT_GE(components, 2u); // Ä is A with its diaeresis
        } else {
            EXPECT_EQ(components, 0u);
        }
        auto texts = opsNamed(d, "Text");
        ASSERT_EQ(texts.size(), 2u);
        // Both Text ops must carry the same codes, 0 to 5. The glyphs downloaded for the first
        // string are reused, not sent again, for the second.
        EXPECT_EQ(texts[0]->find(0xAB)->value.v, texts[1]->find(0xAB)->value.v);
        EXPECT_EQ(texts[0]->find(0xAB)->value.v, (std::vector<double>{0, 1, 2, 3, 4, 5}));

        // The port bytes must parse as a whole job, on top of the dump checks above.
        const std::vector<uint8_t> port = portData(job);
        xld::Dump printed = xld::parse(port, xld::Mode::Job);
        ASSERT_TRUE(printed.ok()) << (printed.errors.empty() ? "" : printed.errors[0].message);
        const std::string gpcl6 = qt::interpreter();
        // With no interpreter, this case ends here and the loop moves on to the next case.
        if (gpcl6.empty()) continue;
        printJob(port, fx.root() + "/" + c.stem);
        // Reads the first page image, named from the case stem plus "1.ppm", and requires some
        // marked pixels.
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
    // All four cases share this one font and string; QovaRun owns them for the whole test.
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
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "layout " << c.layout << " clear " << c.clear << " reset " << c.reset);
        STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
        ASSERT_NE(dc, nullptr);
        // The same probe step as the first test: copy the default devmode, drop the probe DC, then
        // create the real DC from the edited copy.
        VrmDevmode dm = ((XLPDEV*)Standin_DdiHostPdev(dc))->devmode;
        Standin_DdiHostDeleteDC(dc);
        dm.colorMode = 1;
        dm.layoutKind = c.layout;
        if (c.layout == 2) dm.repeatCount = 2;
        // The switch's bit is its offset from EXTRA_HP_COMPATIBLE within ExtraField.
        if (c.clear) dm.ExtraField |= 1u << (EXTRA_CLEAR_DL_FONTS - EXTRA_HP_COMPATIBLE);
        dc = Standin_DdiHostCreateDC(drv, kPrinter, &dm.dm);
        ASSERT_NE(dc, nullptr);
        const DWORD job = Standin_DdiHostStartDoc(dc, u"Doc");
        ASSERT_NE(job, 0u);
        for (int page = 0; page < 2; ++page) {
            if (page && c.reset) {
                // ResetDC runs only before the second page, and with the same devmode, so the only
                // thing in question is what the printer keeps.
                ASSERT_TRUE(Standin_DdiHostResetDC(dc, &dm.dm));
            }
            ASSERT_TRUE(Standin_DdiHostStartPage(dc));
            BRUSHOBJ* fore = Standin_DdiHostCreateSolidBrush(dc, 0x000000);
            POINTL origin{0, 0};
            EXPECT_TRUE(Standin_DdiHostTextOut(dc, str, font, nullptr, nullptr, nullptr, fore,
                                               nullptr, &origin, R2_COPYPEN));
            Standin_BrushDelete(fore);
            ASSERT_TRUE(Standin_DdiHostEndPage(dc));
        }
        EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
        Standin_DdiHostDeleteDC(dc);

        // The spooled stream is parsed raw to count font ops. The port bytes are parsed below as a
        // job.
        xld::Dump d = xld::parse(spooled(job), xld::Mode::Raw);
        ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        EXPECT_EQ(opsNamed(d, "BeginFontHeader").size(), c.headers);
        EXPECT_EQ(opsNamed(d, "RemoveFont").size(), c.headers);
        // Every page's Text follows a header or a font the printer still has.
        EXPECT_EQ(opsNamed(d, "Text").size(), 2u);
        xld::Dump printed = xld::parse(portData(job), xld::Mode::Job);
        ASSERT_TRUE(printed.ok()) << (printed.errors.empty() ? "" : printed.errors[0].message);
        const std::string gpcl6 = qt::interpreter();
        if (!gpcl6.empty()) {
            // Both cases write their images under the same "fonts" prefix, so each case overwrites
            // the one before.
            printJob(portData(job), fx.root() + "/fonts");
        }
    }
}
