// The picture controls: the rows' handler that subclasses them and keeps
// them current, the exported window procedure that paints them from the
// paint table, the simple pictures (logo, client picture, bypass tray), the
// margin, booklet and photo-correction icons, and the logo row.
#include "pictures/ui_bmp.h"
#include "pictures/ui_bmp_layout.h"
#include "frame/ui_frame.h"
#include "entry/ui_internal.h"

#include "ui/printer_ui.h"

#include "common/cddd.h"
#include "common/cmn_platform.h"
#include "common/ddd_query.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"

#include "win/kernel32.h"
#include "win/user32.h"

#include <initializer_list>

// Name of the window property under which Subclass stores a control's earlier window procedure.
// bmp_ControlPaintProc reads it on every message and removes it on WM_NCDESTROY.
const WCHAR* const BMP_PREVIOUS_PROC = u"QovaPicturePreviousProc";

// Indexed by bmp_MakeLayerMsiPrinter as (media == 3 ? 2 : 0) + (direction != 0 ? 1 : 0). For
// example, media 3 with direction 0 gives index 2, which is 3006, and media 1 with direction 2
// gives index 1, which is 3000.
const int MsiPrinter[BMP_MSI_PICTURES] = {3001, 3000, 3006, 3005};

const UiStaticBitmap uiStatBmpJvLogo = {222}, uiStatBmpBrightdesk = {226};

namespace {

// A layer array with room for `count` layers and the end layer.
BmpLayer* NewLayers(int count) {
    // The array has count + 1 entries. GPTR zero-fills them, so entry `count` is already the
    // all-null end layer without being written. NewLayers(0) is therefore an empty list that holds
    // only the end layer.
    return (BmpLayer*)GlobalAlloc(GPTR, sizeof(BmpLayer) * (size_t)(count + 1));
}

// One layer of `bitmap` at (x, y); the bitmap is deleted when the array
// cannot be made.
BmpResult OneLayer(HBITMAP bitmap, LONG x, LONG y, BmpLayer** layers) {
    // On success the array owns the bitmap, and whoever frees the array with bmp_FreeBitmap frees
    // the bitmap too.
    BmpLayer* array = NewLayers(1);
    if (!array) {
        DeleteObject(bitmap);
        return BMP_ERR_MEMORY;
    }
    array[0] = BmpLayer{bitmap, x, y};
    *layers = array;
    return BMP_OK;
}

// The setting is read as a DWORD and cast to LONG. On a failed read, *value is left as the caller
// set it.
bool ReadSetting(DDMID id, const VrmDevmode* dm, const PrinterDataBlock* pd, LONG* value) {
    DWORD v = 0;
    if (!ddm_ReadNumber(id, dm, pd, &v)) return false;
    *value = (LONG)v;
    return true;
}

} // namespace

// ---- Builders ----

BmpResult bmp_MakeLayerLayoutPicture(const BmpPaintContext& c, BmpLayer** layers, HPALETTE*) {
    // *layers is cleared before the session check, so every early return leaves the caller a null
    // list rather than whatever the pointer held before.
    if (!layers) return BMP_ERR_ARGUMENT;
    *layers = nullptr;
    if (!c.session || !c.session->uiData) return BMP_ERR_ARGUMENT;
    return bmp_MakeLayerLayout(c.module, c.session->uiData->ddd, c.session->devmode,
                               c.session->printerData, layers);
}

