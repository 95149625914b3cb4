// Pictures through the job: PNG and JPEG files on a page each, as large as
// the printable area lets them be with their shape kept; a JPEG passed
// through as it is; input that cannot print; and the pages as the
// independent interpreter prints them, the right way up.
#include "exif_block.h"
#include "interpreter.h"
#include "qovaprint_run.h"
#include "qp_picture.h"
#include "sample_pictures.h"

#include "win/gdi32.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

std::string asText(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

const xld::Op* only(const xld::Dump& d, const std::string& name) {
    const xld::Op* found = nullptr;
    for (const xld::Op& op : d.ops)
        if (op.name() == name) {
            EXPECT_EQ(found, nullptr) << "a second " << name;
            found = &op;
        }
    return found;
}

// The printable area of the installed printer.
SIZE printableArea() {
    HDC dc = CreateDCW(nullptr, u"Qova XL", nullptr, nullptr);
    SIZE s{dc ? GetDeviceCaps(dc, HORZRES) : 0, dc ? GetDeviceCaps(dc, VERTRES) : 0};
    if (dc) DeleteDC(dc);
    return s;
}

bool contains(const Bytes& hay, const Bytes& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// The colour of a picture near its corners, top left, top right, bottom
// left, bottom right: the sample picture's quarters.
std::vector<Bytes> corners(const qp::Picture& p) {
    std::vector<Bytes> v;
    const size_t px = p.gray ? 1 : 3;
    for (int y : {p.height / 8, p.height - 1 - p.height / 8})
        for (int x : {p.width / 8, p.width - 1 - p.width / 8}) {
            const uint8_t* at = p.rows.data() + p.stride() * (size_t)y + px * (size_t)x;
            v.emplace_back(at, at + px);
        }
    return v;
}

// Where the stored picture's corners show in each Exif orientation (by
// their index in `corners`), and whether its sides swap.
struct Shown {
    int orientation;
    bool across;
    int corner[4];
};
constexpr Shown kShown[] = {
    {1, false, {0, 1, 2, 3}}, {2, false, {1, 0, 3, 2}}, {3, false, {3, 2, 1, 0}},
    {4, false, {2, 3, 0, 1}}, {5, true, {0, 2, 1, 3}},  {6, true, {2, 0, 3, 1}},
    {7, true, {3, 1, 2, 0}},  {8, true, {1, 3, 0, 2}},
};

// Each of the eight orientations, in either byte order, colour and gray:
// the rows are the picture shown upright, and only an upright one can go
// to the printer as it is.
TEST(QovaprintPicture, AJpegIsDecodedAsItsExifOrientationShowsIt) {
    for (bool gray : {false, true}) {
        const Bytes plain = qsample::sampleJpeg(48, 32, gray);
        qp::Picture stored;
        std::string error;
        ASSERT_TRUE(qp::decodeJpeg(asText(plain), stored, error)) << error;
        const std::vector<Bytes> was = corners(stored);
        for (const Shown& s : kShown) {
            SCOPED_TRACE("orientation " + std::to_string(s.orientation) + (gray ? " gray" : ""));
            const Bytes jpeg =
                qt::withApp1(plain, qt::exifBlock((uint16_t)s.orientation, s.orientation % 2));
            qp::Picture pic;
            ASSERT_TRUE(qp::decodeJpeg(asText(jpeg), pic, error)) << error;
            EXPECT_EQ(pic.gray, gray);
            EXPECT_EQ(pic.width, s.across ? 32 : 48);
            EXPECT_EQ(pic.height, s.across ? 48 : 32);
            ASSERT_EQ(pic.rows.size(), pic.stride() * (size_t)pic.height);
            const std::vector<Bytes> now = corners(pic);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(now[i], was[s.corner[i]]) << "corner " << i;
            EXPECT_EQ(pic.plainJpeg, s.orientation == 1);
            if (s.orientation != 1) {
                EXPECT_EQ(pic.notPlainWhy, "its Exif orientation (" +
                                               std::to_string(s.orientation) +
                                               ") turns or mirrors it");
            }
        }
    }
}

// A turned photograph whose data ends early is refused as damaged, in each
// orientation; the sanitizers' leak check of this suite sees that the
// decoder's rows are freed when it gives up in the middle.
TEST(QovaprintPicture, ATurnedJpegCutShortIsRefused) {
    const Bytes plain = qsample::sampleJpeg(48, 32, false);
    for (const Shown& s : kShown) {
        SCOPED_TRACE("orientation " + std::to_string(s.orientation));
        const Bytes jpeg = qt::withApp1(plain, qt::exifBlock((uint16_t)s.orientation));
        Bytes cut(jpeg.begin(), jpeg.begin() + (long)(jpeg.size() * 3 / 4));
        // Garbage where the rest of the scan was makes the decoder fail
        // rather than fill in the missing rows.
        cut.insert(cut.end(), {0xFF, 0xD9, 0x00});
        qp::Picture pic;
        std::string error;
        EXPECT_FALSE(qp::decodeJpeg(asText(cut), pic, error));
        EXPECT_NE(error.find("damaged"), std::string::npos) << error;
        EXPECT_TRUE(pic.rows.empty());
    }
}

// An Exif block that is damaged or says nothing of the orientation leaves
// the picture as it is stored, and the file goes to the printer as it is.
TEST(QovaprintPicture, ADamagedExifBlockIsIgnored) {
    const Bytes plain = qsample::sampleJpeg(48, 32, false);
    const Bytes good = qt::exifBlock(6);
    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + (long)at);
        return b;
    };
    // The TIFF header starts at 6, the directory at 14, the orientation's
    // entry at 28.
    const struct {
        const char* what;
        Bytes app1;
    } cases[] = {
        {"orientation 0", qt::exifBlock(0)},
        {"orientation 9", qt::exifBlock(9)},
        {"a long in place of a short", qt::exifBlock(6, false, 4)},
        {"two values", qt::exifBlock(6, true, 3, 2)},
        {"cut in the orientation's entry", Bytes(good.begin(), good.begin() + 34)},
        {"cut after the entry count", Bytes(good.begin(), good.begin() + 16)},
        {"only the Exif header", Bytes(good.begin(), good.begin() + 6)},
        {"no block at all", {}},
        {"the directory past the end", with(10, {0xF0, 0xFF, 0xFF, 0xFF})},
        {"the directory inside the header", with(10, {4, 0, 0, 0})},
        {"no byte order", with(6, {'I', 'M'})},
        {"not a TIFF header", with(8, {43, 0})},
        {"an XMP block", with(0, {'h', 't', 't', 'p'})},
    };
    qp::Picture stored;
    std::string error;
    ASSERT_TRUE(qp::decodeJpeg(asText(plain), stored, error)) << error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qp::Picture pic;
        ASSERT_TRUE(qp::decodeJpeg(asText(qt::withApp1(plain, c.app1)), pic, error)) << error;
        EXPECT_EQ(pic.width, 48);
        EXPECT_EQ(pic.height, 32);
        EXPECT_EQ(pic.rows, stored.rows);
        EXPECT_TRUE(pic.plainJpeg) << pic.notPlainWhy;
    }
}

