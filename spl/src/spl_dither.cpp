// The spool side's end of the dither-pattern reader: the cache lives in the
// job context and follows the DEVMODE the stream sent; each read opens the
// printer's device data for itself.
#include "gdi/dither.h"

#include "spl/xlcom.h"

#include "common/cddd.h"
#include "common/ddd_query.h"

#include "win/kernel32.h"

DitherCache* DitherCacheOf(XlComContext* context) {
    return &context->dither;
}

const VrmDevmode* DitherDevmodeOf(XlComContext* context) {
    return &context->devmode;
}

BYTE* GetDitherBinaryData(XlComContext* context, DWORD* size) {
    *size = 0;
    DddHandle* ddd = cddd_Open(context->printer);
    if (!ddd) return nullptr;
    void* data = nullptr;
    if (ddd_GetBinaryData(ddd->main, ddd->linked, DDD_BIN_DITHER, &data, size) != DDD_OK)
        data = nullptr;
    cddd_Close(ddd);
    return static_cast<BYTE*>(data);
}

void FREEDITHER(XlComContext* context, void* block) {
    (void)context;
    if (block) GlobalFree((HGLOBAL)block);
}