BmpResult bmp_MakeLayerLogoBitmap(const BmpPaintContext& c, BmpLayer** layers, HPALETTE*) {
    if (!layers) return BMP_ERR_ARGUMENT;
    *layers = nullptr;
    if (!c.session || !c.session->uiData || !c.control) return BMP_ERR_ARGUMENT;
    DddHandle* ddd = c.session->uiData->ddd;
    // With no device data the result is BMP_ERR_GDI, not BMP_ERR_DEVDATA as the hardware picture
    // returns.
    if (!ddd) return BMP_ERR_GDI;
    WORD width = 0, height = 0;
    // The reader hands out only a block that passed its bitmap check.
    auto* dib =
        (const BITMAPINFOHEADER*)ddd_GetPrinterLogoBitmap(ddd->main, ddd->linked, &width, &height);
    if (!dib) return BMP_ERR_GDI;
    HBITMAP bitmap = nullptr;
    WORD depth = dib->biBitCount;
    // Only single-plane, uncompressed DIBs of depth 1, 4, 8 or 24 are converted. Any other block
    // yields no bitmap, so the result becomes BMP_ERR_GDI once the block has been freed.
    if (dib->biPlanes == 1 && dib->biCompression == 0 &&
        (depth == 1 || depth == 4 || depth == 8 || depth == 24)) {
        // The control's own DC is the reference for the format of the device-dependent bitmap.
        HDC reference = GetDC(c.control);
        if (reference) {
            bitmap = ConvertDIBToDDB(reference, dib, nullptr);
            ReleaseDC(c.control, reference);
        }
    }
    // The block is freed on both the converted and the rejected path before the result is judged.
    cmn_Free((void*)dib);
    if (!bitmap) return BMP_ERR_GDI;
    // The offsets centre the logo in the control. A 200x100 control and a 120x40 logo give (40,
    // 30). A logo larger than the control gives negative offsets.
    return OneLayer(bitmap, (c.width - width) / 2, (c.height - height) / 2, layers);
}

BmpResult bmp_MakeLayerBDConductor(const BmpPaintContext& c, BmpLayer** layers, HPALETTE*) {
    if (!layers) return BMP_ERR_ARGUMENT;
    *layers = nullptr;
    // The bitmap id comes from uiStatBmpBrightdesk, so this picture does not depend on the
    // settings.
    HBITMAP bitmap = LoadBitmapW(c.module, MAKEINTRESOURCEW(uiStatBmpBrightdesk.bitmapId));
    if (!bitmap) return BMP_ERR_RESOURCE;
    return OneLayer(bitmap, 0, 0, layers);
}

BmpResult bmp_MakeLayerMsiPrinter(const BmpPaintContext& c, BmpLayer** layers, HPALETTE*) {
    if (!layers) return BMP_ERR_ARGUMENT;
    *layers = nullptr;
    if (!c.session) return BMP_ERR_ARGUMENT;
    LONG media = 0, direction = 0;
    // If either setting fails to read, the picture fails with BMP_ERR_DEVMODE and no bitmap is
    // loaded.
    if (!ReadSetting(DDMID_PRIVATE_MEDIA_TYPE, c.session->devmode, c.session->printerData,
                     &media) ||
        !ReadSetting(DDMID_PAPER_DIRECTION, c.session->devmode, c.session->printerData, &direction))
        return BMP_ERR_DEVMODE;
    int index = (media == 3 ? 2 : 0) + (direction != 0 ? 1 : 0);
    HBITMAP bitmap = LoadBitmapW(c.module, MAKEINTRESOURCEW(MsiPrinter[index]));
    // A missing bitmap still succeeds, but with a list that holds only the end layer.
    if (!bitmap) {
        // A missing bitmap leaves the background alone.
        *layers = NewLayers(0);
        return *layers ? BMP_OK : BMP_ERR_MEMORY;
    }
    return OneLayer(bitmap, BMP_MSI_X, BMP_MSI_Y, layers);
}

// ---- The paint table ----

