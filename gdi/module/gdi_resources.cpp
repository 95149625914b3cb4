// The renderer's own resources: the Shift-JIS glyph set, generated at build
// time from the host's code page 932, which the device fonts load through
// the engine's module services.
#include "gdi/devfont.h"

#include "win/resources.h"

namespace {

#include "sjis_glyphset.inc"

constexpr QOVA_DATA_RES kData[] = {
    {QOVA_RES_ID(XL_GLYPHSET_RESOURCE_TYPE), QOVA_RES_ID(XL_SJIS_GLYPHSET_ID), kSjisGlyphSetImage,
     sizeof kSjisGlyphSetImage},
};

} // namespace

QOVA_DEFINE_DATA(kData);
