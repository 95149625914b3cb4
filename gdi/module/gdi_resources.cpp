// The renderer's own resources: the Shift-JIS glyph set, generated at build
// time from the host's code page 932, which the device fonts load through
// the engine's module services, and the renderer's version.
#include "gdi/devfont.h"

#include "win/resources.h"
#include "win/version.h"

namespace {

#include "sjis_glyphset.inc"

QOVA_DEFINE_VERSION_BLOCK(kVersion, QOVA_VERSION);

constexpr QOVA_DATA_RES kData[] = {
    QOVA_VERSION_RESOURCE(kVersion),
    {QOVA_RES_ID(XL_GLYPHSET_RESOURCE_TYPE), QOVA_RES_ID(XL_SJIS_GLYPHSET_ID), kSjisGlyphSetImage,
     sizeof kSjisGlyphSetImage},
};

} // namespace

QOVA_DEFINE_DATA(kData);
