// Defaults and checks per field, through the field table: a row without
// descriptor asks the device data, a fixed record gives its value, anything
// else is its callback's answer.
#include "common/cdm_fields.h"
#include "common/cddd.h"
#include "common/ddm_field.h"
#include "common/movemem.h"
#include "common/textconv.h"

#include <cstring>

namespace {

// Produces a field's default from its table row and returns it through value, type and size, plus
// a status word that says why it failed. cdmGetDefaultDataFree must later get the same row and
// type, because device-data values and locally allocated strings are released differently. The
// per-id entry points look the row up with cdmSerchDmDataFuncTbl and wrap these calls. The check
// path hands the field's current value, rather than a default, to the callback or the device data.
void clearOut(CdmValue* value, WORD* type, DWORD* size) {
    if (value) *value = {};
    if (type) *type = 0;
    if (size) *size = 0;
}

// A fixed string default: a new block of length * 2 + 2 bytes.
BOOL fixedValue(const CdmFixedData& fixed, CdmValue* value, WORD* type, DWORD* size) {
    if (fixed.type == CDM_TYPE_STRING) {
        if (fixed.length < 0 || !fixed.value.str) return FALSE;
        // A 5-character string takes 12 bytes: 10 are copied and 2 are left for a terminator.
        auto* block = static_cast<WCHAR*>(cMoveMemAlloc(DWORD(fixed.length) * 2 + 2));
        if (!block) return FALSE;
        std::memcpy(block, fixed.value.str, size_t(fixed.length) * 2);
        value->str = block;
    } else {
        *value = fixed.value;
    }
    *type = fixed.type;
    *size = cdmSetParamSize(value, fixed.type, 0xFFFFFFFFu);
    return TRUE;
}

} // namespace

BOOL cdmGetDefaultDataInfo(DddHandle* handle, PrinterDataBlock* printerData,
                           const WCHAR* deviceName, const CdmDmDataFuncRow* row, CdmValue* value,
                           WORD* type, DWORD* size, WORD* status) {
    // Outputs are zeroed before any check, so after a failure they read as empty.
    clearOut(value, type, size);
    if (status) *status = CDM_DEF_OK;
    if (!row || !value || !type || !size || !status) {
        if (status) *status = CDM_DEF_ERROR;
        return FALSE;
    }

    if (!row->desc) {
        WORD err = 0;
        if (!cdddGetDefaultDataInfo(handle, row->id, value, type, &err)) {
            clearOut(value, type, size);
            *status = err ? err : CDM_DEF_ERROR;
            return FALSE;
        }
        *size = cdmSetParamSize(value, *type, 0xFFFFFFFFu);
        return TRUE;
    }

    const CdmFieldDesc* desc = row->desc;
    // Only a fixed record with bit 1 set answers here; any other row falls through to its
    // callback.
    if (desc->fixed && (desc->fixed->flags & 1)) {
        if (fixedValue(*desc->fixed, value, type, size)) return TRUE;
        *status = CDM_DEF_NOMEMORY;
        return FALSE;
    }

    CdmFuncRequest req{};
    req.printerData = printerData;
    req.deviceName = deviceName;
    // A missing or failing callback never yields CDM_DEF_NONE. The request is freed because the
    // callback may have allocated before it failed.
    if (!desc->func || !desc->func(handle, CDM_REQ_DEFAULT, row->id, &req)) {
        cdmRequestFree(&req);
        *status = CDM_DEF_ERROR;
        return FALSE;
    }
    // The item name plays no part in a default; the value block now belongs to the caller.
    if (req.name) cMoveMemFree(req.name);
    *value = req.value;
    *type = req.type;
    *size = req.size;
    return TRUE;
}

BOOL cdmGetDefaultDataFree(const CdmDmDataFuncRow* row, CdmValue* value, WORD type) {
    if (!row || !value) return FALSE;
    // Values from the device data go back to it; for other rows only string blocks are owned and
    // freed.
    if (!row->desc) return cdddGetDefaultDataFree(value, type);
    if (type == CDM_TYPE_STRING && value->str) cMoveMemFree(const_cast<void*>(value->str));
    *value = {};
    return TRUE;
}

WORD cdmGetDefaultData(DddHandle* handle, DDMID id, WORD* type, DWORD* size, CdmValue* value) {
    const CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id);
    if (!row) {
        clearOut(value, type, size);
        return 0;
    }
    WORD status = 0;
    if (cdmGetDefaultDataInfo(handle, nullptr, nullptr, row, value, type, size, &status)) return 1;
    // Returns 1 on success, 2 when the field has no default, and 0 otherwise, an unknown id
    // included. No printer data or device name is passed, so cdmDeviceName yields an empty name
    // here.
    return status == CDM_DEF_NONE ? 2 : 0;
}

BOOL cdmDmIdDefaultDataFree(DDMID id, CdmValue* value, WORD type) {
    return cdmGetDefaultDataFree(cdmSerchDmDataFuncTbl(id), value, type);
}

BOOL cdmSetDefaultData(DddHandle* handle, VrmDevmode* devmode, DDMID id,
                       PrinterDataBlock* printerData) {
    const CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id);
    if (!row) return FALSE;
    // Id 1 keeps the name the record already has: it is the printer's.
    WCHAR name[33] = {};
    // The record's current name is taken before the write can replace it.
    if (devmode) CopyStringW(name, devmode->dm.dmDeviceName, 33);

    CdmValue value{};
    WORD type = 0, status = 0;
    DWORD size = 0;
    if (!cdmGetDefaultDataInfo(handle, printerData, name, row, &value, &type, &size, &status))
        return status == CDM_DEF_NONE;
    BOOL ok = cdm_SetValue(id, devmode, printerData, size, type, &value);
    // The value is freed whether or not the write succeeded.
    cdmGetDefaultDataFree(row, &value, type);
    return ok;
}

BOOL cdmCheckData(DddHandle* handle, DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData) {
    const CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id);
    if (!row) return FALSE;
    CdmFuncRequest req{};
    req.devmode = devmode;
    req.printerData = printerData;
    if (ddm_GetValue(id, devmode, printerData, &req.type, &req.size, &req.value) != 0) return FALSE;
    // A field without a descriptor passes only when its current value is one of the device data's
    // items.
    if (!row->desc) return cdddSearchItemData(handle, id, cdmSetValueData(req.type, &req.value));
    if (!row->desc->func) return FALSE;
    BOOL ok = row->desc->func(handle, CDM_REQ_CHECK, id, &req);
    if (req.name) cMoveMemFree(req.name);
    return ok;
}

void cdmRequestFree(CdmFuncRequest* req) {
    if (!req) return;
    if (req->type == CDM_TYPE_STRING && req->value.str)
        cMoveMemFree(const_cast<void*>(req->value.str));
    if (req->name) cMoveMemFree(req->name);
    req->value = {};
    req->type = 0;
    req->size = 0;
    req->name = nullptr;
    req->nameId = 0;
}
