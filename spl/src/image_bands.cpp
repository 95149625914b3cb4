// Band layout of a re-encoded image: every buffer stays near 1.5 x 350,000
// bytes whatever the image size.
#include "spl/image_bands.h"

BOOL XLCC_GetImageBands(DWORD bitsPerPixel, WORD width, WORD height, BOOL jpeg,
                        XLImageBands* bands) {
    if (!bands || width == 0 || height == 0 || bitsPerPixel == 0 || bitsPerPixel > 32) return FALSE;
    XLImageBands b{};
    b.rowBytes = DWORD((uint64_t(bitsPerPixel) * width + 7) / 8);
    b.padBytes = jpeg ? 0 : (4 - b.rowBytes % 4) % 4;
    b.stride = b.rowBytes + b.padBytes;

    const uint64_t total = uint64_t(b.stride) * height;
    if (total <= XL_BAND_BYTES) {
        b.rowsPerBand = height;
    } else {
        uint64_t band = XL_BAND_BYTES;
        // Only a cut image has a last band to protect; a band never drops
        // below one row.
        while (jpeg && total % band < XL_JPEG_MIN_LAST_BAND && band * 95 / 100 >= b.stride)
            band = band * 95 / 100;
        b.rowsPerBand = DWORD(band / b.stride);
    }
    b.bandCount = (height + b.rowsPerBand - 1) / b.rowsPerBand;
    b.bandBytes = b.rowsPerBand * b.stride;
    // Rounded up; the row encoders' worst cases stay inside these.
    b.compressBytes = (b.bandBytes * 3 + 1) / 2;
    b.deltaRowBytes = (b.bandBytes * 12 + 9) / 10 + 3 * b.rowsPerBand;
    b.jpegBytes = b.compressBytes;
    *bands = b;
    return TRUE;
}