// A PNG whose pixels are clear shows the paper; an Adobe CMYK JPEG (inks
// stored inverted) comes out in RGB; rows are BGR, top row first.
TEST(QovaprintPicture, DecodedRowsAreWhatThePageShows) {
    // 2 x 1: opaque blue, then clear red.
    const uint8_t rgba[8] = {0, 0, 255, 255, 255, 0, 0, 0};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr));
    Bytes png(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgba, 0, nullptr));
    qp::Picture pic;
    std::string error;
    ASSERT_TRUE(qp::decodePng(asText(png), pic, error)) << error;
    EXPECT_FALSE(pic.gray);
    EXPECT_EQ(Bytes(pic.rows.begin(), pic.rows.begin() + 6), (Bytes{255, 0, 0, 255, 255, 255}));

    // 8 x 8 of magenta: no cyan, all magenta, no yellow, no black ink.
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long bytes = 0;
    jpeg_mem_dest(&c, &mem, &bytes);
    c.image_width = 8;
    c.image_height = 8;
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(8 * 4);
    for (size_t i = 0; i < row.size(); i += 4)
        row[i] = 255, row[i + 1] = 0, row[i + 2] = 255, row[i + 3] = 255;
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    const std::string cmyk((const char*)mem, bytes);
    std::free(mem);
    jpeg_destroy_compress(&c);
    ASSERT_TRUE(qp::decodeJpeg(cmyk, pic, error)) << error;
    EXPECT_FALSE(pic.plainJpeg) << "four inks are for no printer's decoder";
    const uint8_t* px = pic.rows.data() + pic.stride() * 4 + 3 * 4;
    EXPECT_GT(px[0], 240); // blue
    EXPECT_LT(px[1], 15);  // green
    EXPECT_GT(px[2], 240); // red
}

