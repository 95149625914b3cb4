// Device-data readers that only the renderer needs: the font-stream cache
// size and the banner font of the printer information, the PCL XL arguments
// of trays, bins and papers, numeric messages, and a handle over the record's
// own file pair.
#include "gdi/xlpdev.h"

#include "common/cddd.h"
#include "common/cmn_platform.h"
#include "common/ddd_query.h"
#include "common/movemem.h"

#include <cstring>

namespace {

// Seeks to a field of the printer-information block that lies `behind`
// bytes after its list of n u16 (which starts at +12). Every position is
// checked against the file before the cursor moves.
WORD gotoBehindList(DddFile* main, DWORD behind, DWORD need) {
    if (!main || !main->image) return DDD_ERROR;
    WORD n = 0, st;
    if ((st = DFILE_GotoPrinterInfo(main, 10)) || (st = DFILE_ReadWord(main, &n))) return st;
    unsigned long long at = (unsigned long long)DDD_PRINTERINFO + 12 + 2ull * n + behind;
    if (at + need > main->size) return DDD_ERROR;
    return DFILE_Seek(main, 0, (LONG)at);
}

} // namespace

DWORD ddd_GetFontStreamCacheSize(DddFile* main) {
    DWORD v = 0;
    if (gotoBehindList(main, 3, 4) || DFILE_ReadDword(main, &v)) return 0;
    return v;
}

namespace {

const DddFont* fontRecord(const void* record) {
    if (!record || ((const DddRecordHead*)record)->category != DDD_CAT_FONT) return nullptr;
    return (const DddFont*)record;
}

} // namespace

ULONG ddd_GetXFMSize(const void* record) {
    const DddFont* font = fontRecord(record);
    return font && font->metrics ? font->metricsSize : 0;
}

const BYTE* ddd_GetXFMData(const void* record) {
    const DddFont* font = fontRecord(record);
    return font ? font->metrics : nullptr;
}

WORD ddd_GetBannerFontName(DddFile* main, char out[17]) {
    if (!out) return DDD_ERROR;
    std::memset(out, 0, 17);
    if (gotoBehindList(main, 31, 16) || DFILE_ReadFile(main, out, 16)) {
        std::memset(out, 0, 17);
        return DDD_ERROR;
    }
    out[16] = 0;
    return DDD_OK;
}

WORD ddd_GetTrayVRMArg(const void* item, WORD* out) {
    if (!item || !out) return DDD_ERROR;
    WORD cat = ((const DddRecordHead*)item)->category;
    if (cat != DDD_CAT_TRAY && cat != DDD_CAT_BIN) return DDD_ERROR;
    *out = ((const DddTray*)item)->argument;
    return DDD_OK;
}

WORD ddd_GetPortraitArg(const void* item) {
    if (!item || ((const DddRecordHead*)item)->category != DDD_CAT_PAPER) return 0;
    return ((const DddPaper*)item)->portraitArgument;
}

WORD ddd_GetWordMessage(DddFile* main, DddFile* linked, WORD id, WORD* out) {
    if (!out) return DDD_ERROR;
    WCHAR* text = nullptr;
    WORD st = ddd_GetMessage(main, linked, id, &text);
    if (st) return st;
    DWORD v = 0;
    st = DDD_OK;
    for (const WCHAR* p = text; p && *p; ++p) {
        // Only decimal digits, and nothing beyond 16 bits: a wrapped number
        // would pass for a different setting.
        if (*p < u'0' || *p > u'9' || (v = v * 10 + (DWORD)(*p - u'0')) > 0xFFFF) {
            st = DDD_ERROR;
            break;
        }
    }
    cmn_Free(text);
    if (st == DDD_OK) *out = (WORD)v;
    return st;
}

DddHandle* cddd_ConvertHandle(DddFile* main, DddFile* linked) {
    if (!main || !linked) return nullptr;
    DddHandle* h = cdddAllocFinfo();
    if (!h) return nullptr;
    // Copies of the records: the images stay with the XLPDEV, and
    // cddd_HandleFree releases only the copies.
    *h->main = *main;
    *h->linked = *linked;
    return h;
}
