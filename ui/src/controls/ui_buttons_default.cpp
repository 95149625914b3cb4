// The Default button of a page: every setting the page shows back at the
// default of the device data, with the settings tied to them, the
// constraints resolved over the whole working data, and the settings the
// resolution changed confirmed by the user.
#include "entry/ui_internal.h"
#include "controls/ui_buttons_nest.h"

#include "common/cdm_apply.h"
#include "common/cdm_fields.h"
#include "common/cdm_select.h"
#include "common/cnst_check.h"
#include "common/cnst_msg.h"
#include "common/ddm_field.h"
#include "common/dtf_presets.h"

#include "win/kernel32.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void addOnce(std::vector<WORD>& list, WORD id) {
    if (id != 0 && id != UI_NO_DDMID && std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
}

// One setting at its default, with the settings that follow it: the preset
// index reloads preset 0's block, each margin its exact copy, the graphics
// kind the render mode.
bool defaultField(UiMsgInfo* info, DddHandle* ddd, const UiData* data, DDMID id) {
    VrmDevmode* dm = info->devmode;
    PrinterDataBlock* pd = info->printerData;
    if (!cdmSetDefaultData(ddd, dm, id, pd)) return false;
    switch (id) {
    case DDMID_DOC_TYPE_PRESET: {
        if (!data || !data->docTypes || data->docTypeCount <= 0) return true;
        const DocTypeFileW& first = data->docTypes[0];
        if (DocTypeBlock* block = dtf_Block(dm)) std::memcpy(block, first.block, DTF_BLOCK_SIZE);
        cdmDtResotoPQReso(dm, pd);
        cdmIcmModeToIcmMethod(dm, pd);
        return uiWriteDmNumber(DDMID_RENDER_MODE, dm, pd, first.graphicsKind == 2 ? 1 : 0) &&
               uiWriteDmNumber(DDMID_DOC_TYPE_SHOW_ALL, dm, pd, first.showAll == 2 ? 1 : 0);
    }
    case DDMID_FRONT_BINDING_SHIFT:
        return cdmSetDefaultData(ddd, dm, DDMID_FRONT_MARGIN, pd);
    case DDMID_BACK_BINDING_SHIFT:
        return cdmSetDefaultData(ddd, dm, DDMID_BACK_MARGIN, pd);
    case DDMID_GRAPHICS_KIND:
        return cdmSetDefaultData(ddd, dm, DDMID_RENDER_MODE, pd);
    default:
        return true;
    }
}

// Every bound field of every row that has a control.
bool defaultPage(UiMsgInfo* info, DddHandle* ddd, const UiData* data, const UiIdTbl* rows,
                 int count) {
    for (int r = 0; r < count; ++r) {
        if (rows[r].controlId == -1) continue;
        for (int i = 0; i < rows[r].fieldCount; ++i) {
            DDMID id = rows[r].fields[i].ddmid;
            if (id != UI_NO_DDMID && !defaultField(info, ddd, data, id)) return false;
        }
    }
    return true;
}

// The constraints of the whole working data resolved by defaulting what
// the engine reports, in a bounded number of passes: device data whose
// defaults keep constraining each other ends as a failure. The fields
// defaulted on the way are added to `resolved`.
bool resolveConstraints(UiMsgInfo* info, DddHandle* ddd, const UiData* data,
                        std::vector<WORD>& resolved) {
    WORD lastId = 0;
    for (int pass = 0; pass <= CDM_FIELD_ROWS; ++pass) {
        WORD* related = nullptr;
        int answer = cdmAllDataConstUpdate(ghInstance, ddd, info->devmode, info->printerData,
                                           &related, info->hDlg, &lastId);
        if (answer == CDM_CONST_PASSED) return true;
        if (answer == CDM_CONST_NOSTATE) {
            if (related) GlobalFree(related);
            if (!uiConstReAlloc(info)) return false;
            continue;
        }
        if (answer != CDM_CONST_REPORTED) {
            if (related) GlobalFree(related);
            return false;
        }
        std::vector<WORD> again;
        for (const WORD* p = related; p && *p; ++p)
            addOnce(again, *p);
        if (related) GlobalFree(related);
        if (again.empty()) addOnce(again, lastId);
        for (WORD id : again) {
            if (!defaultField(info, ddd, data, id)) return false;
            addOnce(resolved, id);
        }
    }
    return false;
}

// A 0-terminated global copy of a list, as uiUpdateDisplay takes it.
WORD* globalList(const std::vector<WORD>& list) {
    auto* out = (WORD*)GlobalAlloc(GPTR, (list.size() + 1) * sizeof(WORD));
    if (out) std::copy(list.begin(), list.end(), out);
    return out;
}

// The resolved fields and every field of the page that has a list.
std::vector<WORD> pageChanges(std::vector<WORD> list, const UiIdTbl* rows, int count) {
    for (int r = 0; r < count; ++r)
        for (int i = 0; i < rows[r].fieldCount; ++i)
            if (uiGetPosSelInfo(&rows[r], i)) addOnce(list, rows[r].fields[i].ddmid);
    return list;
}

} // namespace

int uiButtonDefault(const UiIdTbl* row, UiMsgInfo* info) {
    if (!row || !info || !info->hDlg) return UI_DEFAULT_FAILED;
    if (HWND button = GetDlgItem(info->hDlg, row->controlId)) SetFocus(button);
    DddHandle* ddd = uiGetFileInfo(info->hDlg);
    UiLParam* session = uiTabGetUiLParamTblPtr(info->hDlg);
    if (!ddd || !session || !info->devmode || !info->printerData) return UI_DEFAULT_FAILED;
    UiData* data = session->uiData;
    if (data) data->presetListRebuild = TRUE;

    DevPrt* scratch = uiAllocDevPrt();
    if (!scratch || !uiCopyOrgDevPrt(info, scratch)) {
        if (scratch) GlobalFree(scratch);
        return UI_DEFAULT_FAILED;
    }
    const UiIdTbl* rows = uiGetControlInfo(info->dlgNo);
    const int count = uiGetControlInfoNum(info->dlgNo);

    std::vector<WORD> resolved;
    int result = UI_DEFAULT_DONE;
    if (!defaultPage(info, ddd, data, rows, count) ||
        !resolveConstraints(info, ddd, data, resolved)) {
        result = UI_DEFAULT_FAILED;
    } else if (!resolved.empty()) {
        WORD answer =
            const_ShowChengeDevmodeConfirm(info->hDlg, ddd, info->devmode, info->printerData,
                                           resolved.data(), (WORD)resolved.size());
        if (answer != CNST_MSG_OK) result = UI_DEFAULT_DECLINED;
    }
    if (result != UI_DEFAULT_DONE) {
        // Whatever did not end in the defaults leaves the data as it was, and
        // the page shows it again.
        uiCopyCancelDevPrt(info, scratch);
        resolved.clear();
    }
    GlobalFree(scratch);
    WORD* changed = globalList(pageChanges(std::move(resolved), rows, count));
    if (!changed || !uiUpdateDisplay(row, changed, info)) return UI_DEFAULT_FAILED;
    return result;
}
