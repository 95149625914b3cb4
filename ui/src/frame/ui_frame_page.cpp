// A page's life in the framework: initialisation, the notifications of the
// sheet, becoming active and being left, the reload of its lists for another
// printer, and the start and end of a session with its page list.
#include "frame/ui_frame_page.h"
#include "frame/ui_frame.h"
#include "frame/ui_frame_state.h"
#include "entry/ui_internal.h"
#include "controls/ui_marker.h"
#include "frame/ui_apply.h"
#include "usersettings/ui_usersetting.h"
#include "watermark/ui_wmedit.h"

#include "common/cnst_engine.h"
#include "common/cdm_apply.h"
#include "common/ddm_field.h"
#include "common/dtf_presets.h"

#include "ui/uires.h"

#include "win/kernel32.h"
#include "win/user32_images.h"

#include <cstring>

namespace {

// ui_Init writes this tag into the frame state's model tag. Finding it already there on the next
// ui_Init marks a repeat start, and ui_End clears it.
constexpr WCHAR kModelTag[] = u"JVPAGECRAFTKPR5";

// Calls f for each field of each row whose ddmid is not UI_NO_DDMID; rows with no field array are
// passed over.
template <class F> void forEachField(const UiIdTbl* rows, int count, F&& f) {
    if (!rows) return;
    for (int r = 0; r < count; ++r)
        for (int i = 0; i < rows[r].fieldCount && rows[r].fields; ++i)
            if (rows[r].fields[i].ddmid != UI_NO_DDMID) f(rows[r].fields[i]);
}

// Accepts 0 to UI_DIALOG_COUNT-1. UI_DLG_NONE and the debug dialog fall outside this range, so
// they never get a loaded-for marker.
bool validDialog(int n) {
    return n >= 0 && n < UI_DIALOG_COUNT;
}

void disableControls(HWND hDlg, std::initializer_list<int> ids) {
    for (int id : ids)
        if (HWND control = GetDlgItem(hDlg, id)) EnableWindow(control, FALSE);
}

// The session's document-type preset of the devmode's index, copied into
// its document-type block, with the fields that follow from it.
void applyDocTypePreset(const UiData* data, VrmDevmode* devmode, PrinterDataBlock* printerData) {
    // Without presets, the document-type block and the fields derived from it are left as they
    // are.
    if (!data->docTypes || data->docTypeCount <= 0) return;
    DWORD index = ddm_GetNumber(DDMID_DOC_TYPE_PRESET, devmode, printerData);
    // An out-of-range index is reset to 0 and written back. For example, with 3 presets a stored
    // index of 5 becomes 0.
    if (index >= (DWORD)data->docTypeCount) {
        index = 0;
        uiWriteDmNumber(DDMID_DOC_TYPE_PRESET, devmode, printerData, 0);
    }
    const DocTypeFileW& preset = data->docTypes[index];
    if (DocTypeBlock* block = dtf_Block(devmode)) std::memcpy(block, preset.block, DTF_BLOCK_SIZE);
    // A preset with graphicsKind 2 forces render mode 1; otherwise the render mode copies the
    // devmode's graphics kind.
    DWORD renderMode =
        preset.graphicsKind == 2 ? 1 : ddm_GetNumber(DDMID_GRAPHICS_KIND, devmode, printerData);
    uiWriteDmNumber(DDMID_RENDER_MODE, devmode, printerData, renderMode);
    if (preset.showAll == 2) uiWriteDmNumber(DDMID_DOC_TYPE_SHOW_ALL, devmode, printerData, 1);
    // These derived fields are recalculated last, after the block and the render mode are in
    // place.
    cdmDtResotoPQReso(devmode, printerData);
    cdmIcmModeToIcmMethod(devmode, printerData);
}

// The lists of the installed options fetched afresh, each with its state.
void reloadOptionLists(DddHandle* ddd) {
    // Each option list is cleared first; constraint data is allocated only for a list whose fetch
    // succeeded.
    for (const DevSel& field : DevSelOptList) {
        cdmClearSelectItemInfo(field.ddmid);
        if (cdmGetSelectItemInfo(ddd, field.ddmid, ghInstance)) cdmConstDataAlloc(field.ddmid);
    }
}

// The output-bin list rebuilt with the count remembered for the session.
// FALSE when the field model has no such setting.
BOOL reloadOutputBins(const UiData* data, DddHandle* ddd) {
    CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(DDMID_OUTPUT_BIN);
    if (!row) return FALSE;
    if (!row->listHandle) return TRUE;
    CdmSelectInfo* header = cdmSelectDataLock(DDMID_OUTPUT_BIN);
    if (!header) return TRUE;
    // The current count is saved before clearing so that it survives when the session recorded
    // none. For example, with outputBinCount 0 and 5 items, the count stays 5.
    WORD count = header->count;
    // The items go first: a header that still has some is not refilled.
    cdmClearSelectItemData(header);
    header->count = data->outputBinCount > 0 ? (WORD)data->outputBinCount : count;
    // Allocates only the missing constraint entries, up to the header's capacity. On the first
    // failed allocation, the field's constraint data is freed and the loop stops. Every path past
    // the row lookup returns TRUE.
    if (!cdmGetSelectItemDataInit(header, ddd, DDMID_OUTPUT_BIN, ghInstance)) return TRUE;
    for (WORD i = 0; i < header->count && i < header->capacity; ++i) {
        if (header->items[i].constInfo) continue;
        header->items[i].constInfo = const_AllocConstData();
        if (!header->items[i].constInfo) {
            cdmConstDataFree(DDMID_OUTPUT_BIN);
            break;
        }
    }
    return TRUE;
}

// The reload a page needs when its lists were loaded for another printer,
// then a PSN_SETACTIVE pass. FALSE when the message is to be answered 0.
BOOL reloadForPrinter(UiMsgInfo* info, const UiIdTbl* rows, int count) {
    // Without session data nothing is reloaded, and the message proceeds.
    UiData* data = uiGetHwndUiData(info->hDlg);
    if (!data) return TRUE;
    if (info->dlgNo == UI_DLG_OPTION) reloadOptionLists(data->ddd);
    if (info->dlgNo == UI_DLG_PAPER && !reloadOutputBins(data, data->ddd)) return FALSE;
    uiSetActivePass(info, rows, count);
    return TRUE;
}

// CheckMyIconName gives 1 only when the page has just been marked for a new printer; then the
// lists are reloaded and the page refreshed. Any other answer lets the message through unchanged.
// Because that call records the printer, a second call for the same printer gives 0.
BOOL uiCheckReload(UiMsgInfo* info, const UiIdTbl* rows, int count) {
    return CheckMyIconName(info) != 1 || reloadForPrinter(info, rows, count);
}

// True once CheckMyIconName has recorded a printer for dialog n.
bool markerLoaded(int n) {
    return validDialog(n) && uiFrameState().loaded[n];
}

// Each field's run state gets a freshly fetched select list from the dialog's file info.
void fetchSelectInfos(HWND hDlg, const UiIdTbl* rows, int count) {
    DddHandle* ddd = uiGetFileInfo(hDlg);
    forEachField(rows, count, [&](const DevSel& field) {
        uiDevSelRun(&field)->selInfo = cdmGetSelectItemInfo(ddd, field.ddmid, ghInstance);
    });
}

BOOL hasPermission(HWND hDlg) {
    UiData* data = uiGetHwndUiData(hDlg);
    return data && data->permission;
}

// Disables every row control and every common button unless its sub marks it admin 1. It then
// disables the dialog's extra list from lpuiAdminDimOut, which ends at -1.
void dimWithoutPermission(HWND hDlg, int n, const UiIdTbl* rows, int count) {
    for (int r = 0; rows && r < count; ++r)
        if (rows[r].controlId != -1 && !(rows[r].sub && rows[r].sub->admin == 1))
            if (HWND control = GetDlgItem(hDlg, rows[r].controlId)) EnableWindow(control, FALSE);
    for (const UiIdTbl& button : UiIdTblComButton)
        if (!(button.sub && button.sub->admin == 1))
            if (HWND control = GetDlgItem(hDlg, button.controlId)) EnableWindow(control, FALSE);
    if (n >= 0 && n < 19 && lpuiAdminDimOut[n])
        for (const int* id = lpuiAdminDimOut[n]; *id != -1; ++id)
            if (HWND control = GetDlgItem(hDlg, *id)) EnableWindow(control, FALSE);
}

// Builds a PSHNOTIFY as if the sheet had sent the code, with hwndFrom set to the page's parent and
// wParam 0, then runs the matching handler.
int notifyPass(UiMsgInfo* info, UINT code, const UiIdTbl* rows, int count, bool setActive) {
    PSHNOTIFY note{};
    note.hdr.hwndFrom = info->parent;
    note.hdr.code = code;
    auto l = (LPARAM)&note;
    return setActive ? uiSetActive(info, info->hDlg, WM_NOTIFY, 0, l, rows, count, 1)
                     : uiKillActive(info, info->hDlg, WM_NOTIFY, 0, l, rows, count);
}

} // namespace

