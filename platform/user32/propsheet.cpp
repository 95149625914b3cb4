// Property sheets: page handles holding a copy of the caller's page, and
// the sheet, a modal dialog of its own with a tab row, OK, Cancel, Apply and
// Help, whose pages are child dialogs made on first activation.
#include "lists_internal.h"
#include "standin/advapi32.h"
#include "standin/sheets.h"
#include "user32_internal.h"
#include "win/propsheet.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

using namespace u32;

namespace {

// ---- Pages -----------------------------------------------------------------

struct Page {
    std::vector<std::max_align_t> storage; // the copy, extra bytes included
    PROPSHEETPAGEW* psp() { return reinterpret_cast<PROPSHEETPAGEW*>(storage.data()); }
};

std::mutex g_pageLock;
std::map<HPROPSHEETPAGE, std::shared_ptr<Page>>& pages() {
    static auto* m = new std::map<HPROPSHEETPAGE, std::shared_ptr<Page>>;
    return *m;
}
uintptr_t g_nextPage = 0x50000;

// The bytes of a caller's page: 40 stands for the first layout; the other
// layouts as they are; past the last layout the rest is the caller's extra
// bytes. Anything else is no layout (0).
size_t pageBytes(DWORD size) {
    if (size == PROPSHEETPAGEW_V1_SIZE32) return PROPSHEETPAGEW_V1_SIZE;
    if (size == PROPSHEETPAGEW_V1_SIZE || size == PROPSHEETPAGEW_V2_SIZE ||
        size == PROPSHEETPAGEW_V3_SIZE || size >= PROPSHEETPAGEW_V4_SIZE)
        return size;
    return 0;
}

std::shared_ptr<Page> pageOf(HPROPSHEETPAGE h) {
    std::lock_guard<std::mutex> g(g_pageLock);
    auto it = pages().find(h);
    return it == pages().end() ? nullptr : it->second;
}

// A string or a string id of a module.
std::u16string textOf(HINSTANCE instance, LPCWSTR s) {
    if (!s) return {};
    if (!IS_INTRESOURCE(s)) return s;
    WCHAR buf[256];
    int n = LoadStringW(instance, (UINT)(ULONG_PTR)s, buf, 256);
    return std::u16string(buf, n > 0 ? n : 0);
}

// The page's template and its size (SIZE_MAX / 2 for one in memory).
const void* pageTemplate(PROPSHEETPAGEW* p, size_t& size, int& id) {
    id = 0;
    if (p->dwFlags & PSP_DLGINDIRECT) {
        size = SIZE_MAX / 2;
        return p->pResource;
    }
    if (!p->pszTemplate) return nullptr;
    if (IS_INTRESOURCE(p->pszTemplate)) id = (int)(ULONG_PTR)p->pszTemplate;
    HRSRC res = FindResourceW(p->hInstance, p->pszTemplate, RT_DIALOG);
    if (!res) {
        logf("template", "page template %d not found", id);
        return nullptr;
    }
    size = SizeofResource(p->hInstance, res);
    HGLOBAL data = LoadResource(p->hInstance, res);
    return data ? LockResource(data) : nullptr;
}

std::u16string pageTitle(PROPSHEETPAGEW* p) {
    if (p->dwFlags & PSP_USETITLE) return textOf(p->hInstance, p->pszTitle);
    size_t size = 0;
    int id = 0;
    std::u16string caption;
    const void* t = pageTemplate(p, size, id);
    if (t) templateCaption(t, size, caption);
    return caption;
}

// ---- The sheet ---------------------------------------------------------------

struct Slot {
    HPROPSHEETPAGE handle = nullptr;
    std::u16string title;
    HWND window = nullptr;
    bool out = false; // PSPCB_CREATE declined it
    bool changed = false;
};

struct Sheet : ControlState {
    HWND window = nullptr;
    std::vector<Slot> slots;
    int current = -1;
    bool applied = false;
    bool hasHelp = false;
    LONG* failure = nullptr; // why the last OK or Apply stored nothing (PropertySheetW's)
};

Sheet* sheetOf(HWND window) {
    WindowPtr w = find(window);
    return w && w->dialog ? dynamic_cast<Sheet*>(w->control.get()) : nullptr;
}

LRESULT notify(Sheet& s, HWND page, UINT code, LPARAM lParam) {
    PSHNOTIFY n{};
    n.hdr.hwndFrom = s.window;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lParam = lParam;
    return find(page) ? send(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n)) : 0;
}

