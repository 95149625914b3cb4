// The colour-matching page of the colour sheet: no matching, a white point
// and a gamma from the device data, or ICC profiles for the monitor and for
// images chosen from files. It writes the working DEVMODE itself and tells
// the sheet of every change; a stored profile that no longer passes the
// check is cleared, with a warning, when the page shows it in ICC mode.
#include "dialogs/ui_dialogs.h"
#include "entry/ui_internal.h"

#include "common/cdm_fields.h"
#include "common/cmn_colour.h"
#include "common/cmn_user.h"
#include "common/ddm_field.h"
#include "ui/uires.h"

#include "win/commdlg.h"
#include "win/help.h"
#include "win/kernel32.h"

#include <string>

// Pairs of control ID and help ID, ended by the zero pair, handed to WinHelp for F1 and
// context-menu help on the page.
const UiHelpPair profileTabHelpID[] = {
    {1190, 2301}, {1191, 2302}, {1193, 2302}, {1196, 2302}, {1194, 2302},
    {1195, 2302}, {1192, 2303}, {1076, 2303}, {1081, 2303}, {1000, 2303},
    {1078, 2303}, {1082, 2303}, {1001, 2303}, {1090, 9003}, {0, 0},
};

namespace {

// The three radio buttons must keep consecutive IDs: command stores the mode as id - kNone (1190
// gives 0, 1191 gives 1, 1192 gives 2), and CheckRadioButton takes kNone to kProfiles as its
// range.
constexpr int kNone = 1190, kWhitePoint = 1191, kProfiles = 1192;
constexpr int kWhitePointLabel = 1193, kGammaLabel = 1194;
constexpr int kWhitePointCombo = 1196, kGammaCombo = 1195;
constexpr int kMonitorLabel = 1076, kMonitorCombo = 1081, kMonitorBrowse = 1000;
constexpr int kImageLabel = 1078, kImageCombo = 1082, kImageBrowse = 1001;
constexpr int kDefaults = 1090;
// The spool side's white-point and gamma tables hold this many entries.
constexpr int kWhitePoints = 3, kGammas = 5;
// Outcome of a check of a path that does not convert within its ANSI bytes.
constexpr int kTooLong = -100;
// Where the page keeps the enabled state of its last full build.
constexpr WCHAR kEnabledProp[] = u"QovaIccEnabled";

// A view of one message's state, filled again by pageOf on each message rather than kept between
// them; pd may be null even when pageOf succeeds.
struct Page {
    HWND hDlg;
    UiLParam* session;
    VrmDevmode* dm;
    PrinterDataBlock* pd;
};

// True only when both the working DEVMODE and the session's UI data exist; uiData is read only
// after dm proved that session is non-null.
bool pageOf(HWND hDlg, Page& p) {
    p.hDlg = hDlg;
    p.session = uiTabGetUiLParamTblPtr(hDlg);
    p.dm = p.session ? p.session->devmode : nullptr;
    p.pd = p.session ? p.session->printerData : nullptr;
    return p.dm && p.session->uiData;
}

DWORD number(const Page& p, DDMID id) {
    return ddm_GetNumber(id, p.dm, p.pd);
}
void setNumber(const Page& p, DDMID id, DWORD value) {
    uiWriteDmNumber(id, p.dm, p.pd, value);
}

// A stored path: at most 129 characters, the last forced to the terminator.
std::u16string storedPath(const Page& p, DDMID id) {
    // size is in bytes and is turned into a WCHAR limit, capped at UI_ICC_PATH_CHARS; the loop
    // keeps one place for the terminator, so a 10-byte field gives a limit of 5 and at most 4
    // characters.
    DWORD size = 0;
    const auto* text = (const WCHAR*)ddm_GetText(id, p.dm, p.pd, &size);
    if (!text) return u"";
    size_t limit = size / sizeof(WCHAR);
    if (limit > UI_ICC_PATH_CHARS) limit = UI_ICC_PATH_CHARS;
    size_t n = 0;
    while (n + 1 < limit && text[n])
        ++n;
    return std::u16string(text, n);
}

void setPath(const Page& p, DDMID id, const std::u16string& path) {
    // cell.str points into the caller's string, so that string must live until cdm_SetValue
    // returns.
    CdmValue cell{};
    cell.str = path.c_str();
    cdm_SetValue(id, p.dm, p.pd, 0xFFFFFFFF, CDM_TYPE_STRING, &cell);
}

// cil_Check_ICC_Prof on the path in the ANSI code page. A path that needs
// more than 128 bytes, or has a character the code page lacks, is never
// checked: another file would be.
int checkProfile(const std::u16string& path) {
    // An empty path is reported as having no path and is never converted.
    if (path.empty()) return CIL_ICC_NO_PATH;
    char ansi[UI_ICC_PATH_ANSI + 1] = {};
    BOOL lossy = FALSE;
    // At most UI_ICC_PATH_ANSI bytes are written, leaving ansi[n] for the terminator; a result of
    // 0 covers both a failed conversion and one that needs more room than the buffer.
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), (int)path.size(), ansi,
                                UI_ICC_PATH_ANSI, nullptr, &lossy);
    if (n <= 0 || lossy) return kTooLong;
    ansi[n] = 0;
    return cil_Check_ICC_Prof(ansi);
}