// ---- Loaded-for markers ----

int CheckMyIconName(UiMsgInfo* info) {
    // Returns 0 for an invalid dialog, or for a page with no session or no printer name, so
    // nothing is reloaded in those cases.
    if (!info || !validDialog(info->dlgNo)) return 0;
    UiLParam* session = uiTabGetUiLParamTblPtr(info->hDlg);
    if (!session || !session->printerName) return 0;
    UiFrameState& s = uiFrameState();
    const WCHAR* name = session->printerName;
    size_t n = 0;
    // Counts at most UI_MARKER_NAME_CHARS+1 characters, so a name exactly at the limit is kept and
    // a longer one is not.
    while (n <= UI_MARKER_NAME_CHARS && name[n])
        ++n;
    if (n > UI_MARKER_NAME_CHARS) {
        // Too long to keep: never taken as loaded.
        s.loaded[info->dlgNo] = false;
        s.loadedFor[info->dlgNo].clear();
        return 1;
    }
    std::u16string_view current(name, n);
    // Returns 0 when the page's lists already belong to this printer. Otherwise it records the
    // name and returns 1, so each printer change is reported once.
    if (s.loaded[info->dlgNo] && s.loadedFor[info->dlgNo] == current) return 0;
    s.loaded[info->dlgNo] = true;
    s.loadedFor[info->dlgNo].assign(current);
    return 1;
}

