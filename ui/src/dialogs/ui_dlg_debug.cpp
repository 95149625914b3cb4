// The engine-switch dialog: two owner-drawn lists of the 64 switches of the
// working DEVMODE (ExtraField and DebugField), and the list of the driver's
// files with their dates and versions. It changes only the working DEVMODE,
// and only when the session may change settings.
#include "dialogs/ui_dialogs.h"
#include "entry/ui_internal.h"

#include "common/devmode.h"

#include "win/gdi32.h"
#include "win/kernel32.h"
#include "win/version.h"
#include "win/winspool.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Each list line's item data is the address of one entry here. A toggle therefore writes straight
// into these arrays, and OK packs them back into the DEVMODE's words.
int ExtraFieldDataTbl[UI_SWITCH_BITS];
int DebugFieldDataTbl[UI_SWITCH_BITS];

// Row i labels bit i. Column 0 is used with a Shift-JIS dialog font and column 1 otherwise.
const WCHAR* const ExtraFieldStrTbl[UI_SWITCH_BITS][2] = {
    {u"HP互換", u"HP compatible"},
    {u"HP互換(PJLのみ)", u"HP compatible(PJL only)"},
    {u"エラーページを出力", u"Output error page"},
    {u"XLデータにコメントを出力しない", u"Without comment message in XL data"},
    {u"CP_REGION32 (Win95)", u"CP_REGION32 (Win95)"},
    {u"クリップ領域の拡張 (WinNT)", u"Clip region expansion (WinNT)"},
    {u"クリップ領域拡張のしきい値を変更 (WinNT)",
     u"Change threshold of clip region expansion (WinNT)"},
    {u"大きいパターンサイズ", u"Large pattern size"},
    {u"小さいパターンサイズ", u"Small pattern size"},
    {u"4バイト境界(フォント) (Win95)", u"4byte align(Font) (Win95)"},
    {u"フォントビットマップの回転 (Win95)", u"Font-Bitmap rotaion (Win95)"},
    {u"EndSessionでダウンロードフォントを消去", u"Clear DL fonts at EndSession"},
    {u"RLE圧縮", u"RLE compress"},
    {u"YCrCb (RLE併用)", u"YCrCb (with RLE)"},
    {u"ビットマップの回転", u"Bitmap rotation"},
    {u"ビットマップの回転 (常時)", u"Bitmap rotation (always)"},
    {u"解像度変換", u"Resolution conversion"},
    {u"クリップ領域がある時は解像度変換しない (WinNT)",
     u"Disable resolution conversion with ClipRgn (WinNT)"},
    {u"白黒ディザ(2値)", u"B/W dither(biLevel)"},
    {u"ビットマップの回転 (A4 M/C)", u"Bitmap rotation (A4 M/C)"},
    {u"マスクなしでビットマップを出力", u"Output bitmap without masks"},
    {u"複数のプロパティシート", u"Multiple property sheets"},
    {u"スキャンラインコマンドを出力", u"Output Scanline command"},
    {u"スタンプ文字列を出力", u"Output stamp text"},
    {u"DLUT(RGBからRGB)", u"DLUT(RGB to RGB)"},
    {u"DLUT-MMX", u"DLUT-MMX"},
    {u"DLUT-16ビット (Win95)", u"DLUT-16bit (Win95)"},
    {u"グラフィックスDLUT (Win95)", u"Graphics DLUT (Win95)"},
    {u"アプリケーションに合わせてdmColorを変更", u"Change dmColor according to application"},
    {u"解像度変換(固定倍率)", u"Resolution conversion(FIX Rate)"},
    {u"プリンタードライバーでカラー判定", u"Color-Judgment at Printer Driver"},
    {u"ROPを使った透過スタンプ", u"Transparent Stamp used ROP"},
};

