// How an image is cut into ReadImage bands and how large each band's buffers
// must be for the row encoders of xl_compress.h.
#pragma once

#include "win/types.h"

#define XL_BAND_BYTES 350000
// A JPEG band shorter than this compresses badly; the bands shrink instead.
#define XL_JPEG_MIN_LAST_BAND 3000

struct XLImageBands {
    DWORD rowBytes;      // (bits per pixel x width + 7) / 8
    DWORD padBytes;      // up to the next multiple of 4; none for JPEG
    DWORD stride;        // rowBytes + padBytes
    DWORD rowsPerBand;   // whole rows of at most XL_BAND_BYTES
    DWORD bandCount;     // the last band holds the rows left
    DWORD bandBytes;     // raw band: rowsPerBand x stride
    DWORD compressBytes; // run-length or YCC band: 1.5 x bandBytes
    DWORD deltaRowBytes; // delta-row band: 1.2 x bandBytes + 3 x rowsPerBand
    DWORD jpegBytes;     // JPEG band: 1.5 x bandBytes
};

// FALSE for an empty image or a pixel size the stream cannot carry.
BOOL XLCC_GetImageBands(DWORD bitsPerPixel, WORD width, WORD height, BOOL jpeg,
                        XLImageBands* bands);