// The bitmaps and icons every page may draw with, loaded from the resource
// library once per session; a picture already loaded is kept.
void uiLoadCommonPic(HINSTANCE resources) {
    static constexpr int kBitmaps[2] = {IDB_COMMON_1, IDB_COMMON_2};
    static constexpr int kIcons[2] = {IDI_COMMON_1, IDI_COMMON_2};
    UiFrameState& s = uiFrameState();
    // ui_End frees these pictures and nulls their slots, so the next session loads them again.
    for (int i = 0; i < 2; ++i) {
        if (!s.commonBitmap[i])
            s.commonBitmap[i] = LoadBitmapW(resources, MAKEINTRESOURCEW(kBitmaps[i]));
        if (!s.commonIcon[i]) s.commonIcon[i] = LoadIconW(resources, MAKEINTRESOURCEW(kIcons[i]));
    }
}

// What every body does first: once the page has its session, lists not yet
// loaded for any printer are fetched.
void uiFetchUnloadedSelectInfo(HWND hDlg, int n, const UiIdTbl* rows, int count) {
    // Stops fetching once CheckMyIconName has marked this page for a printer.
    if (uiTabGetUiLParamTblPtr(hDlg) && validDialog(n) && !markerLoaded(n))
        fetchSelectInfos(hDlg, rows, count);
}

// ---- Passes ----

int uiSetActivePass(UiMsgInfo* info, const UiIdTbl* rows, int count) {
    // A null info returns 0 without running a pass.
    return info ? notifyPass(info, PSN_SETACTIVE, rows, count, true) : 0;
}

