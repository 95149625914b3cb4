// The image link of photo correction through whole jobs on a printer whose
// device data names the engine: the bands of one picture are held to the
// end of the link, corrected with the curves of the whole picture and
// re-encoded in their places; what the printer receives is read back band
// by band and compared with the engine applied to the bands directly.
#include "colour_printer.h"
#include "test_support.h"
#include "xl_image_decode.h"
#include "xl_job.h"
#include "testkit/tpe_images.h"
#include "testkit/xl_stream.h"
#include "xldump.h"

#include "spl/spl_helpers.h"
#include "spl/xl_colour.h"
#include "spl/xl_image.h"
#include "spl/xl_stages.h"
#include "spl/xlcom.h"

#include "common/ddm_field.h"
#include "standin/winspool.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/spooljob.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using xlb::Bytes;
using xlb::Stream;

namespace {

constexpr uint8_t kStartLink = 2, kEndLink = 3, kInitCgs = 14;
constexpr uint8_t kCursor = 0x6B, kEndImage = 0xB2, kReadImage = 0xB1, kRop = 0x7B,
                  kFillMode = 0x6E, kEndPage = 0x44, kRotation = 0x76;

std::string enginePath() {
    return qt::buildDir() + "/lib/libqovaenh.so";
}

// A printer whose device data names the engine, with the engine in its
// driver directory or without it.
struct LinkPrinter {
    xlt::ColourPrinter printer{{"", "libqovaenh.so", {}}};
    explicit LinkPrinter(bool engine = true) {
        if (engine) fs::create_symlink(enginePath(), printer.driverDir() + "/libqovaenh.so");
    }
};

// A job on the printer: photo correction in `mode`, run-length bands, no
// other colour work.
struct LinkJob : xlt::Job {
    LinkJob(const LinkPrinter& p, WORD mode) : xlt::Job(p.printer.open()) {
        setValue(DDMID_PHOTO_CORRECTION, mode);
        setFlag(DEBUG_DELTAROW_COMPRESS, false);
        setFlag(EXTRA_RLE_COMPRESS, true);
        setFlag(EXTRA_YCRCB_RLE, false);
        setFlag(EXTRA_DLUT_RGB, false);
        setValue(DDMID_JPEG_QUALITY, 0);
    }
};

using Band = tpeimg::Image;

std::vector<Band> bandsOf(const Band& picture, int rows) {
    std::vector<Band> bands;
    for (int y = 0; y < picture.height; y += rows) {
        const int h = std::min(rows, picture.height - y);
        Band b{picture.width, h, {}};
        b.bgr.assign(picture.px(0, y), picture.px(0, y) + size_t(picture.width) * h * 3);
        bands.push_back(b);
    }
    return bands;
}

Stream& cursor(Stream& s, int16_t x, int16_t y) {
    const auto lo = [](int16_t v) { return uint8_t(v); };
    const auto hi = [](int16_t v) { return uint8_t(uint16_t(v) >> 8); };
    return s.raw({0xD3, lo(x), hi(x), lo(y), hi(y)}).attr(0x4C).op(kCursor);
}

// One band as the renderer writes it: the colour space and the image in one
// ReadImage, rows packed (PadBytesMultiple 1) or, when `padded`, padded to
// 4 without the attribute.
Stream& band(Stream& s, const Band& b, bool padded = false) {
    const uint16_t w = uint16_t(b.width), h = uint16_t(b.height);
    s.colorSpace(2, 2);
    s.u8(0).attr(0x64).u8(2).attr(0x62).u16(w).attr(0x6C).u16(h).attr(0x6B);
    s.raw({0xD1, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)}).attr(0x67).op(0xB0);
    s.u16(0).attr(0x6D).u16(h).attr(0x63).u8(0).attr(0x65);
    Bytes data = b.bgr;
    if (padded) {
        const size_t row = size_t(w) * 3, stride = (row + 3) / 4 * 4;
        data.assign(stride * h, 0);
        for (int y = 0; y < h; ++y)
            std::copy_n(b.bgr.begin() + long(row * y), row, data.begin() + long(stride * y));
    } else {
        s.u8(1).attr(0x6E);
    }
    return s.op(kReadImage).data(data).op(kEndImage);
}

