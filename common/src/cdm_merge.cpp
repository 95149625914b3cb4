// Merging DEVMODEs and the public check.
#include "common/cdm_merge.h"

#include "common/cdm_apply.h"
#include "common/cdm_defaults.h"
#include "common/cdm_fields.h"
#include "common/cdm_papers.h"
#include "common/cddd.h"
#include "common/ddm_field.h"

#include "win/devmode.h"

#include <algorithm>
#include <cstring>

namespace {

// The ways a DEVMODE names its paper.
constexpr DWORD kPaperFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;

BOOL readDword(DDMID id, const VrmDevmode* devmode, DWORD* out) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    if (ddm_GetValue(id, devmode, nullptr, &type, &size, &cell) != DDM_OK) return FALSE;
    *out = cdmDmConvertDWORD(type, cdmSetValueData(type, &cell));
    return TRUE;
}

// A range setting's bounds: the first two items of its option record hold
// the minimum and the maximum as signed 16-bit values. FALSE when the device
// data gives no such range.
BOOL rangeOf(DddHandle* ddd, DDMID id, SHORT* lo, SHORT* hi) {
    WORD method = 0, count = 0;
    DWORD lead = 0;
    void* record = nullptr;
    if (!cdddGetSelectItemInfo(ddd, id, &method, &count, &lead, &record, nullptr)) return FALSE;
    cdddSelectItemInfoFree(record);
    if ((method != CDM_SEL_RANGE && method != CDM_SEL_RANGESTEP) || count < 2) return FALSE;
    SHORT bound[2];
    for (WORD i = 0; i < 2; i++) {
        void* value = nullptr;
        WCHAR* name = nullptr;
        WORD type = 0;
        if (!cdddGetSelectItemData(ddd, id, WORD(i + 1), &value, &name, &type, nullptr))
            return FALSE;
        const bool number = value && type != CDM_TYPE_STRING;
        if (number) bound[i] = SHORT(cdmDmConvertDWORD(type, value));
        cdddSelectItemDataFree(value, name);
        if (!number) return FALSE;
    }
    *lo = bound[0];
    *hi = bound[1];
    return TRUE;
}

} // namespace

int cdm_ModifyDevmode(DddHandle* ddd, VrmDevmode* current, const DEVMODEW* input,
                      PrinterDataBlock* printerData, HANDLE printer, WORD flags) {
    if (!current || !input || !cdm_IsDevmode(ddd, current, printerData)) return 0;

    // Work on a full-sized copy: a short record reads as zeros past its end,
    // and no field of the input is read beyond what it holds.
    VrmDevmode in;
    std::memset(&in, 0, sizeof in);
    size_t take;
    if (input->dmSize < VRM_PUBLIC_SIZE) {
        take = input->dmSize; // no private part to take
        flags &= ~CDM_MODIFY_PRIVATE;
    } else {
        take = std::min(size_t(input->dmSize) + input->dmDriverExtra, sizeof in);
    }
    std::memcpy(&in, input, take);
    cdm_SanitizeDevmode(&in);

    DWORD inFields = 0, curFields = 0;
    if (!readDword(DDMID_FIELDS, &in, &inFields) || !readDword(DDMID_FIELDS, current, &curFields))
        return 0;

    if (flags & CDM_MODIFY_PUBLIC) {
        DWORD allowed = cdmGetFields(ddd, 2);
        // The paper is one choice: an input that names it drops the ways the
        // current record named it, so that a form name left from the
        // defaults cannot override the size or paper id asked for.
        if (inFields & allowed & kPaperFields) curFields &= ~kPaperFields;
        for (const CdmFieldTypeRow& row : CdmFieldType) {
            if (!(row.field & inFields & allowed)) continue;
            WORD type = 0;
            DWORD size = 0;
            CdmValue cell{};
            if (ddm_GetValue(row.id, &in, nullptr, &type, &size, &cell) != DDM_OK ||
                !cdm_SetValue(row.id, current, printerData, size, type, &cell))
                return 0;
            curFields |= row.field;
        }
        if (!cdm_SetValue(DDMID_FIELDS, current, printerData, 4, CDM_TYPE_DWORD, &curFields))
            return 0;
    }

    // Another driver's record, another driver version or a record without
    // the whole private part keeps the current private settings.
    if ((flags & CDM_MODIFY_PRIVATE) && cdm_IsDevmode(ddd, &in, printerData))
        std::memcpy(cdm_GetPrivateDataAddr(current), cdm_GetPrivateDataAddr(&in),
                    cdm_GetExtraSize());

    if (flags & CDM_MODIFY_CHECK) {
        CdmValue fields{};
        fields.dw = inFields;
        return cdmPublicCheck(ddd, current, printerData, printer, &fields, CDM_TYPE_DWORD);
    }
    return 1;
}

BOOL cdmPublicCheck(DddHandle* ddd, VrmDevmode* devmode, PrinterDataBlock* printerData,
                    HANDLE printer, const CdmValue* fields, WORD type) {
    if (!devmode || !fields) return FALSE;
    BOOL ok = TRUE;
    // 14 and 22 always pass: their checks rewrite them from the
    // document-type block.
    static const DDMID kChecked[] = {DDMID_COPIES,    DDMID_RESOLUTION,  DDMID_DEFAULT_SOURCE,
                                     DDMID_DUPLEX,    DDMID_ORIENTATION, DDMID_TT_OPTION,
                                     DDMID_ICM_METHOD};
    for (DDMID id : kChecked)
        if (!cdmCheckData(ddd, id, devmode, printerData))
            ok = cdmSetDefaultData(ddd, devmode, id, printerData) && ok;

    DWORD byApplication = 0, color = 0;
    if (!readDword(EXTRA_DMCOLOR_BY_APPLICATION, devmode, &byApplication) ||
        !readDword(DDMID_COLOR, devmode, &color))
        return FALSE;
    SHORT dmColor = SHORT(color);
    bool reset = byApplication == 1 ? dmColor != DMCOLOR_MONOCHROME && dmColor != DMCOLOR_COLOR
                                    : dmColor != cdddGetPrinterColor(ddd);
    if (reset) ok = cdmSetDefaultData(ddd, devmode, DDMID_COLOR, printerData) && ok;

    // The zoom percentage reaches the page transform: one outside the
    // device data's range goes back to its default.
    SHORT lo = 0, hi = 0;
    DWORD scale = 0;
    if (rangeOf(ddd, DDMID_SCALE_PERCENT, &lo, &hi) &&
        readDword(DDMID_SCALE_PERCENT, devmode, &scale) && (SHORT(scale) < lo || SHORT(scale) > hi))
        ok = cdmSetDefaultData(ddd, devmode, DDMID_SCALE_PERCENT, printerData) && ok;

    DWORD mask = cdmDmConvertDWORD(type, cdmSetValueData(type, fields));
    ok = cdmCheckPaperSize_NT(ddd, devmode, printerData, printer, mask) && ok;
    ok = cdmTTOptionToFontType(devmode, printerData, DDMID_TT_OPTION) && ok;
    ok = cdmCollateToPrivateCollate(devmode, printerData, DDMID_COLLATE) && ok;
    return ok;
}