// Makes slot k's page: PSPCB_CREATE first, then the child dialog with the
// page copy as WM_INITDIALOG's parameter.
bool createPage(Sheet& s, int k) {
    Slot& slot = s.slots[k];
    if (slot.window) return true;
    if (slot.out) return false;
    std::shared_ptr<Page> page = pageOf(slot.handle);
    if (!page) return false;
    PROPSHEETPAGEW* p = page->psp();
    if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback &&
        !p->pfnCallback(nullptr, PSPCB_CREATE, p)) {
        slot.out = true;
        logf("sheet", "page %d left out by its callback", k);
        return false;
    }
    size_t size = 0;
    int id = 0;
    const void* t = pageTemplate(p, size, id);
    if (!t) return false;
    HWND h = createDialog(p->hInstance, t, size, s.window, p->pfnDlgProc,
                          reinterpret_cast<LPARAM>(p), id, false, true);
    if (!h) {
        logf("sheet", "page %d could not be made", k);
        return false;
    }
    slot.window = h;
    RECT r;
    GetClientRect(s.window, &r);
    SetWindowPos(h, nullptr, 8, 28, r.right - 16, r.bottom - 68, SWP_NOZORDER);
    return true;
}

void paint(HWND page) {
    if (!find(page)) return;
    HDC dc = GetDC(page);
    send(page, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    if (dc) ReleaseDC(page, dc);
    if (WindowPtr w = find(page)) {
        invalidate(*w, nullptr);
        send(page, WM_PAINT, 0, 0);
    }
}

void updateHelp(Sheet& s) {
    HWND help = GetDlgItem(s.window, IDHELP);
    if (!help) return;
    bool on = false;
    if (s.current >= 0)
        if (std::shared_ptr<Page> p = pageOf(s.slots[s.current].handle))
            on = (p->psp()->dwFlags & PSP_HASHELP) != 0;
    EnableWindow(help, on);
}

// The registry changes pages make as they are left, made and shown (a
// page's first visit may store its defaults) are written together, as an
// OK's are. Going to a page has no answer that could refuse it: a store that
// cannot be written undoes them and is logged, and what was not stored the
// pages store at the next OK.
struct ChangesTogether {
    ChangesTogether() { Standin_RegistryBeginChanges(); }
    ~ChangesTogether() {
        if (LONG rc = Standin_RegistryEndChanges(); rc != ERROR_SUCCESS)
            logf("sheet",
                 "what the pages stored on a change of page could not be stored (error %ld)",
                 (long)rc);
    }
    ChangesTogether(const ChangesTogether&) = delete;
    ChangesTogether& operator=(const ChangesTogether&) = delete;
};

// Activates page k. With `ask`, the current page may keep the sheet on
// itself (a non-zero PSN_KILLACTIVE answer).
bool activate(Sheet& s, int k, bool ask) {
    if (k < 0 || k >= (int)s.slots.size() || s.slots[k].out) return false;
    if (k == s.current) return true;
    ChangesTogether together;
    HWND old = s.current >= 0 ? s.slots[s.current].window : nullptr;
    if (old && ask && notify(s, old, PSN_KILLACTIVE, 0)) return false;
    if (!createPage(s, k)) {
        // The page that was left stays: it is active again.
        if (old && ask) notify(s, old, PSN_SETACTIVE, 0);
        return false;
    }
    HWND page = s.slots[k].window;
    s.current = k;
    notify(s, page, PSN_SETACTIVE, 0);
    if (!find(page)) return false;
    ShowWindow(page, SW_SHOW);
    if (old && find(old)) ShowWindow(old, SW_HIDE);
    paint(page);
    updateHelp(s);
    return true;
}

void setApply(Sheet& s) {
    bool any = std::any_of(s.slots.begin(), s.slots.end(), [](const Slot& x) { return x.changed; });
    if (HWND apply = GetDlgItem(s.window, IDC_PS_APPLYNOW)) EnableWindow(apply, any);
}

enum class Applied { kDone, kRefused, kNotStored };

// OK (byOk) or Apply: the current page may refuse to be left; then every
// page made hears PSN_APPLY in order. The registry changes the pages make
// are written together when the last page has applied (or one refused): one
// store for the step, whole or not at all. A store that cannot be written
// undoes them all, and the step did not happen (its error is *s.failure).
Applied apply(Sheet& s, bool byOk) {
    if (s.current >= 0 && notify(s, s.slots[s.current].window, PSN_KILLACTIVE, 0))
        return Applied::kRefused;
    Standin_RegistryBeginChanges();
    int refused = -1;
    bool stay = false;
    for (int i = 0; i < (int)s.slots.size() && refused < 0 && !stay; ++i) {
        if (!s.slots[i].window) continue;
        LRESULT r = notify(s, s.slots[i].window, PSN_APPLY, byOk);
        if (r == PSNRET_INVALID) refused = i;
        stay = r == PSNRET_INVALID_NOCHANGEPAGE;
    }
    const LONG stored = Standin_RegistryEndChanges();
    if (refused >= 0) activate(s, refused, false);
    if (refused >= 0 || stay) return Applied::kRefused;
    if (stored != ERROR_SUCCESS) {
        logf("sheet", "the pages' settings could not be stored (error %ld)", (long)stored);
        if (s.failure) *s.failure = stored;
        return Applied::kNotStored;
    }
    s.applied = true;
    for (Slot& x : s.slots)
        x.changed = false;
    setApply(s);
    return Applied::kDone;
}

void cancel(Sheet& s) {
    if (s.current >= 0 && notify(s, s.slots[s.current].window, PSN_QUERYCANCEL, 0)) return;
    for (Slot& x : s.slots)
        if (x.window) notify(s, x.window, PSN_RESET, FALSE);
    EndDialog(s.window, s.applied ? 1 : 0);
}

int slotOfWindow(Sheet& s, HWND page) {
    for (int i = 0; i < (int)s.slots.size(); ++i)
        if (s.slots[i].window && s.slots[i].window == page) return i;
    return -1;
}

// The control id of a PSBTN_ button, 0 for one the sheet does not have.
int buttonId(int which) {
    switch (which) {
    case PSBTN_OK:
        return IDOK;
    case PSBTN_APPLYNOW:
        return IDC_PS_APPLYNOW;
    case PSBTN_CANCEL:
        return IDCANCEL;
    case PSBTN_HELP:
        return IDHELP;
    default:
        return 0;
    }
}

INT_PTR answer(HWND sheet, LRESULT value) {
    SetWindowLongPtrW(sheet, DWLP_MSGRESULT, value);
    return TRUE;
}

INT_PTR sheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
    Sheet* s = sheetOf(sheet);
    if (!s) return FALSE;
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK:
            // An OK whose settings were not stored closes the sheet as
            // failed, with the store's error as the last error.
            switch (apply(*s, true)) {
            case Applied::kDone:
                EndDialog(sheet, 1);
                break;
            case Applied::kNotStored:
                EndDialog(sheet, -1);
                break;
            case Applied::kRefused:
                break;
            }
            return TRUE;
        case IDC_PS_APPLYNOW:
            apply(*s, false);
            return TRUE;
        case IDCANCEL:
            cancel(*s);
            return TRUE;
        case IDHELP:
            if (s->current >= 0) notify(*s, s->slots[s->current].window, PSN_HELP, 0);
            return TRUE;
        default:
            return FALSE;
        }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
        int i = slotOfWindow(*s, reinterpret_cast<HWND>(wParam));
        if (i < 0) return answer(sheet, FALSE);
        s->slots[i].changed = message == PSM_CHANGED;
        setApply(*s);
        return answer(sheet, TRUE);
    }
    case PSM_SETCURSEL: {
        int k = (int)wParam;
        if (lParam) {
            k = -1;
            for (int i = 0; i < (int)s->slots.size(); ++i)
                if (s->slots[i].handle == reinterpret_cast<HPROPSHEETPAGE>(lParam)) k = i;
        }
        return answer(sheet, activate(*s, k, true));
    }
    case PSM_PRESSBUTTON: {
        int id = buttonId((int)wParam);
        HWND b = id ? GetDlgItem(sheet, id) : nullptr;
        // Pressed later, from the queue, as a click would be; never when the
        // button is hidden or disabled.
        if (b && IsWindowVisible(b) && IsWindowEnabled(b))
            PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)b);
        return answer(sheet, 0);
    }
    case PSM_GETCURRENTPAGEHWND:
        return answer(sheet, reinterpret_cast<LRESULT>(s->current >= 0 ? s->slots[s->current].window
                                                                       : nullptr));
    case PSM_QUERYSIBLINGS:
        for (Slot& x : s->slots) {
            if (!x.window) continue;
            LRESULT r = send(x.window, PSM_QUERYSIBLINGS, wParam, lParam);
            if (r) return answer(sheet, r);
        }
        return answer(sheet, 0);
    case PSM_CANCELTOCLOSE:
        EnableWindow(GetDlgItem(sheet, IDCANCEL), FALSE);
        SetDlgItemTextW(sheet, IDOK, u"Close");
        return answer(sheet, 0);
    default:
        return FALSE;
    }
}

