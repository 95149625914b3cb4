#include "qp_jpeg_exif.h"
#include "qp_picture.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include <jerror.h>

namespace qp {
namespace {

// Why a JPEG cannot go to the printer as it is: the printer decodes baseline
// files of 8-bit gray or YCbCr samples only.
std::string notPlainWhy(const jpeg_decompress_struct& c) {
    if (c.progressive_mode) return "it is progressive";
    if (c.arith_code) return "it is arithmetic-coded";
    if (c.data_precision != 8) return "it has " + std::to_string(c.data_precision) + "-bit samples";
    const char* space = c.jpeg_color_space == JCS_RGB    ? "RGB"
                        : c.jpeg_color_space == JCS_CMYK ? "CMYK"
                        : c.jpeg_color_space == JCS_YCCK ? "YCCK"
                                                         : nullptr;
    if (c.jpeg_color_space != JCS_GRAYSCALE && c.jpeg_color_space != JCS_YCbCr)
        return "its " + std::to_string(c.num_components) + " components are " +
               (space ? std::string(space) : "of an unknown colour space") + ", not gray or YCbCr";
    return {};
}

// The orientation of the file's first Exif block.
ExifOrientation orientationOf(const jpeg_decompress_struct& c) {
    for (jpeg_saved_marker_ptr m = c.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        if (m->data_length >= 6 && std::memcmp(m->data, "Exif\0", 6) == 0)
            return exifOrientation(m->data, m->data_length);
    }
    return ExifOrientation::kUpright;
}

} // namespace

namespace {

// libjpeg reports by calling back; both errors and the warnings of damaged
// data come back here through longjmp.
struct JpegErrors {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool tooManyScans = false;
};

[[noreturn]] void failed(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegErrors*>(c->err);
    (*c->err->format_message)(c, e->message);
    std::longjmp(e->jump, 1);
}

void message(j_common_ptr c, int level) {
    if (level < 0) failed(c);
}

// A progressive file may split its picture into any number of scans, each
// decoded over the whole picture: a small file of hundreds of scans takes
// seconds and hundreds of megabytes. Ordinary files have about ten.
void countScans(j_common_ptr c) {
    auto* d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number > kJpegScansMost) {
        auto* e = reinterpret_cast<JpegErrors*>(c->err);
        e->tooManyScans = true;
        std::longjmp(e->jump, 1);
    }
}

// Inverted CMYK as Adobe's files hold it, or plain CMYK, to BGR.
void cmykRow(const JSAMPLE* in, uint8_t* out, int width, bool inverted) {
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
        const unsigned k = inverted ? in[3] : 255u - in[3];
        for (int i = 0; i < 3; ++i) {
            const unsigned ink = inverted ? in[i] : 255u - in[i];
            out[2 - i] = (uint8_t)((ink * k + 127) / 255);
        }
    }
}

} // namespace

bool decodeJpeg(std::string_view bytes, Picture& picture, std::string& error) {
    picture = Picture{};
    jpeg_decompress_struct c;
    JpegErrors errors;
    std::memset(&c, 0, sizeof c);
    c.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = failed;
    errors.mgr.emit_message = message;
    errors.message[0] = 0;
    // Everything the decoding owns is made before the jump point, so that a
    // longjmp out of the decoder leaves nothing behind.
    std::vector<JSAMPLE> cmyk;
    std::vector<uint8_t> stored;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&c);
        if (errors.tooManyScans)
            error = "the JPEG picture has more than " + std::to_string(kJpegScansMost) + " scans";
        else if (errors.mgr.msg_code == JERR_NO_BACKING_STORE)
            error = "the JPEG picture is too large to decode";
        else
            error = std::string("the JPEG picture is damaged (") + errors.message + ")";
        picture = Picture{};
        return false;
    }
    jpeg_create_decompress(&c);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = countScans;
    c.progress = &progress;
    // The decoder's own buffers (a progressive picture's coefficients) are
    // held to what a decoded picture may take; beyond that it fails.
    c.mem->max_memory_to_use = (long)kPictureBytesMost;
    jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(bytes.data()),
                 (unsigned long)bytes.size());
    // The Exif block, where a camera says which way up the picture is.
    jpeg_save_markers(&c, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&c, TRUE);
    const bool gray = c.num_components == 1;
    const bool fourInks = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
    c.out_color_space = gray ? JCS_GRAYSCALE : fourInks ? JCS_CMYK : JCS_EXT_BGR;
    const int orientation = (int)orientationOf(c);
    const bool upright = orientation == (int)ExifOrientation::kUpright;
    // Both sides are at most JPEG_MAX_DIMENSION.
    const int width = (int)c.image_width, height = (int)c.image_height;
    int shownWidth = 0, shownHeight = 0;
    turnedSize(orientation, width, height, shownWidth, shownHeight);
    if (!allocatePicture(picture, (uint64_t)shownWidth, (uint64_t)shownHeight, gray, error)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    picture.notPlainWhy = notPlainWhy(c);
    // The printer draws a JPEG of its own as it is stored.
    if (picture.notPlainWhy.empty() && !upright)
        picture.notPlainWhy =
            "its Exif orientation (" + std::to_string(orientation) + ") turns or mirrors it";
    picture.plainJpeg = picture.notPlainWhy.empty();
    jpeg_start_decompress(&c);
    if (fourInks) cmyk.resize((size_t)c.output_width * 4);
    // A stored row is decoded into place when it stays where it is.
    if (!upright) stored.resize((size_t)width * 3);
    const size_t stride = picture.stride();
    while (c.output_scanline < c.output_height) {
        const int y = (int)c.output_scanline;
        uint8_t* row = upright ? picture.rows.data() + stride * (size_t)y : stored.data();
        JSAMPROW into = fourInks ? cmyk.data() : row;
        jpeg_read_scanlines(&c, &into, 1);
        if (fourInks) cmykRow(cmyk.data(), row, width, c.saw_Adobe_marker);
        if (!upright) placeTurnedRow(picture, orientation, width, height, y, row);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    clearRowPadding(picture);
    return true;
}

} // namespace qp
