// The watermark page's picture of the page: the printable page of the
// chosen paper, its image in the preview control, the preview drawn with
// the current watermark, the width check on that page, and dragging the
// text with the mouse to set its offsets.
#include "entry/ui_internal.h"
#include "watermark/ui_wmedit.h"

#include "common/cddd.h"
#include "common/cdm_usersize.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"
#include "common/movemem.h"

#include "win/kernel32.h"
#include "win/user32.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr LONG kMarginTenthsMm = 80; // 8 mm that the printer cannot reach
// Pixels kept clear on each side of the preview control, so twice this is subtracted from its
// width and height.
constexpr int kPreviewBorder = 2;

// Page pixels of a length in tenths of a millimetre, rounded.
int64_t pixels(int64_t tenthsMm, int64_t dpi) {
    // 254 tenths of a millimetre make an inch, and adding half of that rounds to nearest: 2100 at
    // 600 dpi is 1260127 / 254, giving 4961.
    return (tenthsMm * dpi + 127) / 254;
}

struct PageView {
    WMPaperInfo info;
    RECT image;
};

// The printer information and the page image of the last draw, which every
// step of a drag needs.
bool pageView(HWND hDlg, PageView* out) {
    if (!uiWMGetCurrentPrinterInfo(hDlg, &out->info)) return false;
    return uiWMGetImagePaperSize(&out->image, &uiWMPreviewState().sRctWMPreviewCtl, out->info.width,
                                 out->info.height) != FALSE;
}

void repaintPreview(HWND hDlg) {
    if (HWND preview = GetDlgItem(hDlg, IDC_WM_PREVIEW)) InvalidateRect(preview, nullptr, TRUE);
}

// Whether the text may be dragged: a watermark of its own (not the
// defaults' entry) with a text, neither centred nor in the corners.
bool draggable(HWND hDlg) {
    WMInfoFile wm{};
    int selection = uiWMGetSelection(hDlg);
    RegStampData record{};
    if (selection <= WM_SEL_DEFAULT || !uiWMGetWMInfoFile(hDlg, &record)) return false;
    std::memcpy(&wm, &record.wm, sizeof wm);
    return wm.text[0] && !wm.centre && !wm.corner;
}

// The page test: the point lies where the text's centre may go.
bool passesPageTest(const RECT& image, POINT p) {
    const WMPreviewState& st = uiWMPreviewState();
    LONG w = st.sRclWMStringArea.right - st.sRclWMStringArea.left;
    LONG h = st.sRclWMStringArea.bottom - st.sRclWMStringArea.top;
    LONG cx = st.scptCatchPoint[0], cy = st.scptCatchPoint[1];
    // Lets the text centre, which is the point less the catch offset, lie up to half the text size
    // beyond each image edge: with the image from 10 to 110, a text 40 wide and no offset, x may
    // run from -10 to 130.
    LONG left = image.left + cx - w / 2, top = image.top + cy - h / 2;
    LONG right = image.right + cx - w / 2 + w, bottom = image.bottom + cy - h / 2 + h;
    return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
}

bool inside(const RECT& r, POINT p) {
    return PtInRect(&r, p) != FALSE;
}

// An offset in tenths of a millimetre as the edit of that row shows it.
void writeOffset(HWND hDlg, int editId, LONG value) {
    HWND edit = GetDlgItem(hDlg, editId);
    if (!edit) return;
    // Decimal places come from the edit's row in the page's control table, 0 when there is none;
    // if formatting fails, the edit keeps its text.
    int places = 0;
    const UiIdTbl* rows = uiGetControlInfo(UI_DLG_WATERMARK);
    const UiIdTbl* row = uiSameIdTbl(rows, uiGetControlInfoNum(UI_DLG_WATERMARK), editId);
    if (row && row->aux) places = ((const EditTbl*)row->aux)->places;
    WCHAR* text = nullptr;
    if (!uiNumtoStr(&text, places, TRUE, CDM_TYPE_OFFSET, &value) || !text) return;
    SetWindowTextW(edit, text);
    cMoveMemFree(text);
}

void setCursor(HCURSOR cursor) {
    SetCursor(cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW));
}