Stream pageStart() {
    Stream s;
    s.beginSession().openDataSource().beginPage().cmd(kInitCgs);
    return s;
}
Stream pageEnd(Stream s) {
    s.endPage().closeDataSource().endSession();
    return s;
}

// A linked picture: each band below the one before it.
Bytes linkedJob(const std::vector<Band>& bands, bool padded = false) {
    Stream s = pageStart();
    s.cmd(kStartLink);
    int16_t y = 100;
    for (const Band& b : bands) {
        cursor(s, 100, y);
        band(s, b, padded);
        y = int16_t(y + b.height);
    }
    s.cmd(kEndLink);
    return pageEnd(s).b;
}

// Rows as the printer receives them: R, G, B.
std::vector<Bytes> rgbRows(const Band& b) {
    std::vector<Bytes> rows;
    for (int y = 0; y < b.height; ++y) {
        Bytes r(b.px(0, y), b.px(0, y) + size_t(b.width) * 3);
        for (size_t i = 0; i < r.size(); i += 3)
            std::swap(r[i], r[i + 2]);
        rows.push_back(r);
    }
    return rows;
}

std::vector<Bytes> rowsOf(const std::vector<Band>& bands) {
    std::vector<Bytes> all;
    for (const Band& b : bands)
        for (Bytes& r : rgbRows(b))
            all.push_back(std::move(r));
    return all;
}

// The bands through the loader and engine directly, in the calls the link
// makes: statistics over every band, then each band corrected when the
// engine decides so.
std::vector<Band> engineApplied(const std::vector<Band>& bands, BYTE mode, bool* corrected) {
    *corrected = false;
    const std::u16string path = qt::W(enginePath());
    TpeLoaderHandle* h = gpfnTPE_LoadTPE32 ? gpfnTPE_LoadTPE32(path.c_str()) : nullptr;
    if (!h) {
        ADD_FAILURE() << "the engine does not load";
        return bands;
    }
    bool correct = gpfnTPE_CreateParam_Begin32(h, mode) == 0;
    for (const Band& b : bands)
        correct =
            correct && gpfnTPE_CreateParam32(h, b.bgr.data(), WORD(b.width), WORD(b.height)) == 0;
    correct = correct && gpfnTPE_CreateParam_End32(h) == 0;
    std::vector<Band> out = bands;
    for (size_t i = 0; correct && i < bands.size(); ++i)
        EXPECT_EQ(gpfnTPE_ColorConvert32(h, bands[i].bgr.data(), out[i].bgr.data(),
                                         WORD(bands[i].width), WORD(bands[i].height)),
                  0);
    gpfnTPE_FreeTPE32(h);
    *corrected = correct;
    return out;
}

// What the printer receives: the operators in order, the cursor positions
// and every image read back band by band.
struct Printed {
    std::string error; // empty when the dumper accepts the bytes
    std::vector<uint8_t> tags;
    std::vector<std::pair<int, int>> cursors;
    std::vector<xlt::DecodedImage> images;

    std::vector<uint8_t> only(std::initializer_list<uint8_t> which) const {
        std::vector<uint8_t> v;
        for (uint8_t t : tags)
            if (std::find(which.begin(), which.end(), t) != which.end()) v.push_back(t);
        return v;
    }
    std::vector<Bytes> rows() const {
        std::vector<Bytes> all;
        for (const xlt::DecodedImage& d : images)
            all.insert(all.end(), d.rows.begin(), d.rows.end());
        return all;
    }
};