namespace {

// The paint table, searched by bmp_FindPicture in order, with the first matching control id
// winning. BMP_BUTTON_FACE is not drawn as a colour but is replaced by the system button-face
// colour at paint time.
const BmpPicture kPictures[] = {
    {1186, bmp_MakeLayerLayoutPicture, BMP_BACKGROUND_TILED, TRUE, FALSE},
    {1354, bmp_MakeLayerLayoutPicture, BMP_BACKGROUND_TILED, TRUE, FALSE},
    {1212, bmp_MakeLayerLayoutPicture, BMP_BUTTON_FACE, TRUE, FALSE},
    {1340, bmp_MakeLayerLayoutPicture, BMP_BUTTON_FACE, TRUE, FALSE},
    {1187, bmp_MakeLayerHardware, BMP_BUTTON_FACE, TRUE, FALSE},
    {1310, bmp_MakeLayerHardware, BMP_BUTTON_FACE, TRUE, FALSE},
    {1217, bmp_MakeLayerLogoBitmap, BMP_WHITE, TRUE, FALSE},
    {1281, bmp_MakeLayerBDConductor, BMP_BUTTON_FACE, TRUE, FALSE},
    {1282, bmp_MakeLayerLCC, 0, FALSE, FALSE},
    {1285, bmp_MakeLayerGraphics, 0, FALSE, FALSE},
    {1650, uiDispDocTypeUpdate, BMP_BACKGROUND_TILED, FALSE, TRUE},
    {3002, bmp_MakeLayerMsiPrinter, BMP_BUTTON_FACE, TRUE, FALSE},
};

// Controls the rows subclass; of them, those a refresh repaints and those
// an activation repaints.
const int kSubclassed[] = {1186, 1187, 1212, 1217, 1281, 1282, 1285, 1310, 1340, 1354, 1650, 3002};
// 1217 and 1281 are subclassed but not listed here, because their builders read no settings.
const int kRefreshed[] = {1186, 1187, 1212, 1282, 1285, 1310, 1340, 1354, 1650, 3002};
// These are repainted on PSN_SETACTIVE, after the icons.
const int kActivated[] = {1186, 1187, 1310};
constexpr int ID_COLOUR_SAMPLE = 1282;
constexpr int ID_MARGIN_ICON = 1199, ID_MARGIN_ICON_ROTATED = 1205;
constexpr int ID_BOOKLET_ICON_1 = 5025, ID_BOOKLET_ICON_2 = 5026, ID_PHOTO_ICON = 1830;

// A linear scan, which is fine because each list holds a dozen entries at most.
template <size_t N> bool Listed(const int (&list)[N], int id) {
    for (int v : list)
        if (v == id) return true;
    return false;
}

} // namespace

const BmpPicture* bmp_FindPicture(int controlId) {
    for (const BmpPicture& p : kPictures)
        if (p.controlId == controlId) return &p;
    return nullptr;
}

namespace {

// Builds and draws the picture of a control; BMP_ERR_ARGUMENT for a control
// without one.
BmpResult PaintPicture(HWND dialog, HWND control, int id, const UiLParam* session) {
    // An id without a table entry returns before any GDI work.
    const BmpPicture* picture = bmp_FindPicture(id);
    if (!picture) return BMP_ERR_ARGUMENT;
    RECT client{};
    GetClientRect(control, &client);
    // The client rectangle starts at (0, 0), so its right and bottom are the width and height the
    // builders centre against.
    BmpPaintContext context{ghInstance, dialog, control, id, session, client.right, client.bottom};
    BmpLayer* layers = nullptr;
    HPALETTE palette = nullptr;
    BmpResult r = picture->build(context, &layers, &palette);
    // A failing builder skips drawing, and so does a builder that draws for itself. Palette and
    // layers are released on every path that reaches this point.
    if (r == BMP_OK && !picture->drawsItself) {
        // Only the BMP_BUTTON_FACE marker is swapped for the system colour. Any other value is
        // passed on as a literal COLORREF.
        COLORREF background = picture->background == BMP_BUTTON_FACE
                                  ? (COLORREF)GetSysColor(COLOR_BTNFACE)
                                  : picture->background;
        r = bmp_DrawLayer(ghInstance, control, id, layers, palette, picture->transparent,
                          background);
    }
    if (palette) DeleteObject(palette);
    bmp_FreeBitmap(layers);
    return r;
}

} // namespace

