// The user-defined sizes' table and the lookups by paper id.
#include "common/cdm_usersize.h"

#include "common/cddd.h"
#include "common/ddm_field.h"
#include "common/textconv.h"

// Each row belongs to paper id CDM_USER_PAPER_FIRST_ID plus its position, which is how
// cdmSearchDefineId indexes it. The table is thread_local, so the name pointers that
// CdmSetCdmUserName stores belong to the calling thread, like the per-thread name cache they point
// into.
thread_local CdmUserNameRow CdmUserName[CDM_USER_PAPERS] = {
    {262, nullptr, 1043, 1038, 1033}, {263, nullptr, 1044, 1039, 1034},
    {264, nullptr, 1045, 1040, 1035}, {265, nullptr, 1046, 1041, 1036},
    {266, nullptr, 1047, 1042, 1037},
};

WORD cdmGetMaxDefineNum() {
    return CDM_USER_PAPERS;
}

// Each name points into the name cache behind cdmGetUserPaperName. It stays valid only until that
// cache is refilled for another file pair, and it is nullptr when either file is null. The
// function returns TRUE whatever the names turn out to be.
BOOL CdmSetCdmUserName(DddFile* main, DddFile* linked) {
    for (WORD n = 1; n <= CDM_USER_PAPERS; ++n)
        CdmUserName[n - 1].name = cdmGetUserPaperName(main, linked, n);
    return TRUE;
}

BOOL cdmSearchDefineId(DddHandle* handle, const void* value, WORD type, DDMID* widthId,
                       DDMID* lengthId, DDMID* nameId, const WCHAR** name) {
    if (name) *name = nullptr;
    // The name is cleared before any check, so every FALSE return leaves it nullptr. Only numeric
    // values can be paper ids.
    if (!value || type == CDM_TYPE_STRING) return FALSE;
    DWORD id = cdmDmConvertDWORD(type, value);
    // The accepted range is half-open: for example, CDM_USER_PAPER_FIRST_ID + 2 selects the third
    // row, and the id just past the last row is rejected.
    if (id < CDM_USER_PAPER_FIRST_ID || id >= DWORD(CDM_USER_PAPER_FIRST_ID + CDM_USER_PAPERS))
        return FALSE;
    if (handle) CdmSetCdmUserName(handle->main, handle->linked);
    const CdmUserNameRow& row = CdmUserName[id - CDM_USER_PAPER_FIRST_ID];
    if (widthId) *widthId = row.widthId;
    if (lengthId) *lengthId = row.lengthId;
    if (nameId) *nameId = row.nameId;
    // Without a handle the field ids are still returned but no name is, because the names were not
    // refreshed for any file.
    if (name) *name = handle ? row.name : nullptr;
    return TRUE;
}

BOOL cdmSearchDefineInfo(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData,
                         const void* value, WORD type, CdmDefineInfo* info, const WCHAR** name) {
    (void)devmode; // the sizes live in the printer data only
    DDMID widthId = 0, lengthId = 0, nameId = 0;
    // A FALSE from cdmSearchDefineId means the value is not a user-defined size, so nothing is
    // read from the printer data.
    if (!info || !cdmSearchDefineId(handle, value, type, &widthId, &lengthId, &nameId, name))
        return FALSE;
    *info = {};
    info->paperId = WORD(cdmDmConvertDWORD(type, value));
    WORD t = 0;
    DWORD size = 0;
    CdmValue cell{};
    if (ddm_GetValue(widthId, nullptr, printerData, &t, &size, &cell.w) != DDM_OK) return FALSE;
    info->width = cell.w;
    if (ddm_GetValue(lengthId, nullptr, printerData, &t, &size, &cell.w) != DDM_OK) return FALSE;
    info->length = cell.w;
    // Width and length arrive as 16-bit cells. The name's cell is passed whole so the reader can
    // store a string pointer in it, which is then copied into the record.
    if (ddm_GetValue(nameId, nullptr, printerData, &t, &size, &cell) != DDM_OK) return FALSE;
    CopyStringW(info->name, static_cast<const WCHAR*>(cell.str), 15);
    return TRUE;
}
