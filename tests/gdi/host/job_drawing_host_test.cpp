// Whole jobs through the DDI host: the drawing calls (paths, blits, brushes,
// text clips) read back with the dumper and through the spool side to the
// port.
#include "job_host_fixture.h"

using namespace jobhost;

// The host's call log is cleared just before the drawing calls, so DC, brush and surface creation
// leave no entries and the log holds only what the calls below reach in the renderer, in call
// order.
TEST_F(Job, EveryHookedDrawingEntryIsReachedThroughTheHost) {
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(Standin_DdiHostStartDoc(dc, u"Draw"), 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));

    // Curves and a geometric pen: what the renderer's DEVINFO claims.
    PATHOBJ* path = Standin_PathCreate();
    // These are raw FIX values, not pixels: with F() multiplying by 16, 320 is pixel 20 and 480 is
    // pixel 30, so the curve stays within a few dozen pixels of the origin.
    const POINTFIX c[3] = {{320, 0}, {480, 160}, {480, 320}};
    Standin_PathMoveTo(path, 0, 0);
    Standin_PathBezierTo(path, c);
    Standin_PathCloseFigure(path);
    // dst is 8 by 8, the same size as src and the 8 by 8 bitmap, so the blits and the stretch copy
    // whole images without scaling.
    RECTL page{0, 0, 4000, 4000}, dst{16, 16, 24, 24}, src{0, 0, 8, 8};
    POINTL at{0, 0};
    CLIPOBJ* clip = Standin_ClipCreateRect(&page);
    XFORML m{1, 0, 0, 1, 0, 0};
    XFORMOBJ* xform = Standin_XformCreate(&m);
    XLATEOBJ* xlate = Standin_XlateCreate(STANDIN_XLATE_IDENTITY);
    HBITMAP hbm = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_24BPP, 0, nullptr);
    SURFOBJ* bitmap = EngLockSurface((HSURF)hbm);
    // Both brushes belong to the DC and must be deleted before it is.
    BRUSHOBJ* solid = Standin_DdiHostCreateSolidBrush(dc, 0x0000FF);
    BRUSHOBJ* hatch = Standin_DdiHostCreateHatchBrush(dc, HS_CROSS, 0, 0xFFFFFF);
    LINEATTRS pen{};
    pen.fl = LA_GEOMETRIC;
    pen.elWidth.e = 3.0f;

    // Everything logged before this point is dropped, so want lists only the eight entries below.
    Standin_DdiHostClearCalls(drv);
    Standin_DdiHostBitBlt(dc, bitmap, nullptr, clip, xlate, &dst, &at, nullptr, solid, &at, 0xCCCC);
    Standin_DdiHostStretchBlt(dc, bitmap, nullptr, clip, xlate, nullptr, nullptr, &dst, &src,
                              nullptr, 3);
    Standin_DdiHostCopyBits(dc, bitmap, clip, xlate, &dst, &at);
    // ReadBits is logged as INDEX_DrvCopyBits, which is why want holds CopyBits twice.
    Standin_DdiHostReadBits(dc, bitmap, nullptr, xlate, &src, &at);
    Standin_DdiHostStrokePath(dc, path, clip, xform, solid, &at, &pen, R2_COPYPEN);
    Standin_DdiHostFillPath(dc, path, clip, solid, &at, R2_COPYPEN, FP_WINDINGMODE);
    Standin_DdiHostStrokeAndFillPath(dc, path, clip, xform, solid, &pen, solid, &at, R2_COPYPEN,
                                     FP_ALTERNATEMODE);
    // Only this lookup of the hatch brush adds INDEX_DrvRealizeBrush to the expected log; the
    // solid brush used in the calls above adds none.
    BRUSHOBJ_pvGetRbrush(hatch);

    const std::vector<ULONG> want = {INDEX_DrvBitBlt,
                                     INDEX_DrvStretchBlt,
                                     INDEX_DrvCopyBits,
                                     INDEX_DrvCopyBits,
                                     INDEX_DrvStrokePath,
                                     INDEX_DrvFillPath,
                                     INDEX_DrvStrokeAndFillPath,
                                     INDEX_DrvRealizeBrush};
    // Two-call pattern: a null buffer with size 0 returns the number of entries, and the second
    // call fills a buffer of that size.
    std::vector<STANDIN_DDI_CALL> log(Standin_DdiHostCalls(drv, nullptr, 0));
    Standin_DdiHostCalls(drv, log.data(), (ULONG)log.size());
    // An assertion rather than an expectation, so the loop below never indexes want past its end.
    ASSERT_EQ(log.size(), want.size());
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].iFunc, want[i]) << i;
        EXPECT_FALSE(log[i].refused) << i; // the renderer hooked it and claims what it needs
        // Each call must carry the pdev of this DC, not a default or zero one.
        EXPECT_EQ(log[i].dhpdev, Standin_DdiHostPdev(dc)) << i;
    }

    // Resources are released before EndPage and EndDoc, so ending the job does not depend on them.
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
    // The COLORREF 0x0000FF (red) comes back as the device value 0x00FF0000.
    const ULONG red = Standin_DdiHostDeviceColor(dc, 0x0000FF);
    EXPECT_EQ(red, 0x00FF0000u); // blue in the low byte
    HBITMAP hbm = EngCreateBitmap(SIZEL{3, 2}, 0, BMF_8BPP, 0, nullptr);
    SURFOBJ* bits = EngLockSurface((HSURF)hbm);
    // Each pixel holds its own index x + 3y, so row 0 is 0,1,2 and row 1 is 3,4,5, and any
    // misplaced row or column shows up as a wrong value.
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 3; ++x)
            Standin_BitmapSetPixel(bits, x, y, (ULONG)(x + 3 * y));
    // Index 0 translates to the device red and index 1 to 0x00123456; the table has only two
    // entries.
    const ULONG table[2] = {red, 0x00123456};
    XLATEOBJ* xlate = Standin_XlateCreateTable(table, 2);
    BRUSHOBJ* pattern = Standin_DdiHostCreatePatternBrush(dc, bits, xlate, HS_DDI_MAX);

    auto* h = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(hatch));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->style, (ULONG)HS_DIAGCROSS);
    EXPECT_EQ(h->paletteCount, 2u);
    // The hatch palette holds background first (white) and foreground second (the device red from
    // above).
    EXPECT_EQ(RBrushPaletteEntry(h, 0), 0x00FFFFFFu);
    EXPECT_EQ(RBrushPaletteEntry(h, 1), red);

    auto* p = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(pattern));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->format, (ULONG)BMF_8BPP);
    // An 8bpp pattern gets a full 256-entry palette even though the table has two entries.
    EXPECT_EQ(p->paletteCount, 256u);
    EXPECT_EQ(RBrushPaletteEntry(p, 1), 0x00123456u);
    // Entries past the table's length are zero.
    EXPECT_EQ(RBrushPaletteEntry(p, 2), 0u);
    // The engine's bottom-up bitmap arrives top row first.
    EXPECT_EQ(RBrushBits(p)[0], 0);
    // Rows of 3 pixels are padded to 4 bytes, so index 4 is the first pixel of row y = 1, which
    // was set to 0 + 3·1 = 3.
    EXPECT_EQ(RBrushBits(p)[4], 3);

    // The log is not cleared in this test, so it holds every recorded call since SetUp, including
    // creation of the DC and the brushes.
    std::vector<STANDIN_DDI_CALL> log(Standin_DdiHostCalls(drv, nullptr, 0));
    Standin_DdiHostCalls(drv, log.data(), (ULONG)log.size());
    int realised = 0;
    for (const STANDIN_DDI_CALL& c : log)
        if (c.iFunc == INDEX_DrvRealizeBrush) {
            ++realised;
            EXPECT_EQ(c.result, TRUE);
        }
    // One successful realisation for each of the two brushes; a repeated or missing realisation
    // changes this count.
    EXPECT_EQ(realised, 2);

    Standin_BrushDelete(pattern);
    Standin_BrushDelete(hatch);
    Standin_XlateDelete(xlate);
    EngUnlockSurface(bits);
    EngDeleteSurface((HSURF)hbm);
    Standin_DdiHostDeleteDC(dc);
}