const WCHAR* const DebugFieldStrTbl[UI_SWITCH_BITS][2] = {
    {u"EXT_DEVICE_CAPS(Win95)", u"EXT_DEVICE_CAPS(Win95)"},
    {u"PATHでクリップを有効にする (Win95)", u"Enable clip in PATH (Win95)"},
    {u"縦書きフォントをビットマップで出力 ", u"Output Bitmap Vertical Font "},
    {u"DeltaRow圧縮", u"DeltaRow Compress"},
    {u"ROP2=NOPの時、PATHの制御を有効にする (Win95)",
     u"If ROP2=NOP, enable Control(PATH). (Win95)"},
    {u"フォントヘッダーに間隔メトリックスを含める", u"Font header include spacing metrics"},
    {u"...予約 6", u"...Reserved 6"},
    {u"...予約 7", u"...Reserved 7"},
    {u"...予約 8", u"...Reserved 8"},
    {u"...予約 9", u"...Reserved 9"},
    {u"...予約 10", u"...Reserved 10"},
    {u"...予約 11", u"...Reserved 11"},
    {u"...予約 12", u"...Reserved 12"},
    {u"...予約 13", u"...Reserved 13"},
    {u"...予約 14", u"...Reserved 14"},
    {u"...予約 15", u"...Reserved 15"},
    {u"...予約 16", u"...Reserved 16"},
    {u"...予約 17", u"...Reserved 17"},
    {u"...予約 18", u"...Reserved 18"},
    {u"...予約 19", u"...Reserved 19"},
    {u"...予約 20", u"...Reserved 20"},
    {u"...予約 21", u"...Reserved 21"},
    {u"...予約 22", u"...Reserved 22"},
    {u"...予約 23", u"...Reserved 23"},
    {u"...予約 24", u"...Reserved 24"},
    {u"...予約 25", u"...Reserved 25"},
    {u"...予約 26", u"...Reserved 26"},
    {u"...予約 27", u"...Reserved 27"},
    {u"...予約 28", u"...Reserved 28"},
    {u"...予約 29", u"...Reserved 29"},
    {u"...予約 30", u"...Reserved 30"},
    {u"...予約 31", u"...Reserved 31"},
};

namespace {

constexpr int kExtraList = 1654;
constexpr int kDebugList = 1655;
constexpr int kFileList = 1657;
constexpr int kDefault = 1090;
constexpr int kCancel = 1091;
constexpr int kOk = 1092;
constexpr int kHelp = 1341;
// This is the line height of both switch lists. Labels start 19 pixels in, past the 16-pixel icon
// drawn at the line's left edge.
constexpr int kLineHeight = 15;
constexpr int kLabelX = 19;
// These are the icon resources drawn for a switch that is on and one that is off.
constexpr int kIconOn = 127;
constexpr int kIconOff = 126;

UiLParam* sessionOf(HWND hDlg) {
    return (UiLParam*)GetWindowLongPtrW(hDlg, DWLP_USER);
}

bool mayChange(HWND hDlg) {
    // Toggling, the Default button and OK's write-back all need a session with its data,
    // permission and a working DEVMODE.
    UiLParam* session = sessionOf(hDlg);
    return session && session->uiData && session->uiData->permission && session->devmode;
}

// Japanese labels when the dialog's font is a Shift-JIS one.
int labelLanguage(HWND hDlg) {
    // Column 1 is also used when the font or its description cannot be read.
    auto font = (HFONT)SendMessageW(hDlg, WM_GETFONT, 0, 0);
    LOGFONTW lf{};
    if (font && GetObjectW(font, sizeof lf, &lf) == (int)sizeof lf &&
        lf.lfCharSet == SHIFTJIS_CHARSET)
        return 0;
    return 1;
}

void fillSwitches(HWND list, const WCHAR* const (*labels)[2], int* table, int language) {
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int bit = 0; bit < UI_SWITCH_BITS; ++bit) {
        // A failed add stops the fill, so later bits get no line. Each line's item data points at
        // its entry in table.
        LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)labels[bit][language]);
        if (at < 0) return;
        SendMessageW(list, LB_SETITEMDATA, (WPARAM)at, (LPARAM)&table[bit]);
    }
}

// ASCII letters fold; the rest of a Windows path compares as it stands.
bool samePath(const WCHAR* a, const WCHAR* b) {
    // The terminator is compared too, so true needs both strings to end together: "c:\drv.dll"
    // matches "C:\DRV.DLL", but "a" and "ab" differ at the terminator.
    auto fold = [](WCHAR c) { return (c >= u'a' && c <= u'z') ? (WCHAR)(c - u'a' + u'A') : c; };
    for (;; ++a, ++b) {
        if (fold(*a) != fold(*b)) return false;
        if (!*a) return true;
    }
}