Printed printed(const Bytes& bytes, xld::Mode mode = xld::Mode::Job) {
    Printed p;
    const xld::Dump d = xld::parse(bytes, mode);
    if (!d.ok()) p.error = d.errors[0].message;
    // The last colour space written, in force for an image without its own:
    // RGB after a fresh graphics state.
    Bytes space = Stream().colorSpaceOut(2).b;
    size_t spaceFrom = 0, from = 0;
    Bytes prefix;
    for (size_t i = 0; i < d.ops.size(); ++i) {
        const xld::Op& op = d.ops[i];
        p.tags.push_back(op.tag);
        size_t start = op.offset;
        for (const xld::Attr& a : op.attrs)
            start = std::min(start, a.offset);
        if (op.tag == kCursor) {
            const xld::Attr* point = op.find(0x4C);
            if (point) p.cursors.emplace_back(int(point->value.at(0)), int(point->value.at(1)));
        } else if (op.tag == 0x6A) {
            spaceFrom = start;
            space.assign(bytes.begin() + long(start), bytes.begin() + long(op.offset) + 1);
        } else if (op.tag == 0xB0) {
            const bool own = i > 0 && d.ops[i - 1].tag == 0x6A;
            from = own ? spaceFrom : start;
            prefix = own ? Bytes() : space;
        } else if (op.tag == kEndImage) {
            Bytes image = prefix;
            image.insert(image.end(), bytes.begin() + long(from),
                         bytes.begin() + long(op.offset) + 1);
            p.images.push_back(xlt::decodeImage(image));
            EXPECT_EQ(p.images.back().error, "");
        }
    }
    return p;
}

TEST(ImageLink, EveryPhotoCorrectionModeMatchesTheEngine) {
    LinkPrinter lp; // the machine first: the loader is found in its root
    xlt::TpeLoader loader;
    // A dark photograph in four bands: the engine stretches and lightens it.
    const std::vector<Band> bands = bandsOf(tpeimg::ramps(96, 96, 5, 100), 24);
    struct Case {
        WORD mode;
        bool corrected;
    } cases[] = {
        {0, false},             // no link at all
        {1, true},  {2, false}, // no engine in this system offers the second family
        {3, true},  {4, true},  {5, true}, {6, true}, {7, false}, // held and written uncorrected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        LinkJob job(lp, c.mode);
        const Bytes port = job.run(linkedJob(bands));
        ASSERT_TRUE(job.alive());
        const Printed p = printed(port);
        ASSERT_EQ(p.error, "");
        bool corrected = false;
        const std::vector<Band> want = engineApplied(bands, BYTE(c.mode), &corrected);
        EXPECT_EQ(corrected, c.corrected);
        ASSERT_EQ(p.images.size(), bands.size());
        EXPECT_TRUE(p.rows() == rowsOf(want));
        EXPECT_EQ(p.rows() != rowsOf(bands), c.corrected);
        // Each band at its place, after its cursor.
        EXPECT_EQ(p.only({kCursor, kEndImage}),
                  (std::vector<uint8_t>{kCursor, kEndImage, kCursor, kEndImage, kCursor, kEndImage,
                                        kCursor, kEndImage}));
        EXPECT_EQ(p.cursors, (std::vector<std::pair<int, int>>{
                                 {100, 100}, {100, 124}, {100, 148}, {100, 172}}));
    }
}

TEST(ImageLink, PaddedRowsAndLargeBandsMatchTheEngine) {
    // Rows of 5,997 bytes padded to 6,000, and bands that the engine's work
    // buffers take in several pieces.
    LinkPrinter lp; // the machine first: the loader is found in its root
    xlt::TpeLoader loader;
    const std::vector<Band> bands = bandsOf(tpeimg::ramps(1999, 200, 5, 100), 100);
    LinkJob job(lp, 3);
    const Printed p = printed(job.run(linkedJob(bands, true)));
    ASSERT_TRUE(job.alive());
    ASSERT_EQ(p.error, "");
    bool corrected = false;
    const std::vector<Band> want = engineApplied(bands, 3, &corrected);
    ASSERT_TRUE(corrected);
    ASSERT_EQ(p.images.size(), 2u);
    EXPECT_TRUE(p.rows() == rowsOf(want));
}

