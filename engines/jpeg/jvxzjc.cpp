// Band compressor over libjpeg with a destination that writes into the
// caller's buffer and an error manager that never prints and never exits.
//
// libjpeg reports errors by calling error_exit, which here jumps back into
// JVXZJC. The jump crosses only this file's C-style frames and libjpeg's own,
// so nothing between setjmp and longjmp may own a destructor.
#include "qovajpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace {

constexpr size_t kStagingBytes = 4096;

struct ErrorMgr {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

struct MemDest {
    jpeg_destination_mgr pub;
    BYTE* pos;      // next byte of the caller's buffer
    size_t written; // bytes handed over so far, counted before the copy
    size_t capacity;
    JOCTET* staging;
};

void errorExit(j_common_ptr cinfo) {
    ErrorMgr* err = reinterpret_cast<ErrorMgr*>(cinfo->err);
    std::longjmp(err->jump, 1);
}
void emitMessage(j_common_ptr, int) {}
void outputMessage(j_common_ptr) {}
void formatMessage(j_common_ptr, char* buffer) {
    buffer[0] = '\0';
}
void resetErrorMgr(j_common_ptr cinfo) {
    cinfo->err->num_warnings = 0;
    cinfo->err->msg_code = 0;
}

void initDestination(j_compress_ptr cinfo) {
    MemDest* d = reinterpret_cast<MemDest*>(cinfo->dest);
    d->staging = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kStagingBytes * sizeof(JOCTET)));
    d->pub.next_output_byte = d->staging;
    d->pub.free_in_buffer = kStagingBytes;
    d->written = 0;
}

// Hands n staged bytes to the caller's buffer, or fails the whole call when
// they would pass its end: nothing is ever written beyond the capacity.
void flushStaging(j_compress_ptr cinfo, size_t n) {
    MemDest* d = reinterpret_cast<MemDest*>(cinfo->dest);
    d->written += n;
    if (d->written > d->capacity) {
        cinfo->err->msg_code = JERR_FILE_WRITE;
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    }
    std::memcpy(d->pos, d->staging, n);
    d->pos += n;
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    MemDest* d = reinterpret_cast<MemDest*>(cinfo->dest);
    // libjpeg calls this with the whole staging buffer full.
    flushStaging(cinfo, kStagingBytes);
    d->pub.next_output_byte = d->staging;
    d->pub.free_in_buffer = kStagingBytes;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    MemDest* d = reinterpret_cast<MemDest*>(cinfo->dest);
    const size_t n = kStagingBytes - d->pub.free_in_buffer;
    if (n > 0) flushStaging(cinfo, n);
}

void memoryDest(j_compress_ptr cinfo, BYTE* out, size_t capacity) {
    if (!cinfo->dest) {
        cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemDest)));
    }
    MemDest* d = reinterpret_cast<MemDest*>(cinfo->dest);
    d->pub.init_destination = initDestination;
    d->pub.empty_output_buffer = emptyOutputBuffer;
    d->pub.term_destination = termDestination;
    d->pos = out;
    d->written = 0;
    d->capacity = capacity;
    d->staging = nullptr;
}

// Selectors outside the three the device data defines get no JPEG: the caller
// then uses the lossless compression its switches select.
int qualityOf(WORD selector) {
    switch (selector) {
    case 1:
        return 95;
    case 2:
        return 80;
    case 3:
        return 60;
    default:
        return 0;
    }
}

} // namespace

QOVA_API DWORD JVXZJC(BYTE* out, const BYTE* rgb, WORD height, WORD width, WORD quality,
                      DWORD capacity) {
    const int q = qualityOf(quality);
    if (!out || !rgb || q == 0) return 0;

    jpeg_compress_struct cinfo;
    ErrorMgr err;
    // Read again after a jump, so kept out of registers.
    JSAMPLE* volatile row = nullptr;

    std::memset(&cinfo, 0, sizeof(cinfo));
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = emitMessage;
    err.pub.output_message = outputMessage;
    err.pub.format_message = formatMessage;
    err.pub.reset_error_mgr = resetErrorMgr;
    err.pub.trace_level = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(row);
        return 0;
    }

    jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    memoryDest(&cinfo, out, capacity);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, q, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    const size_t rowBytes = size_t(width) * 3;
    row = static_cast<JSAMPLE*>(std::calloc(rowBytes, 1));
    if (!row) {
        jpeg_destroy_compress(&cinfo);
        return 0;
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        std::memcpy(row, rgb + size_t(cinfo.next_scanline) * rowBytes, rowBytes);
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    const size_t written = reinterpret_cast<MemDest*>(cinfo.dest)->written;
    jpeg_destroy_compress(&cinfo);
    std::free(row);
    return DWORD(written);
}