// An empty string when the resource cannot be loaded; longer texts are cut to 511 characters.
std::u16string loadString(int id) {
    WCHAR text[512] = {};
    int n = LoadStringW(ghInstance, (UINT)id, text, 512);
    return std::u16string(text, n > 0 ? (size_t)n : 0);
}

void warn(HWND hDlg, const std::u16string& text) {
    std::u16string caption = loadString(IDS_WARNING_CAPTION);
    MessageBoxW(hDlg, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

// The box for a stored profile that failed its check.
void warnStored(HWND hDlg, int result, const std::u16string& path) {
    // A file that cannot be opened gets the two not-found texts joined, with its full path on a
    // line of its own; any other failure gets the unusable-profile text.
    if (result == CIL_ICC_CANNOT_OPEN)
        warn(hDlg, loadString(IDS_ICC_NOT_FOUND) + loadString(IDS_ICC_NOT_FOUND_2) + u"\n" + path);
    else
        warn(hDlg, loadString(IDS_ICC_UNUSABLE));
}

// Keeps what follows the last backslash or slash, so "C:\a\b.icm" shows as "b.icm"; a path with
// neither is kept whole.
std::u16string fileNameOf(const std::u16string& path) {
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// IDs with no control on the page are skipped.
void enable(HWND hDlg, std::initializer_list<int> ids, bool on) {
    for (int id : ids)
        if (HWND w = GetDlgItem(hDlg, id)) EnableWindow(w, on ? TRUE : FALSE);
}

// The property holds 2 for enabled and 1 for disabled; with no property the page reads as
// disabled.
bool pageEnabled(HWND hDlg) {
    return GetPropW(hDlg, kEnabledProp) == (HANDLE)2;
}

// Step 1.4: the white-point and gamma controls in mode 1, the profile
// controls in mode 2, each only on an enabled page.
void refreshModeControls(const Page& p) {
    bool on = pageEnabled(p.hDlg);
    DWORD mode = number(p, DDMID_ICC_MATCHING);
    enable(p.hDlg, {kWhitePointLabel, kGammaLabel, kWhitePointCombo, kGammaCombo}, on && mode == 1);
    enable(p.hDlg,
           {kMonitorLabel, kMonitorCombo, kMonitorBrowse, kImageLabel, kImageCombo, kImageBrowse},
           on && mode == 2);
}

LRESULT combo(HWND hDlg, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageW(hDlg, id, message, wParam, lParam);
}

// Adds at most `most` names and stops at the first missing one; the list is unlocked only when it
// was obtained. A stored index at or past the item count clears the selection (-1), so gamma 5
// with five items shows nothing selected.
void fillChoices(const Page& p, int comboId, DDMID id, int most) {
    combo(p.hDlg, comboId, CB_RESETCONTENT);
    CdmSelectInfo* list = cdmGetSelectItemInfo(p.session->uiData->ddd, id, ghInstance);
    if (list) {
        int count = cdmGetSelectItemNum(list);
        for (int i = 0; i < count && i < most; ++i) {
            const WCHAR* name = cdmGetSelectItemName(list, (WORD)i);
            if (!name) break;
            combo(p.hDlg, comboId, CB_ADDSTRING, 0, (LPARAM)name);
        }
        cdmSelectDataUnLock(id);
    }
    int stored = (int)number(p, id);
    LRESULT items = combo(p.hDlg, comboId, CB_GETCOUNT);
    combo(p.hDlg, comboId, CB_SETCURSEL, (WPARAM)(stored < items ? stored : -1));
}

// Step 1.5. `checked` says whether a stored profile is checked in mode 2.
void buildMonitor(const Page& p) {
    // Item 0 is always the no-profile text and item 1 the stored file name when a path exists.
    // Only in mode 2 is the stored profile checked; a failure clears both the valid flag and the
    // path, warns, and drops item 1 before selecting item 0.
    HWND hDlg = p.hDlg;
    combo(hDlg, kMonitorCombo, CB_RESETCONTENT);
    combo(hDlg, kMonitorCombo, CB_ADDSTRING, 0, (LPARAM)loadString(IDS_NO_PROFILE).c_str());
    std::u16string path = storedPath(p, DDMID_MONITOR_PROFILE);
    if (!path.empty())
        combo(hDlg, kMonitorCombo, CB_ADDSTRING, 0, (LPARAM)fileNameOf(path).c_str());
    if (number(p, DDMID_MONITOR_PROFILE_VALID) == 0) {
        combo(hDlg, kMonitorCombo, CB_SETCURSEL, 0);
        return;
    }
    if (number(p, DDMID_ICC_MATCHING) == 2) {
        int result = checkProfile(path);
        if (result != CIL_ICC_OK) {
            setNumber(p, DDMID_MONITOR_PROFILE_VALID, 0);
            setPath(p, DDMID_MONITOR_PROFILE, u"");
            warnStored(hDlg, result, path);
            if (!path.empty()) combo(hDlg, kMonitorCombo, CB_DELETESTRING, 1);
            combo(hDlg, kMonitorCombo, CB_SETCURSEL, 0);
            return;
        }
    }
    combo(hDlg, kMonitorCombo, CB_SETCURSEL, 1);
}

// Item 0 (no image profile) stands for 312 = 0 and 313 = 0.
void selectNoImage(const Page& p) {
    setNumber(p, DDMID_IMAGE_PROFILE_VALID, 0);
    setNumber(p, DDMID_IMAGE_PROFILE_SAME, 0);
    combo(p.hDlg, kImageCombo, CB_SETCURSEL, 0);
}

void selectPrinterImage(const Page& p) {
    setNumber(p, DDMID_IMAGE_PROFILE_VALID, 1);
    setNumber(p, DDMID_IMAGE_PROFILE_SAME, 1);
    combo(p.hDlg, kImageCombo, CB_SETCURSEL, 1);
}

// Step 1.6.
void buildImage(const Page& p) {
    // Items 0 and 1 are fixed and item 2 is the stored file. The same flag wins over the valid
    // flag, and a stored file that fails its check in mode 2 falls back to the printer profile
    // rather than to none.
    HWND hDlg = p.hDlg;
    combo(hDlg, kImageCombo, CB_RESETCONTENT);
    combo(hDlg, kImageCombo, CB_ADDSTRING, 0, (LPARAM)loadString(IDS_NO_PROFILE).c_str());
    combo(hDlg, kImageCombo, CB_ADDSTRING, 0, (LPARAM)loadString(IDS_PRINTER_PROFILE).c_str());
    std::u16string path = storedPath(p, DDMID_IMAGE_PROFILE);
    bool same = number(p, DDMID_IMAGE_PROFILE_SAME) != 0;
    if (path.empty()) {
        if (same)
            selectPrinterImage(p);
        else
            selectNoImage(p);
        return;
    }
    combo(hDlg, kImageCombo, CB_ADDSTRING, 0, (LPARAM)fileNameOf(path).c_str());
    if (same) {
        selectPrinterImage(p);
        return;
    }
    if (number(p, DDMID_IMAGE_PROFILE_VALID) == 0) {
        selectNoImage(p);
        return;
    }
    if (number(p, DDMID_ICC_MATCHING) == 2) {
        int result = checkProfile(path);
        if (result != CIL_ICC_OK) {
            setPath(p, DDMID_IMAGE_PROFILE, u"");
            warnStored(hDlg, result, path);
            combo(hDlg, kImageCombo, CB_DELETESTRING, 2);
            selectPrinterImage(p);
            return;
        }
    }
    combo(hDlg, kImageCombo, CB_SETCURSEL, 2);
}

// Step 1: the whole page; `recheck` false keeps the enabled state of the
// last full build.
void buildPage(const Page& p, bool recheck) {
    // With recheck the page is enabled only with permission and unless render mode 1 is paired
    // with gray no-matching 1; the defaults button follows permission alone. The order matters:
    // the mode controls are set before the profile combos, whose checks may show warning boxes.
    HWND hDlg = p.hDlg;
    BOOL permission = p.session->uiData->permission;
    if (recheck) {
        bool grey = number(p, DDMID_RENDER_MODE) == 1 && number(p, DDMID_GRAY_NO_MATCHING) == 1;
        SetPropW(hDlg, kEnabledProp, (HANDLE)(INT_PTR)(permission && !grey ? 2 : 1));
    }
    enable(hDlg, {kNone, kWhitePoint, kProfiles}, pageEnabled(hDlg));
    enable(hDlg, {kDefaults}, permission != FALSE);
    DWORD mode = number(p, DDMID_ICC_MATCHING);
    // Any mode other than 1 or 2 shows as no matching.
    CheckRadioButton(hDlg, kNone, kProfiles,
                     mode == 1   ? kWhitePoint
                     : mode == 2 ? kProfiles
                                 : kNone);
    fillChoices(p, kWhitePointCombo, DDMID_WHITE_POINT, kWhitePoints);
    fillChoices(p, kGammaCombo, DDMID_GAMMA, kGammas);
    refreshModeControls(p);
    buildMonitor(p);
    buildImage(p);
}

// fallback is returned unless cdmGetDefaultData returns 1; the default data is freed once it has
// been turned into a number.
DWORD defaultOf(const Page& p, DDMID id, DWORD fallback) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue value{};
    if (cdmGetDefaultData(p.session->uiData->ddd, id, &type, &size, &value) != 1) return fallback;
    DWORD number = cdmDmConvertDWORD(type, cdmSetValueData(type, &value));
    cdmDmIdDefaultDataFree(id, &value, type);
    return number;
}

int selectionOf(HWND hDlg, int id) {
    return (int)combo(hDlg, id, CB_GETCURSEL);
}

// The handled commands; FALSE for any other.
bool command(const Page& p, int id, int code) {
    // A true result makes the page tell the sheet of a change. Choosing the profiles button
    // rebuilds both profile combos, so stored profiles are checked again as soon as mode 2 is
    // chosen.
    HWND hDlg = p.hDlg;
    switch (id) {
    case kNone:
    case kWhitePoint:
    case kProfiles:
        if (code != BN_CLICKED) return false;
        setNumber(p, DDMID_ICC_MATCHING, (DWORD)(id - kNone));
        refreshModeControls(p);
        if (id == kProfiles) {
            buildMonitor(p);
            buildImage(p);
        }
        return true;
    case kWhitePointCombo:
    case kGammaCombo: {
        int at = selectionOf(hDlg, id);
        // The combo position is stored as the value itself, so item i means value i.
        if (at >= 0) setNumber(p, id == kWhitePointCombo ? DDMID_WHITE_POINT : DDMID_GAMMA, at);
        return true;
    }
    // Item 0 clears the valid flag; any other item with a stored path checks that file again, and
    // a failure clears it and rebuilds the combo back to item 0. With no stored path nothing is
    // written.
    case kMonitorCombo: {
        int at = selectionOf(hDlg, id);
        std::u16string path = storedPath(p, DDMID_MONITOR_PROFILE);
        if (at == 0) {
            setNumber(p, DDMID_MONITOR_PROFILE_VALID, 0);
        } else if (!path.empty()) {
            int result = checkProfile(path);
            if (result != CIL_ICC_OK) {
                setNumber(p, DDMID_MONITOR_PROFILE_VALID, 0);
                setPath(p, DDMID_MONITOR_PROFILE, u"");
                warnStored(hDlg, result, path);
                buildMonitor(p);
            } else {
                setNumber(p, DDMID_MONITOR_PROFILE_VALID, 1);
            }
        }
        return true;
    }
    // Item 1 means the printer's own profile; item 2 with a stored path is checked again, and on
    // failure the path is cleared and the page falls back to item 1 (same and valid both 1).
    case kImageCombo: {
        int at = selectionOf(hDlg, id);
        std::u16string path = storedPath(p, DDMID_IMAGE_PROFILE);
        if (at == 0) {
            setNumber(p, DDMID_IMAGE_PROFILE_VALID, 0);
            setNumber(p, DDMID_IMAGE_PROFILE_SAME, 0);
        } else if (at == 1) {
            setNumber(p, DDMID_IMAGE_PROFILE_VALID, 1);
            setNumber(p, DDMID_IMAGE_PROFILE_SAME, 1);
        } else if (at == 2 && !path.empty()) {
            setNumber(p, DDMID_IMAGE_PROFILE_VALID, 1);
            int result = checkProfile(path);
            if (result != CIL_ICC_OK) {
                setNumber(p, DDMID_IMAGE_PROFILE_SAME, 1);
                setPath(p, DDMID_IMAGE_PROFILE, u"");
                warnStored(hDlg, result, path);
                buildImage(p);
            } else {
                setNumber(p, DDMID_IMAGE_PROFILE_SAME, 0);
            }
        }
        return true;
    }
    case kMonitorBrowse:
    case kImageBrowse: {
        if (code != BN_CLICKED) return false;
        WCHAR chosen[UI_ICC_PATH_CHARS] = {};
        // A cancelled file dialog still returns true; the path it gives has already passed its
        // check.
        if (!uiGetICCProfileName(hDlg, ghInstance, chosen)) return true;
        if (id == kMonitorBrowse) {
            setPath(p, DDMID_MONITOR_PROFILE, chosen);
            setNumber(p, DDMID_MONITOR_PROFILE_VALID, 1);
            buildMonitor(p);
        } else {
            setPath(p, DDMID_IMAGE_PROFILE, chosen);
            setNumber(p, DDMID_IMAGE_PROFILE_SAME, 0);
            setNumber(p, DDMID_IMAGE_PROFILE_VALID, 1);
            buildImage(p);
        }
        return true;
    }
    // The fallbacks 0, 1 and 3 hold when the device data has no default. The image side returns to
    // the printer profile, and the rebuild keeps the enabled state because recheck is false.
    case kDefaults:
        if (code != BN_CLICKED) return false;
        SetFocus(GetDlgItem(hDlg, kDefaults));
        setNumber(p, DDMID_ICC_MATCHING, defaultOf(p, DDMID_ICC_MATCHING, 0));
        setNumber(p, DDMID_WHITE_POINT, defaultOf(p, DDMID_WHITE_POINT, 1));
        setNumber(p, DDMID_GAMMA, defaultOf(p, DDMID_GAMMA, 3));
        setPath(p, DDMID_MONITOR_PROFILE, u"");
        setPath(p, DDMID_IMAGE_PROFILE, u"");
        setNumber(p, DDMID_MONITOR_PROFILE_VALID, 0);
        setNumber(p, DDMID_IMAGE_PROFILE_VALID, 1);
        setNumber(p, DDMID_IMAGE_PROFILE_SAME, 1);
        buildPage(p, false);
        return true;
    default:
        return false;
    }
}

// Nothing happens without a session or a non-empty help file name.
void showHelp(HWND hDlg, UINT command, ULONG_PTR data, HWND target) {
    UiLParam* session = uiTabGetUiLParamTblPtr(hDlg);
    WCHAR file[UI_HELP_FILE_CHARS] = {};
    if (!session || !uiGetHelpFileName(session->devmode, file) || !file[0]) return;
    WinHelpW(target, file, command, data);
}

} // namespace

// Loops until a file passes its check or the dialog ends another way; a name too long for the
// buffer or for a stored path warns and reopens the dialog. The caller's buffer must hold
// UI_ICC_PATH_CHARS characters, since any accepted path is shorter than that and is copied with
// its terminator.
BOOL uiGetICCProfileName(HWND page, HINSTANCE resources, WCHAR* path) {
    if (!path) return FALSE;
    WCHAR windows[MAX_PATH + 1] = {};
    UINT n = GetWindowsDirectoryW(windows, MAX_PATH + 1);
    // A failed or too-long Windows directory leaves the dialog to choose its own start folder.
    if (n == 0 || n > MAX_PATH) windows[0] = 0;
    WCHAR title[256] = {};
    if (LoadStringW(resources, IDS_ICC_DIALOG_TITLE, title, 256) <= 0) title[0] = 0;
    for (;;) {
        WCHAR file[UI_ICC_FILE_CHARS] = {};
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = page;
        ofn.hInstance = resources;
        ofn.lpstrFilter = u"ICM(*.ICM)\0*.ICM\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = UI_ICC_FILE_CHARS;
        ofn.lpstrInitialDir = windows[0] ? windows : nullptr;
        ofn.lpstrTitle = title[0] ? title : nullptr;
        ofn.lpstrDefExt = u"ICM";
        ofn.Flags = OFN_READONLY | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST |
                    OFN_NONETWORKBUTTON;
        if (!GetOpenFileNameW(&ofn)) {
            if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
                warn(page, loadString(IDS_ICC_PATH_TOO_LONG));
                continue;
            }
            return FALSE;
        }
        // The last character is forced to the terminator, so the std::u16string built from file
        // stays within the buffer.
        file[UI_ICC_FILE_CHARS - 1] = 0;
        std::u16string chosen(file);
        int result = chosen.size() < UI_ICC_PATH_CHARS ? checkProfile(chosen) : kTooLong;
        if (result == kTooLong) {
            warn(page, loadString(IDS_ICC_PATH_TOO_LONG));
            continue;
        }
        if (result != CIL_ICC_OK) {
            warn(page, loadString(IDS_ICC_UNUSABLE));
            continue;
        }
        chosen.copy(path, chosen.size());
        path[chosen.size()] = 0;
        return TRUE;
    }
}