int uiKillActivePass(UiMsgInfo* info, const UiIdTbl* rows, int count) {
    return info ? notifyPass(info, PSN_KILLACTIVE, rows, count, false) : 0;
}

// ---- Initialisation ----

int uiInitDialog(UiMsgInfo* info, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
                 const UiIdTbl* rows, int n, UiLParam* session, int count) {
    if (!info) return 0;
    // Without a dialog number or a session, only the devmode and printer data are copied into
    // info. hDlg and dlgNo stay as uiInitMsgInfo set them before the rows initialise.
    if (n == UI_DLG_NONE || !session) {
        if (session) {
            info->devmode = session->devmode;
            info->printerData = session->printerData;
        }
        return uiAllControl(info, message, wParam, lParam, rows, count, 0);
    }
    UiData* data = session->uiData;
    info->hDlg = hDlg;
    info->dlgNo = n;
    info->devmode = session->devmode;
    info->printerData = session->printerData;
    info->permission = data && data->permission;
    uiSetEndCopy(FALSE);
    uiLoadCommonPic(ghInstance);

    // Session settings are checked and the preset applied before any row initialises, so the rows
    // read the resulting values.
    uiCheckSessionSettings(hDlg, TRUE, FALSE);
    if (data) applyDocTypePreset(data, session->devmode, session->printerData);

    bool presets = data && data->docTypes && data->docTypeCount > 0;
    if (n == UI_DLG_WATERMARK) uiWMRegistDefaultStamp(info);
    if (n == UI_DLG_USER_SETTING) uiInitUserSetting(info);
    if (n == UI_DLG_PAPER || n == UI_DLG_GRAPHICS || n == UI_DLG_INIT) {
        uiMarkerCreateOnDlg(hDlg, n);
        // On the paper page, when there are no document-type presets, two controls named only by
        // id are disabled.
        if (n == UI_DLG_PAPER && !presets) disableControls(hDlg, {1075, 1079});
    }
    // The option lists are cleared so that the fetch below starts empty.
    if (n == UI_DLG_OPTION)
        for (const DevSel& field : DevSelOptList)
            cdmClearSelectItemInfo(field.ddmid);
    // Recording the printer here means later checks report a change only for a different printer.
    // The output-bin count seen now is kept for reloadOutputBins.
    if (CheckMyIconName(info) == 1) {
        fetchSelectInfos(hDlg, rows, count);
        if (data)
            if (CdmSelectInfo* bins = cdmGetSelectInfo(DDMID_OUTPUT_BIN))
                data->outputBinCount = (SHORT)bins->count;
    }

    int result = uiAllControl(info, message, wParam, lParam, rows, count, 0);

    // These graphics-page disables come after the rows' pass, so they are the last change made to
    // those controls during init.
    if (n == UI_DLG_GRAPHICS && data) {
        if (data->oneGraphicsKind) disableControls(hDlg, {1079, 1075});
        if (data->noShowAllPreset) disableControls(hDlg, {1801});
        if (!presets) disableControls(hDlg, {1224, 1084, 1090});
    }
    return result;
}

// ---- Activation and leaving ----

int uiSetActive(UiMsgInfo* info, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
                const UiIdTbl* rows, int count, int kind) {
    (void)kind;
    uiSetEndCopy(FALSE);
    if (!info || info->dlgNo == UI_DLG_NONE) return 0;
    // Each field's select data is locked and its run state pointed at it before values are read;
    // uiKillActive frees and unlocks them in turn.
    forEachField(rows, count, [&](const DevSel& field) {
        CdmSelectInfo* header = cdmSelectDataLock(field.ddmid);
        uiDevSelRun(&field)->selInfo = header;
        if (header) cdmConstDataAlloc(field.ddmid);
    });
    uiCheckSessionSettings(hDlg, FALSE, TRUE);
    // If reading the devmode values or updating the constraints fails, activation stops with 0
    // before any row runs.
    if (!uiGetAllDmIdData(rows, count, info->devmode, info->printerData)) return 0;
    uiNowSelDevPosChange(rows, count);
    if (!uiGetAllConstraintsUpdate(hDlg, nullptr, rows, count, UI_CONST_ACTIVE, nullptr)) return 0;
    // uiNowSelDevPosChange runs once on the values just read and again after the constraint
    // update.
    uiNowSelDevPosChange(rows, count);
    int result = uiAllControl(info, message, wParam, lParam, rows, count, 0);
    uiFuncNameSet(hDlg, rows, count);
    // Permission dimming comes after the rows' pass, so it overrides whatever enabled state the
    // rows set.
    if (!hasPermission(hDlg)) dimWithoutPermission(hDlg, info->dlgNo, rows, count);
    return result;
}