TEST(ImageLink, AnUnsuitablePictureKeepsItsOrderAndDropsRepeatedCursors) {
    LinkPrinter lp; // the machine first: the loader is found in its root
    xlt::TpeLoader loader;
    // Three flat bands: too few colours for a photograph.
    const std::vector<Band> bands = {tpeimg::flat(40, 8, 10, 20, 30),
                                     tpeimg::flat(40, 8, 200, 0, 0),
                                     tpeimg::flat(40, 8, 0, 90, 250)};
    Stream s = pageStart();
    s.cmd(kStartLink);
    cursor(s, 50, 50);
    band(s, bands[0]);
    cursor(s, 50, 50); // the same position again
    band(s, bands[1]);
    cursor(s, 50, 58);
    band(s, bands[2]);
    s.cmd(kEndLink);
    LinkJob job(lp, 3);
    const Printed p = printed(job.run(pageEnd(s).b));
    ASSERT_TRUE(job.alive());
    ASSERT_EQ(p.error, "");
    EXPECT_TRUE(p.rows() == rowsOf(bands));
    EXPECT_EQ(p.only({kCursor, kEndImage}),
              (std::vector<uint8_t>{kCursor, kEndImage, kEndImage, kCursor, kEndImage}));
    EXPECT_EQ(p.cursors, (std::vector<std::pair<int, int>>{{50, 50}, {50, 58}}));
}

TEST(ImageLink, StateOperatorsInsideALinkKeepTheirPlaces) {
    LinkPrinter lp; // the machine first: the loader is found in its root
    xlt::TpeLoader loader;
    const std::vector<Band> bands = bandsOf(tpeimg::ramps(96, 96, 5, 100), 48);
    Stream s = pageStart();
    s.cmd(kStartLink);
    cursor(s, 0, 0);
    band(s, bands[0]);
    s.rop(0xCC).rop(0xCC).fillMode(1); // the second ROP repeats the first
    cursor(s, 0, 48);
    band(s, bands[1]);
    s.cmd(kEndLink).fillMode(1); // after the link: the same fill mode
    LinkJob job(lp, 3);
    const Printed p = printed(job.run(pageEnd(s).b));
    ASSERT_TRUE(job.alive());
    ASSERT_EQ(p.error, "");
    bool corrected = false;
    EXPECT_TRUE(p.rows() == rowsOf(engineApplied(bands, 3, &corrected)));
    EXPECT_TRUE(corrected);
    EXPECT_EQ(p.only({kCursor, kEndImage, kRop, kFillMode}),
              (std::vector<uint8_t>{kCursor, kEndImage, kRop, kFillMode, kCursor, kEndImage}));
}

TEST(ImageLink, TurnedBandsKeepTheirPageRotations) {
    // Each band turned with the page and the page turned back after its
    // EndImage, as the renderer writes turned images.
    LinkPrinter lp; // the machine first: the loader is found in its root
    xlt::TpeLoader loader;
    const std::vector<Band> bands = bandsOf(tpeimg::ramps(96, 96, 5, 100), 32);
    Stream s = pageStart();
    s.cmd(kStartLink);
    for (size_t i = 0; i < bands.size(); ++i) {
        s.s16(90).attr(0x29).op(kRotation);
        cursor(s, int16_t(32 * i), 0);
        band(s, bands[i]);
        s.s16(270).attr(0x29).op(kRotation);
    }
    s.cmd(kEndLink);
    LinkJob job(lp, 4);
    const Printed p = printed(job.run(pageEnd(s).b));
    ASSERT_TRUE(job.alive());
    ASSERT_EQ(p.error, "");
    bool corrected = false;
    EXPECT_TRUE(p.rows() == rowsOf(engineApplied(bands, 4, &corrected)));
    EXPECT_TRUE(corrected);
    std::vector<uint8_t> want;
    for (size_t i = 0; i < bands.size(); ++i)
        want.insert(want.end(), {kRotation, kCursor, kEndImage, kRotation});
    EXPECT_EQ(p.only({kRotation, kCursor, kEndImage}), want);
}