void dragMove(HWND hwnd, HWND hDlg, POINT p, WPARAM keys) {
    WMPreviewState& st = uiWMPreviewState();
    PageView v{};
    if (!pageView(hDlg, &v)) return;
    bool onText = passesPageTest(v.image, p) && inside(st.sRclWMStringArea, p);
    // Without the left button, or after a press that missed the text, only the hover cursor
    // changes.
    if (!(keys & MK_LBUTTON) || !st.bWmPreviewMouse) {
        setCursor(onText ? st.hCursorOnStr : nullptr);
        return;
    }
    // The class cursor would take the cursor back at every move.
    SetClassLongPtrW(hwnd, GCLP_HCURSOR, 0);
    // Outside the allowed area the arrow shows and the offsets stay as last written.
    if (!passesPageTest(v.image, p)) {
        setCursor(nullptr);
        return;
    }
    setCursor(st.hCursorCatchStr);
    LONG imageW = v.image.right - v.image.left, imageH = v.image.bottom - v.image.top;
    if (imageW <= 0 || imageH <= 0) return;
    // Distance in preview pixels from the image centre to the text centre, that is, the point less
    // the catch offset.
    auto dx = (SHORT)(p.x - st.scptCatchPoint[0] - v.image.left - imageW / 2);
    auto dy = (SHORT)(p.y - st.scptCatchPoint[1] - v.image.top - imageH / 2);
    // Preview pixels become tenths of a millimetre through page pixels and dpi: a page 4800 pixels
    // wide at 600 dpi shown 200 wide turns dx 10 into 10*254*4800/(600*200) = 101.6, written as
    // 101.
    double x = (double)dx * 254.0 * v.info.width / ((double)v.info.xResolution * imageW);
    double y = (double)dy * 254.0 * v.info.height / ((double)v.info.yResolution * imageH);
    writeOffset(hDlg, IDC_WM_X_EDIT, (LONG)std::trunc(x));
    // The y offset is written negated, so dragging downward gives a negative value.
    writeOffset(hDlg, IDC_WM_Y_EDIT, -(LONG)std::trunc(y));
    repaintPreview(hDlg);
}

} // namespace

WMPreviewState& uiWMPreviewState() {
    // One state for the whole process, shared by the drawing and the mouse handling of every
    // watermark page.
    static WMPreviewState state{};
    return state;
}

// The paper size in tenths of a millimetre comes from a user-defined entry when
// cdmSearchDefineInfo finds one, else from cdddGetPaperSize; the result is the printable page in
// printer pixels.
BOOL uiWMGetPaperInfo(DddHandle* ddd, VrmDevmode* devmode, PrinterDataBlock* printerData,
                      WMPaperInfo* out) {
    if (!ddd || !devmode || !out) return FALSE;
    WORD type = 0;
    DWORD size = 0;
    CdmValue paper{};
    if (ddm_GetValue(DDMID_PAPER_SIZE, devmode, printerData, &type, &size, &paper) != DDM_OK ||
        type == CDM_TYPE_STRING)
        return FALSE;
    LONG width = 0, length = 0;
    CdmDefineInfo user{};
    if (cdmSearchDefineInfo(ddd, devmode, printerData, &paper, type, &user, nullptr)) {
        width = user.width;
        length = user.length;
    } else {
        WORD w = 0, l = 0, error = 0;
        if (!cdddGetPaperSize(ddd, DDMID_PAPER_SIZE, &paper, &w, &l, nullptr, nullptr, &type,
                              &error))
            return FALSE;
        width = w;
        length = l;
    }
    DWORD resolution = 0;
    if (!ddm_ReadNumber(DDMID_RESOLUTION, devmode, printerData, &resolution)) return FALSE;
    // The resolution packs x dpi in the high word and y dpi in the low word.
    auto xRes = (SHORT)(resolution >> 16), yRes = (SHORT)(resolution & 0xFFFF);
    if (xRes <= 0 || yRes <= 0) return FALSE;
    if (ddm_GetNumber(DDMID_ORIENTATION, devmode, printerData) == 2) std::swap(width, length);
    // The 8 mm margin is converted separately: 2100 at 600 dpi gives 4961, less 189, so 4772.
    int64_t w = pixels(width, xRes) - pixels(kMarginTenthsMm, xRes);
    int64_t h = pixels(length, yRes) - pixels(kMarginTenthsMm, yRes);
    // A paper no larger than the margins leaves no page.
    if (w <= 0 || h <= 0) return FALSE;
    out->width = (LONG)w;
    out->height = (LONG)h;
    out->xResolution = xRes;
    out->yResolution = yRes;
    return TRUE;
}