TEST(QovaprintPicture, EachPictureFillsThePrintableAreaWithItsShapeKept) {
    qt::QovaprintRun q;
    using qsample::sampleJpeg;
    using qsample::samplePng;
    struct Case {
        const char* name;
        Bytes bytes;
        int width, height;
    } cases[] = {
        {"wide.png", samplePng(240, 160, false), 240, 160},
        {"tall-gray.png", samplePng(30, 200, true), 30, 200},
        {"wide.jpg", sampleJpeg(240, 160, false), 240, 160},
        {"gray-progressive.jpeg", sampleJpeg(64, 64, true, true), 64, 64},
    };
    SIZE area{};
    for (const Case& c : cases) {
        qt::Printed p = q.run({q.input(asText(c.bytes), c.name)});
        ASSERT_EQ(p.status, 0) << c.name << ": " << p.err;
        if (area.cx == 0) area = printableArea();
        ASSERT_GT(area.cx, 0);
        xld::Dump d = q.job(xld::Mode::Job);
        ASSERT_TRUE(d.ok()) << c.name;
        EXPECT_EQ(d.pages, 1u);
        const xld::Op* begin = only(d, "BeginImage");
        ASSERT_NE(begin, nullptr) << c.name;
        // The renderer may send colour rows turned with the page, between
        // page rotations; the picture is then as wide as it is high here.
        const bool turned = begin->find(0x6C)->value.at(0) != c.width;
        bool quarter = false;
        for (const xld::Op& op : d.ops)
            quarter = quarter || (op.name() == "SetPageRotation" && !op.attrs.empty() &&
                                  op.attrs[0].value.at(0) == 90);
        EXPECT_EQ(turned, quarter) << c.name;
        const double sw = begin->find(0x6C)->value.at(0), sh = begin->find(0x6B)->value.at(0);
        EXPECT_EQ(turned ? sh : sw, c.width) << c.name;  // SourceWidth
        EXPECT_EQ(turned ? sw : sh, c.height) << c.name; // SourceHeight
        const double dw = begin->find(0x67)->value.at(0), dh = begin->find(0x67)->value.at(1);
        const double w = turned ? dh : dw, h = turned ? dw : dh;
        // Inside the area, meeting it on one side, the shape within a pixel.
        EXPECT_LE(w, area.cx) << c.name;
        EXPECT_LE(h, area.cy) << c.name;
        EXPECT_TRUE(w == area.cx || h == area.cy) << c.name << " " << w << " x " << h;
        EXPECT_LE(std::abs(w * c.height - h * c.width), std::max(c.width, c.height)) << c.name;
    }
}

// The default model names the photo-correction engine, which the driver
// directory holds: a job with photo correction on prints instead of failing
// at the start of the session.
TEST(QovaprintPicture, PhotoCorrectionOnPrints) {
    qt::QovaprintRun q;
    const std::string in = q.input(asText(qsample::samplePng(64, 48, false)), "photo.png");
    for (const char* mode : {"322=1", "322=6"}) {
        qt::Printed p = q.run({"--set", "dmColor=2", "--set", mode, in});
        ASSERT_EQ(p.status, 0) << mode << ": " << p.err;
        xld::Dump d = q.job(xld::Mode::Job);
        ASSERT_TRUE(d.ok()) << mode;
        EXPECT_NE(only(d, "BeginImage"), nullptr) << mode;
    }
}