// The largest page's size in pixels, from the pages' templates.
SIZE largestPage(const Sheet& s) {
    SIZE most{0, 0};
    for (const Slot& slot : s.slots) {
        std::shared_ptr<Page> page = pageOf(slot.handle);
        size_t size = 0;
        int id = 0;
        const void* t = page ? pageTemplate(page->psp(), size, id) : nullptr;
        SIZE px{};
        if (t && templatePixels(t, size, px)) {
            most.cx = std::max(most.cx, px.cx);
            most.cy = std::max(most.cy, px.cy);
        }
    }
    return most;
}

HWND button(HWND sheet, const char16_t* text, int id, DWORD style, int x, int y) {
    return CreateWindowExW(0, u"Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, 75,
                           23, sheet, reinterpret_cast<HMENU>((UINT_PTR)id), nullptr, nullptr);
}

// Makes the sheet's window and its own controls: 400 x 365 pixels, or wider
// and taller where its largest page needs it, the tab row across the top
// and the buttons at the lower right under the page.
HWND makeSheet(Sheet& s, HWND owner, const std::u16string& caption, DWORD flags) {
    HWND sheet =
        CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, u"#32770", caption.c_str(),
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 400, 365, owner,
                        nullptr, nullptr, nullptr);
    WindowPtr w = sheet ? find(sheet) : nullptr;
    if (!w) return nullptr;
    s.window = sheet;
    w->dialog = true;
    SetWindowLongPtrW(sheet, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(sheetProc));
    // The page lies at (8, 28) of the client area, 16 pixels narrower and 68
    // lower than it (see createPage).
    RECT client{};
    GetClientRect(sheet, &client);
    SIZE page = largestPage(s);
    int growX = std::max(0, (int)page.cx - (int)(client.right - 16)),
        growY = std::max(0, (int)page.cy - (int)(client.bottom - 68));
    // Every tab in the row whole, as paintSheetTabs lays them.
    if (HDC dc = GetDC(sheet)) {
        int tabs = 0;
        for (const Slot& slot : s.slots) {
            SIZE ext{};
            GetTextExtentPoint32W(dc, slot.title.c_str(), (int)slot.title.size(), &ext);
            tabs += (int)ext.cx + 12;
        }
        ReleaseDC(sheet, dc);
        growX = std::max(growX, tabs - 392);
    }
    if (growX || growY)
        SetWindowPos(sheet, nullptr, 0, 0, 400 + growX, 365 + growY, SWP_NOMOVE | SWP_NOZORDER);
    CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 4, 4, 392 + growX, 22,
                    sheet, reinterpret_cast<HMENU>((UINT_PTR)IDC_PS_TABS), nullptr, nullptr);
    const int y = 330 + growY;
    button(sheet, u"OK", IDOK, BS_DEFPUSHBUTTON, 76 + growX, y);
    button(sheet, u"Cancel", IDCANCEL, BS_PUSHBUTTON, 156 + growX, y);
    HWND a = button(sheet, u"&Apply", IDC_PS_APPLYNOW, BS_PUSHBUTTON | WS_DISABLED, 236 + growX, y);
    if (flags & PSH_NOAPPLYNOW) ShowWindow(a, SW_HIDE);
    if (s.hasHelp) button(sheet, u"Help", IDHELP, BS_PUSHBUTTON | WS_DISABLED, 316 + growX, y);
    return sheet;
}