int uiKillActive(UiMsgInfo* info, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
                 const UiIdTbl* rows, int count) {
    (void)hDlg;
    if (!info || info->dlgNo == UI_DLG_NONE) return 0;
    // Rows run while their lists are still locked. Only afterwards is the constraint data freed,
    // the lists unlocked and the run-state pointers cleared.
    int result = uiAllControl(info, message, wParam, lParam, rows, count, 0);
    forEachField(rows, count, [&](const DevSel& field) {
        cdmConstDataFree(field.ddmid);
        cdmSelectDataUnLock(field.ddmid);
        uiDevSelRun(&field)->selInfo = nullptr;
    });
    // A row that keeps the page has it show the stored values again.
    if (result == 1) uiSetActivePass(info, rows, count);
    return result;
}

// ---- Notifications ----

int uiNotify(UiMsgInfo* info, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
             const UiIdTbl* rows, int count, int kind, HWND toolTip) {
    auto* header = (NMHDR*)lParam;
    if (!info || !header) return 0;
    // Every notification checks the printer first; a failed reload answers 0 without handling the
    // code.
    if (!uiCheckReload(info, rows, count)) return 0;
    int result = 0;
    switch (header->code) {
    case TTN_NEEDTEXTW: {
        auto* request = (NMTTDISPINFOW*)lParam;
        // idFrom is used as the window of the control the tip is for; a control without a marker
        // gets no text.
        int id = GetDlgCtrlID((HWND)header->idFrom);
        if (uiMarkerJudge(hDlg, id))
            uiMakerShowToolHintText(hDlg, id, request);
        else
            request->lpszText = nullptr;
        return 0;
    }
    case PSN_HELP:
        return uiHelp(hDlg, message, wParam, lParam, info->dlgNo);
    case PSN_RESET:
        result = uiReset(info, message, wParam, lParam, rows, count, kind);
        // The tooltip is popped so that no hint stays up after reset.
        if (toolTip) SendMessageW(toolTip, TTM_POP, 0, 0);
        return result;
    case PSN_APPLY:
        result = uiApply(info, message, wParam, lParam, rows, count, kind);
        // A result of 0 from uiApply is reported to the sheet as PSNRET_NOERROR; any other value
        // is passed through as the message result.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, result ? result : PSNRET_NOERROR);
        return result;
    case PSN_KILLACTIVE:
        result = uiKillActive(info, hDlg, message, wParam, lParam, rows, count);
        // A nonzero result sets the message result to TRUE, which the sheet takes as keeping the
        // page.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, result ? TRUE : FALSE);
        if (toolTip) SendMessageW(toolTip, TTM_POP, 0, 0);
        return result;
    case PSN_SETACTIVE:
        // The user-setting items are refreshed before the pass reads the values.
        if (info->dlgNo == UI_DLG_USER_SETTING) UsUpdateItems(info);
        result = uiSetActive(info, hDlg, message, wParam, lParam, rows, count, 1);
        // A message result of 0 accepts the activation.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
        return result;
    default:
        return 0;
    }
}

// ---- Routing one message ----

