// The picture readers on their own: PNG damage that libpng would only warn
// about, JPEG files of more scans than a picture needs, and pictures whose
// data ends before the size they promise, built chunk by chunk and scan by
// scan here so that each shows one fault.
#include "qp_picture.h"
#include "sample_pictures.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back((uint8_t)(v >> s));
}

void chunk(Bytes& png, const char* type, const Bytes& data) {
    put32(png, (uint32_t)data.size());
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    put32(png, (uint32_t)::crc32_z(0, body.data(), body.size()));
}

// An 8 x 8 palette picture with a transparency chunk; `damage` changes the
// finished file.
struct Png {
    bool badTrnsCrc = false; // the tRNS chunk's CRC wrong
    bool badAdler = false;   // the image data's zlib checksum wrong
    bool badTextCrc = false; // an ancillary text chunk's CRC wrong
    Bytes build() const {
        Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        Bytes ihdr;
        put32(ihdr, 8);
        put32(ihdr, 8);
        ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0}); // 8 bits, palette
        chunk(png, "IHDR", ihdr);
        chunk(png, "PLTE", {255, 0, 0, 0, 0, 255});
        const size_t trns = png.size();
        chunk(png, "tRNS", {0});
        if (badTrnsCrc) png[trns + 8 + 1] ^= 0x01;
        const char words[] = "Comment\0a note";
        chunk(png, "tEXt", Bytes(words, words + sizeof words - 1));
        if (badTextCrc) png[png.size() - 1] ^= 0x01;
        Bytes raw;
        for (int y = 0; y < 8; ++y) {
            raw.push_back(0); // no filter
            for (int x = 0; x < 8; ++x)
                raw.push_back((uint8_t)((x + y) & 1));
        }
        uLongf size = compressBound((uLong)raw.size());
        Bytes z(size);
        EXPECT_EQ(::compress(z.data(), &size, raw.data(), (uLong)raw.size()), Z_OK);
        z.resize(size);
        if (badAdler) z.back() ^= 0x01;
        chunk(png, "IDAT", z);
        chunk(png, "IEND", {});
        return png;
    }
};

