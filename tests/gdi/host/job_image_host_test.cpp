// Whole jobs through the DDI host: source images of every format, linked
// photograph bands and images kept for halftoning.
#include "job_host_fixture.h"

using namespace jobhost;

namespace {

// A bitmap of the engine, freed with the test.
struct HostBitmap {
    HBITMAP h = nullptr;
    SURFOBJ* so = nullptr;
    // Creates an engine bitmap with no caller-supplied bits, locks it for a SURFOBJ and sets every
    // pixel row by row from the callback, which gets (x, y) and returns the raw value in the
    // bitmap's format.
    HostBitmap(ULONG format, LONG w, LONG hgt, const std::function<ULONG(LONG, LONG)>& pixel) {
        h = EngCreateBitmap(SIZEL{w, hgt}, 0, format, 0, nullptr);
        so = EngLockSurface((HSURF)h);
        for (LONG y = 0; y < hgt; ++y)
            for (LONG x = 0; x < w; ++x)
                Standin_BitmapSetPixel(so, x, y, pixel(x, y));
    }
    // Unlocks before deleting, the reverse of construction.
    ~HostBitmap() {
        EngUnlockSurface(so);
        EngDeleteSurface((HSURF)h);
    }
    // Copying is deleted so that no two objects unlock and delete the same surface.
    HostBitmap(const HostBitmap&) = delete;
    HostBitmap& operator=(const HostBitmap&) = delete;
};

} // namespace

// Six source formats are each stretched upright and mirrored, and one more image is copied
// unscaled, so the port job must hold 13 BeginImage operations on one page.
TEST_F(Job, ImagesOfEveryFormatReachThePortAsAPrinterJob) {
    ASSERT_TRUE(throughSpoolSide());
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    // Red and blue in each format, a checker of 4-pixel squares.
    auto checker = [](ULONG a, ULONG b) {
        // The square index decides the colour: at (5, 0) the sum is 1 and gives a, at (0, 0) it is
        // 0 and gives b.
        return [a, b](LONG x, LONG y) { return ((x / 4 + y / 4) & 1) ? a : b; };
    };
    HostBitmap one(BMF_1BPP, 30, 30, checker(1, 0));
    // Widths of 31 and 33 and a height of 29 leave partial checker squares at the edges.
    HostBitmap four(BMF_4BPP, 31, 30, checker(3, 9));
    HostBitmap eight(BMF_8BPP, 30, 30, checker(7, 200));
    HostBitmap sixteen(BMF_16BPP, 30, 29, checker(0xF800, 0x001F));        // 5-6-5
    HostBitmap twentyFour(BMF_24BPP, 33, 30, checker(0xFF0000, 0x0000FF)); // RGB in memory
    HostBitmap thirtyTwo(BMF_32BPP, 30, 30, checker(0x00FF0000, 0x000000FF));
    // The palette is white except index 0, which is black, and the indexes that the 4- and 8-bpp
    // checkers use, so those images translate to red and blue.
    std::vector<ULONG> entries(256, 0x00FFFFFF);
    entries[0] = 0;
    entries[3] = entries[7] = 0x00FF0000; // red as a device colour
    entries[9] = entries[200] = 0x000000FF;
    XLATEOBJ* table = Standin_XlateCreateTable(entries.data(), 256);
    // The 1-bpp image uses only the first two entries, black and white, so it carries no red.
    XLATEOBJ* two = Standin_XlateCreateTable(entries.data(), 2);
    XLATEOBJ* f565 = Standin_XlateCreate(STANDIN_XLATE_565);
    XLATEOBJ* swap = Standin_XlateCreate(STANDIN_XLATE_BYTESWAP);
    DWORD job = Standin_DdiHostStartDoc(dc, u"Images");
    ASSERT_NE(job, 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    struct Image {
        SURFOBJ* so;
        XLATEOBJ* xlate;
    };
    // Each source is paired with the translation that turns its pixel values into device colours.
    const Image images[] = {{one.so, two},      {four.so, table},      {eight.so, table},
                            {sixteen.so, f565}, {twentyFour.so, swap}, {thirtyTwo.so, swap}};
    // Each image is 300 wide and placed 350 apart, so the six columns span x from 100 to 2150.
    LONG left = 100;
    for (const Image& im : images) {
        RECTL src{0, 0, im.so->sizlBitmap.cx, im.so->sizlBitmap.cy};
        // A 30 by 30 source fills 300 by 300, a tenfold enlargement.
        RECTL dst{left, 100, left + 300, 400};
        EXPECT_TRUE(Standin_DdiHostStretchBlt(dc, im.so, nullptr, nullptr, im.xlate, nullptr,
                                              nullptr, &dst, &src, nullptr, 3));
        // The same mirrored below it.
        RECTL flipped{left + 300, 700, left, 400};
        EXPECT_TRUE(Standin_DdiHostStretchBlt(dc, im.so, nullptr, nullptr, im.xlate, nullptr,
                                              nullptr, &flipped, &src, nullptr, 3));
        left += 350;
    }
    // The rectangle is 33 by 30, the 24-bpp bitmap's own size, so this copy is the thirteenth,
    // unscaled image.
    RECTL copy{100, 800, 133, 830};
    POINTL at{0, 0};
    EXPECT_TRUE(Standin_DdiHostCopyBits(dc, twentyFour.so, nullptr, swap, &copy, &at));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);

    // Parses what reached the port for this job.
    xld::Dump d = portJob(job);
    ASSERT_TRUE(d.ok());
    const std::vector<uint8_t> port = portData(job);
    EXPECT_EQ(d.pages, 1u);
    EXPECT_EQ(opsNamed(d, "BeginImage").size(), 13u);
    // The colour images made the automatic sheet a colour sheet.
    const std::vector<const xld::Op*> comments = opsNamed(d, "Comment");
    bool colourSheet = false;
    // Attribute 0x81 is looked up before its text is read, so a Comment without it counts as
    // false.
    for (const xld::Op* c : comments)
        colourSheet |= c->find(0x81) && c->find(0x81)->value.text() == "JVPC=03";
    EXPECT_TRUE(colourSheet);

    const std::string gpcl6 = qt::interpreter();
    // Rendering is checked only when an interpreter is found; otherwise the test ends after the
    // stream checks.
    if (!gpcl6.empty()) {
        const std::string said = printJob(port, fx.root() + "/images");
        const std::string ppm = fx.root() + "/images1.ppm";
        // Page one is expected as images1.ppm, and the interpreter's output is shown if it is
        // missing.
        ASSERT_TRUE(std::filesystem::exists(ppm)) << said;
        const Ink ink = inkOf(qt::readFile(ppm));
        EXPECT_GT(ink.marked, 0u);
        // Red ink shows that the colour translations survived into the printed page.
        EXPECT_GT(ink.red, 0u);
    }
    // The translations are deleted here; the bitmaps are freed by their destructors when the test
    // returns.
    Standin_XlateDelete(swap);
    Standin_XlateDelete(f565);
    Standin_XlateDelete(two);
    Standin_XlateDelete(table);
}