int uiCallFunc(UiMsgInfo* info, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
               const UiIdTbl* rows, int count) {
    // WM_PAINT goes to every row; any other message goes to at most one row.
    if (message == WM_PAINT) return uiAllControl(info, message, wParam, lParam, rows, count, 0);
    // Commands check the printer first, so a control used after a printer change works on reloaded
    // lists.
    if (message == WM_COMMAND && info && !uiCheckReload(info, rows, count)) return 0;
    const UiIdTbl* row = uiFindControlRow(hDlg, message, wParam, lParam, rows, count);
    if (!row) return 0;
    UiRowHandler handler = row->handler;
    // Uses the same lookup as the body file: the row's own handler, otherwise the type table up to
    // its null-handler end.
    for (const UiControlFuncRow* t = uiControlFunc; !handler && t->handler; ++t)
        if (t->type == row->type) handler = t->handler;
    return handler ? handler(info, message, wParam, lParam, row) : 0;
}

// ---- Session start and end ----

void ui_Init() {
    UiFrameState& s = uiFrameState();
    s.endCopy = FALSE;
    // The slots are nulled without freeing anything; freeing is left to ui_End.
    for (int i = 0; i < 2; ++i) {
        s.commonBitmap[i] = nullptr;
        s.commonIcon[i] = nullptr;
    }
    // A tag mismatch means no earlier start left state behind, so the tag is written. A match
    // means the previous session's select and constraint data are freed first.
    if (std::memcmp(s.modelTag, kModelTag, sizeof kModelTag) != 0) {
        std::memset(s.modelTag, 0, sizeof s.modelTag);
        std::memcpy(s.modelTag, kModelTag, sizeof kModelTag);
    } else {
        cdmAllSelConstFree();
    }
    cdmInitSelectItemInfo();
    uiFrameClearRunState();
}

void ui_End() {
    UiFrameState& s = uiFrameState();
    for (int i = 0; i < 2; ++i) {
        if (s.commonBitmap[i]) DeleteObject(s.commonBitmap[i]);
        s.commonBitmap[i] = nullptr;
        if (s.commonIcon[i]) DestroyIcon(s.commonIcon[i]);
        s.commonIcon[i] = nullptr;
    }
    // Each dialog with a loaded-for marker gets UIM_PAGE_END with null info across all its rows,
    // and then its marker is cleared.
    for (int n = 0; n < UI_DIALOG_COUNT; ++n) {
        if (!s.loaded[n]) continue;
        uiAllControl(nullptr, UIM_PAGE_END, 0, 0, uiGetControlInfo(n), uiGetControlInfoNum(n), 0);
        s.loaded[n] = false;
        s.loadedFor[n].clear();
    }
    // Clearing the tag makes the next ui_Init take the first-start branch.
    std::memset(s.modelTag, 0, sizeof s.modelTag);
    cdmAllSelConstFree();
    uiFrameClearRunState();
}

PROPSHEETPAGEW* ui_PropSheetInit(int kind, int* count, BOOL monitor) {
    uiFrameState().keepTabType = kind;
    if (count) *count = 0;
    int n = 0;
    const UiTabSheet* taken[UI_TAB_SHEET_ROWS];
    for (const UiTabSheet& row : uiTabSheet)
        if ((row.kindMask & kind) && (row.dlgNo != UI_DLG_MONITOR || monitor)) taken[n++] = &row;
    if (n == 0) return nullptr;
    // GPTR memory is fixed and zero-filled, so any field not set below is zero. ui_PropSheetDelete
    // releases the array.
    auto* pages = (PROPSHEETPAGEW*)GlobalAlloc(GPTR, n * sizeof(PROPSHEETPAGEW));
    if (!pages) return nullptr;
    for (int i = 0; i < n; ++i) {
        pages[i].dwSize = PROPSHEETPAGEW_V1_SIZE32;
        pages[i].dwFlags = PSP_HASHELP;
        pages[i].pszTemplate = MAKEINTRESOURCEW(taken[i]->templateId);
        pages[i].pfnDlgProc = taken[i]->proc;
        // A title of -1 leaves pszTitle null.
        if (taken[i]->title != -1) pages[i].pszTitle = MAKEINTRESOURCEW(taken[i]->title);
    }
    // count stays 0 when no page is taken or the allocation fails.
    if (count) *count = n;
    return pages;
}

void ui_PropSheetDelete(PROPSHEETPAGEW* pages) {
    if (pages) GlobalFree(pages);
}