// The shared tab handler runs first for init and notify messages, and its result is what a notify
// returns.
INT_PTR uiDlgICCProfile(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (message == WM_INITDIALOG || message == WM_NOTIFY)
        result = uiDlgTabMessage(hDlg, message, wParam, lParam, UI_DLG_NONE);
    Page p;
    switch (message) {
    case WM_INITDIALOG:
        if (pageOf(hDlg, p)) buildPage(p, true);
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = (const NMHDR*)lParam;
        if (!header) return result;
        // Each activation recomputes the enabled state and rechecks stored profiles, since other
        // pages may have changed the render and gray settings.
        if (header->code == (UINT)PSN_SETACTIVE) {
            if (pageOf(hDlg, p)) buildPage(p, true);
        } else if (header->code == (UINT)PSN_HELP) {
            showHelp(hDlg, HELP_CONTEXT, UI_ICC_HELP_CONTEXT, hDlg);
        }
        return result;
    }
    case WM_HELP: {
        const auto* request = (const HELPINFO*)lParam;
        if (request)
            showHelp(hDlg, HELP_WM_HELP, (ULONG_PTR)profileTabHelpID, (HWND)request->hItemHandle);
        return TRUE;
    }
    case WM_CONTEXTMENU:
        showHelp(hDlg, HELP_CONTEXTMENU, (ULONG_PTR)profileTabHelpID, (HWND)wParam);
        return TRUE;
    case WM_DRAWITEM:
        return uiDlgDrawTextLine((const DRAWITEMSTRUCT*)lParam, 3);
    case WM_COMMAND:
        if (!pageOf(hDlg, p)) return FALSE;
        // Only a handled command tells the parent sheet that the page changed.
        if (command(p, LOWORD(wParam), HIWORD(wParam)))
            SendMessageW(GetParent(hDlg), PSM_CHANGED, (WPARAM)hDlg, 0);
        return TRUE;
    case WM_DESTROY:
        // Removes the enabled-state property that buildPage set on the page window.
        RemovePropW(hDlg, kEnabledProp);
        return FALSE;
    default:
        return FALSE;
    }
}
