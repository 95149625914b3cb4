// The TrueType substitution dialog (template 513): every installed TrueType
// face beside the printer font that stands for it when printing. The user
// changes a pair by double-clicking its line (the next printer font, then
// none again) or by choosing in the combo box, restores the model's table,
// and OK stores the table in the printer data at once.
#include "controls/ui_buttons_nest.h"
#include "entry/ui_internal.h"
#include "dialogs/ui_modal.h"

#include "common/cddd.h"
#include "common/ddd_query.h"
#include "common/ddd_records.h"
#include "common/pd_printerdata.h"
#include "common/textconv.h"
#include "common/ttsb_subst.h"
#include "ui/uires.h"

#include "win/gdi32.h"
#include "win/kernel32.h"
#include "win/user32.h"
#include "win/winspool.h"

#include <cstring>
#include <string>

namespace {

constexpr int kList = 1223, kCombo = 1268, kComboLabel = 1303, kOk = 1307, kCancel = 1308,
              kDefaults = 1309, kHelp = 1331;
constexpr DWORD kHelpContext = 5200;
constexpr int kTabStops[] = {119, 125, 135, 145, 155, 165, 175, 185, 195, 205};
constexpr int kChoiceChars = 64; // string 81, and a slot's 32 characters
constexpr size_t kFaceChars = LF_FULLFACESIZE;

UiData* dataOf(HWND dlg) {
    UiLParam* session = uiModalSession(dlg);
    return session ? session->uiData : nullptr;
}

const WCHAR* slot(const UiFontInfo* info, DWORD n) {
    return info->printerFontNames + (size_t)(n - 1) * UI_PRINTER_FONT_CHARS;
}

// The text of combo item `n`: string 81 for 0, else printer font n.
std::u16string choiceText(const UiFontInfo* info, DWORD n) {
    if (n == 0 || n > info->printerFontCount) {
        WCHAR none[kChoiceChars] = {};
        LoadStringW(ghInstance, IDS_NO_SUBSTITUTION, none, kChoiceChars);
        return none;
    }
    return std::u16string(slot(info, n), cmn_WcsLen(slot(info, n), UI_PRINTER_FONT_CHARS - 1));
}

// "%s\t%s": the face and its choice, each bounded by its field.
std::u16string lineOf(const UiFontInfo* info, const UiFontNode* node) {
    std::u16string line(node->name, cmn_WcsLen(node->name, kFaceChars));
    return line + u"\t" + choiceText(info, node->printerFont);
}

// The index of the printer font the table pairs with the face: its 1-based
// slot, 0 for no pair or a font the device data does not list.
DWORD currentIndex(const UiFontInfo* info, const WCHAR* face) {
    const WCHAR* font = ttsb_FindTrueTypeSubstTable(info->ttSubstTable, face);
    if (!font) return 0;
    for (DWORD n = 1; n <= info->printerFontCount; ++n)
        if (std::u16string_view(slot(info, n)) == std::u16string_view(font)) return n;
    return 0;
}

// The printer fonts of the device data, each name cut to a slot.
bool readPrinterFonts(UiFontInfo* info, DddHandle* ddd) {
    if (!ddd) return false;
    WORD count = ddd_GetNumOfData(ddd->main, DDD_CAT_FONT);
    info->printerFontNames =
        (WCHAR*)GlobalAlloc(GPTR, ((size_t)count + 1) * UI_PRINTER_FONT_CHARS * sizeof(WCHAR));
    if (!info->printerFontNames) return false;
    for (WORD index = 1; index <= count; ++index) {
        void* record = nullptr;
        if (ddd_GetDataByIndexX(0, ddd->main, ddd->linked, DDD_CAT_FONT, index, &record) != DDD_OK)
            return false;
        const auto* font = (const DddFont*)record;
        WCHAR* to = info->printerFontNames + (size_t)(index - 1) * UI_PRINTER_FONT_CHARS;
        if (font->name)
            std::memcpy(to, font->name,
                        cmn_WcsLen(font->name, UI_PRINTER_FONT_CHARS - 1) * sizeof(WCHAR));
        ddd_Free(&record, DDD_CAT_FONT);
    }
    info->printerFontCount = count;
    return true;
}

// The dialog's font info: the faces, the printer's table and the printer
// fonts. FALSE, with nothing left, when any of them cannot be had.
bool buildFontInfo(UiLParam* session) {
    UiData* data = session->uiData;
    uiFreeFontInfo(data);
    data->fontInfo = (UiFontInfo*)GlobalAlloc(GPTR, sizeof(UiFontInfo));
    UiFontInfo* info = data->fontInfo;
    if (!info) return false;
    info->success = TRUE;
    info->hdc = GetDC(GetDesktopWindow());
    if (info->hdc) {
        EnumFontFamiliesW(info->hdc, nullptr, uiEnumFontFamilyProc, (LPARAM)data);
        ReleaseDC(GetDesktopWindow(), info->hdc);
    }
    bool ok = info->hdc && info->success;
    info->hdc = nullptr;
    if (ok) info->ttSubstTable = ttsb_CurrentTrueTypeSubstTable(data->printer, 0, nullptr);
    ok = ok && info->ttSubstTable && readPrinterFonts(info, data->ddd);
    if (!ok) uiFreeFontInfo(data);
    return ok;
}

void fillList(HWND dlg, const UiFontInfo* info, int select) {
    HWND list = GetDlgItem(dlg, kList);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (UiFontNode* node = info->head; node; node = node->next) {
        std::u16string line = lineOf(info, node);
        LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)line.c_str());
        if (at < 0) break;
        SendMessageW(list, LB_SETITEMDATA, (WPARAM)at, (LPARAM)node);
    }
    SendMessageW(list, LB_SETCURSEL, (WPARAM)select, 0);
}

