// The halftone test and the dither-pattern reader, built into the renderer
// and into the spool side; the two differ only in the seam of dither.h.
#include "gdi/dither.h"

#include "common/cmn_bytes.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"
#include "common/dtf_presets.h"

#include <cstddef>
#include <cstdint>

namespace {

// A numeric setting of the DEVMODE; 0 when it cannot be read.
DWORD setting(const VrmDevmode* devmode, DDMID id) {
    return ddm_GetNumber(id, devmode, nullptr);
}

// A word of the DEVMODE's document-type block.
WORD docTypeWord(const VrmDevmode* devmode, size_t fieldOffset) {
    return cmn_GetLE16(devmode->docTypeBlock + fieldOffset);
}

struct Key {
    WORD resolution, quality, screen;
};

Key keyOf(const VrmDevmode* devmode) {
    return Key{
        docTypeWord(devmode, offsetof(DocTypeBlock, resolution)),
        docTypeWord(devmode, offsetof(DocTypeBlock, printQuality)),
        docTypeWord(devmode, offsetof(DocTypeBlock, image) + offsetof(DtObjectRecord, screen))};
}

// The slot of the index table for a key; -1 when the key has none.
int indexSlot(const Key& k) {
    const int r = k.resolution == 1200 ? 0 : k.resolution == 600 ? 1 : k.resolution == 300 ? 2 : -1;
    if (r < 0 || k.quality < 1 || k.quality > DITHER_QUALITIES || k.screen < 1 ||
        k.screen > DITHER_SCREENS)
        return -1;
    return r * DITHER_QUALITIES * DITHER_SCREENS + (k.quality - 1) * DITHER_SCREENS +
           (k.screen - 1);
}

SHORT i16(const BYTE* p) {
    return (SHORT)cmn_GetLE16(p);
}

// The pattern of `slot` inside the item, checked against its size before
// anything of it is taken: the header, the index table and every record lie
// inside, and so do the chosen pattern's matrix and tone table.
bool findPattern(const BYTE* item, DWORD size, int slot, DitherCache* out) {
    if (size < DITHER_RECORDS_AT) return false;
    const SHORT count = i16(item + DITHER_COUNT_AT);
    if (count < 0 || (uint64_t)DITHER_RECORDS_AT + (uint64_t)DITHER_RECORD_BYTES * count > size)
        return false;
    const SHORT k = i16(item + DITHER_INDEX_AT + 2 * slot);
    if (k < 0 || k >= count) return false;
    const BYTE* record = item + DITHER_RECORDS_AT + DITHER_RECORD_BYTES * k;
    const SHORT width = i16(record), height = i16(record + 2);
    const uint64_t matrixAt = cmn_GetLE32(record + 4), toneAt = cmn_GetLE32(record + 8);
    if (width <= 0 || height <= 0 || matrixAt + (uint64_t)width * (uint64_t)height > size ||
        toneAt + DITHER_TONE_BYTES > size)
        return false;
    out->matrix = item + matrixAt;
    out->toneTable = item + toneAt;
    out->width = (WORD)width;
    out->height = (WORD)height;
    return true;
}

const BYTE* answer(const DitherCache* c, WORD* width, WORD* height, const BYTE** toneTable) {
    if (width) *width = c->width;
    if (height) *height = c->height;
    if (toneTable) *toneTable = c->toneTable;
    return c->matrix;
}

} // namespace

ULONG CheckDitherConvert(const VrmDevmode* devmode) {
    if (!devmode) return 0;
    return setting(devmode, DDMID_SCALE_PERCENT) == 100 && setting(devmode, DDMID_NUP) == 0 &&
                   setting(devmode, DDMID_LAYOUT) == 0 &&
                   (setting(devmode, DDMID_MARGIN_SHIFT) == 0 ||
                    setting(devmode, DDMID_KEEP_WIDTH) == 0)
               ? 1
               : 0;
}

void FreeDitherPattern(DITHERCONTEXT* context) {
    DitherCache* cache = context ? DitherCacheOf(context) : nullptr;
    if (!cache) return;
    if (cache->block) FREEDITHER(context, cache->block);
    *cache = DitherCache{};
}

const BYTE* GetDitherPattern(DITHERCONTEXT* context, WORD* width, WORD* height,
                             const BYTE** toneTable) {
    static const DitherCache kNone{};
    answer(&kNone, width, height, toneTable);
    DitherCache* cache = context ? DitherCacheOf(context) : nullptr;
    const VrmDevmode* devmode = context ? DitherDevmodeOf(context) : nullptr;
    if (!cache || !devmode) return nullptr;
    const Key key = keyOf(devmode);
    if (cache->block && cache->matrix && cache->resolution == key.resolution &&
        cache->quality == key.quality && cache->screen == key.screen)
        return answer(cache, width, height, toneTable);

    FreeDitherPattern(context);
    const WORD flags = docTypeWord(devmode, offsetof(DocTypeBlock, flags));
    const int slot = indexSlot(key);
    if (!(flags & 1) || slot < 0) return nullptr;
    DWORD size = 0;
    BYTE* block = GetDitherBinaryData(context, &size);
    if (!block) return nullptr;
    DitherCache found{};
    if (!findPattern(block, size, slot, &found)) {
        FREEDITHER(context, block);
        return nullptr;
    }
    found.block = block;
    found.resolution = key.resolution;
    found.quality = key.quality;
    found.screen = key.screen;
    *cache = found;
    return answer(cache, width, height, toneTable);
}
