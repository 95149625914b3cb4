// Change markers: a 2-pixel frame around the buttons of the pages whose
// dialogs hold settings the page does not show, green while one of those
// settings differs from the device data's default.
#include "entry/ui_internal.h"
#include "controls/ui_marker.h"

#include "common/cddd.h"
#include "common/cdm_forms.h"
#include "common/cdm_userpaper.h"
#include "common/ddm_field.h"

#include "win/gdi32.h"
#include "win/kernel32.h"

#include <string_view>

// Each row holds a button, its page and a zero-terminated list of settings, and starts with no
// marker window. The all-zero last row ends every loop that tests buttonId.
MarkerRow MarkerInfo[UI_MARKER_ROWS + 1] = {
    {1001, UI_DLG_PAPER, nullptr, {273}},
    {1004, UI_DLG_PAPER, nullptr, {341, 335, 260}},
    {1002, UI_DLG_PAPER, nullptr, {268}},
    {1087, UI_DLG_GRAPHICS, nullptr, {284, 281, 282, 283, 288, 285, 286, 287, 292, 289, 290, 291,
                                      387, 384, 385, 386, 391, 388, 389, 390, 395, 392, 393, 394}},
    {1088, UI_DLG_GRAPHICS, nullptr, {308, 309, 310, 315}},
    {1089, UI_DLG_GRAPHICS, nullptr, {513, 512, 515, 544}},
    {1065,
     UI_DLG_INIT,
     nullptr,
     {1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1043, 1044, 1045, 1046, 1047}},
    {0, 0, nullptr, {0}},
};

// The tip appends these settings in array order: the first for the setting 341 choice 1 and the
// second after setting 268.
const DDMID HintFunctionMnup[4] = {342, 343, 344, 345};
const DDMID HintFunctionMargin[3] = {271, 269, 270};

int uiMarkerTransID(int buttonId) {
    // A linear search up to the terminator row; an unlisted button gives -1, which
    // uiMarkerGetButtonID turns into null.
    for (int i = 0; MarkerInfo[i].buttonId; ++i)
        if (MarkerInfo[i].buttonId == buttonId) return i;
    return -1;
}

MarkerRow* uiMarkerGetButtonID(int buttonId) {
    int i = uiMarkerTransID(buttonId);
    return i < 0 ? nullptr : &MarkerInfo[i];
}

// ---- Windows ----