void releaseAll(std::vector<HPROPSHEETPAGE>& handles) {
    for (HPROPSHEETPAGE h : handles)
        DestroyPropertySheetPage(h);
    handles.clear();
}

} // namespace

bool u32::paintSheetTabs(HWND tabs, HDC dc) {
    WindowPtr t = find(tabs);
    Sheet* s = t && t->parent ? sheetOf(t->parent) : nullptr;
    if (!s) return false;
    RECT rc;
    GetClientRect(tabs, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    // A tab a page, as wide as its title; the current one stands higher and
    // opens onto the page below.
    int x = rc.left;
    for (size_t k = 0; k < s->slots.size(); ++k) {
        const Slot& slot = s->slots[k];
        if (slot.out) continue;
        SIZE ext{};
        GetTextExtentPoint32W(dc, slot.title.c_str(), (int)slot.title.size(), &ext);
        const bool current = (int)k == s->current;
        RECT tab{x, rc.top + (current ? 0 : 2), x + (int)ext.cx + 12, rc.bottom};
        DrawEdge(dc, &tab, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | (current ? 0 : BF_BOTTOM));
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        plainText(dc, slot.title, tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE, true, true);
        x = tab.right;
    }
    RECT rest{x, rc.top, rc.right, rc.bottom};
    DrawEdge(dc, &rest, EDGE_RAISED, BF_BOTTOM);
    return true;
}

QOVA_API HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
    if (!page) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    size_t bytes = pageBytes(page->dwSize);
    if (!bytes) {
        logf("sheet", "page record of %u bytes", (unsigned)page->dwSize);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<Page>();
    size_t total = std::max(bytes, sizeof(PROPSHEETPAGEW));
    p->storage.assign((total + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t),
                      std::max_align_t{});
    std::memset(p->storage.data(), 0, total);
    std::memcpy(p->storage.data(), page, bytes);
    HPROPSHEETPAGE h;
    {
        std::lock_guard<std::mutex> g(g_pageLock);
        h = reinterpret_cast<HPROPSHEETPAGE>(g_nextPage += 0x10);
        pages()[h] = p;
    }
    PROPSHEETPAGEW* c = p->psp();
    if ((c->dwFlags & PSP_USECALLBACK) && c->pfnCallback) c->pfnCallback(nullptr, PSPCB_ADDREF, c);
    return h;
}

QOVA_API BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
    std::shared_ptr<Page> p;
    {
        std::lock_guard<std::mutex> g(g_pageLock);
        auto it = pages().find(page);
        if (it == pages().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        p = it->second;
        pages().erase(it);
    }
    PROPSHEETPAGEW* c = p->psp();
    if ((c->dwFlags & PSP_USECALLBACK) && c->pfnCallback) c->pfnCallback(nullptr, PSPCB_RELEASE, c);
    return TRUE;
}

QOVA_API INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
    if (!header || header->dwSize != sizeof(PROPSHEETHEADERW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    DWORD flags = header->dwFlags;
    if (flags & (PSH_MODELESS | PSH_WIZARD)) {
        logf("sheet", "modeless and wizard sheets are not modelled");
        SetLastError(ERROR_NOT_SUPPORTED);
        return -1;
    }
    // The sheet owns the pages it is given, whatever way it ends.
    std::vector<HPROPSHEETPAGE> handles;
    bool bad = header->nPages == 0 || header->nPages > MAXPROPPAGES;
    if (!bad && (flags & PSH_PROPSHEETPAGE)) {
        const BYTE* at = reinterpret_cast<const BYTE*>(header->ppsp);
        for (UINT i = 0; at && i < header->nPages; ++i) {
            auto* p = reinterpret_cast<LPCPROPSHEETPAGEW>(at);
            HPROPSHEETPAGE h = CreatePropertySheetPageW(p);
            if (!h) {
                bad = true;
                break;
            }
            handles.push_back(h);
            at += pageBytes(p->dwSize);
        }
        bad = bad || !at;
    } else if (!(flags & PSH_PROPSHEETPAGE)) {
        for (UINT i = 0; header->phpage && i < header->nPages; ++i)
            handles.push_back(header->phpage[i]);
        bad = bad || !header->phpage;
        for (HPROPSHEETPAGE h : handles)
            bad = bad || !pageOf(h);
    }
    HWND owner = header->hwndParent;
    if (!bad && owner && (isDesktop(owner) || !findOwn(owner, "PropertySheet"))) {
        if (!isDesktop(owner)) bad = true;
        owner = nullptr;
    }
    if (bad) {
        releaseAll(handles);
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    for (WindowPtr o = owner ? find(owner) : nullptr; o && o->parent; o = find(o->parent))
        owner = o->parent;

    // The sheet's window owns its state.
    auto owned = std::make_unique<Sheet>();
    Sheet& s = *owned;
    for (HPROPSHEETPAGE h : handles) {
        Slot slot;
        slot.handle = h;
        std::shared_ptr<Page> p = pageOf(h);
        slot.title = pageTitle(p->psp());
        s.hasHelp = s.hasHelp || (p->psp()->dwFlags & PSP_HASHELP);
        s.slots.push_back(std::move(slot));
    }
    s.hasHelp = s.hasHelp || (flags & PSH_HASHELP);
    std::u16string caption = textOf(header->hInstance, header->pszCaption);
    if (flags & PSH_PROPTITLE) caption += u" Properties";

    int start = 0;
    if (flags & PSH_USEPSTARTPAGE) {
        std::u16string want = textOf(header->hInstance, header->pStartPage);
        for (int i = 0; i < (int)s.slots.size(); ++i)
            if (s.slots[i].title == want) {
                start = i;
                break;
            }
    } else if (header->nStartPage < s.slots.size()) {
        start = (int)header->nStartPage;
    }

    INT_PTR result = -1;
    LONG failure = ERROR_SUCCESS;
    s.failure = &failure;
    HWND sheet = makeSheet(s, owner, caption, flags);
    if (sheet) {
        find(sheet)->control = std::move(owned);
        if (activate(s, start, false)) {
            result = runModal(sheet, owner, STANDIN_MODAL_SHEET);
        } else {
            logf("sheet", "the start page %d could not be made", start);
            if (find(sheet)) DestroyWindow(sheet);
        }
    }
    releaseAll(handles);
    if (result < 0 && failure != ERROR_SUCCESS) SetLastError((DWORD)failure);
    return result;
}

// ---- A user's actions ----------------------------------------------------------

namespace {

BOOL select(HWND sheet, int index, const char* what) {
    Sheet* s = sheetOf(sheet);
    if (!s) {
        logf("refused", "%s on %p: not a property sheet", what, (void*)sheet);
        return FALSE;
    }
    HWND tabs = GetDlgItem(sheet, IDC_PS_TABS);
    if (!tabs || !reachable(tabs, what)) return FALSE;
    if (index < 0 || index >= (int)s->slots.size() || s->slots[index].out) {
        logf("refused", "%s on %p: no page %d", what, (void*)sheet, index);
        return FALSE;
    }
    BOOL ok = activate(*s, index, true);
    pump();
    return ok;
}

} // namespace

QOVA_API BOOL Standin_SheetSelect(HWND sheet, int index) {
    return select(sheet, index, "select page");
}

QOVA_API BOOL Standin_SheetSelectTitle(HWND sheet, const WCHAR* title) {
    Sheet* s = sheetOf(sheet);
    int k = -1;
    for (int i = 0; s && title && i < (int)s->slots.size(); ++i)
        if (s->slots[i].title == title) {
            k = i;
            break;
        }
    return select(sheet, k, "select page");
}

QOVA_API BOOL Standin_SheetPress(HWND sheet, int which) {
    if (!sheetOf(sheet)) {
        logf("refused", "press on %p: not a property sheet", (void*)sheet);
        return FALSE;
    }
    int id = buttonId(which);
    HWND b = id ? GetDlgItem(sheet, id) : nullptr;
    if (!b) {
        logf("refused", "press on %p: no button %d", (void*)sheet, which);
        return FALSE;
    }
    return Standin_Click(b);
}

QOVA_API BOOL Standin_SheetTab(HWND sheet, int index, const WCHAR** title) {
    Sheet* s = sheetOf(sheet);
    if (!s || index < 0 || index >= (int)s->slots.size() || s->slots[index].out) return FALSE;
    if (title) *title = s->slots[index].title.c_str();
    return TRUE;
}

QOVA_API int Standin_SheetCurrent(HWND sheet) {
    Sheet* s = sheetOf(sheet);
    return s ? s->current : -1;
}

namespace {
std::atomic<unsigned> g_addFailures{0};
}

QOVA_API void Standin_FailComPropSheetAdds(unsigned count) {
    g_addFailures = count;
}

QOVA_API BOOL Standin_TakeComPropSheetAddFailure(void) {
    unsigned n = g_addFailures.load();
    while (n && !g_addFailures.compare_exchange_weak(n, n - 1)) {
    }
    return n != 0;
}