LRESULT bmp_ControlPaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // This procedure serves every subclassed control, so it looks up the earlier procedure per
    // window instead of keeping it in a global.
    auto previous = (WNDPROC)GetPropW(hwnd, BMP_PREVIOUS_PROC);
    HWND dialog = GetParent(hwnd);
    int id = GetDlgCtrlID(hwnd);
    UiLParam* session = dialog ? uiTabGetUiLParamTblPtr(dialog) : nullptr;
    // The fallback is the first earlier procedure recorded for the dialog. It covers messages that
    // arrive after the property has been removed.
    if (!previous && session && session->uiData) previous = session->uiData->pictureProcs[0];
    // Painting needs the parent dialog, a nonzero control id and the dialog's session. Without
    // them, WM_PAINT goes to the earlier procedure untouched.
    if (message == WM_PAINT && dialog && id && session) {
        PAINTSTRUCT ps{};
        // The result of PaintPicture is ignored. A failed build simply leaves the control as
        // BeginPaint left it.
        if (BeginPaint(hwnd, &ps)) {
            PaintPicture(dialog, hwnd, id, session);
            EndPaint(hwnd, &ps);
        }
    }
    // The property is removed before forwarding, so it is gone before the window is destroyed.
    if (message == WM_NCDESTROY) RemovePropW(hwnd, BMP_PREVIOUS_PROC);
    // Every message, WM_PAINT included, is passed on. With no earlier procedure found, the answer
    // is 0.
    return previous ? CallWindowProcW(previous, hwnd, message, wParam, lParam) : 0;
}

// ---- Icons ----

BmpResult GetIconID(int controlId, const VrmDevmode* dm, const PrinterDataBlock* pd, int* iconId) {
    if (!iconId) return BMP_ERR_ARGUMENT;
    *iconId = 0;
    // Both margin controls share one mapping. The plain control ignores rotation, while the
    // rotated control picks its row from the rotation setting.
    if (controlId == ID_MARGIN_ICON || controlId == ID_MARGIN_ICON_ROTATED) {
        // By margin side 0, 1 or 3, 2, 4, 5 or 6.
        static const int kPlain[5] = {358, 359, 360, 361, 362};
        static const int kRotatable[5] = {363, 364, 365, 366, 367};
        static const int kRotated[5] = {368, 369, 370, 372, 371};
        LONG rotated = 0, side = 0;
        if (!ReadSetting(DDMID_LANDSCAPE_TURNED, dm, pd, &rotated) ||
            !ReadSetting(DDMID_MARGIN_SHIFT, dm, pd, &side))
            return BMP_ERR_DEVMODE;
        // Maps the side to a column. Sides 1 and 3 share column 1, and 5 and 6 share column 4. For
        // example, side 3 on ID_MARGIN_ICON_ROTATED with rotation set gives kRotated[1] = 369.
        static const int kColumn[7] = {0, 1, 2, 1, 3, 4, 4};
        // The range check comes after both reads, so a side outside 0 to 6 gives BMP_ERR_ARGUMENT
        // rather than BMP_ERR_DEVMODE.
        if (side < 0 || side > 6) return BMP_ERR_ARGUMENT;
        const int* row = controlId == ID_MARGIN_ICON ? kPlain : rotated ? kRotated : kRotatable;
        *iconId = row[kColumn[side]];
        return BMP_OK;
    }
    if (controlId == ID_BOOKLET_ICON_1 || controlId == ID_BOOKLET_ICON_2) {
        // Margin on and direction 1, on and another, off and 1, off and another.
        static const int kFirst[4] = {647, 641, 646, 640};
        static const int kSecond[4] = {643, 642, 645, 644};
        LONG margin = 0, direction = 0;
        if (!ReadSetting(DDMID_CREEP, dm, pd, &margin) ||
            !ReadSetting(DDMID_RIGHT_BINDING, dm, pd, &direction))
            return BMP_ERR_DEVMODE;
        // For example, margin 0 with direction 1 gives i = 2, so the first booklet icon is 646 and
        // the second is 645.
        int i = (margin ? 0 : 2) + (direction == 1 ? 0 : 1);
        *iconId = controlId == ID_BOOKLET_ICON_1 ? kFirst[i] : kSecond[i];
        return BMP_OK;
    }
    return BMP_ERR_ARGUMENT;
}

