// The grey test of the automatic colour decision.
#include "gdi/color_detect.h"
#include "gdi/image.h"

#include "common/cdm_value.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"

#include <algorithm>

namespace {

bool widenedGreyTest(const VrmDevmode* devmode) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    if (ddm_GetValue(DDMID_NO_AUTO_GRAY, devmode, nullptr, &type, &size, &cell) != DDM_OK)
        return false;
    return cdmDmConvertDWORD(type, cdmSetValueData(type, &cell)) != 0;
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

// TODO(seam): colour detection of source images, IsColorImage(PXLPDEV,
// SURFOBJ*, LONG, LONG, POINTL*, XLATEOBJ*, ImageInfo*); no image is drawn
// until image output is built, so none makes its sheet a colour sheet.
BOOL IsColorImage(PXLPDEV pdev, SURFOBJ* source, LONG width, LONG height, POINTL* srcPoint,
                  XLATEOBJ* xlate, ImageInfo* info) {
    (void)pdev, (void)source, (void)width, (void)height, (void)srcPoint, (void)xlate, (void)info;
    return FALSE;
}