void assignIndices(UiFontInfo* info) {
    for (UiFontNode* node = info->head; node; node = node->next)
        node->printerFont = currentIndex(info, node->name);
}

// The selected line's face, with its line number.
UiFontNode* selectedNode(HWND dlg, int* line) {
    HWND list = GetDlgItem(dlg, kList);
    LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (at < 0) return nullptr;
    LRESULT data = SendMessageW(list, LB_GETITEMDATA, (WPARAM)at, 0);
    if (data == LB_ERR || !data) return nullptr;
    *line = (int)at;
    return (UiFontNode*)data;
}

// Pairs the face of `line` with printer font `index` (0: none) in the
// working table; the line shows the new pair. A table that cannot be built
// leaves the pair as it was.
void setChoice(HWND dlg, UiFontInfo* info, UiFontNode* node, int line, DWORD index) {
    WCHAR* table = ttsb_ModifyTrueTypeSubstTable(info->ttSubstTable, node->name,
                                                 index ? slot(info, index) : nullptr);
    if (table) {
        ttsb_FreeTrueTypeSubstTable(info->ttSubstTable);
        info->ttSubstTable = table;
        node->printerFont = index;
    }
    HWND list = GetDlgItem(dlg, kList);
    std::u16string text = lineOf(info, node);
    SendMessageW(list, LB_DELETESTRING, (WPARAM)line, 0);
    LRESULT at = SendMessageW(list, LB_INSERTSTRING, (WPARAM)line, (LPARAM)text.c_str());
    if (at >= 0) SendMessageW(list, LB_SETITEMDATA, (WPARAM)at, (LPARAM)node);
    SendMessageW(list, LB_SETCURSEL, (WPARAM)line, 0);
    SendDlgItemMessageW(dlg, kCombo, CB_SETCURSEL, node->printerFont, 0);
}

void initDialog(HWND dlg, UiLParam* session) {
    SetWindowLongPtrW(dlg, DWLP_USER, (LONG_PTR)session);
    UiData* data = session ? session->uiData : nullptr;
    BOOL permission = data && data->permission;
    for (int id : {kComboLabel, kCombo, kDefaults, kOk})
        EnableWindow(GetDlgItem(dlg, id), permission);
    if (!data || !buildFontInfo(session)) return;
    UiFontInfo* info = data->fontInfo;
    HWND combo = GetDlgItem(dlg, kCombo);
    for (DWORD n = 0; n <= info->printerFontCount; ++n) {
        std::u16string text = choiceText(info, n);
        SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)text.c_str());
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    assignIndices(info);
    SendDlgItemMessageW(dlg, kList, LB_SETTABSTOPS, sizeof kTabStops / sizeof kTabStops[0],
                        (LPARAM)kTabStops);
    fillList(dlg, info, 0);
}

