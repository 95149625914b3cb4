// Files of the printer driver that the colour stage reads: device-data
// messages and names in the driver directory.
#include "spl/xl_colour.h"
#include "spl/xlcom.h"

#include "common/cddd.h"
#include "common/ddd_query.h"
#include "common/textconv.h"

#include "win/kernel32.h"
#include "win/spooltypes.h"

#include <cstring>

WCHAR* XLCC_GetMessage(XlComContext* ctx, WORD id) {
    DddHandle* ddd = cddd_Open(ctx->printer);
    if (!ddd) return nullptr;
    WCHAR* text = nullptr;
    if (ddd_GetMessage(ddd->main, ddd->linked, id, &text) != 0) text = nullptr;
    cddd_Close(ddd);
    return text;
}

BOOL XLCC_DriverFilePath(XlComContext* ctx, const WCHAR* name, WCHAR* out, size_t capacity) {
    if (!name || !name[0] || !out || capacity == 0) return FALSE;
    size_t nameChars = cmn_WcsLen(name);
    // The name comes from the device data: it may only name a file of this
    // directory.
    for (size_t i = 0; i < nameChars; ++i)
        if (name[i] == u'\\' || name[i] == u'/' || name[i] == u':') return FALSE;
    auto* info = (DRIVER_INFO_2W*)MyGetPrinterDriver(ctx->printer, 2);
    if (!info) return FALSE;
    BOOL ok = FALSE;
    if (const WCHAR* path = info->pDriverPath) {
        size_t cut = 0, n = cmn_WcsLen(path);
        for (size_t i = 0; i < n; ++i)
            if (path[i] == u'\\') cut = i + 1;
        if (cut > 0 && cut + nameChars < capacity) {
            std::memcpy(out, path, cut * sizeof(WCHAR));
            std::memcpy(out + cut, name, nameChars * sizeof(WCHAR));
            out[cut + nameChars] = u'\0';
            ok = TRUE;
        }
    }
    GlobalFree(info);
    return ok;
}
