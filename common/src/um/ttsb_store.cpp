// Storing the TrueType substitution table in the printer data.
#include "common/pd_printerdata.h"
#include "common/ttsb_subst.h"

BOOL ttsb_SetTrueTypeSubstTable(HANDLE printer, DWORD flag, const WCHAR* table) {
    if (!printer || !table) return FALSE;
    size_t bytes = ttsb_TableBytes(table);
    if (bytes > PD_MAX_BLOB_BYTES) return FALSE;
    return jvSavePrinterDataToRegistry(printer, table, (DWORD)bytes, PD_REG_FONTSUBTABLE, flag);
}