BOOL uiWMGetCurrentPrinterInfo(HWND hDlg, WMPaperInfo* out) {
    VrmDevmode* devmode = nullptr;
    PrinterDataBlock* printerData = nullptr;
    if (!uiGetDdmPrtDataByHDlg(hDlg, &devmode, &printerData)) return FALSE;
    return uiWMGetPaperInfo(uiGetFileInfo(hDlg), devmode, printerData, out);
}

// A page at least as tall as wide fills the inner height, otherwise the width, centred in the
// leftover space counted from zero rather than from the control's left and top: a 300 by 200 inner
// area and a 4772 by 6760 page give width 141, left 79, top 0.
BOOL uiWMGetImagePaperSize(RECT* out, const RECT* control, LONG pageWidth, LONG pageHeight) {
    if (!out || !control) return FALSE;
    *out = RECT{};
    if (pageWidth <= 0 || pageHeight <= 0) return FALSE;
    int64_t wc = (int64_t)control->right - control->left - 2 * kPreviewBorder;
    int64_t hc = (int64_t)control->bottom - control->top - 2 * kPreviewBorder;
    int64_t w, h;
    if (pageHeight >= pageWidth) {
        h = hc;
        w = (hc * pageWidth + pageHeight / 2) / pageHeight;
    } else {
        w = wc;
        h = (wc * pageHeight + pageWidth / 2) / pageWidth;
    }
    out->left = (LONG)((wc - w) / 2);
    out->top = (LONG)((hc - h) / 2);
    out->right = out->left + (LONG)w;
    out->bottom = out->top + (LONG)h;
    return TRUE;
}

int CheckMeasureText(HWND hDlg, const WMInfoFile* wm, const RECT* preview) {
    const RECT never{};
    // A preview rectangle still all zero means nothing has been drawn yet, and the check then
    // reports 1.
    if (!preview || std::memcmp(preview, &never, sizeof never) == 0) return 1;
    WMPaperInfo info{};
    // Gives 0 when the watermark, printer information, control or device context is missing, else
    // 1 when WMMeasureText returns a non-negative value.
    if (!wm || !uiWMGetCurrentPrinterInfo(hDlg, &info)) return 0;
    HWND control = GetDlgItem(hDlg, IDC_WM_PREVIEW);
    if (!control) return 0;
    HDC dc = GetDC(control);
    if (!dc) return 0;
    RECT image{};
    uiWMGetImagePaperSize(&image, preview, info.width, info.height);
    int fits = WMMeasureText(dc, wm, &image, &info) >= 0;
    ReleaseDC(control, dc);
    return fits;
}

BOOL uiWMPreviewDrawItem(HWND hDlg, const DRAWITEMSTRUCT* item) {
    if (!item || item->itemID == (UINT)-1 || !(item->itemAction & ODA_DRAWENTIRE)) return FALSE;
    RegStampData record{};
    WMPaperInfo info{};
    if (!uiWMGetWMInfoFile(hDlg, &record) || !uiWMGetCurrentPrinterInfo(hDlg, &info)) return FALSE;
    WMInfoFile wm;
    std::memcpy(&wm, &record.wm, sizeof wm);
    WMPreviewState& st = uiWMPreviewState();
    // Saved for the mouse handling, which works out the page image from it between draws.
    st.sRctWMPreviewCtl = item->rcItem;
    RECT image{};
    uiWMGetImagePaperSize(&image, &item->rcItem, info.width, info.height);
    HDC dc = item->hDC;
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ oldPen = pen ? SelectObject(dc, pen) : nullptr;
    const POINT outline[5] = {{image.left, image.top},
                              {image.right, image.top},
                              {image.right, image.bottom},
                              {image.left, image.bottom},
                              {image.left, image.top}};
    Polyline(dc, outline, 5);
    if (oldPen) SelectObject(dc, oldPen);
    if (pen) DeleteObject(pen);
    // The fill starts one pixel in at top and left, and FillRect leaves out right and bottom, so
    // the outline stays visible.
    RECT page{image.left + 1, image.top + 1, image.right, image.bottom};
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    if (white) {
        FillRect(dc, &page, white);
        DeleteObject(white);
    }
    RECT bounds{};
    WMPreview(dc, &wm, &image, &bounds, &info);
    // The text bounds reported by WMPreview become the hit area for clicks and drags.
    st.sRclWMStringArea = bounds;
    return TRUE;
}

