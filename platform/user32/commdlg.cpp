// The common dialogs as modal windows for the script: the colour dialog
// (red, green and blue edits, 16 custom colours) and the open and save file
// dialogs (a name edit checked against the system root on OK).
#include "standin/kernel32.h"
#include "standin/sheets.h"
#include "user32_internal.h"
#include "win/commdlg.h"

#include <algorithm>

using namespace u32;

namespace {

// Holds the last common-dialog error for this thread only. Each public entry clears it first,
// fail() sets it, and CommDlgExtendedError reads it, so a cancelled dialog leaves it at 0.
thread_local DWORD t_error = 0;

BOOL fail(DWORD code) {
    t_error = code;
    return FALSE;
}

// Creates a "#32770" modal-frame popup, marks it as a dialog, and stores the caller's data in
// DWLP_USER and the procedure in DWLP_DLGPROC. It returns null when creation or the lookup fails.
// The procedures treat a zero DWLP_USER as "not ready" and decline the message.
HWND makeWindow(HWND owner, const char16_t* title, int w, int h, DLGPROC proc, LPARAM data) {
    HWND d = CreateWindowExW(WS_EX_DLGMODALFRAME, u"#32770", title,
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, w, h, owner,
                             nullptr, nullptr, nullptr);
    WindowPtr win = d ? find(d) : nullptr;
    if (!win) return nullptr;
    win->dialog = true;
    SetWindowLongPtrW(d, DWLP_USER, data);
    SetWindowLongPtrW(d, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    return d;
}

// The control id travels in the HMENU argument, which is how a child window gets its id. Width and
// height default to 60 by 20.
HWND child(HWND parent, const char16_t* cls, const char16_t* text, DWORD style, int id, int x,
           int y, int w = 60, int h = 20) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>((UINT_PTR)id), nullptr, nullptr);
}

// The modal owner: the top-level window of the one given, or none.
bool ownerOf(HWND given, HWND& owner, const char* what) {
    // With no window or the desktop, the dialog runs unowned and the call still succeeds. A window
    // findOwn rejects fails the call. Otherwise the loop climbs parent links, so the owner is the
    // top-level ancestor.
    owner = nullptr;
    if (!given || isDesktop(given)) return true;
    if (!findOwn(given, what)) return false;
    owner = given;
    for (WindowPtr o = find(owner); o && o->parent; o = find(o->parent))
        owner = o->parent;
    return true;
}

// ---- The colour dialog -------------------------------------------------------

struct ColorRun {
    // Packed as red in the low byte, then green, then blue. It is written back to rgbResult only
    // when OK closes the dialog.
    COLORREF colour;
    COLORREF custom[16];
    // The custom slot the next "Add" overwrites. It wraps after slot 15, and clicking a custom box
    // moves it to that box, so the next "Add" replaces the colour just picked.
    int nextCustom = 0;
};

// Returns -1 when the edit does not hold an unsigned number, and clamps larger values to 255, so
// "300" reads as 255.
int channel(HWND d, int id) {
    BOOL ok = FALSE;
    UINT v = GetDlgItemInt(d, id, &ok, FALSE);
    return ok ? (int)(v > 255 ? 255 : v) : -1;
}

bool readColour(HWND d, COLORREF& c) {
    int r = channel(d, COLOR_RED), g = channel(d, COLOR_GREEN), b = channel(d, COLOR_BLUE);
    if (r < 0 || g < 0 || b < 0) return false;
    // For example, r=255, g=128 and b=0 give 0x000080FF.
    c = (COLORREF)(r | (g << 8) | (b << 16));
    return true;
}

void showMixer(HWND d, bool on) {
    for (int id : {COLOR_RED, COLOR_GREEN, COLOR_BLUE, COLOR_ADD})
        ShowWindow(GetDlgItem(d, id), on ? SW_SHOW : SW_HIDE);
}

