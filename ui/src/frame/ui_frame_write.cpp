// The single write path of every control: the change checked by the
// constraint engine, the follow-ups a few settings need (the bypass-tray feed
// orientation, the output paper that does not fit the tray, the colour
// chooser of a user-defined watermark colour), and the refresh of the page.
#include "frame/ui_frame_write.h"
#include "frame/ui_frame.h"
#include "frame/ui_frame_state.h"
#include "controls/ui_buttons_nest.h"

#include "common/cdm_apply.h"
#include "common/cdm_value.h"
#include "common/cnst_check.h"
#include "common/ddm_field.h"

#include "win/commdlg.h"
#include "win/kernel32.h"

#include <cstring>

namespace {

constexpr DWORD kBypassTray = 4;
constexpr DWORD kBypassTrayAlt = 260;
constexpr DWORD kUserColour = 0xFFFFFFFFu; // DDMID 400: the chooser's colour
constexpr DWORD kA4 = 9;

// Fit answers of uiCheckMsiOrient.
constexpr WORD kNormalFeedOnly = 2;
constexpr WORD kBothFeeds = 3;
constexpr WORD kDoesNotFit = 4;

// The changed-setting list as the engine hands it out (0-terminated, global
// memory), growing by the follow-ups' own writes.
class ChangedList {
  public:
    explicit ChangedList(WORD* list) : list_(list) {}
    WORD* release() {
        WORD* l = list_;
        list_ = nullptr;
        return l;
    }
    const WORD* ids() const { return list_; }
    // FALSE when memory runs out (the list then stays as it was).
    bool add(DDMID id) {
        size_t n = 0;
        for (; list_ && list_[n]; ++n)
            if (list_[n] == id) return true;
        auto* grown = (WORD*)GlobalAlloc(GPTR, (n + 2) * sizeof(WORD));
        if (!grown) return false;
        if (n) std::memcpy(grown, list_, n * sizeof(WORD));
        grown[n] = id;
        if (list_) GlobalFree(list_);
        list_ = grown;
        return true;
    }

  private:
    WORD* list_;
};

bool isBypassTray(DWORD source) {
    return source == kBypassTray || source == kBypassTrayAlt;
}

// Output sizes that are fed from the bypass tray: the user-defined sizes,
// 268..271 and the envelopes.
bool isBypassSize(DWORD paper) {
    return (paper >= 262 && paper <= 266) || (paper >= 268 && paper <= 271) || paper == 20 ||
           paper == 27 || paper == 28 || paper == 37;
}

struct Work {
    UiMsgInfo* info;
    VrmDevmode* dm;
    PrinterDataBlock* pd;
    ChangedList* changed;