int uiWMPreview(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    if (!info || !row) return 0;
    HWND hDlg = info->hDlg;
    if (message == WM_INITDIALOG) {
        HWND control = GetDlgItem(hDlg, row->controlId);
        UiData* data = uiGetHwndUiData(hDlg);
        if (!control || !data) return 0;
        auto previous = (WNDPROC)GetWindowLongPtrW(control, GWLP_WNDPROC);
        // A control already subclassed is left alone, and the first procedure is stored only once,
        // so a second initialisation never saves uiWMPreviewCtlProc as the one to forward to.
        if (previous == uiWMPreviewCtlProc) return 0;
        if (!data->wmPreviewProcs[0]) {
            data->wmPreviewProcs[0] = previous;
            data->wmPreviewProcs[1] = uiWMPreviewCtlProc;
        }
        SetWindowLongPtrW(control, GWLP_WNDPROC, (LONG_PTR)uiWMPreviewCtlProc);
        return 0;
    }
    if (message == WM_DRAWITEM) {
        uiWMPreviewDrawItem(hDlg, (const DRAWITEMSTRUCT*)lParam);
        return 1;
    }
    (void)wParam;
    return 0;
}

// After the handling here, every message goes on to the saved procedure, or to DefWindowProcW when
// none was saved.
LRESULT uiWMPreviewCtlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hDlg = GetParent(hwnd);
    UiData* data = hDlg ? uiGetHwndUiData(hDlg) : nullptr;
    WNDPROC previous = data ? data->wmPreviewProcs[0] : nullptr;
    WMPreviewState& st = uiWMPreviewState();
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_LBUTTONDOWN: {
        PageView v{};
        // A press on the text within the page captures the mouse and arms the drag even when the
        // watermark cannot move; a press elsewhere disarms it.
        if (data && pageView(hDlg, &v) && inside(v.image, p) && passesPageTest(v.image, p) &&
            inside(st.sRclWMStringArea, p)) {
            if (draggable(hDlg)) {
                setCursor(st.hCursorCatchStr);
                LONG w = st.sRclWMStringArea.right - st.sRclWMStringArea.left;
                LONG h = st.sRclWMStringArea.bottom - st.sRclWMStringArea.top;
                // The grab position relative to the text centre, which dragMove subtracts so the
                // text keeps its place under the pointer.
                st.scptCatchPoint[0] = (SHORT)(p.x - w / 2 - st.sRclWMStringArea.left);
                st.scptCatchPoint[1] = (SHORT)(p.y - h / 2 - st.sRclWMStringArea.top);
            }
            st.bWmPreviewMouse = TRUE;
            SetCapture(hwnd);
        } else {
            st.bWmPreviewMouse = FALSE;
        }
        break;
    }
    case WM_MOUSEMOVE:
        if (data && draggable(hDlg)) dragMove(hwnd, hDlg, p, wParam);
        break;
    case WM_LBUTTONUP: {
        // Release always disarms and frees capture, then shows the arrow off the page or the
        // on-text cursor for a movable watermark.
        st.bWmPreviewMouse = FALSE;
        ReleaseCapture();
        PageView v{};
        if (!data || !pageView(hDlg, &v)) break;
        if (!inside(v.image, p) || !passesPageTest(v.image, p))
            setCursor(nullptr);
        else if (draggable(hDlg))
            setCursor(st.hCursorOnStr);
        break;
    }
    default:
        break;
    }
    return previous ? CallWindowProcW(previous, hwnd, message, wParam, lParam)
                    : DefWindowProcW(hwnd, message, wParam, lParam);
}
