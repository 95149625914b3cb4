// The grey test of the automatic colour decision.
#include "gdi/colour_detect.h"
#include "gdi/brush.h"
#include "gdi/image.h"

#include "common/cdm_value.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"

#include <algorithm>
#include <cstdint>

namespace {

bool widenedGreyTest(const VrmDevmode* devmode) {
    return ddm_GetBool(DDMID_NO_AUTO_GRAY, devmode, nullptr);
}

// How far the bytes of a grey may stray, by the mean's quarter of the range:
// dark and middle tones are allowed more than light ones.
constexpr int kTolerance[4] = {15, 15, 15, 6};

} // namespace

int isColorPixel(const VrmDevmode* devmode, BYTE c0, BYTE c1, BYTE c2) {
    if (!devmode) return -1;
    if (!widenedGreyTest(devmode)) return c0 == c1 && c1 == c2 ? XL_PIXEL_GRAY : XL_PIXEL_COLOR;
    const int sum = c0 + c1 + c2;
    const int tolerance = kTolerance[(sum / 3) >> 6];
    const int lo = std::min({c0, c1, c2}), hi = std::max({c0, c1, c2});
    return 3 * lo >= sum - tolerance && 3 * hi <= sum + tolerance ? XL_PIXEL_GRAY : XL_PIXEL_COLOR;
}

int isColorBmpPixelOrder(const VrmDevmode* devmode, const BYTE* pixels, ULONG count, int order) {
    for (ULONG i = 0; i < count; ++i, pixels += 3) {
        const int answer = order ? isColorPixel(devmode, pixels[0], pixels[1], pixels[2])
                                 : isColorPixel(devmode, pixels[2], pixels[1], pixels[0]);
        if (answer != XL_PIXEL_GRAY) return answer;
    }
    return XL_PIXEL_GRAY;
}

namespace {

bool colorEntry(const VrmDevmode* devmode, ULONG c) {
    return isColorPixel(devmode, (BYTE)c, (BYTE)(c >> 8), (BYTE)(c >> 16)) == XL_PIXEL_COLOR;
}

// What the entries alone tell of an indexed image whose pixels outnumber
// them: 0 no colour, 1 colour, -1 the pixels must be read.
int byEntries(const VrmDevmode* devmode, XLATEOBJ* xlate, ULONG bpp, uint64_t pixels) {
    if (!xlate || !(xlate->flXlate & XO_TABLE) || !xlate->pulXlate) return -1;
    const ULONG n = std::min<ULONG>(xlate->cEntries, 1u << bpp);
    if (xlate->cEntries >= pixels) return -1;
    if (n == 0) return 0;
    ULONG colours = 0;
    for (ULONG i = 0; i < n; ++i)
        if (colorEntry(devmode, xlate->pulXlate[i])) ++colours;
    return colours == 0 ? 0 : colours == n ? 1 : -1;
}

} // namespace

BOOL IsColorImage(PXLPDEV pdev, SURFOBJ* source, LONG width, LONG height, POINTL* srcPoint,
                  XLATEOBJ* xlate, ImageInfo* info) {
    (void)info; // the reading order does not change the answer
    if (!pdev || !source || !source->pvScan0 || width <= 0 || height <= 0) return FALSE;
    const VrmDevmode* devmode = &pdev->devmode;
    const ULONG bpp = ConvertBpp(source->iBitmapFormat);
    // Direct pixels other than 24-bit ones are read through a translation.
    if (!bpp || (bpp > 8 && bpp != 24 && !xlate)) return FALSE;
    if (bpp <= 8) {
        const int known = byEntries(devmode, xlate, bpp, (uint64_t)width * (uint64_t)height);
        if (known >= 0) return known == 1;
    }
    ULONG palette[256];
    if (bpp <= 8) XlImagePalette(xlate, bpp, palette);
    const POINTL sp = srcPoint ? *srcPoint : POINTL{0, 0};
    const ImageInfo straight{};
    XlLineReader reader;
    if (!XlLineReaderInit(&reader, source, width, height, &sp, xlate, &straight)) return FALSE;
    BOOL colour = FALSE;
    for (LONG y = 0; y < height && !colour; ++y) {
        const BYTE* line = XlReadLine(&reader);
        if (bpp > 8) {
            colour = isColorBmpPixelOrder(devmode, line, (ULONG)width, 1) == XL_PIXEL_COLOR;
            continue;
        }
        for (LONG x = 0; x < width && !colour; ++x)
            colour = colorEntry(devmode, palette[XlPixelIndex(line, (ULONG)x, bpp)]);
    }
    XlLineReaderFree(&reader);
    return colour;
}