    bool read(DDMID id, DWORD* value) const { return ddm_ReadNumber(id, dm, pd, value) != 0; }
    // A follow-up write, added to the changed list.
    bool write(DDMID id, DWORD value) const {
        return uiWriteDmNumber(id, dm, pd, value) && changed->add(id);
    }
};

// Whether a changed setting asks for a follow-up; a setting that cannot be
// read asks for none.
bool triggers(const Work& w, DDMID id) {
    DWORD source = 0, output = 0, paper = 0, slip = 0;
    switch (id) {
    case DDMID_INPUT_TRAY:
        return w.read(DDMID_INPUT_TRAY, &source) && isBypassTray(source);
    case DDMID_OUTPUT_PAPER:
        if (w.read(DDMID_INPUT_TRAY, &source) && isBypassTray(source)) return true;
        return w.read(DDMID_OUTPUT_PAPER, &output) && isBypassSize(output);
    case DDMID_PAPER_SIZE:
        if (!w.read(DDMID_OUTPUT_PAPER, &output) || output != PAPER_SAME_AS_DOCUMENT) return false;
        if (w.read(DDMID_INPUT_TRAY, &source) && isBypassTray(source)) return true;
        return w.read(DDMID_PAPER_SIZE, &paper) && isBypassSize(paper);
    case DDMID_SLIP_SHEET:
        return w.read(DDMID_SLIP_SHEET, &slip);
    default:
        return false;
    }
}

// The feed orientation for the output paper, then the orientation dialog.
int orientationFollowUp(const Work& w, bool slipSheetsOnly) {
    DWORD slip = 0;
    bool slipSheets = w.read(DDMID_SLIP_SHEET, &slip) && slip != 0;
    if (slipSheetsOnly && !slipSheets) return UI_SET_ACCEPTED;
    bool ok = true;
    if (slipSheets) {
        ok = w.write(DDMID_PAPER_DIRECTION, 0);
    } else {
        switch (uiCheckMsiOrient(w.info->hDlg, w.dm, w.pd)) {
        case kBothFeeds:
            break;
        case kDoesNotFit:
            ok = w.write(DDMID_OUTPUT_PAPER, kA4) && w.write(DDMID_PAPER_DIRECTION, 0);
            break;
        case kNormalFeedOnly:
        default:
            ok = w.write(DDMID_PAPER_DIRECTION, 0);
            break;
        }
    }
    if (!ok) return UI_SET_FOLLOW_UP_FAILED;
    ShowMsiOrientDialog(w.info);
    return UI_SET_ACCEPTED;
}

// The colour chooser for a user-defined watermark colour: a chosen colour
// becomes the user colour and the colour in force; a cancel brings the
// previous colour choice back.
int colourFollowUp(const Work& w) {
    DWORD user = 0, previous = 0;
    if (!w.read(DDMID_WM_USER_COLOR, &user)) return UI_SET_FOLLOW_UP_FAILED;
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = w.info->hDlg;
    cc.rgbResult = user;
    cc.lpCustColors = uiGetCustomColors();
    cc.Flags = CC_RGBINIT;
    if (ChooseColorW(&cc))
        return w.write(DDMID_WM_USER_COLOR, cc.rgbResult) && w.write(DDMID_WM_COLOR, cc.rgbResult)
                   ? UI_SET_ACCEPTED
                   : UI_SET_FOLLOW_UP_FAILED;
    if (!w.read(DDMID_WM_COLOR, &previous)) return UI_SET_FOLLOW_UP_FAILED;
    if (previous == kUserColour) return UI_SET_ACCEPTED;
    return w.write(DDMID_WM_COLOR_CHOICE, previous) ? UI_SET_ACCEPTED : UI_SET_FOLLOW_UP_FAILED;
}

// The walk over the changed list, up to the first setting that asks for a
// follow-up. Walks a copy: the follow-ups grow the list.
int followUps(const Work& w) {
    size_t n = 0;
    while (w.changed->ids() && w.changed->ids()[n])
        ++n;
    if (n == 0) return UI_SET_ACCEPTED;
    auto* ids = (WORD*)GlobalAlloc(GPTR, n * sizeof(WORD));
    if (!ids) return UI_SET_FOLLOW_UP_FAILED;
    std::memcpy(ids, w.changed->ids(), n * sizeof(WORD));
    int answer = UI_SET_ACCEPTED;
    for (size_t i = 0; i < n; ++i) {
        DDMID id = ids[i];
        if (id == DDMID_WM_COLOR_CHOICE) {
            DWORD choice = 0;
            if (!w.read(DDMID_WM_COLOR_CHOICE, &choice)) continue;
            BOOL user = FALSE;
            if (!cdmWatermarkColorFollow(w.dm, w.pd, &user) ||
                (!user && !w.changed->add(DDMID_WM_COLOR))) {
                answer = UI_SET_FOLLOW_UP_FAILED;
                break;
            }
            if (user) {
                answer = colourFollowUp(w);
                break;
            }
            continue;
        }
        if (!triggers(w, id)) continue;
        answer = orientationFollowUp(w, id == DDMID_SLIP_SHEET);
        break;
    }
    GlobalFree(ids);
    return answer;
}

// The constraint state the change is checked against: a range's own, or
// that of the item equal to the value, refreshed. Null on failure.
ConstInfo* checkState(UiMsgInfo* info, DddHandle* ddd, DDMID id, WORD type, const CdmValue* cell) {
    CdmSelectInfo* list = cdmGetSelectInfo(id);
    if (!list || cdmGetSelMethod(list) == 0) return nullptr;
    if (uiIsRangeMethod(cdmGetSelMethod(list))) {
        if (!list->constInfo) {
            uiConstReAlloc(info);
            list = cdmGetSelectInfo(id);
        }
        return list ? list->constInfo : nullptr;
    }
    int item = uiSelectSearchSelPos(list, cell, type, cdmGetSelectItemNum(list));
    if (item < 0) return nullptr;
    ConstInfo* state = cdmGetSelectItemConst(list, (WORD)item);
    if (!state) {
        uiConstReAlloc(info);
        list = cdmGetSelectInfo(id);
        state = list ? cdmGetSelectItemConst(list, (WORD)item) : nullptr;
        if (!state) return nullptr;
    }
    WORD r = const_UpdateConstDataX(CNST_MODE_CANDIDATE, ddd, info->devmode, info->printerData,
                                    nullptr, id, type, cdmSetValueData(type, cell), state, nullptr);
    return r == CNST_DONE || r == CNST_UNCHANGED ? state : nullptr;
}

} // namespace

