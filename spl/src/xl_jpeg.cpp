// JPEG bands (CompressMode 2) through the engine that qovaspl bound at attach.
#include "spl/xl_compress.h"

DWORD Write_JPEG_Data(PFN_JVXZJC jvxzjc, BYTE* out, const BYTE* rgb, WORD rows, WORD width,
                      WORD selector) {
    if (!jvxzjc) return 0;
    // The output buffer holds half as much again as the raw band; a stream
    // that needs more is not worth sending.
    const uint64_t raw = uint64_t(rows) * width * 3;
    const uint64_t capacity = raw * 15 / 10;
    if (capacity > 0xFFFFFFFFull) return 0;
    return jvxzjc(out, rgb, rows, width, selector, DWORD(capacity));
}