INT_PTR colorProc(HWND d, UINT message, WPARAM wParam, LPARAM) {
    auto* run = reinterpret_cast<ColorRun*>(GetWindowLongPtrW(d, DWLP_USER));
    // Only button clicks are handled. Every other message returns FALSE, which leaves it to
    // default handling.
    if (!run || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    int id = LOWORD(wParam);
    if (id == IDOK) {
        // Any channel that is not a number beeps and keeps the dialog open rather than closing
        // with a partial colour.
        if (!readColour(d, run->colour)) {
            MessageBeep(0);
            return TRUE;
        }
        EndDialog(d, IDOK);
    } else if (id == IDCANCEL) {
        EndDialog(d, IDCANCEL);
    } else if (id == COLOR_MIX) {
        showMixer(d, true);
    } else if (id == COLOR_ADD) {
        COLORREF c;
        if (readColour(d, c)) {
            run->custom[run->nextCustom] = c;
            run->nextCustom = (run->nextCustom + 1) % 16;
        }
    } else if (id >= COLOR_CUSTOM1 && id < COLOR_CUSTOM1 + 16) {
        // A custom colour box: its colour is taken into the edits.
        COLORREF c = run->custom[id - COLOR_CUSTOM1];
        // The stored value is split back into its three bytes, the inverse of readColour's
        // packing.
        SetDlgItemInt(d, COLOR_RED, c & 0xFF, FALSE);
        SetDlgItemInt(d, COLOR_GREEN, (c >> 8) & 0xFF, FALSE);
        SetDlgItemInt(d, COLOR_BLUE, (c >> 16) & 0xFF, FALSE);
        run->nextCustom = id - COLOR_CUSTOM1;
    } else {
        return FALSE;
    }
    return TRUE;
}

// ---- The file dialogs --------------------------------------------------------

struct FileRun {
    // The caller's structure, read for the initial directory, default extension and flags. path is
    // filled only when OK passes every check.
    OPENFILENAMEW* ofn;
    bool save;
    std::u16string path;
};

bool absolute(const std::u16string& s) {
    // A drive form such as "C:x" or a leading slash or backslash counts as absolute. Anything else
    // is joined to the initial directory.
    return (s.size() >= 2 && s[1] == u':') || (!s.empty() && (s[0] == u'\\' || s[0] == u'/'));
}

// Adds a backslash only when the directory lacks a trailing separator, so "C:\data" with "a.txt"
// gives "C:\data\a.txt". An empty directory yields the name unchanged.
std::u16string join(std::u16string dir, const std::u16string& name) {
    if (dir.empty()) return name;
    if (dir.back() != u'\\' && dir.back() != u'/') dir += u'\\';
    return dir + name;
}

size_t nameStart(const std::u16string& p) {
    // The index just past the last slash or backslash, or 0 when there is none. It is used both
    // for the name offset and for the directory prefix.
    size_t slash = p.find_last_of(u"\\/");
    return slash == std::u16string::npos ? 0 : slash + 1;
}

bool hostExists(const std::u16string& winPath, bool directory) {
    char host[4096];
    // A path Standin_MapPath cannot map counts as missing before any attributes are read. The host
    // buffer serves only as that call's output.
    if (!Standin_MapPath(winPath.c_str(), host, sizeof host)) return false;
    DWORD a = GetFileAttributesW(winPath.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return false;
    // The directory flag selects which kind must match, so a directory found where a file is
    // expected counts as missing.
    return directory ? (a & FILE_ATTRIBUTE_DIRECTORY) != 0 : (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void complain(HWND d, const std::u16string& path, const char16_t* what) {
    // The path comes first and the reason second. The null caption leaves the title to
    // MessageBoxW.
    std::u16string text = path + u"\n" + what;
    MessageBoxW(d, text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
}

INT_PTR fileProc(HWND d, UINT message, WPARAM wParam, LPARAM) {
    auto* run = reinterpret_cast<FileRun*>(GetWindowLongPtrW(d, DWLP_USER));
    if (!run || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    int id = LOWORD(wParam);
    if (id == IDCANCEL) {
        EndDialog(d, IDCANCEL);
        return TRUE;
    }
    if (id != IDOK) return FALSE;
    WCHAR buf[MAX_PATH * 4];
    // Text longer than the buffer is cut to fit. An empty name leaves the dialog open with no
    // message.
    GetDlgItemTextW(d, IDC_FILE_NAME, buf, MAX_PATH * 4);
    std::u16string name = buf;
    if (name.empty()) return TRUE;
    const OPENFILENAMEW& o = *run->ofn;
    std::u16string path =
        absolute(name) ? name : join(o.lpstrInitialDir ? o.lpstrInitialDir : u"", name);
    // The default extension is added only when the file-name part has no dot, so "report" with
    // "txt" becomes "report.txt". A dot inside a directory name does not count.
    if (o.lpstrDefExt && *o.lpstrDefExt && path.find(u'.', nameStart(path)) == std::u16string::npos)
        path += u"." + std::u16string(o.lpstrDefExt);
    std::u16string dir = path.substr(0, nameStart(path));
    // The directory check runs only when the path has a directory part and either existence flag
    // is set. OFN_FILEMUSTEXIST implies it.
    if ((o.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !dir.empty() &&
        !hostExists(dir, true)) {
        complain(d, path, u"Path does not exist.\nCheck the path and try again.");
        return TRUE;
    }
    if ((o.Flags & OFN_FILEMUSTEXIST) && !hostExists(path, false)) {
        complain(d, path, u"File not found.\nCheck the file name and try again.");
        return TRUE;
    }
    // The path is stored before EndDialog, because fileDialog reads it after runModal returns.
    run->path = path;
    EndDialog(d, IDOK);
    return TRUE;
}

// The description of the filter shown, 1-based; the list ends with an empty
// string and is read a pair at a time.
std::u16string filterName(LPCWSTR filter, DWORD index) {
    // The filter is read as description and pattern pairs. A description with no pattern after it
    // ends the walk. Index 0 counts as 1, and an index past the end, or past 256 pairs, falls back
    // to the first description. A null or empty list gives an empty string.
    if (!filter) return {};
    std::u16string first;
    for (DWORD k = 1; *filter && k <= 256; ++k) {
        std::u16string desc = filter;
        filter += desc.size() + 1;
        if (!*filter) break;
        filter += std::char_traits<char16_t>::length(filter) + 1;
        if (k == 1) first = desc;
        if (k == (index ? index : 1)) return desc;
    }
    return first;
}

BOOL fileDialog(LPOPENFILENAMEW o, bool save) {
    t_error = 0;
    if (!o) return fail(CDERR_INITIALIZATION);
    if (o->lStructSize != sizeof(OPENFILENAMEW)) return fail(CDERR_STRUCTSIZE);
    // lpstrFile must hold at least one character plus its terminator.
    if (!o->lpstrFile || o->nMaxFile < 2) return fail(CDERR_INITIALIZATION);
    HWND owner;
    if (!ownerOf(o->hwndOwner, owner, save ? "GetSaveFileName" : "GetOpenFileName"))
        return fail(CDERR_DIALOGFAILURE);
    // run lives on this stack frame and its address sits in the dialog's DWLP_USER, so it must
    // outlive runModal.
    FileRun run{o, save, {}};
    const char16_t* title = o->lpstrTitle ? o->lpstrTitle : save ? u"Save As" : u"Open";
    HWND d = makeWindow(owner, title, 420, 160, fileProc, reinterpret_cast<LPARAM>(&run));
    if (!d) return fail(CDERR_DIALOGFAILURE);
    // The caller's first name, read within its buffer.
    std::u16string first;
    // Copying stops at the first NUL or at nMaxFile, so an unterminated buffer is not read past
    // its stated size.
    for (DWORD i = 0; i < o->nMaxFile && o->lpstrFile[i]; ++i)
        first.push_back(o->lpstrFile[i]);
    child(d, u"Static", filterName(o->lpstrFilter, o->nFilterIndex).c_str(), SS_LEFT, IDC_FILE_TYPE,
          10, 40, 300);
    child(d, u"Edit", first.c_str(), WS_TABSTOP | ES_AUTOHSCROLL, IDC_FILE_NAME, 10, 10, 300);
    child(d, u"Button", save ? u"&Save" : u"&Open", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 320, 10);
    child(d, u"Button", u"Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 320, 40);
    // A cancel returns FALSE with t_error still 0, which is how CommDlgExtendedError tells a
    // cancel from a failure.
    if (runModal(d, owner, STANDIN_MODAL_FILE) != IDOK) return FALSE;
    const std::u16string& p = run.path;
    // The path needs its length plus one terminator. When that does not fit, the required count,
    // capped at 0xFFFF, goes into the first character: a 300-character path with nMaxFile 260
    // stores 301.
    if (p.size() + 1 > o->nMaxFile) {
        o->lpstrFile[0] = (WCHAR)std::min<size_t>(p.size() + 1, 0xFFFF);
        return fail(FNERR_BUFFERTOOSMALL);
    }
    std::copy(p.begin(), p.end(), o->lpstrFile);
    o->lpstrFile[p.size()] = 0;
    size_t start = nameStart(p);
    size_t dot = p.find_last_of(u'.');
    o->nFileOffset = (WORD)start;
    // The extension offset points past the last dot only when that dot lies in the file-name part,
    // otherwise it is 0. For "C:\d\a.txt", nFileOffset is 5 and nFileExtension is 7.
    o->nFileExtension = dot != std::u16string::npos && dot >= start ? (WORD)(dot + 1) : 0;
    if (o->lpstrFileTitle && o->nMaxFileTitle) {
        // The bare name is cut to nMaxFileTitle - 1 characters so the terminator always fits.
        std::u16string t = p.substr(start).substr(0, o->nMaxFileTitle - 1);
        std::copy(t.begin(), t.end(), o->lpstrFileTitle);
        o->lpstrFileTitle[t.size()] = 0;
    }
    return TRUE;
}

} // namespace

QOVA_API BOOL ChooseColorW(LPCHOOSECOLORW cc) {
    t_error = 0;
    if (!cc) return fail(CDERR_INITIALIZATION);
    if (cc->lStructSize != sizeof(CHOOSECOLORW)) return fail(CDERR_STRUCTSIZE);
    // lpCustColors is read and written as exactly 16 entries.
    if (!cc->lpCustColors) return fail(CDERR_INITIALIZATION);
    HWND owner;
    if (!ownerOf(cc->hwndOwner, owner, "ChooseColor")) return fail(CDERR_DIALOGFAILURE);
    ColorRun run{};
    // Without CC_RGBINIT the edits start at black, whatever rgbResult holds.
    run.colour = cc->Flags & CC_RGBINIT ? cc->rgbResult : 0;
    std::copy(cc->lpCustColors, cc->lpCustColors + 16, run.custom);
    HWND d = makeWindow(owner, u"Color", 450, 330, colorProc, reinterpret_cast<LPARAM>(&run));
    if (!d) return fail(CDERR_DIALOGFAILURE);
    // The boxes are laid out in two rows of eight on a 25-pixel pitch. The box with id
    // COLOR_CUSTOM1 + i stands for run.custom[i].
    for (int i = 0; i < 16; ++i)
        child(d, u"Button", u"", BS_PUSHBUTTON, COLOR_CUSTOM1 + i, 10 + (i % 8) * 25,
              200 + (i / 8) * 25, 20, 20);
    WCHAR v[8];
    int channels[3] = {(int)(run.colour & 0xFF), (int)((run.colour >> 8) & 0xFF),
                       (int)((run.colour >> 16) & 0xFF)};
    const int ids[3] = {COLOR_RED, COLOR_GREEN, COLOR_BLUE};
    for (int i = 0; i < 3; ++i) {
        wsprintfW(v, u"%d", channels[i]);
        child(d, u"Edit", v, WS_TABSTOP | ES_NUMBER, ids[i], 380, 150 + i * 25, 40);
    }
    child(d, u"Button", u"&Add to Custom Colors", WS_TABSTOP | BS_PUSHBUTTON, COLOR_ADD, 230, 280,
          200);
    // CC_PREVENTFULLOPEN disables the button that shows the channel edits.
    child(d, u"Button", u"&Define Custom Colors >>",
          WS_TABSTOP | BS_PUSHBUTTON | (cc->Flags & CC_PREVENTFULLOPEN ? WS_DISABLED : 0),
          COLOR_MIX, 10, 260, 200);
    child(d, u"Button", u"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 10, 290);
    child(d, u"Button", u"Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 80, 290);
    // The channel edits and "Add" are hidden unless CC_FULLOPEN is set. OK still reads the hidden
    // edits, which hold the starting colour.
    showMixer(d, (cc->Flags & CC_FULLOPEN) != 0);
    // On any close but OK, rgbResult and the caller's custom colours are left untouched.
    if (runModal(d, owner, STANDIN_MODAL_COLOR) != IDOK) return FALSE;
    cc->rgbResult = run.colour;
    std::copy(run.custom, run.custom + 16, cc->lpCustColors);
    return TRUE;
}

QOVA_API BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) {
    return fileDialog(ofn, false);
}

QOVA_API BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) {
    return fileDialog(ofn, true);
}

QOVA_API DWORD CommDlgExtendedError(void) {
    return t_error;
}
