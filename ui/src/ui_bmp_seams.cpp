// The settings pictures the paint table names whose builders are not part
// of this library yet: each leaves its control unpainted.
#include "ui_bmp.h"

namespace {

BmpResult NotBuilt(BmpLayer** layers) {
    if (layers) *layers = nullptr;
    return BMP_ERR_RESOURCE;
}

} // namespace

// TODO(seam): the printer with its options, from the image conditions of
// the device data.
BmpResult bmp_MakeLayerHardware(const BmpPaintContext&, BmpLayer** layers, HPALETTE*) {
    return NotBuilt(layers);
}
// TODO(seam): the colour-balance sample, from bitmap 373 and the
// adjustments.
BmpResult bmp_MakeLayerLCC(const BmpPaintContext&, BmpLayer** layers, HPALETTE*) {
    return NotBuilt(layers);
}
// TODO(seam): the document-type sample, from the session's presets.
BmpResult bmp_MakeLayerGraphics(const BmpPaintContext&, BmpLayer** layers, HPALETTE*) {
    return NotBuilt(layers);
}
// TODO(seam): the document-type name drawn over the tiled background.
BmpResult uiDispDocTypeUpdate(const BmpPaintContext&, BmpLayer** layers, HPALETTE*) {
    return NotBuilt(layers);
}