void addFileLine(HWND list, const WCHAR* path) {
    // Empty names, and files GetDrvFileListStr cannot open, add no line.
    if (!path || !*path) return;
    std::u16string line;
    if (GetDrvFileListStr(line, path)) SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)line.c_str());
}

void fillFileList(HWND hDlg, UiLParam* session) {
    HWND list = GetDlgItem(hDlg, kFileList);
    if (!list || !session || !session->uiData) return;
    HANDLE printer = session->uiData->printer;
    DWORD needed = 0;
    // The first call only reports the size. A size below DRIVER_INFO_3W leaves the list empty.
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    if (needed < sizeof(DRIVER_INFO_3W)) return;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed)) return;
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
    WCHAR profile[UI_ICM_NAME_CHARS] = {};
    DWORD capacity = UI_ICM_NAME_CHARS;
    // Without a printer name or a colour profile the profile slot is empty, and addFileLine skips
    // it.
    if (!session->printerName || !GetIcmFileName(session->printerName, &capacity, profile))
        profile[0] = 0;
    const WCHAR* named[] = {info->pDriverPath, info->pConfigFile, info->pHelpFile, info->pDataFile,
                            profile};
    for (const WCHAR* file : named)
        addFileLine(list, file);
    // The dependent files are consecutive terminated strings ended by an empty one. Each is
    // skipped only when it names one of the five files above, so a name repeated among the
    // dependents appears each time.
    for (const WCHAR* dep = info->pDependentFiles; dep && *dep; dep += lstrlenW(dep) + 1) {
        bool repeated = false;
        for (const WCHAR* file : named)
            if (file && *file && samePath(dep, file)) repeated = true;
        if (!repeated) addFileLine(list, dep);
    }
}

// The list's item data: the address of the switch's table entry.
int* entryOf(HWND list, int line) {
    LRESULT data = SendMessageW(list, LB_GETITEMDATA, (WPARAM)line, 0);
    // LB_ERR or null item data gives null, so the caller flips nothing.
    return data == LB_ERR || data == 0 ? nullptr : (int*)data;
}

void repaint(HWND hDlg, int listId) {
    if (HWND list = GetDlgItem(hDlg, listId)) {
        // UpdateWindow repaints at once, so the flipped switch's icon shows its new state.
        InvalidateRect(list, nullptr, TRUE);
        UpdateWindow(list);
    }
}

} // namespace

void Field2Table(DWORD field, int* table) {
    // Bit i becomes entry i as 0 or 1: 0x5 sets entries 0 and 2 and clears the rest.
    for (int bit = 0; bit < UI_SWITCH_BITS; ++bit)
        table[bit] = (field >> bit) & 1;
}

DWORD Table2Field(const int* table) {
    DWORD field = 0;
    // Any nonzero entry sets its bit, so the entries from 0x5 pack back to 0x5.
    for (int bit = 0; bit < UI_SWITCH_BITS; ++bit)
        if (table[bit]) field |= 1u << bit;
    return field;
}

BOOL uiDbgExtra_InitDialog(HWND hDlg, WPARAM, LPARAM lParam) {
    // The session is stored first, since mayChange and sessionOf read it back from DWLP_USER.
    // Without a session both tables start all zero.
    auto* session = (UiLParam*)lParam;
    SetWindowLongPtrW(hDlg, DWLP_USER, (LONG_PTR)session);
    const VrmDevmode* dm = session ? session->devmode : nullptr;
    Field2Table(dm ? dm->ExtraField : 0, ExtraFieldDataTbl);
    Field2Table(dm ? dm->DebugField : 0, DebugFieldDataTbl);
    int language = labelLanguage(hDlg);
    if (HWND list = GetDlgItem(hDlg, kExtraList))
        fillSwitches(list, ExtraFieldStrTbl, ExtraFieldDataTbl, language);
    if (HWND list = GetDlgItem(hDlg, kDebugList))
        fillSwitches(list, DebugFieldStrTbl, DebugFieldDataTbl, language);
    fillFileList(hDlg, session);
    // Without permission the switches are shown only.
    if (!mayChange(hDlg))
        if (HWND button = GetDlgItem(hDlg, kDefault)) EnableWindow(button, FALSE);
    return TRUE;
}