void close(HWND dlg, int id) {
    uiFreeFontInfo(dataOf(dlg));
    EndDialog(dlg, id);
}

// OK: the table stored through the printer opened for every right. A
// failure keeps the dialog and its table, and says so.
void store(HWND dlg, const UiFontInfo* info) {
    UiData* data = dataOf(dlg);
    HANDLE writer = pd_OpenPrinterForWriting(data->printer);
    BOOL stored = writer && ttsb_SetTrueTypeSubstTable(writer, 0, info->ttSubstTable);
    if (writer) ClosePrinter(writer);
    if (!stored) {
        uiModalNotStored(dlg);
        return;
    }
    close(dlg, kOk);
}

void command(HWND dlg, int id, int code) {
    UiData* data = dataOf(dlg);
    UiFontInfo* info = data ? data->fontInfo : nullptr;
    int line = 0;
    UiFontNode* node = nullptr;
    switch (id) {
    case kCancel:
    case IDCANCEL:
        close(dlg, id);
        return;
    case kHelp:
        uiModalHelpContext(dlg, kHelpContext);
        return;
    }
    if (!info) return; // without its font info the dialog only closes
    switch (id) {
    case kList:
        if (!(node = selectedNode(dlg, &line))) return;
        if (code == LBN_SELCHANGE) {
            SendDlgItemMessageW(dlg, kCombo, CB_SETCURSEL, node->printerFont, 0);
        } else if (code == LBN_DBLCLK && data->permission) {
            DWORD next = node->printerFont >= info->printerFontCount ? 0 : node->printerFont + 1;
            setChoice(dlg, info, node, line, next);
        }
        return;
    case kCombo:
        if (code != CBN_SELCHANGE || !data->permission) return;
        if ((node = selectedNode(dlg, &line))) {
            LRESULT choice = SendDlgItemMessageW(dlg, kCombo, CB_GETCURSEL, 0, 0);
            if (choice >= 0 && choice <= info->printerFontCount)
                setChoice(dlg, info, node, line, (DWORD)choice);
        }
        return;
    case kDefaults:
        if (!data->permission) return;
        SetFocus(GetDlgItem(dlg, kDefaults));
        if (WCHAR* table = ttsb_DefaultTrueTypeSubstTable(data->ddd)) {
            ttsb_FreeTrueTypeSubstTable(info->ttSubstTable);
            info->ttSubstTable = table;
        }
        assignIndices(info);
        fillList(dlg, info, 0);
        if (info->head) SendDlgItemMessageW(dlg, kCombo, CB_SETCURSEL, info->head->printerFont, 0);
        return;
    case kOk:
        if (data->permission) store(dlg, info);
        return;
    }
}

} // namespace

const DWORD fontSubstDialogHelpID[] = {
    1267, 5201, 1318, 5201, 1319, 5201, 1223, 5201, 1303, 5202, 1268,
    5202, 1307, 9001, 1308, 9002, 1309, 9003, 1331, 9004, 0,    0,
};

INT_PTR uiDlgFontSubst(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        initDialog(hDlg, (UiLParam*)lParam);
        return TRUE;
    case WM_COMMAND:
        command(hDlg, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
        uiModalHelp(hDlg, message, wParam, lParam, fontSubstDialogHelpID);
        return TRUE;
    case WM_DRAWITEM:
        return wParam == kCombo && uiModalDrawComboText((const DRAWITEMSTRUCT*)lParam);
    case WM_DESTROY:
        // However the dialog goes, its records go with it.
        uiFreeFontInfo(dataOf(hDlg));
        return FALSE;
    default:
        return FALSE;
    }
}