int uiSetRightData(UiMsgInfo* info, const DevSel* field, WORD type, const void* value,
                   WORD** changed) {
    if (!changed) return UI_SET_FAILED;
    *changed = nullptr;
    VrmDevmode* dm = nullptr;
    PrinterDataBlock* pd = nullptr;
    if (!field || field->ddmid == UI_NO_DDMID || !uiGetDdmPrtData(info, &dm, &pd))
        return UI_SET_FAILED;
    DddHandle* ddd = uiGetFileInfo(info->hDlg);
    if (!ddd) return UI_SET_FAILED;

    CdmValue cell{};
    if (!cdmSetData(type, &cell, value)) return UI_SET_FAILED;
    const DevSelRun* run = uiDevSelRun(field);
    if (cdmCompare(run->type, &cell, &run->value) == 0) return UI_SET_UNCHANGED;

    ConstInfo* state = checkState(info, ddd, field->ddmid, type, &cell);
    if (!state) return UI_SET_FAILED;

    WORD* list = nullptr;
    WORD r = const_CheckConstraints(info->hDlg, ddd, dm, pd, field->ddmid, type,
                                    cdmSetValueData(type, &cell), &list, state);
    if (r != CNST_CHANGED) {
        if (list) GlobalFree(list);
        // An engine that failed, or ran out of memory, has stored nothing.
        return r == CNST_ERROR || r == CNST_NOMEMORY ? UI_SET_FAILED : UI_SET_REFUSED;
    }
    ChangedList out(list);
    int answer = followUps({info, dm, pd, &out});
    *changed = out.release();
    return answer;
}

BOOL uiUpdateDisplay(const UiIdTbl* row, WORD* changed, UiMsgInfo* info) {
    struct Release {
        WORD* list;
        ~Release() {
            if (list) GlobalFree(list);
        }
    } release{changed};
    if (!info) return FALSE;
    HWND page = info->hDlg;
    SendMessageW(GetParent(page), PSM_CHANGED, (WPARAM)page, 0);
    const UiIdTbl* rows = uiGetControlInfo(info->dlgNo);
    int count = uiGetControlInfoNum(info->dlgNo);
    if (!uiGetAllDmIdData(rows, count, info->devmode, info->printerData)) return FALSE;
    uiNowSelDevPosChange(rows, count);
    if (!uiGetAllConstraintsUpdate(page, row, rows, count, UI_CONST_CHANGE, changed)) return FALSE;
    // A live edit is not rewritten under the cursor by its own change.
    WPARAM edit = 0;
    if (row && row->type == UI_CTL_EDIT && row->aux &&
        (((const EditTbl*)row->aux)->flags & UI_EDIT_LIVE))
        edit = (WPARAM)row->controlId;
    uiAllControl(info, UIM_REFRESH, edit, (LPARAM)changed, rows, count, 0);
    uiFuncNameSet(page, rows, count);
    return TRUE;
}