BOOL uiDbgExtra_Toggle(HWND hDlg, int listId) {
    // Without permission nothing flips and FALSE is returned. Otherwise the selected line's entry
    // goes from 0 to 1, or from nonzero to 0.
    if (!mayChange(hDlg)) return FALSE;
    HWND list = GetDlgItem(hDlg, listId);
    if (!list) return FALSE;
    LRESULT line = SendMessageW(list, LB_GETCURSEL, 0, 0);
    int* entry = line < 0 ? nullptr : entryOf(list, (int)line);
    if (!entry) return FALSE;
    *entry = !*entry;
    repaint(hDlg, listId);
    return TRUE;
}

BOOL uiDbgExtra_Command(HWND hDlg, WPARAM wParam, LPARAM) {
    int id = LOWORD(wParam);
    int code = HIWORD(wParam);
    switch (id) {
    case kExtraList:
    case kDebugList:
        // A selection change flips too, so clicking another line flips it. LB_SETCURSEL from the
        // key handler moves the selection without this notification, and space arrives here as
        // LBN_DBLCLK.
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK) return uiDbgExtra_Toggle(hDlg, id);
        return FALSE;
    case kDefault: {
        if (!mayChange(hDlg)) return FALSE;
        UiLParam* session = sessionOf(hDlg);
        // Defaults are applied to a copy, so the DEVMODE keeps its words until OK, and Cancel
        // after Default leaves it unchanged.
        VrmDevmode defaults = *session->devmode;
        SetDefaultDebugExtra(&defaults);
        Field2Table(defaults.ExtraField, ExtraFieldDataTbl);
        Field2Table(defaults.DebugField, DebugFieldDataTbl);
        repaint(hDlg, kExtraList);
        repaint(hDlg, kDebugList);
        return TRUE;
    }
    case kOk:
        // The tables are written back only with permission, and the dialog closes either way.
        if (mayChange(hDlg)) {
            VrmDevmode* dm = sessionOf(hDlg)->devmode;
            dm->ExtraField = Table2Field(ExtraFieldDataTbl);
            dm->DebugField = Table2Field(DebugFieldDataTbl);
        }
        EndDialog(hDlg, IDOK);
        return TRUE;
    case kCancel:
    case IDCANCEL: // Esc
        EndDialog(hDlg, IDCANCEL);
        return TRUE;
    case kHelp:
        // Help shows a fixed message box and opens no help file.
        MessageBoxW(hDlg, u"拡張設定にヘルプを期待しないでください", u"拡張設定", MB_OK);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL uiDbgExtra_MeasureItem(HWND, MEASUREITEMSTRUCT* item) {
    if (!item) return FALSE;
    item->itemHeight = kLineHeight;
    return TRUE;
}

BOOL uiDlgDrawTextLine(const DRAWITEMSTRUCT* item, int textX) {
    // Rejected here: other control types, itemID -1 (sent for an empty list), and focus-only
    // actions that set neither allowed flag.
    if (!item || (item->CtlType != ODT_LISTBOX && item->CtlType != ODT_COMBOBOX) ||
        (int)item->itemID < 0 || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
        return FALSE;
    const bool list = item->CtlType == ODT_LISTBOX;
    int background = COLOR_WINDOW, foreground = COLOR_WINDOWTEXT;
    // Disabled wins over selected: grey text on the window colour in a list, or on the menu colour
    // in a combo box.
    if (item->itemState & ODS_DISABLED) {
        background = list ? COLOR_WINDOW : COLOR_MENU;
        foreground = COLOR_GRAYTEXT;
    } else if (item->itemState & ODS_SELECTED) {
        background = COLOR_HIGHLIGHT;
        foreground = COLOR_HIGHLIGHTTEXT;
    }
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    FillRect(dc, &r, GetSysColorBrush(background));
    COLORREF oldText = SetTextColor(dc, GetSysColor(foreground));
    COLORREF oldBack = SetBkColor(dc, GetSysColor(background));
    constexpr LRESULT kChars = 256;
    WCHAR text[kChars + 1] = {};
    LRESULT length =
        SendMessageW(item->hwndItem, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, item->itemID, 0);
    // Text is read only when it fits the 256-character buffer, so a longer or failing item draws
    // blank. text[kChars] keeps the buffer terminated.
    if (length >= 0 && length <= kChars)
        SendMessageW(item->hwndItem, list ? LB_GETTEXT : CB_GETLBTEXT, item->itemID, (LPARAM)text);
    text[kChars] = 0;
    SIZE extent{0, 0};
    int chars = lstrlenW(text);
    GetTextExtentPoint32W(dc, text, chars, &extent);
    // This centres the text vertically: a 15-pixel line with text 13 pixels high puts it at top +
    // 1.
    int y = r.top + ((r.bottom - r.top) - extent.cy) / 2;
    TextOutW(dc, r.left + textX, y, text, chars);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    return TRUE;
}

BOOL uiDbgExtra_DrawItem(HWND, const DRAWITEMSTRUCT* item) {
    if (!item || (item->CtlID != kExtraList && item->CtlID != kDebugList)) return FALSE;
    // The label is drawn first, 19 pixels in. The icon then goes at the line's top-left corner,
    // shown as on when the entry is nonzero.
    if (!uiDlgDrawTextLine(item, kLabelX)) return FALSE;
    const int* entry = (const int*)item->itemData;
    HICON icon = LoadIconW(ghInstance, MAKEINTRESOURCEW(entry && *entry ? kIconOn : kIconOff));
    if (icon)
        DrawIconEx(item->hDC, item->rcItem.left, item->rcItem.top, icon, 16, 16, 0, nullptr,
                   DI_NORMAL);
    return TRUE;
}

int uiDbgExtra_VkeyToItem(HWND hDlg, WPARAM wParam, LPARAM lParam) {
    int key = LOWORD(wParam);
    // VK_SPACE to VK_DOWN is a contiguous range (space, page up, page down, end, home and the four
    // arrows). Other keys return -1 for the list's default handling, and -2 means the key was
    // handled here.
    if (key < VK_SPACE || key > VK_DOWN) return -1;
    auto list = (HWND)lParam;
    int count = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
    int current = (int)SendMessageW(list, LB_GETCURSEL, 0, 0);
    int to = current;
    switch (key) {
    case VK_SPACE:
        // Space is passed on as a double click, which uiDbgExtra_Command turns into a toggle.
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_DBLCLK), lParam);
        return -2;
    case VK_HOME:
    case VK_PRIOR:
        to = 0;
        break;
    case VK_END:
    case VK_NEXT:
        to = count - 1;
        break;
    case VK_RIGHT:
    case VK_DOWN:
        to = current < count - 1 ? current + 1 : current;
        break;
    default: // VK_LEFT, VK_UP
        to = current > 0 ? current - 1 : 0;
        break;
    }
    if (count > 0 && to >= 0) SendMessageW(list, LB_SETCURSEL, (WPARAM)to, 0);
    return -2;
}