TEST(QovaprintPicture, AJpegPassesThroughAsItIs) {
    qt::QovaprintRun q;
    const Bytes jpeg = qsample::sampleJpeg(240, 160, false);
    const std::string in = q.input(asText(jpeg), "photo.jpg");
    ASSERT_EQ(q.run({in}).status, 0);
    EXPECT_FALSE(contains(qt::readFile(q.output()), jpeg)) << "decoded into rows";

    qt::Printed p = q.run({"--pass-jpeg", in});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(contains(qt::readFile(q.output()), jpeg)) << "the file's bytes, unchanged";
    xld::Dump d = q.job(xld::Mode::Job);
    ASSERT_TRUE(d.ok());
    const xld::Op* read = only(d, "ReadImage");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->find(0x65)->value.at(0), 2); // CompressMode JPEG
    EXPECT_EQ(read->dataLength, jpeg.size());

    // A progressive JPEG is beyond the printer's decoder: rows, and a note.
    p = q.run({"--pass-jpeg", q.input(asText(qsample::sampleJpeg(64, 48, false, true)), "p.jpg")});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_NE(p.err.find("the JPEG is not sent as it is: it is progressive; it is sent as pixels"),
              std::string::npos)
        << p.err;
    const xld::Dump rows = q.job();
    read = only(rows, "ReadImage");
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read->find(0x65)->value.at(0), 2);
}

TEST(QovaprintPicture, InputThatCannotPrintFailsAndWritesNothing) {
    qt::QovaprintRun q;
    const Bytes png = qsample::samplePng(40, 30, false), jpeg = qsample::sampleJpeg(40, 30, false);
    Bytes badCrc = png;
    badCrc[png.size() / 2] ^= 0x55; // inside the picture data
    // The first Huffman table's counts (after FF C4, its length and class)
    // made impossible.
    Bytes corrupt = jpeg;
    const Bytes dht = {0xFF, 0xC4};
    const auto table = std::search(corrupt.begin(), corrupt.end(), dht.begin(), dht.end());
    ASSERT_LT(table + 21, corrupt.end());
    std::fill(table + 5, table + 21, 0xFF);
    struct Case {
        std::string input;
        const char* message;
    } cases[] = {
        {q.input("", "x") + ".gone", "cannot read the input"},
        {q.root(), "cannot read the input"}, // a directory, made below
        {q.input("ok\n\xC3(\n", "latin.txt"), "latin.txt: line 2 is not UTF-8 text"},
        {q.input(asText(Bytes(png.begin(), png.begin() + (long)png.size() / 2)), "half.png"),
         "half.png: the PNG picture is damaged"},
        {q.input(asText(badCrc), "crc.png"), "crc.png: the PNG picture is damaged"},
        {q.input(asText(Bytes(jpeg.begin(), jpeg.begin() + (long)jpeg.size() / 2)), "half.jpg"),
         "half.jpg: the JPEG picture is damaged"},
        {q.input(asText(corrupt), "corrupt.jpg"), "corrupt.jpg: the JPEG picture is damaged"},
        {q.input("\x89PNG\r\n\x1a\n", "stub.png"), "stub.png: the PNG picture is damaged"},
        {q.input("just text", "text.png"), "is not a PNG picture"},
        {q.input(asText(png), "png.jpg"), "is not a JPEG picture"},
    };
    fs::create_directories(q.root());
    for (const Case& c : cases) {
        qt::Printed p = q.run({c.input});
        EXPECT_EQ(p.status, 1) << c.message;
        EXPECT_NE(p.err.find(c.message), std::string::npos) << c.input << ": " << p.err;
        EXPECT_EQ(p.err.find("job written"), std::string::npos) << p.err;
        EXPECT_FALSE(fs::exists(q.output())) << c.message;
        // Read before anything is installed.
        EXPECT_FALSE(fs::exists(q.root() + "/system32")) << c.message;
    }
}