// Strokes, fills and clips of two pages through the spool side: the port
// receives a complete printer job whose clips are sent once per change and
// again on a new page, with nothing of the private extensions left.
TEST_F(Job, DrawnPagesReachThePortAsAPrinterJob) {
    // The printer's jobs are sent on to the port, so portData and Standin_GetJobResult below have
    // something to answer.
    ASSERT_TRUE(throughSpoolSide());

    const RECTL inner{200, 200, 1000, 800};
    // Two rectangles make the region complex, which is why sendRegion has two RectanglePath and
    // CloseSubPath pairs.
    const RECTL region[2] = {{100, 1000, 900, 1600}, {900, 1200, 1700, 2000}};
    XFORML identity{1, 0, 0, 1, 0, 0};
    XFORMOBJ* xform = Standin_XformCreate(&identity);
    CLIPOBJ* rect = Standin_ClipCreateRect(&inner);
    CLIPOBJ* complex = Standin_ClipCreateRegion(region, 2);
    const RECTL page{0, 0, 4000, 4000};
    CLIPOBJ* trivial = Standin_ClipCreateTrivial(&page);
    // Closed figures give CloseSubPath in the fill sequence; the open zigzag gives a stroke
    // without one.
    PATHOBJ* triangle = polygon({{150, 1050}, {1600, 1300}, {400, 1900}}, true);
    PATHOBJ* zigzag = polygon({{120, 1100}, {500, 1500}, {900, 1100}, {1300, 1900}}, false);
    PATHOBJ* square = polygon({{100, 100}, {700, 100}, {700, 700}, {100, 700}}, true);
    PATHOBJ* curve = Standin_PathCreate();
    // F converts pixels to FIX, so F(600) is 9600.
    const POINTFIX c[3] = {{F(600), F(250)}, {F(1100), F(500)}, {F(700), F(850)}};
    Standin_PathMoveTo(curve, F(300), F(300));
    Standin_PathBezierTo(curve, c);
    Standin_PathCloseFigure(curve);
    // The clip after BeginPage is the page's already: the spool side drops
    // the renderer's SetClipToPage there.
    const std::vector<std::string> sendRegion = {"NewPath",       "RectanglePath", "CloseSubPath",
                                                 "RectanglePath", "CloseSubPath",  "SetClipMode",
                                                 "SetClipReplace"};
    const std::vector<std::string> fill = {"NewPath", "SetCursor", "LinePath", "CloseSubPath",
                                           "PaintPath"};
    // The stroke has no CloseSubPath because zigzag was built open.
    const std::vector<std::string> stroke = {"NewPath", "SetCursor", "LinePath", "PaintPath"};
    std::vector<std::string> first = sendRegion;
    first.insert(first.end(), fill.begin(), fill.end());
    first.insert(first.end(), stroke.begin(), stroke.end()); // the same region: not sent again
    // The square (100 to 700) cut to inner (200,200,1000,800) is 200,200,700,700, sent as one
    // Rectangle after the clip returns to the page.
    for (const char* op : {"SetClipRectangle", "NewPath", "SetCursor", "BezierPath", "CloseSubPath",
                           "PaintPath",                   // a rectangle the curve leaves
                           "SetClipToPage", "Rectangle"}) // the square cut to the rectangle
        first.push_back(op);
    first.insert(first.end(), stroke.begin(), stroke.end()); // trivial: the page's clip stays
    // Page two starts from the page clip, so the complex region is sent in full again even though
    // it matches page one's last region.
    std::vector<std::string> second = sendRegion;            // a new page forgets the region
    second.insert(second.end(), fill.begin(), fill.end());
    const std::vector<std::vector<std::string>> want = {first, second};

    // The same drawing runs twice, with colour judged and with plain(), and both runs must give
    // the same operators in want; only the rendered colour differs.
    for (bool judged : {false, true}) {
        SCOPED_TRACE(judged ? "colour judged" : "plain");
        STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
        ASSERT_NE(dc, nullptr);
        if (!judged) plain((XLPDEV*)Standin_DdiHostPdev(dc));
        BRUSHOBJ* red = Standin_DdiHostCreateSolidBrush(dc, 0x0000FF);
        BRUSHOBJ* blue = Standin_DdiHostCreateSolidBrush(dc, 0xFF0000);
        // thin is left zeroed, so it is not geometric; wide is geometric with width 12.
        LINEATTRS thin{};
        LINEATTRS wide{};
        wide.fl = LA_GEOMETRIC;
        wide.elWidth.e = 12.0f;
        POINTL at{0, 0};
        // The job id from StartDoc is kept to fetch the job result and the port bytes after the DC
        // is gone.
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
        // The trivial clip adds no clip operator, because the page clip already in force stays.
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

        // The job must have run through the user-mode driver, finished without an error and been
        // marked printed.
        STANDIN_JOB_RESULT r{};
        ASSERT_TRUE(Standin_GetJobResult(job, &r));
        EXPECT_TRUE(r.UserModeDriver);
        EXPECT_EQ(r.Error, 0u);
        EXPECT_TRUE(r.Status & JOB_STATUS_PRINTED);
        const std::vector<uint8_t> port = portData(job);
        ASSERT_FALSE(port.empty());

        // Job mode parses the port bytes, PJL included, so d.pjl can be checked; spooled streams
        // are parsed in Raw mode instead.
        xld::Dump d = xld::parse(port, xld::Mode::Job);
        ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        EXPECT_FALSE(d.pjl.empty());
        EXPECT_EQ(d.sessions, 1u);
        EXPECT_EQ(d.pages, 2u);
        // names() reads tag 0xFF as a private command, so neither that tag nor an attribute with
        // id 0xFE may remain in what reaches the port.
        EXPECT_EQ(d.privateCommands, 0u);
        for (const xld::Op& op : d.ops) {
            EXPECT_NE(op.tag, 0xFF) << op.offset;
            EXPECT_EQ(op.find(0xFE), nullptr) << op.offset;
        }
        // shapesByPage keeps only path, shape and clip operators and renames the relative path
        // operators, so the comparison is independent of how points are encoded.
        EXPECT_EQ(shapesByPage(d), want);

        const std::string gpcl6 = qt::interpreter();
        // Without the interpreter only the stream checks apply; continue goes on to the next run,
        // and no picture files exist to remove.
        if (gpcl6.empty()) continue;
        // Renders at 20 dpi into pageN.ppm under the fixture root and fails the test if the
        // interpreter reports an error.
        const std::string said = printJob(port, fx.root() + "/page");
        // Each page printed, and with ink on it.
        for (int page = 1; page <= 2; ++page) {
            const std::string ppm = fx.root() + "/page" + std::to_string(page) + ".ppm";
            ASSERT_TRUE(std::filesystem::exists(ppm)) << page << "\n" << said;
            const Ink ink = inkOf(qt::readFile(ppm));
            // ink.red counts pixels with red above 200 and green and blue below 80.
            EXPECT_GT(ink.marked, 0u) << page;
            // The monochrome job prints the red fills grey.
            EXPECT_EQ(ink.red > 0, judged) << page;
        }
        // Two pages were drawn, so a third picture would mean an extra page in the job.
        EXPECT_FALSE(std::filesystem::exists(fx.root() + "/page3.ppm"));
        // The pictures are removed so the second run's existence checks cannot pass on the first
        // run's files.
        for (int page = 1; page <= 2; ++page)
            std::filesystem::remove(fx.root() + "/page" + std::to_string(page) + ".ppm");
    }

    // Paths, clips and the transform are shared by both runs, so they are freed only after the
    // loop.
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
    // The test is skipped, not failed, when the font file is absent.
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "font missing: " << path;
    // QovaRun owns the font and the string and deletes both when it goes out of scope at the end
    // of the test.
    const QovaRun run(path);
    ASSERT_NE(run.font, nullptr);
    ASSERT_NE(run.str, nullptr);
    FONTOBJ* font = run.font;
    STROBJ* str = run.str;

    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    const DWORD job = Standin_DdiHostStartDoc(dc, u"Doc");
    ASSERT_NE(job, 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    BRUSHOBJ* fore = Standin_DdiHostCreateSolidBrush(dc, 0x000000);
    BRUSHOBJ* back = Standin_DdiHostCreateSolidBrush(dc, 0x00FF00);
    const RECTL box{100, 120, 3000, 2000};
    CLIPOBJ* clip = Standin_ClipCreateRect(&box);
    ASSERT_TRUE(fore && back && clip);
    // The foreground brush and the origin are null here; the call must fail and set
    // ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(Standin_DdiHostTextOut(dc, str, font, clip, nullptr, nullptr, nullptr, back,
                                        nullptr, R2_COPYPEN));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    RECTL opaque{590, 600, 900, 720};
    POINTL origin{0, 0};
    // The result is not checked; the spooled stream below shows what this call wrote.
    Standin_DdiHostTextOut(dc, str, font, clip, nullptr, &opaque, fore, back, &origin, R2_COPYPEN);
    // finishJob ends the page and the document and deletes the DC, so dc must not be used after
    // this line.
    xld::Dump d = finishJob(dc, job);
    Standin_ClipDelete(clip);
    Standin_BrushDelete(back);
    Standin_BrushDelete(fore);
    ASSERT_TRUE(d.ok());
    auto clips = opsNamed(d, "SetClipRectangle");
    // Exactly one clip means the refused call wrote no clip of its own.
    ASSERT_EQ(clips.size(), 1u);
    // Attribute 0x42 holds the clip box, which must equal box unchanged.
    EXPECT_EQ(clips[0]->find(0x42)->value.v, (std::vector<double>{100, 120, 3000, 2000}));
    auto rects = opsNamed(d, "Rectangle");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0]->find(0x42)->value.v, (std::vector<double>{590, 600, 900, 720}));
    // Offsets are positions in the stream, so the clip must be written before the opaque
    // rectangle.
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
    // The mask is 1 bpp and the same 8 by 8 size as the source.
    HBITMAP hmask = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, 0, nullptr);
    SURFOBJ* src = EngLockSurface((HSURF)hsrc);
    SURFOBJ* mask = EngLockSurface((HSURF)hmask);
    BRUSHOBJ* hatch = Standin_DdiHostCreateHatchBrush(dc, HS_CROSS, 0, 0xFFFFFF);
    const RECTL page{0, 0, 4000, 4000};
    CLIPOBJ* clip = Standin_ClipCreateRect(&page);
    RECTL dst{16, 16, 24, 24}, srcRect{0, 0, 8, 8};
    POINTL at{0, 0}, maskAt{1, 1}, origin{2, 3};
    // The punted call's target must be this device surface rather than a copy.
    SURFOBJ* device = Standin_DdiHostSurface(dc);

    // kind is the punt type expected from the engine; rop4 is checked only for bit blits, and 0
    // marks the stretch case.
    struct Blit {
        const char* name;
        std::function<BOOL()> call;
        ULONG kind;
        ROP4 rop4;
    };
    const Blit blits[] = {
        {"brush over a masked background",
         [&] {
             return Standin_DdiHostBitBlt(dc, src, mask, clip, nullptr, &dst, &at, &maskAt, hatch,
                                          &origin, 0xAAF0);
         },
         STANDIN_PUNT_BITBLT, 0xAAF0},
        {"source XOR pattern without a mask",
         [&] {
             return Standin_DdiHostBitBlt(dc, src, nullptr, clip, nullptr, &dst, &at, nullptr,
                                          hatch, &origin, 0x5ACC);
         },
         STANDIN_PUNT_BITBLT, 0x5ACC},
        {"masked stretch",
         [&] {
             return Standin_DdiHostStretchBlt(dc, src, mask, clip, nullptr, nullptr, nullptr, &dst,
                                              &srcRect, &maskAt, 3);
         },
         STANDIN_PUNT_STRETCHBLT, 0},
    };
    for (const Blit& b : blits) {
        SCOPED_TRACE(b.name);
        // Punts and calls are cleared each time, so each case sees only its own single punt and
        // three calls.
        Standin_EngClearPunts();
        Standin_DdiHostClearCalls(drv);
        // Until source images are drawn the copy back is refused.
        b.call();
        STANDIN_ENG_PUNT p{};
        // Exactly one punt per call; a second one would mean the engine was entered twice.
        ASSERT_EQ(Standin_EngPunts(&p, 1), 1u);
        EXPECT_EQ(p.iCall, b.kind);
        EXPECT_EQ(p.target, device);
        EXPECT_EQ(p.source, src);
        EXPECT_EQ(p.clip, clip);
        EXPECT_EQ(p.pDstRect, &dst);
        // Only the 0x5ACC blit goes without a mask; the other bit blit and the stretch both pass
        // theirs through.
        EXPECT_EQ(p.mask, b.rop4 == 0x5ACC ? nullptr : mask);
        // The ROP, brush, brush origin and source point exist only for BitBlt punts; stretches are
        // checked on source rectangle and mask point instead.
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
        // Read back, write back, then the outer call itself, which is logged last because the
        // first two happen inside it.
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0].iFunc, (ULONG)INDEX_DrvCopyBits);
        EXPECT_TRUE(log[0].result);
        // The write-back's result is not checked, because that copy is refused until source images
        // are drawn.
        EXPECT_EQ(log[1].iFunc, (ULONG)INDEX_DrvCopyBits);
        EXPECT_EQ(log[2].iFunc,
                  (ULONG)(b.kind == STANDIN_PUNT_BITBLT ? INDEX_DrvBitBlt : INDEX_DrvStretchBlt));
    }
    // What the engine reads of the page is white.
    Standin_BitmapSetPixel(src, 3, 3, 0x123456);
    // A non-white pixel is set first so that reading back must overwrite it with the device's
    // white.
    ASSERT_TRUE(Standin_DdiHostReadBits(dc, src, nullptr, nullptr, &srcRect, &at));
    ULONG v = 0;
    ASSERT_TRUE(Standin_BitmapGetPixel(src, 3, 3, &v));
    EXPECT_EQ(v, 0xFFFFFFu);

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
    // The job goes on to the port; without this, portJob would have no port data to parse.
    ASSERT_TRUE(throughSpoolSide());
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    // Colour is not judged, so the sheet goes out directly.
    plain((XLPDEV*)Standin_DdiHostPdev(dc));
    BRUSHOBJ* red = Standin_DdiHostCreateSolidBrush(dc, 0x0000FF);
    BRUSHOBJ* hatch = Standin_DdiHostCreateHatchBrush(dc, HS_DIAGCROSS, 0xFF0000, 0xFFFFFF);
    HBITMAP hpat = EngCreateBitmap(SIZEL{4, 4}, 0, BMF_24BPP, 0, nullptr);
    SURFOBJ* pat = EngLockSurface((HSURF)hpat);
    // A 4 by 4 checkerboard: pixels where x + y is odd are 0x00FF00, all others 0x0000FF.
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
    // The black, white, solid, hatch and pattern blits each make one Rectangle; the 0xAAAA one
    // leaves the page as it is and makes none.
    const Rect rects[] = {
        {{100, 100, 400, 300}, nullptr, 0x0000, nullptr}, // black
        {{150, 150, 250, 250}, nullptr, 0xFFFF, nullptr}, // white inside it
        {{500, 100, 800, 400}, red, 0xF0F0, clip},        // solid, inside the clip
        {{100, 500, 1000, 800}, hatch, 0xAAF0, clip},     // hatch over the page, clipped
        {{500, 500, 800, 800}, pattern, 0x5A5A, nullptr}, // pattern XOR the page
        {{2000, 2000, 2100, 2100}, red, 0xAAAA, nullptr}, // nothing at all
    };
    for (const Rect& r : rects) {
        // The call is given a copy of each rectangle rather than a pointer into the const table.
        RECTL rc = r.r;
        EXPECT_TRUE(Standin_DdiHostBitBlt(dc, nullptr, nullptr, r.clip, nullptr, &rc, nullptr,
                                          nullptr, r.brush, &at, r.rop4))
            << r.rop4;
    }
    // With no clip, the square path comes out as a single Rectangle, the sixth one counted below.
    EXPECT_TRUE(
        Standin_DdiHostFillPath(dc, square, nullptr, red, &at, R2_COPYPEN, FP_ALTERNATEMODE));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);

    // portJob also checks that the job printed without an error and that the port bytes parse.
    xld::Dump d = portJob(job);
    ASSERT_TRUE(d.ok());
    // The raw port bytes are kept for the interpreter, which reads the file and not the dump.
    const std::vector<uint8_t> port = portData(job);
    EXPECT_EQ(d.pages, 1u);
    EXPECT_EQ(d.privateCommands, 0u);
    // Five blits and the square the fill makes one Rectangle of.
    const std::vector<const xld::Op*> boxes = opsNamed(d, "Rectangle");
    ASSERT_EQ(boxes.size(), 6u);
    // boxes[3] is the hatch, the fourth blit that draws: 100,500,1000,800 cut to the clip
    // 150,150,900,900 gives 150,500,900,800.
    EXPECT_EQ(boxes[3]->find(0x42)->value.v,              // BoundingBox
              (std::vector<double>{150, 500, 900, 800})); // the hatch cut to its clip

    // Rendering is checked only when an interpreter is available; the single page lands in
    // blits1.ppm.
    const std::string gpcl6 = qt::interpreter();
    if (!gpcl6.empty()) {
        const std::string said = printJob(port, fx.root() + "/blits");
        const std::string ppm = fx.root() + "/blits1.ppm";
        ASSERT_TRUE(std::filesystem::exists(ppm)) << said;
        EXPECT_GT(inkOf(qt::readFile(ppm)).marked, 0u);
    }

    // Everything is freed after the DC is deleted, since the brushes and clip were used through
    // it.
    EngDeletePath(square);
    Standin_ClipDelete(clip);
    Standin_BrushDelete(pattern);
    Standin_BrushDelete(hatch);
    Standin_BrushDelete(red);
    Standin_XlateDelete(same);
    EngUnlockSurface(pat);
    EngDeleteSurface((HSURF)hpat);
}