TEST(ImageLink, ALinkNeverClosedIsWrittenUncorrectedInOrder) {
    LinkPrinter lp; // the machine first: the loader is found in its root
    xlt::TpeLoader loader;
    const std::vector<Band> bands = bandsOf(tpeimg::ramps(96, 96, 5, 100), 32);
    Stream open = pageStart();
    open.cmd(kStartLink);
    for (size_t i = 0; i < bands.size(); ++i) {
        cursor(open, 0, int16_t(32 * i));
        band(open, bands[i]);
    }
    struct Case {
        const char* what;
        Bytes stream;
        bool whole; // a whole job, else the stream just stops
    } cases[] = {
        {"the page ends", pageEnd(Stream(open)).b, true},
        {"a new link starts", pageEnd(Stream(open).cmd(kStartLink)).b, true},
        {"the stream ends", open.b, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkJob job(lp, 3);
        const Bytes port = job.run(c.stream);
        ASSERT_TRUE(job.alive());
        const Printed p =
            c.whole ? printed(port) : printed(xlt::splitJob(port).stream, xld::Mode::Fragment);
        if (c.whole) {
            ASSERT_EQ(p.error, "");
        }
        EXPECT_TRUE(p.rows() == rowsOf(bands));
        EXPECT_EQ(p.cursors.size(), bands.size());
        if (c.whole) {
            const std::vector<uint8_t> order = p.only({kEndImage, kEndPage});
            EXPECT_EQ(order, (std::vector<uint8_t>{kEndImage, kEndImage, kEndImage, kEndPage}));
        }
    }

    // A reset of the graphics state ends the link first: the fill mode held
    // in it is judged against the state before the reset, which it changes.
    Stream reset = pageStart();
    reset.fillMode(1).cmd(kStartLink);
    cursor(reset, 0, 0);
    band(reset, bands[0]);
    reset.fillMode(0).cmd(kInitCgs);
    LinkJob job(lp, 3);
    const Printed p = printed(job.run(pageEnd(reset).b));
    ASSERT_TRUE(job.alive());
    EXPECT_TRUE(p.rows() == rgbRows(bands[0]));
    EXPECT_EQ(p.only({kFillMode}), (std::vector<uint8_t>{kFillMode, kFillMode}));
}

// A conversion that fails: the job fails and none of the picture goes out.
SHORT failingConversion(TpeLoaderHandle*, const BYTE*, BYTE*, WORD, WORD) {
    return -1;
}

TEST(ImageLink, AFailingEngineOrAMissingOneFailsTheJob) {
    const std::vector<Band> bands = bandsOf(tpeimg::ramps(96, 96, 5, 100), 48);
    {
        SCOPED_TRACE("a conversion fails");
        LinkPrinter lp;
        xlt::TpeLoader loader;
        gpfnTPE_ColorConvert32 = failingConversion;
        LinkJob job(lp, 3);
        const Bytes port = job.run(linkedJob(bands));
        EXPECT_FALSE(job.alive());
        EXPECT_TRUE(printed(port).only({kReadImage}).empty());
    }
    {
        SCOPED_TRACE("no engine file");
        LinkPrinter lp(false);
        xlt::TpeLoader loader;
        LinkJob job(lp, 3);
        const Bytes port = job.run(linkedJob(bands));
        EXPECT_FALSE(job.alive());
        EXPECT_TRUE(printed(port).only({kReadImage}).empty());
    }
}

TEST(ImageLink, ImagesTooLargeForTheEngineAreLeftToTheRest) {
    // Width x height x 3 beyond what the engine counts: nothing is given to
    // it, and no correction touches the rows.
    LinkPrinter lp; // the machine first: the loader is found in its root
    xlt::TpeLoader loader;
    xlt::BareContext ctx;
    ctx->printer = lp.printer.handle();
    xlt::setSetting(ctx, DDMID_PHOTO_CORRECTION, 3);
    ASSERT_EQ(InitXLCC(ctx), 1);
    XLSpl_StartImageLink(ctx);
    ASSERT_TRUE(ctx->cc.link.session);
    Bytes rows(64, 7);
    EXPECT_EQ(SetTPEParam(ctx, 65535, 65535, rows.data(), 0), 1);
    ctx->cc.link.correct = TRUE;
    EXPECT_EQ(ColorConvImage_TPE(ctx, 65535, 65535, rows.data(), 0), 1);
    EXPECT_EQ(rows, Bytes(64, 7));
    ExitXLCC(ctx);
}

// The spooler loads the spool side and its helpers from the driver
// directory; a job with photo correction on is a job the dumper accepts.
TEST(ImageLink, ASpooledJobWithPhotoCorrectionPassesTheDumper) {
    LinkPrinter lp;
    const std::string dir = lp.printer.driverDir();
    for (const char* name : {"libqovaspl.so", "libqovadlut.so", "libqovajpeg.so", "libqovaimg.so"})
        fs::create_symlink(qt::buildDir() + "/lib/" + name, dir + "/" + name);
    HANDLE admin = lp.printer.open(PRINTER_ALL_ACCESS);
    const std::u16string spl = u"libqovaspl.so";
    ASSERT_EQ(SetPrinterDataW(admin, (LPWSTR)u"SPLUserModePrinterDriver", REG_SZ,
                              (LPBYTE)spl.data(), DWORD(spl.size() * 2)),
              DWORD(ERROR_SUCCESS));
    ClosePrinter(admin);

    VrmDevmode dm{};
    PrinterDataBlock pd{};
    for (auto [id, value] :
         {std::pair<DDMID, LONG>{DDMID_PHOTO_CORRECTION, 3}, {EXTRA_RLE_COMPRESS, 1}}) {
        WORD type = 0;
        DWORD size = 0, old = 0;
        ddm_GetValue(id, &dm, &pd, &type, &size, &old);
        ASSERT_EQ(ddm_SetValue(id, &dm, &pd, type, size, &value), DDM_OK);
    }
    const auto* raw = reinterpret_cast<const uint8_t*>(&dm);
    Stream s;
    s.cmd(0, Bytes(raw, raw + sizeof dm))
        .raw(linkedJob(bandsOf(tpeimg::ramps(96, 96, 5, 100), 24)));

    HANDLE h = lp.printer.open();
    DOC_INFO_1W info{(LPWSTR)u"Photo", nullptr, nullptr};
    const DWORD id = StartDocPrinterW(h, 1, (LPBYTE)&info);
    ASSERT_NE(id, 0u);
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(h, s.b.data(), DWORD(s.b.size()), &written));
    EXPECT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    STANDIN_JOB_RESULT r{};
    ASSERT_TRUE(Standin_GetJobResult(id, &r));
    EXPECT_TRUE(r.UserModeDriver);
    EXPECT_EQ(r.Error, 0u);
    DWORD needed = 0;
    Standin_GetJobData(id, STANDIN_JOB_PORT, nullptr, 0, &needed);
    Bytes port(needed);
    ASSERT_TRUE(Standin_GetJobData(id, STANDIN_JOB_PORT, port.data(), needed, &needed));
    const Printed p = printed(port);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.images.size(), 4u);
    EXPECT_EQ(p.only({kReadImage}).size(), 4u);
}

} // namespace