std::string_view view(const Bytes& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

TEST(PictureDamage, APngThatLibpngOnlyWarnsAboutIsRefused) {
    qp::Picture picture;
    std::string error;
    ASSERT_TRUE(qp::decodePng(view(Png{}.build()), picture, error)) << error;
    // Colour 0 is transparent: the paper's white shows through.
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(picture.rows.at(0), 255);
    EXPECT_EQ(picture.rows.at(3), 255); // pixel (1, 0) is blue, opaque: BGR 255 0 0
    EXPECT_EQ(picture.rows.at(5), 0);

    struct Case {
        const char* what;
        Png png;
    } cases[] = {
        {"transparency chunk CRC", {true, false, false}},
        {"image data checksum", {false, true, false}},
        {"text chunk CRC", {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        error.clear();
        EXPECT_FALSE(qp::decodePng(view(c.png.build()), picture, error));
        EXPECT_EQ(error.rfind("the PNG picture is damaged (", 0), 0u) << error;
        EXPECT_TRUE(picture.rows.empty());
    }
}

// libpng allocates the stated length of a chunk before the image data
// before it reads the chunk: one that claims more than the file holds is
// refused before libpng sees it, whether its data is cut short or only its
// header is there. A file cut after its image data still decodes, as it
// always has.
TEST(PictureDamage, APngChunkLongerThanTheFileIsRefusedUnread) {
    const Bytes good = Png{}.build();
    const size_t afterHeader = 8 + 12 + 13;
    Bytes claim;
    put32(claim, 0x7FFFFFF0);
    claim.insert(claim.end(), {'s', 'P', 'L', 'T'});
    Bytes cut(good.begin(), good.begin() + afterHeader);
    cut.insert(cut.end(), claim.begin(), claim.end());
    Bytes withData = cut;
    withData.insert(withData.end(), {'L', 0, 0, 0, 1, 2, 3});
    Bytes inside = good; // the tRNS chunk's length grown past the end
    inside[afterHeader + 12 + 6 + 3] = 0xF0;
    inside[afterHeader + 12 + 6 + 2] = 0x70;
    for (const Bytes& png : {cut, withData, inside}) {
        qp::Picture picture;
        std::string error;
        EXPECT_FALSE(qp::decodePng(view(png), picture, error));
        EXPECT_EQ(error, "the PNG picture is damaged (a chunk runs past the end of the file)");
        EXPECT_TRUE(picture.rows.empty());
    }
    qp::Picture picture;
    std::string error;
    EXPECT_TRUE(qp::decodePng(view(Bytes(good.begin(), good.end() - 4)), picture, error)) << error;
}

// A 16 x 16 gray progressive JPEG of exactly `scans` scans (68 to 127): the
// DC coefficients in `dcPasses` successive-approximation passes, then the
// AC coefficients in bands, each band in a first pass and a refinement.
Bytes progressiveJpeg(int scans) {
    const int dcPasses = 2 + (scans - 68) % 2; // what is left over is even
    const int bands = (scans - dcPasses) / 2;  // 33 to 63 bands over 63 coefficients
    std::vector<jpeg_scan_info> script;
    for (int p = 0; p < dcPasses; ++p)
        script.push_back({1, {0}, 0, 0, p == 0 ? 0 : dcPasses - p, dcPasses - 1 - p});
    // Bands of two coefficients first, then single ones, to cover 1..63.
    int wide = 63 - bands, k = 1;
    for (int b = 0; b < bands; ++b) {
        int width = b < wide ? 2 : 1;
        script.push_back({1, {0}, k, k + width - 1, 0, 1});
        script.push_back({1, {0}, k, k + width - 1, 1, 0});
        k += width;
    }
    EXPECT_EQ(k, 64);
    EXPECT_EQ((int)script.size(), scans);

    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = c.image_height = 16;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    c.scan_info = script.data();
    c.num_scans = (int)script.size();
    jpeg_start_compress(&c, TRUE);
    uint8_t row[16];
    while (c.next_scanline < 16) {
        for (int x = 0; x < 16; ++x)
            row[x] = (uint8_t)(x * 16 + c.next_scanline);
        JSAMPROW r = row;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes b(out, out + outSize);
    std::free(out);
    return b;
}

TEST(PictureDamage, AJpegOfMoreScansThanTheLimitIsRefused) {
    qp::Picture picture;
    std::string error;
    ASSERT_TRUE(qp::decodeJpeg(view(progressiveJpeg(qp::kJpegScansMost)), picture, error)) << error;
    EXPECT_EQ(picture.width, 16);
    EXPECT_TRUE(picture.gray);
    EXPECT_FALSE(picture.plainJpeg);
    EXPECT_FALSE(qp::decodeJpeg(view(progressiveJpeg(qp::kJpegScansMost + 1)), picture, error));
    EXPECT_EQ(error, "the JPEG picture has more than 100 scans");
    EXPECT_TRUE(picture.rows.empty());
}

// A PNG of `width` x `height` 8-bit gray pixels whose image data holds
// only its first `rows` rows (a whole zlib stream of them); for 0 the image
// data is the stream's two-byte header alone.
Bytes grayPngOfRows(uint32_t width, uint32_t height, uint32_t rows) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0}); // 8 bits, gray
    chunk(png, "IHDR", ihdr);
    if (!rows) {
        chunk(png, "IDAT", {0x78, 0x9C});
    } else {
        Bytes raw;
        for (uint32_t y = 0; y < rows; ++y) {
            raw.push_back(0);
            for (uint32_t x = 0; x < width; ++x)
                raw.push_back((uint8_t)(x ^ y));
        }
        uLongf size = compressBound((uLong)raw.size());
        Bytes z(size);
        EXPECT_EQ(::compress(z.data(), &size, raw.data(), (uLong)raw.size()), Z_OK);
        z.resize(size);
        chunk(png, "IDAT", z);
    }
    chunk(png, "IEND", {});
    return png;
}

// A baseline gray JPEG whose frame header promises `width` x `height` and
// whose scan keeps `keep` (0 to 1) of the data of a 64 x 64 picture, then
// ends.
Bytes grayJpegCut(uint16_t width, uint16_t height, double keep) {
    Bytes j = qsample::sampleJpeg(64, 64, true);
    size_t at = 2, scan = 0;
    while (at + 4 <= j.size() && j[at] == 0xFF) {
        const uint8_t marker = j[at + 1];
        const size_t length = (size_t)j[at + 2] << 8 | j[at + 3];
        if (marker == 0xC0) {
            j[at + 5] = (uint8_t)(height >> 8), j[at + 6] = (uint8_t)height;
            j[at + 7] = (uint8_t)(width >> 8), j[at + 8] = (uint8_t)width;
        }
        if (marker == 0xDA) {
            scan = at + 2 + length;
            break;
        }
        at += 2 + length;
    }
    EXPECT_NE(scan, 0u);
    const size_t data = j.size() - 2 - scan; // the scan's bytes before the end marker
    j.resize(scan + (size_t)(data * keep));
    j.insert(j.end(), {0xFF, 0xD9});
    return j;
}

// A decoding in a child process: whether it succeeded, its message, and the
// child's peak resident memory in KiB.
struct ChildDecode {
    bool decoded = false;
    std::string error;
    long peakKiB = 0;
};

ChildDecode decodeInChild(const Bytes& file, bool png) {
    ChildDecode r;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        qp::Picture picture;
        std::string error;
        const bool ok = png ? qp::decodePng(view(file), picture, error)
                            : qp::decodeJpeg(view(file), picture, error);
        const std::string said = (ok ? "1" : "0") + error;
        (void)!write(pipeFds[1], said.data(), said.size());
        _exit(0);
    }
    close(pipeFds[1]);
    char buf[512];
    std::string said;
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
        said.append(buf, (size_t)n);
    close(pipeFds[0]);
    int status = 0;
    struct rusage ru {};
    EXPECT_EQ(wait4(pid, &status, 0, &ru), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    r.decoded = !said.empty() && said[0] == '1';
    if (!said.empty()) r.error = said.substr(1);
    r.peakKiB = ru.ru_maxrss;
    return r;
}

// A picture whose data stops before the size it promises is refused as
// damaged, whether it holds half its rows or none; one that promises
// 16000 x 16000 pixels (244 MiB of rows) and holds none is refused without
// ever holding them: its child's peak memory stays within a few tens of MiB
// of a child's that decodes a small picture.
TEST(PictureDamage, APictureWhoseDataEndsEarlyIsRefusedWithLittleMemory) {
    struct Case {
        const char* what;
        bool png;
        Bytes file;
        const char* says;
    } cases[] = {
        {"PNG of half its rows", true, grayPngOfRows(64, 64, 32),
         "the PNG picture is damaged (Not enough image data)"},
        {"JPEG of half its scan", false, grayJpegCut(64, 64, 0.5),
         "the JPEG picture is damaged (Corrupt JPEG data: premature end of data segment)"},
        {"PNG of no rows", true, grayPngOfRows(16000, 16000, 0),
         "the PNG picture is damaged (Not enough image data)"},
        {"JPEG of no scan data", false, grayJpegCut(16000, 16000, 0),
         "the JPEG picture is damaged (Corrupt JPEG data: premature end of data segment)"},
    };
    const ChildDecode small = decodeInChild(grayPngOfRows(64, 64, 64), true);
    ASSERT_TRUE(small.decoded) << small.error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildDecode d = decodeInChild(c.file, c.png);
        EXPECT_FALSE(d.decoded);
        EXPECT_EQ(d.error, c.says);
        EXPECT_LT(d.peakKiB - small.peakKiB, 32 * 1024)
            << d.peakKiB << " KiB against " << small.peakKiB;
    }
}

} // namespace