namespace {

// A marker's handle is forgotten when its window goes, whoever destroys it.
void forgetDestroyed(HWND window) {
    // Every row is cleared, so no row keeps a handle that Windows may later give to another
    // window.
    for (MarkerRow& row : MarkerInfo)
        if (row.window == window) row.window = nullptr;
}

LRESULT markerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The property is read before WM_NCDESTROY removes it, so even that last message still reaches
    // the static control's own procedure.
    auto previous = (WNDPROC)GetPropW(window, u"qova.marker.proc");
    if (message == WM_NCDESTROY) {
        forgetDestroyed(window);
        RemovePropW(window, u"qova.marker.proc");
    }
    return previous ? CallWindowProcW(previous, window, message, wParam, lParam)
                    : DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

BOOL uiMarkerCreate(HWND page, MarkerRow* row) {
    if (!page || !row) return FALSE;
    // A live marker is kept and counts as success; a handle whose window has gone is dropped and a
    // new marker is built.
    if (row->window && IsWindow(row->window)) return TRUE;
    row->window = nullptr;
    HWND button = GetDlgItem(page, row->buttonId);
    RECT rect{}, pageRect{};
    if (!button || !GetWindowRect(button, &rect) || !GetWindowRect(page, &pageRect)) return FALSE;
    // Both rectangles are in screen coordinates; subtracting the page's origin places the marker
    // relative to the page.
    OffsetRect(&rect, -pageRect.left, -pageRect.top);
    // The marker grows 2 pixels on each side, so the 2-pixel frame that uiDrawMarker paints lies
    // just outside the button.
    InflateRect(&rect, 2, 2);
    // SS_OWNERDRAW sends WM_DRAWITEM to the page, which passes it to uiMarkerDrawItem.
    HWND marker = CreateWindowExW(0, u"static", u"\n\n\n", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW,
                                  rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, page, nullptr, nullptr, nullptr);
    if (!marker) return FALSE;
    // The class's own procedure is saved before it is replaced, and markerProc forwards every
    // message to it.
    SetPropW(marker, u"qova.marker.proc", (HANDLE)GetWindowLongPtrW(marker, GWLP_WNDPROC));
    SetWindowLongPtrW(marker, GWLP_WNDPROC, (LONG_PTR)markerProc);
    row->window = marker;
    return TRUE;
}

int uiMarkerCreateOnDlg(HWND page, int dlgNo) {
    // Only these three pages have rows; the answer counts the markers that now exist on the page.
    if (dlgNo != UI_DLG_PAPER && dlgNo != UI_DLG_GRAPHICS && dlgNo != UI_DLG_INIT) return 0;
    int made = 0;
    for (int i = 0; MarkerInfo[i].buttonId; ++i)
        if (MarkerInfo[i].dlgNo == dlgNo && uiMarkerCreate(page, &MarkerInfo[i])) ++made;
    return made;
}

void uiMarkerInvalidate(int buttonId) {
    MarkerRow* row = uiMarkerGetButtonID(buttonId);
    // The repaint raises WM_DRAWITEM, which judges the settings again, so the colour follows the
    // latest values.
    if (row && row->window && IsWindow(row->window)) InvalidateRect(row->window, nullptr, TRUE);
}

void uiMarkerDeleteAll() {
    for (MarkerRow& row : MarkerInfo) {
        // DestroyWindow runs markerProc's WM_NCDESTROY path; the explicit null also clears rows
        // whose window had already gone.
        if (row.window && IsWindow(row.window)) DestroyWindow(row.window);
        row.window = nullptr;
    }
}

// ---- Comparing ----

namespace {

bool isString(DDMID id) {
    // These settings hold text and are compared as strings with their defaults.
    return id == 314 || id == 315 || (id >= 1043 && id <= 1047);
}

bool isUserSize(DDMID id) {
    // These settings are compared using the size in the forms database rather than the stored
    // value.
    return id >= 1033 && id <= 1042;
}

// The width or length of a user paper as the printer's forms database holds
// it, in tenths of a millimetre.
bool formSize(HWND page, DDMID id, DWORD* out) {
    UiLParam* session = uiTabGetUiLParamTblPtr(page);
    DddHandle* ddd = uiGetFileInfo(page);
    if (!session || !session->uiData || !ddd) return false;
    // Ids 1033 to 1037 are the widths of user papers 1 to 5, and 1038 to 1042 their lengths; 1040
    // is the length of paper 3.
    const bool width = id <= 1037;
    WORD n = (WORD)(width ? id - 1032 : id - 1037);
    const WCHAR* name = cdmGetUserPaperName(ddd->main, ddd->linked, n);
    if (!name) return false;
    // The extra 512 bytes hold the strings that FORM_INFO_1W points to; a form needing more makes
    // XlGetForm fail.
    BYTE buffer[sizeof(FORM_INFO_1W) + 512] = {};
    DWORD needed = 0;
    if (!XlGetForm(session->uiData->printer, name, 1, buffer, sizeof buffer, &needed, ddd->main,
                   ddd->linked))
        return false;
    const auto* form = (const FORM_INFO_1W*)buffer;
    *out = (DWORD)((width ? form->Size.cx : form->Size.cy) / 100);
    return true;
}

// 1 hidden, 0 shown, -1 a read failed.
int hidden(const UiMsgInfo& info, DDMID id) {
    auto read = [&](DDMID of, DWORD* v) {
        return ddm_ReadNumber(of, info.devmode, info.printerData, v) != FALSE;
    };
    DWORD v = 0, w = 0;
    // Each case reads the settings that decide whether the id is in force, and the comparison
    // converts to 1 or 0.
    switch (id) {
    case 281:
    case 282:
    case 283:
    case 289:
    case 290:
    case 291:
        if (!read(330, &v)) return -1;
        return v == 0;
    case 284:
    case 292:
        if (!read(330, &v)) return -1;
        return v == 1;
    case 285:
    case 286:
    case 287:
    case 384:
    case 385:
    case 386:
    case 388:
    case 389:
    case 390:
    case 392:
    case 393:
    case 394:
        if (!read(275, &v) || !read(330, &w)) return -1;
        return v == 1 || w == 0;
    case 288:
    case 387:
    case 391:
    case 395:
        if (!read(275, &v) || !read(330, &w)) return -1;
        return v == 1 || w == 1;
    case 308:
    case 309:
    case 310:
    case 314:
    case 315:
        if (!read(308, &v)) return -1;
        return v == 0;
    case 335:
        if (!read(263, &v)) return -1;
        return v == 0;
    default:
        return 0;
    }
}

bool number(WORD type, const CdmValue& value, DWORD* out) {
    // Types 1, 10 and 11 compare the full DWORD and types 5 and 6 the WORD; any other type cannot
    // be compared.
    if (type == 1 || type == 10 || type == 11)
        *out = value.dw;
    else if (type == 5 || type == 6)
        *out = value.w;
    else
        return false;
    return true;
}

} // namespace

// A setting counts as changed only when its value differs from the device data's default and it is
// not hidden. 0 means something could not be read.
int uiMarkerCompare(HWND page, DDMID id) {
    UiMsgInfo info{};
    uiInitMsgInfo(page, GetParent(page), 0, &info);
    DddHandle* ddd = uiGetFileInfo(page);
    if (!ddd || !info.devmode) return 0;
    WORD defType = 0;
    DWORD defSize = 0;
    CdmValue def{};
    if (isString(id)) {
        const auto* now = (const WCHAR*)ddm_GetText(id, info.devmode, info.printerData);
        if (!now || cdmGetDefaultData(ddd, id, &defType, &defSize, &def) != 1) return 0;
        const auto* text = (const WCHAR*)def.str;
        // A null default text counts as different.
        bool equal = text && std::u16string_view(now) == std::u16string_view(text);
        // The default is freed on both the equal and the differing path.
        cdmDmIdDefaultDataFree(id, &def, defType);
        if (equal) return UI_MARKER_UNCHANGED;
    } else {
        DWORD now = 0, width = 0;
        WORD type = 0;
        if (isUserSize(id)) {
            // A user paper whose form cannot be read counts as unchanged rather than unreadable,
            // so it lights no marker.
            if (!formSize(page, id, &now)) return UI_MARKER_UNCHANGED;
            type = 1;
        } else {
            DWORD size = 0;
            CdmValue cell{};
            if (ddm_GetValue(id, info.devmode, info.printerData, &type, &size, &cell) != DDM_OK)
                return 0;
            // A value of another type sets type to 0, which skips the comparison below and leaves
            // the decision to hidden().
            if (!number(type, cell, &now)) type = 0;
            (void)width;
        }
        if (cdmGetDefaultData(ddd, id, &defType, &defSize, &def) != 1) return 0;
        DWORD defaultValue = 0;
        bool comparable = type != 0 && number(defType, def, &defaultValue);
        cdmDmIdDefaultDataFree(id, &def, defType);
        if (comparable) {
            // WORD types compare only their low 16 bits, so 0x10005 and 5 are equal.
            if (type == 5 || type == 6 ? (WORD)now == (WORD)defaultValue : now == defaultValue)
                return UI_MARKER_UNCHANGED;
        }
    }
    // A differing setting that is not in force reports unchanged, so the marker stays dark for it.
    int hide = hidden(info, id);
    if (hide < 0) return 0;
    return hide ? UI_MARKER_UNCHANGED : UI_MARKER_CHANGED;
}

int uiMarkerJudge(HWND page, int buttonId) {
    const MarkerRow* row = uiMarkerGetButtonID(buttonId);
    if (!row) return 0;
    for (int i = 0; i < UI_MARKER_IDS && row->ids[i]; ++i)
        if (uiMarkerCompare(page, row->ids[i]) == UI_MARKER_CHANGED) return 1;
    return 0;
}

// ---- Drawing ----

void uiDrawMarker(const DRAWITEMSTRUCT* item, BOOL shown) {
    SetBkMode(item->hDC, TRANSPARENT);
    // Only the green brush is created here, so only it is deleted; the system colour brush is not
    // deleted.
    HBRUSH green = shown ? CreateSolidBrush(RGB(0, 255, 0)) : nullptr;
    HBRUSH brush = shown ? green : GetSysColorBrush(COLOR_BTNFACE);
    const RECT& r = item->rcItem;
    // Four 2-pixel bands form the top, bottom, left and right edges; the inside is never painted.
    const RECT bands[] = {{r.left, r.top, r.right, r.top + 2},
                          {r.left, r.bottom - 2, r.right, r.bottom},
                          {r.left, r.top, r.left + 2, r.bottom},
                          {r.right - 2, r.top, r.right, r.bottom}};
    for (const RECT& band : bands)
        FillRect(item->hDC, &band, brush);
    if (green) DeleteObject(green);
}

BOOL uiMarkerDrawItem(HWND page, const DRAWITEMSTRUCT* item) {
    // FALSE for any item that is not a static marker, so the page can handle the item itself.
    if (!item || item->CtlType != ODT_STATIC) return FALSE;
    for (int i = 0; MarkerInfo[i].buttonId; ++i) {
        if (MarkerInfo[i].window != item->hwndItem) continue;
        uiDrawMarker(item, uiMarkerJudge(page, MarkerInfo[i].buttonId));
        return TRUE;
    }
    return FALSE;
}