TEST_F(Job, BandsOfOnePhotographAreLinkedThroughTheHost) {
    // The application asks for the photo correction.
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    // The first DC serves only to read the default devmode, copied out before that DC is deleted.
    VrmDevmode dm = ((XLPDEV*)Standin_DdiHostPdev(dc))->devmode;
    Standin_DdiHostDeleteDC(dc);
    dm.colorMode = 2; // colour: linking is for colour output only
    dm.photoCorrection = 1;
    // The second DC carries the changed devmode.
    dc = Standin_DdiHostCreateDC(drv, kPrinter, &dm.dm);
    ASSERT_NE(dc, nullptr);
    HostBitmap band(BMF_24BPP, 40, 10, [](LONG x, LONG y) { return (ULONG)(x * 5 + y * 9); });
    XLATEOBJ* same = Standin_XlateCreate(STANDIN_XLATE_IDENTITY);
    BRUSHOBJ* red = Standin_DdiHostCreateSolidBrush(dc, 0x0000FF);
    PATHOBJ* square = polygon({{100, 100}, {200, 100}, {200, 200}, {100, 200}}, true);
    POINTL at{0, 0};
    DWORD job = Standin_DdiHostStartDoc(dc, u"Bands");
    ASSERT_NE(job, 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    RECTL src{0, 0, 40, 10};
    // Every band stretches the same 40 by 10 source to 400 wide at the given top and height.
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
    // The last band is half the height of the others.
    EXPECT_TRUE(stretch(800, 50));
    xld::Dump d = finishJob(dc, job);
    ASSERT_TRUE(d.ok());
    std::vector<std::string> seq;
    // Only link, image, Rectangle and EndPage operations are kept, so other operations cannot
    // change the comparison.
    for (const std::string& n : names(d))
        if (n == "startimagelink" || n == "endimagelink" || n == "BeginImage" || n == "Rectangle" ||
            n == "EndPage")
            seq.push_back(n);
    const std::string S = "startimagelink", E = "endimagelink", I = "BeginImage";
    // The fill ends the first link before its Rectangle, and the second link of two bands is
    // closed before EndPage.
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
    HostBitmap photo(BMF_24BPP, 64, 32,
                     [](LONG x, LONG y) { return 0x010101u * (ULONG)((x * 4 + y * 3) & 255); });
    // Runs once with the halftoning switch on and once with it off, each with a fresh DC and
    // devmode.
    for (bool dither : {true, false}) {
        SCOPED_TRACE(dither ? "halftoned" : "not halftoned");
        STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
        ASSERT_NE(dc, nullptr);
        VrmDevmode dm = ((XLPDEV*)Standin_DdiHostPdev(dc))->devmode;
        Standin_DdiHostDeleteDC(dc);
        dm.colorMode = 1; // grey scale
        dm.scalePercent = 100;
        dtf_Block(&dm)->flags |= 1;
        // Maps an id to its bit counted from EXTRA_HP_COMPATIBLE: an id two above it gives 4.
        auto bit = [](DDMID id) { return 1u << (id - EXTRA_HP_COMPATIBLE); };
        // Rotation of bitmaps is asked for in both runs, so only the halftoning switch decides
        // whether the image is turned.
        dm.ExtraField |= bit(EXTRA_BITMAP_ROTATION_ALWAYS);
        dm.ExtraField =
            dither ? dm.ExtraField | bit(EXTRA_BW_DITHER) : dm.ExtraField & ~bit(EXTRA_BW_DITHER);
        const DWORD job = printBlank(1, nullptr, u"Halftone", &dm.dm, [&](STANDIN_DDI_DC* page) {
            // The destination is 64 by 32, the photo's own size.
            RECTL dst{300, 300, 364, 332};
            POINTL at{0, 0};
            EXPECT_TRUE(Standin_DdiHostCopyBits(page, photo.so, nullptr, nullptr, &dst, &at));
        });
        ASSERT_NE(job, 0u);

        // Reads the spooled data as the application side wrote it, before the spool side rewrote
        // it.
        xld::Dump d = xld::parse(spooled(job), xld::Mode::Raw);
        ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        const std::vector<const xld::Op*> images = opsNamed(d, "BeginImage");
        ASSERT_EQ(images.size(), 1u);
        const xld::Op& bi = *images[0];
        // SourceWidth, SourceHeight and DestinationSize; turned, the image's
        // rows are the source's columns.
        EXPECT_EQ(bi.find(0x6C)->value.v, (std::vector<double>{dither ? 64.0 : 16}));
        EXPECT_EQ(bi.find(0x6B)->value.v, (std::vector<double>{32}));
        EXPECT_EQ(bi.find(0x67)->value.v,
                  (dither ? std::vector<double>{64, 32} : std::vector<double>{32, 64}));
        // Turned by 90 degrees (PageAngle) for the image and back by 270.
        std::vector<double> turns;
        // Rotations of 0 are skipped, so only the turn for the image and the turn back are
        // collected.
        for (const xld::Op* op : opsNamed(d, "SetPageRotation"))
            if (op->find(0x29)->value.at(0) != 0) turns.push_back(op->find(0x29)->value.at(0));
        EXPECT_EQ(turns, dither ? std::vector<double>{} : (std::vector<double>{90, 270}));

        STANDIN_JOB_RESULT res{};
        ASSERT_TRUE(Standin_GetJobResult(job, &res));
        EXPECT_EQ(res.Error, 0u);
        const std::vector<uint8_t> port = portData(job);
        // The port data is parsed as a whole job to show that the spool side produced a printable
        // image.
        xld::Dump printed = xld::parse(port, xld::Mode::Job);
        ASSERT_TRUE(printed.ok()) << (printed.errors.empty() ? "" : printed.errors[0].message);
        EXPECT_FALSE(opsNamed(printed, "BeginImage").empty());
        // Without an interpreter the rendering check is skipped and the next run starts.
        if (qt::interpreter().empty()) continue;
        // Separate stems keep the two runs from overwriting each other's output.
        const std::string stem = fx.root() + (dither ? "/halftoned" : "/reduced");
        const std::string said = printJob(port, stem);
        ASSERT_TRUE(std::filesystem::exists(stem + "1.ppm")) << said;
        EXPECT_GT(inkOf(qt::readFile(stem + "1.ppm")).marked, 0u);
    }
}