BmpResult bmp_TPEIconID(const VrmDevmode* dm, const PrinterDataBlock* pd, int* iconId) {
    if (!iconId) return BMP_ERR_ARGUMENT;
    *iconId = 0;
    LONG correction = 0;
    if (!ReadSetting(DDMID_PHOTO_CORRECTION, dm, pd, &correction)) return BMP_ERR_DEVMODE;
    // Correction values other than 3 to 6, including 0 and negatives, fall to 1831.
    switch (correction) {
    case 3:
        *iconId = 1832;
        break;
    case 4:
        *iconId = 1833;
        break;
    case 5:
        *iconId = 1835;
        break;
    case 6:
        *iconId = 1834;
        break;
    default:
        *iconId = 1831;
        break;
    }
    return BMP_OK;
}

namespace {

BmpResult SetIcon(HINSTANCE module, HWND dialog, int controlId, int iconId) {
    // The control is looked up before the icon is loaded, so a missing control costs no resource
    // load.
    HWND control = dialog ? GetDlgItem(dialog, controlId) : nullptr;
    if (!control) return BMP_ERR_GDI;
    HICON icon = LoadIconW(module, MAKEINTRESOURCEW(iconId));
    if (!icon) return BMP_ERR_RESOURCE;
    SendMessageW(control, STM_SETICON, (WPARAM)icon, 0);
    DestroyIcon(icon); // the library's icon is shared: it stays for the control
    return BMP_OK;
}

} // namespace

BmpResult bmp_DrawMarginIcon(HINSTANCE module, HWND dialog, int controlId, const VrmDevmode* dm,
                             const PrinterDataBlock* pd) {
    int icon = 0;
    BmpResult r = GetIconID(controlId, dm, pd, &icon);
    // An id that has no mapping stops here with BMP_ERR_ARGUMENT, and the control is not touched.
    return r == BMP_OK ? SetIcon(module, dialog, controlId, icon) : r;
}

BmpResult bmp_DrawTPEIcon(HINSTANCE module, HWND dialog, const VrmDevmode* dm,
                          const PrinterDataBlock* pd) {
    int icon = 0;
    BmpResult r = bmp_TPEIconID(dm, pd, &icon);
    return r == BMP_OK ? SetIcon(module, dialog, ID_PHOTO_ICON, icon) : r;
}

// ---- The picture rows ----

namespace {

// Whether the dialog holds the control. The lists below name the pictures of
// every page and each page holds a few of them: asked of the children, so
// that the others are no failed lookups.
bool HasControl(HWND dialog, int id) {
    // Only direct children of the dialog are searched, in z-order.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgCtrlID(c) == id) return true;
    return false;
}

void RedrawIcons(UiMsgInfo* info) {
    HWND dlg = info->hDlg;
    // Each icon control is redrawn only where the page has it. Their individual results are
    // ignored.
    for (int id : {ID_MARGIN_ICON, ID_MARGIN_ICON_ROTATED, ID_BOOKLET_ICON_1, ID_BOOKLET_ICON_2})
        if (HasControl(dlg, id))
            bmp_DrawMarginIcon(ghInstance, dlg, id, info->devmode, info->printerData);
    if (HasControl(dlg, ID_PHOTO_ICON))
        bmp_DrawTPEIcon(ghInstance, dlg, info->devmode, info->printerData);
}

void Subclass(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    // Once per control: a second subclassing would make the painting
    // procedure its own previous one.
    if (!control || GetPropW(control, BMP_PREVIOUS_PROC)) return;
    auto previous = (WNDPROC)GetWindowLongPtrW(control, GWLP_WNDPROC);
    // Comparing against bmp_ControlPaintProc guards the same self-reference when the property is
    // missing.
    if (!previous || previous == bmp_ControlPaintProc) return;
    // The property is set before the procedure is swapped. If SetPropW fails the control stays as
    // it was, so the paint procedure never runs without an earlier procedure to forward to.
    if (!SetPropW(control, BMP_PREVIOUS_PROC, (HANDLE)previous)) return;
    SetWindowLongPtrW(control, GWLP_WNDPROC, (LONG_PTR)bmp_ControlPaintProc);
    UiData* data = uiGetHwndUiData(dialog);
    // Only the first subclassed control of a dialog records its earlier procedure. That procedure
    // is the fallback bmp_ControlPaintProc uses when a control's property is missing.
    if (data && !data->pictureProcs[0]) {
        data->pictureProcs[0] = previous;
        data->pictureProcs[1] = bmp_ControlPaintProc;
    }
}

} // namespace

