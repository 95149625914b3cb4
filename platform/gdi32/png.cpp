// Pictures of bitmaps, memory DCs and windows as PNG files, so that a test
// or a person can look at what was drawn.
#include "gdi32_internal.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gdi {

// rgb is expected as height rows of width RGB triples, tightly packed; a row stride of 0 tells
// libpng to compute it from the width. The first write call, with a null buffer, only measures the
// size.
bool writePng(const std::vector<BYTE>& rgb, LONG width, LONG height, const char* path) {
    const auto refuse = [&](const char* why, DWORD error) {
        std::fprintf(stderr, "Standin_SavePng: cannot write %s: %s\n", path ? path : "(null)", why);
        SetLastError(error);
        return false;
    };
    if (!path || !*path) return refuse("no path", ERROR_INVALID_PARAMETER);
    if (width <= 0 || height <= 0) return refuse("the picture is empty", ERROR_INVALID_PARAMETER);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)width;
    image.height = (png_uint_32)height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    std::vector<BYTE> out;
    // The comma expression sizes the buffer between the two calls, and only after the measuring
    // call has succeeded.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) ||
        (out.resize(size),
         !png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)))
        return refuse(image.message, ERROR_NOT_ENOUGH_MEMORY);
    // The file is written whole or not at all.
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return refuse(std::strerror(errno), ERROR_PATH_NOT_FOUND);
    const bool written = std::fwrite(out.data(), 1, size, f) == size;
    // errno is saved because fclose may overwrite it. A failed fwrite reports its own errno, and a
    // failed fclose reports the later one.
    const int savedErrno = errno;
    if (std::fclose(f) != 0 || !written) {
        // A partly written file is deleted, so no truncated PNG is left behind.
        std::remove(path);
        return refuse(std::strerror(written ? errno : savedErrno), ERROR_DISK_FULL);
    }
    return true;
}

} // namespace gdi

using namespace gdi;

// Bitmaps are drawn in full; DCs must pass rasterDc and are cut to pictureArea. Running out of
// memory while building the rows fails with ERROR_NOT_ENOUGH_MEMORY, and null or other handles
// fail as invalid.
QOVA_API BOOL Standin_SavePng(HGDIOBJ object, const char* hostPath) {
    std::shared_ptr<Object> o = find(object);
    std::vector<BYTE> rgb;
    LONG width = 0, height = 0;
    try {
        if (o && o->kind == Kind::Bitmap) {
            const Dib& d = static_cast<Bitmap&>(*o).dib;
            // A lone bitmap has no DC state, so a fresh State holding the stock objects is passed
            // in its place.
            State bare;
            defaultObjects(bare);
            width = d.width, height = d.height;
            rgb = rgbRows(d, bare, RECT{0, 0, width, height});
        } else if (o && o->kind == Kind::Dc && rasterDc(static_cast<Dc&>(*o))) {
            const Dc& dc = static_cast<Dc&>(*o);
            const RECT area = pictureArea(dc);
            width = area.right - area.left, height = area.bottom - area.top;
            rgb = rgbRows(dc.bitmap->dib, dc.st, area);
        } else {
            std::fprintf(stderr, "Standin_SavePng: %s holds no pixels\n", hex(object).c_str());
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return writePng(rgb, width, height, hostPath);
}