INT_PTR uiDlgDebugExtra(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return uiDbgExtra_InitDialog(hDlg, wParam, lParam);
    case WM_MEASUREITEM:
        return uiDbgExtra_MeasureItem(hDlg, (MEASUREITEMSTRUCT*)lParam);
    case WM_DRAWITEM:
        return uiDbgExtra_DrawItem(hDlg, (const DRAWITEMSTRUCT*)lParam);
    case WM_COMMAND:
        return uiDbgExtra_Command(hDlg, wParam, lParam);
    case WM_VKEYTOITEM:
        return uiDbgExtra_VkeyToItem(hDlg, wParam, lParam);
    // Closing the window acts as Cancel: the tables are dropped and the DEVMODE keeps its words.
    case WM_CLOSE:
        EndDialog(hDlg, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- The file list ----

int EnumICMProfilesProc(LPWSTR name, LPARAM buffer) {
    auto* out = (WCHAR*)buffer;
    // This copies at most 256 characters of the first name. Returning 0 ends the enumeration after
    // that one profile.
    if (!name || !out) return 0;
    size_t n = 0;
    for (; name[n] && n < UI_ICM_NAME_CHARS - 1; ++n)
        out[n] = name[n];
    out[n] = 0;
    return 0; // the first profile is the printer's
}

BOOL GetIcmFileName(const WCHAR* printerName, DWORD* capacity, WCHAR* buffer) {
    if (!printerName || !capacity || !buffer || *capacity == 0) return FALSE;
    buffer[0] = 0;
    HDC dc = CreateDCW(u"WINSPOOL", printerName, nullptr, nullptr);
    if (!dc) return FALSE;
    WCHAR first[UI_ICM_NAME_CHARS] = {};
    EnumICMProfilesW(dc, EnumICMProfilesProc, (LPARAM)first);
    DeleteDC(dc);
    // With no profile, first stays empty and FALSE returns with buffer empty. Otherwise the name
    // is cut to *capacity - 1 characters: with capacity 10 and a 20-character name, 9 characters
    // and the terminator are stored and *capacity stays 10.
    DWORD n = (DWORD)lstrlenW(first);
    if (n == 0) return FALSE;
    if (n > *capacity - 1) n = *capacity - 1;
    std::memcpy(buffer, first, n * sizeof(WCHAR));
    buffer[n] = 0;
    *capacity = n + 1;
    return TRUE;
}

namespace {

// The "FileVersion" text under the block's first translation.
std::u16string versionText(const WCHAR* path) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0) return u"";
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path, handle, size, block.data())) return u"";
    void* value = nullptr;
    UINT length = 0;
    // The translation value is a list of language and code-page word pairs. Under 4 bytes there is
    // no pair, and so no version text.
    if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length) || length < 4)
        return u"";
    WORD pair[2];
    std::memcpy(pair, value, sizeof pair);
    char key[48];
    // The first pair gives the block name's eight hex digits; for example, words 0x0409 and 0x04B0
    // give 040904B0.
    snprintf(key, sizeof key, "\\StringFileInfo\\%04X%04X\\FileVersion", pair[0], pair[1]);
    std::u16string query(key, key + std::strlen(key));
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return u"";
    // The text stays inside its value, terminated or not.
    const auto* text = static_cast<const WCHAR*>(value);
    size_t n = 0;
    // The scan stops at the first null or at the length VerQueryValueW reported, whichever comes
    // first.
    while (n < length && text[n])
        ++n;
    return std::u16string(text, n);
}