// This is the rows' handler, called per table row. It always answers 0, so the dialog's own
// handling of these messages goes on.
int uiBitmap(UiMsgInfo* info, UINT message, WPARAM, LPARAM lParam, const UiIdTbl* row) {
    if (!info || !row || !info->hDlg) return 0;
    if (message == WM_INITDIALOG) {
        if (Listed(kSubclassed, row->controlId)) {
            // The colour-balance sample is created before the control is subclassed, so the first
            // paint finds it. bmp_MakeLayerLCC fails with BMP_ERR_GDI without it, and a repeat
            // creation returns at once.
            if (row->controlId == ID_COLOUR_SAMPLE)
                bmp_CreateLccSample(ghInstance, uiGetHwndUiData(info->hDlg));
            Subclass(info->hDlg, row->controlId);
        }
    } else if (message == UIM_REFRESH) {
        // A refresh repaints the pictures first and then the icons. An activation does the
        // reverse.
        for (int id : kRefreshed)
            if (HasControl(info->hDlg, id)) bmp_SendWmPaintMsg(info->hDlg, id);
        RedrawIcons(info);
    } else if (message == WM_NOTIFY && lParam && ((const NMHDR*)lParam)->code == PSN_SETACTIVE) {
        RedrawIcons(info);
        for (int id : kActivated)
            if (HasControl(info->hDlg, id)) bmp_SendWmPaintMsg(info->hDlg, id);
    }
    return 0;
}

// ---- The logo row ----

BmpResult uiBmpTransParencyDraw(HWND dialog, const UiIdTbl* row) {
    // row->aux must point to a UiStaticBitmap, whose bitmapId names the picture.
    if (!dialog || !row || !row->aux) return BMP_ERR_ARGUMENT;
    HWND control = GetDlgItem(dialog, row->controlId);
    if (!control) return BMP_ERR_GDI;
    auto* aux = (const UiStaticBitmap*)row->aux;
    HBITMAP bitmap = LoadBitmapW(ghInstance, MAKEINTRESOURCEW(aux->bitmapId));
    if (!bitmap) return BMP_ERR_RESOURCE;
    BmpLayer* layers = nullptr;
    // OneLayer deletes the bitmap if it fails, so nothing leaks on this return.
    BmpResult r = OneLayer(bitmap, 0, 0, &layers);
    if (r != BMP_OK) return r;
    // The layer is drawn as transparent over the system button-face colour.
    r = bmp_DrawLayer(ghInstance, control, row->controlId, layers, nullptr, TRUE,
                      (COLORREF)GetSysColor(COLOR_BTNFACE));
    bmp_FreeBitmap(layers);
    return r;
}

int uiBmpTransParency(UiMsgInfo* info, UINT message, WPARAM, LPARAM, const UiIdTbl* row) {
    // Only WM_PAINT is handled, and the answer is 0 in every case.
    if (message != WM_PAINT || !info || !info->hDlg) return 0;
    PAINTSTRUCT ps{};
    // BeginPaint is called on the dialog, not the control, and the row's control is then drawn
    // through uiBmpTransParencyDraw.
    if (!BeginPaint(info->hDlg, &ps)) return 0;
    uiBmpTransParencyDraw(info->hDlg, row);
    EndPaint(info->hDlg, &ps);
    return 0;
}