// The corners of the sample picture as the printer prints it: red top left,
// green top right, blue bottom left, yellow bottom right, paper above and
// below, and the white middle.
TEST(QovaprintPicture, TheInterpreterPrintsPicturesTheRightWayUp) {
    if (qt::interpreter().empty()) GTEST_SKIP() << "no PCL XL interpreter beside the project";
    qt::QovaprintRun q;
    const std::string samples = qt::sourceDir() + "/samples/";
    const struct {
        std::vector<std::string> args;
        const char* what;
    } runs[] = {{{samples + "picture.png"}, "PNG"},
                {{samples + "picture.jpg"}, "JPEG"},
                {{"--pass-jpeg", samples + "picture.jpg"}, "JPEG passed through"}};
    for (const auto& r : runs) {
        qt::Printed p = q.run(r.args);
        ASSERT_EQ(p.status, 0) << p.err;
        const std::string stem = q.output() + "-page";
        const qt::Printout out = qt::printWithInterpreter(q.output(), stem, 20);
        ASSERT_TRUE(out.clean()) << r.what << ": " << out.said;
        const qt::Picture page = qt::readPpm(qt::readFile(stem + "1.ppm"));
        ASSERT_GT(page.width, 100) << r.what;
        // A4 at 20 dpi, the picture 3 : 2 across the width, centred.
        const int w = page.width, h = page.height, top = h / 2 - w / 3, bottom = h / 2 + w / 3;
        auto near = [&](int x, int y, int r0, int g0, int b0) {
            const uint8_t* px = page.at(x, y);
            return std::abs(px[0] - r0) < 60 && std::abs(px[1] - g0) < 60 &&
                   std::abs(px[2] - b0) < 60;
        };
        const int left = w / 10, right = w - w / 10, upper = top + (bottom - top) / 8,
                  lower = bottom - (bottom - top) / 8;
        EXPECT_TRUE(near(left, upper, 220, 30, 30)) << r.what << " red";
        EXPECT_TRUE(near(right, upper, 30, 170, 60)) << r.what << " green";
        EXPECT_TRUE(near(left, lower, 40, 70, 220)) << r.what << " blue";
        EXPECT_TRUE(near(right, lower, 240, 210, 0)) << r.what << " yellow";
        EXPECT_TRUE(near(w / 2, h / 2, 255, 255, 255)) << r.what << " middle";
        EXPECT_TRUE(near(w / 2, top - 5, 255, 255, 255)) << r.what << " paper above";
        EXPECT_TRUE(near(w / 2, bottom + 5, 255, 255, 255)) << r.what << " paper below";
    }
}

// A photograph turned by its Exif orientation prints upright, also when a
// pass-through is asked for: the printer would draw the file as stored, so
// it goes as rows, and a note says why.
TEST(QovaprintPicture, TheInterpreterPrintsAJpegAsItsExifOrientationShowsIt) {
    if (qt::interpreter().empty()) GTEST_SKIP() << "no PCL XL interpreter beside the project";
    qt::QovaprintRun q;
    const Bytes plain = qsample::sampleJpeg(120, 80, false);
    // The quarters' colours, red, green, blue, yellow, as the job prints them.
    const int colour[4][3] = {{220, 30, 30}, {30, 170, 60}, {40, 70, 220}, {240, 210, 0}};
    for (const Shown& s : kShown)
        for (bool pass : {false, true}) {
            if (pass && s.orientation != 1 && s.orientation != 6) continue;
            const std::string what =
                "orientation " + std::to_string(s.orientation) + (pass ? " passed" : "");
            const std::string in = q.input(
                asText(qt::withApp1(plain, qt::exifBlock((uint16_t)s.orientation))), "photo.jpg");
            std::vector<std::string> args{in};
            if (pass) args.insert(args.begin(), "--pass-jpeg");
            qt::Printed p = q.run(args);
            ASSERT_EQ(p.status, 0) << what << ": " << p.err;
            const bool told =
                p.err.find("the JPEG is not sent as it is: its Exif orientation (6) "
                           "turns or mirrors it; it is sent as pixels") != std::string::npos;
            EXPECT_EQ(told, pass && s.orientation == 6) << what << ": " << p.err;
            const std::string stem = q.output() + "-page";
            const qt::Printout out = qt::printWithInterpreter(q.output(), stem, 20);
            ASSERT_TRUE(out.clean()) << what << ": " << out.said;
            const qt::Picture page = qt::readPpm(qt::readFile(stem + "1.ppm"));
            const qt::InkBox box = qt::inkBox(page);
            ASSERT_GE(box.left, 0) << what;
            const int w = box.right - box.left, h = box.bottom - box.top;
            EXPECT_EQ(h > w, s.across) << what << ": " << w << " x " << h;
            const int xs[2] = {box.left + w / 8, box.right - w / 8};
            const int ys[2] = {box.top + h / 8, box.bottom - h / 8};
            for (int i = 0; i < 4; ++i) {
                const uint8_t* px = page.at(xs[i % 2], ys[i / 2]);
                const int* want = colour[s.corner[i]];
                EXPECT_TRUE(std::abs(px[0] - want[0]) < 60 && std::abs(px[1] - want[1]) < 60 &&
                            std::abs(px[2] - want[2]) < 60)
                    << what << ": corner " << i << " is " << (int)px[0] << ", " << (int)px[1]
                    << ", " << (int)px[2];
            }
        }
}

} // namespace