std::u16string timeText(const FILETIME& written) {
    FILETIME local{};
    SYSTEMTIME t{};
    // The UTC file time is made local before formatting. Any failure gives an empty date, and the
    // line keeps its tabs.
    if (!FileTimeToLocalFileTime(&written, &local) || !FileTimeToSystemTime(&local, &t)) return u"";
    WCHAR date[64] = {}, time[64] = {};
    // LOCALE_NOUSEROVERRIDE formats with the user locale's defaults, not the user's customised
    // formats.
    if (!GetDateFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &t, nullptr, date, 64) ||
        !GetTimeFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &t, nullptr, time, 64))
        return u"";
    return std::u16string(date) + u" " + time;
}

} // namespace

BOOL GetDrvFileListStr(std::u16string& line, const WCHAR* filePath) {
    line.clear();
    if (!filePath || !*filePath) return FALSE;
    try {
        std::u16string path(filePath);
        // A name with wildcards would make the search find other files.
        if (path.find_first_of(u"*?") != std::u16string::npos) return FALSE;
        // Opening only checks that the file exists and can be read; the handle is closed straight
        // away.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return FALSE;
        CloseHandle(file);
        WIN32_FIND_DATAW found{};
        // FindFirstFileW supplies the last-write time without keeping the file open.
        HANDLE search = FindFirstFileW(path.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return FALSE;
        FindClose(search);
        size_t slash = path.find_last_of(u'\\');
        line = slash == std::u16string::npos ? path : path.substr(slash + 1);
        line += u"\t";
        line += timeText(found.ftLastWriteTime);
        line += u"\t";
        line += versionText(path.c_str());
        return TRUE;
    } catch (const std::bad_alloc&) {
        line.clear();
        return FALSE;
    }
}
