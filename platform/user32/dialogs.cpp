// Dialogs: templates read bounded to their resource, creation in Windows'
// order, the dialog manager's procedure, modal runs and the script that
// plays the user in them.
#include "standin_misslog.h"
#include "user32_internal.h"
#include "win/gdi32.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

namespace u32 {

namespace {

// ---- Reading a template ----------------------------------------------------

// A name or number of a template: 0x0000 for none, 0xFFFF and a number, or a
// terminated string.
struct NameOrId {
    bool present = false;
    WORD id = 0;
    bool isId = false;
    std::u16string name;
    // For a number the result is an integer resource pointer; for a name it points into the name
    // held here, so it is valid only while this object lives unchanged.
    LPCWSTR arg() const { return isId ? MAKEINTRESOURCEW(id) : name.c_str(); }
};

// One control of the template, with position and size in dialog units; the class is required,
// while the title may be absent.
struct Item {
    DWORD helpId = 0, exStyle = 0, style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    NameOrId cls, title;
    const BYTE* data = nullptr; // the creation data with its size word first
};

// The dialog's header; weight and charSet keep their defaults unless an extended template gives
// them with its font.
struct Template {
    bool extended = false;
    DWORD helpId = 0, exStyle = 0, style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrId menu, cls;
    std::u16string title;
    bool hasFont = false;
    WORD pointSize = 0, weight = FW_NORMAL;
    BYTE italic = 0, charSet = DEFAULT_CHARSET;
    std::u16string face;
    std::vector<Item> items;
};

// Reads forward through a buffer of known size; once any read runs past the end, ok() stays false
// and every later read yields zero or empty, so a caller can check once after a run of reads.
class Reader {
  public:
    Reader(const BYTE* base, size_t size) : base_(base), size_(size) {}
    bool ok() const { return ok_; }
    // The position never exceeds the size, so the subtraction cannot wrap.
    template <class T> T get() {
        T v{};
        if (!ok_ || size_ - pos_ < sizeof(T)) {
            ok_ = false;
            return v;
        }
        std::memcpy(&v, base_ + pos_, sizeof v);
        pos_ += sizeof v;
        return v;
    }
    // Reads UTF-16 units up to a zero unit; if the buffer ends first, the partial string is
    // returned and the reader fails.
    std::u16string string() {
        std::u16string s;
        for (;;) {
            WCHAR c = get<WCHAR>();
            if (!ok_ || !c) return s;
            s.push_back(c);
        }
    }
    // A first word of 0 consumes one word and leaves the result absent; 0xFFFF consumes two words
    // and takes the second as the number; anything else begins a string.
    NameOrId nameOrId() {
        NameOrId n;
        WORD first = peekWord();
        if (!ok_) return n;
        if (first == 0) {
            get<WORD>();
            return n;
        }
        n.present = true;
        if (first == 0xFFFF) {
            get<WORD>();
            n.isId = true;
            n.id = get<WORD>();
            return n;
        }
        n.name = string();
        return n;
    }
    // Alignment counts from the template's start: position 13 goes to 16, 16 stays 16; a boundary
    // past the end fails.
    void alignDword() {
        size_t to = (pos_ + 3) & ~(size_t)3;
        if (to > size_) {
            ok_ = false;
            return;
        }
        pos_ = to;
    }
    // Used to remember where an item's creation data begin, before its size word is read.
    const BYTE* here() const { return base_ + pos_; }
    void skip(size_t n) {
        if (!ok_ || size_ - pos_ < n) {
            ok_ = false;
            return;
        }
        pos_ += n;
    }

  private:
    // Looks at the next word without consuming it, so nameOrId can decide how to read.
    WORD peekWord() {
        if (!ok_ || size_ - pos_ < 2) {
            ok_ = false;
            return 0;
        }
        WORD v;
        std::memcpy(&v, base_ + pos_, 2);
        return v;
    }
    const BYTE* base_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Returns nothing if any field runs past the size or an item has no class; otherwise the header,
// optional font and every item, in template order.
std::optional<Template> parse(const void* data, size_t size) {
    Reader r(static_cast<const BYTE*>(data), size);
    Template t;
    // The first two words tell the layouts apart: an extended template starts with 1 and then
    // 0xFFFF.
    WORD w0 = r.get<WORD>(), w1 = r.get<WORD>();
    if (!r.ok()) return std::nullopt;
    t.extended = w0 == 1 && w1 == 0xFFFF;
    // A second reader starts over from the first byte, so the classic layout reads its style from
    // the words just examined.
    Reader h(static_cast<const BYTE*>(data), size);
    WORD count;
    if (t.extended) {
        // Skips the version and signature words; the extended layout puts help id, extended style
        // and style in that order, the reverse of the classic one.
        h.skip(4);
        t.helpId = h.get<DWORD>();
        t.exStyle = h.get<DWORD>();
        t.style = h.get<DWORD>();
    } else {
        t.style = h.get<DWORD>();
        t.exStyle = h.get<DWORD>();
    }
    count = h.get<WORD>();
    t.x = h.get<short>();
    t.y = h.get<short>();
    t.cx = h.get<short>();
    t.cy = h.get<short>();
    t.menu = h.nameOrId();
    t.cls = h.nameOrId();
    t.title = h.string();
    // Font fields are present only when the style asks for them; without them the dialog later
    // uses the system font.
    if (t.style & DS_SETFONT) {
        t.hasFont = true;
        t.pointSize = h.get<WORD>();
        if (t.extended) {
            t.weight = h.get<WORD>();
            t.italic = h.get<BYTE>();
            t.charSet = h.get<BYTE>();
        }
        t.face = h.string();
    }
    if (!h.ok()) return std::nullopt;
    for (WORD i = 0; i < count; ++i) {
        // Each item begins on a four-byte boundary.
        h.alignDword();
        Item it;
        if (t.extended) {
            it.helpId = h.get<DWORD>();
            it.exStyle = h.get<DWORD>();
            it.style = h.get<DWORD>();
        } else {
            it.style = h.get<DWORD>();
            it.exStyle = h.get<DWORD>();
        }
        it.x = h.get<short>();
        it.y = h.get<short>();
        it.cx = h.get<short>();
        it.cy = h.get<short>();
        // Control ids are 32 bits in the extended layout and 16 bits in the classic one.
        it.id = t.extended ? h.get<DWORD>() : h.get<WORD>();
        it.cls = h.nameOrId();
        it.title = h.nameOrId();
        // data keeps pointing at the size word, which is what the control receives as its creation
        // parameter.
        const BYTE* extra = h.here();
        WORD extraSize = h.get<WORD>();
        // An item without a class cannot be created, so the whole template is rejected.
        if (!h.ok() || !it.cls.present) return std::nullopt;
        if (extraSize) {
            // The size counts its own word in the extended layout's creation
            // data as Windows reads it; the data follow the word.
            h.skip(extraSize);
            it.data = extra;
        }
        if (!h.ok()) return std::nullopt;
        t.items.push_back(std::move(it));
    }
    return t;
}

// ---- Dialog windows --------------------------------------------------------

// What the dialog class's procedure needs before WM_NCCREATE returns.
struct Pending {
    // Lives on createDialog's stack and reaches the window procedure through lpCreateParams, so it
    // is read only during creation.
    DLGPROC proc;
};

LRESULT dialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        if (WindowPtr w = find(window)) {
            w->dialog = true;
            // Setting DWLP_DLGPROC here, before DefDlgProcW runs, lets the dialog procedure see
            // WM_NCCREATE and every later creation message.
            if (auto* p = static_cast<Pending*>(cs->lpCreateParams))
                SetWindowLongPtrW(window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(p->proc));
        }
    }
    return DefDlgProcW(window, message, wParam, lParam);
}

// The messages whose answer is the result itself.
bool answersItself(UINT message) {
    // For these the dialog procedure's return value is the message result; for any other message a
    // nonzero return only means handled, and DefDlgProcW answers with DWLP_MSGRESULT.
    if (isCtlColor(message)) return true;
    switch (message) {
    case WM_INITDIALOG:
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM:
    case WM_COMPAREITEM:
    case WM_QUERYDRAGICON:
        return true;
    default:
        return false;
    }
}

// Average character width and height of a font on the screen, as Windows
// takes a dialog's base units.
void baseUnits(HFONT font, int& cx, int& cy) {
    // These defaults stay if no screen DC can be made or the measurements fail.
    cx = 8;
    cy = 16;
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICW tm{};
    SIZE sz{};
    static const WCHAR kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (GetTextMetricsW(dc, &tm) && GetTextExtentPoint32W(dc, kAlphabet, 52, &sz) && sz.cx > 0) {
        // The extent of 52 letters divided by 26 is twice the average width; adding one and
        // halving rounds it: an extent of 364 gives 14, then 15 / 2 = 7.
        cx = (sz.cx / 26 + 1) / 2;
        cy = tm.tmHeight > 0 ? tm.tmHeight : cy;
    }
    // The previous font goes back in before the DC is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
}

RECT toPixels(const Window& d, short x, short y, short cx, short cy) {
    // Dialog units are quarters of the base width and eighths of the base height, truncated: with
    // base 7 by 16, x 10 gives 70 / 4 = 17 and y 20 gives 320 / 8 = 40; right and bottom come from
    // x + cx and y + cy, so sizes follow the rounded edges.
    return RECT{x * d.baseX / 4, y * d.baseY / 8, (x + cx) * d.baseX / 4, (y + cy) * d.baseY / 8};
}

} // namespace

std::shared_ptr<WndClass> dialogClass() {
    // Built once and kept for the process; the extra window bytes hold the DWLP slots DefDlgProcW
    // reads.
    static auto* c = [] {
        auto* p = new std::shared_ptr<WndClass>(std::make_shared<WndClass>());
        (*p)->name = u"#32770";
        (*p)->proc = dialogWindowProc;
        (*p)->wndExtra = DLGWINDOWEXTRA;
        (*p)->builtin = true;
        (*p)->style = CS_DBLCLKS;
        return p;
    }();
    return *c;
}

HWND createDialog(HINSTANCE instance, const void* tmpl, size_t size, HWND owner, DLGPROC proc,
                  LPARAM param, int templateId, bool modal, bool asPage) {
    // A null template gives the same failure as one that does not parse.
    std::optional<Template> t = tmpl ? parse(tmpl, size) : std::nullopt;
    if (!t) {
        logf("template", "dialog template %d does not parse", templateId);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Dialogs are always made of the #32770 class, so a template naming another class is refused.
    if (t->cls.present) {
        logf("template", "dialog template %d names a class of its own", templateId);
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (owner && !isDesktop(owner) && !findOwn(owner, "CreateDialog")) return nullptr;
    HFONT font = nullptr;
    if (t->hasFont) {
        // Points become pixels at 96 per inch, rounded: 8 points gives (768 + 36) / 72 = 11, and
        // the negative height asks for that character height.
        font = CreateFontW(-(int)((t->pointSize * 96 + 36) / 72), 0, 0, 0, t->weight, t->italic, 0,
                           0, t->charSet, 0, 0, 0, 0, t->face.c_str());
    }
    Pending pending{proc};
    // The dialog stays hidden until its controls exist and WM_INITDIALOG has run.
    DWORD style = t->style & ~WS_VISIBLE;
    // As a page the dialog loses its popup frame and becomes a child control of its owner.
    if (asPage)
        style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME)) |
                WS_CHILD | DS_CONTROL;
    HWND parent = owner && !isDesktop(owner) ? owner : nullptr;
    // Made at zero size: the base units, and so the rectangle, are known only once the font
    // exists, and are set right after.
    HWND d = CreateWindowExW(t->exStyle, u"#32770", t->title.c_str(), style, 0, 0, 0, 0, parent,
                             nullptr, instance, &pending);
    WindowPtr w = d ? find(d) : nullptr;
    if (!w) {
        if (font) DeleteObject(font);
        return nullptr;
    }
    w->modal = modal;
    w->templateId = templateId;
    w->ownedFont = font;
    w->instance = instance;
    baseUnits(font, w->baseX, w->baseY);
    RECT r = toPixels(*w, t->x, t->y, t->cx, t->cy);
    w->rect = r;
    HFONT used = font ? font : reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    w->font = used;
    send(d, WM_SETFONT, (WPARAM)used, FALSE);
    // The loop checks after each step whether the dialog still exists, since creating or sending
    // to a control can run code that destroys it.
    for (const Item& it : t->items) {
        if (!find(d)) return nullptr;
        // A class given by number is mapped to a predefined class name; an empty name means the
        // number is unknown.
        std::u16string cls(it.cls.isId ? predefinedClassName(it.cls.id)
                                       : std::u16string_view(it.cls.name));
        if (cls.empty()) {
            logf("template", "dialog template %d: item %u of an unknown class number", templateId,
                 it.id);
            DestroyWindow(d);
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        RECT ir = toPixels(*w, it.x, it.y, it.cx, it.cy);
        LPCWSTR title = !it.title.present ? u"" : it.title.arg();
        // The id goes in as the menu handle cut to 16 bits, and the creation data, size word
        // first, as the creation parameter.
        HWND c = CreateWindowExW(it.exStyle, cls.c_str(), title, it.style | WS_CHILD, ir.left,
                                 ir.top, ir.right - ir.left, ir.bottom - ir.top, d,
                                 reinterpret_cast<HMENU>((UINT_PTR)(WORD)it.id), instance,
                                 const_cast<BYTE*>(it.data));
        if (!c) {
            // With DS_NOFAILCREATE a control that fails is left out and the rest still get made.
            if (t->style & DS_NOFAILCREATE) continue;
            logf("template", "dialog template %d: item %u could not be made", templateId, it.id);
            if (find(d)) DestroyWindow(d);
            return nullptr;
        }
        send(c, WM_SETFONT, (WPARAM)used, FALSE);
    }
    if (!find(d)) return nullptr;
    // WM_INITDIALOG gets the first tab stop; a nonzero answer asks for focus, and the tab stop is
    // looked up again because the procedure may have changed the controls.
    HWND first = firstTabStop(d);
    if (send(d, WM_INITDIALOG, (WPARAM)first, param) && find(d)) {
        first = firstTabStop(d);
        if (first) setFocus(first);
    }
    if (!find(d)) return nullptr;
    // A sheet shows its pages itself, when they are activated.
    if ((t->style & WS_VISIBLE) && !asPage) ShowWindow(d, SW_SHOW);
    return find(d) ? d : nullptr;
}

// Gives a template's size in pixels without making a window; a font made only to measure is
// deleted at once.
bool templatePixels(const void* tmpl, size_t size, SIZE& px) {
    std::optional<Template> t = tmpl ? parse(tmpl, size) : std::nullopt;
    if (!t) return false;
    HFONT font = nullptr;
    if (t->hasFont)
        font = CreateFontW(-(int)((t->pointSize * 96 + 36) / 72), 0, 0, 0, t->weight, t->italic, 0,
                           0, t->charSet, 0, 0, 0, 0, t->face.c_str());
    int bx = 8, by = 16;
    baseUnits(font, bx, by);
    if (font) DeleteObject(font);
    px.cx = t->cx * bx / 4;
    px.cy = t->cy * by / 8;
    return true;
}

bool templateCaption(const void* tmpl, size_t size, std::u16string& caption) {
    std::optional<Template> t = tmpl ? parse(tmpl, size) : std::nullopt;
    if (!t) return false;
    caption = t->title;
    return true;
}

// ---- Modal runs --------------------------------------------------------------

std::vector<HWND>& modalStack() {
    // One stack per thread, so nested modal runs on a thread see their depth.
    thread_local std::vector<HWND> stack;
    return stack;
}

namespace {

struct Script {
    STANDIN_MODAL_SCRIPT fn = nullptr;
    void* context = nullptr;
};
std::mutex g_scriptLock;
// Used for any template without a script of its own, including indirect templates, whose id is 0.
Script g_script;
std::map<int, Script>& scriptsFor() {
    static auto* m = new std::map<int, Script>;
    return *m;
}

// A script for the template id wins over the general one; a copy is returned so the lock is not
// held while it runs.
Script scriptOf(int templateId) {
    std::lock_guard<std::mutex> g(g_scriptLock);
    if (templateId) {
        auto it = scriptsFor().find(templateId);
        if (it != scriptsFor().end()) return it->second;
    }
    return g_script;
}

// A window already destroyed counts as ended.
bool ended(HWND window) {
    WindowPtr w = find(window);
    return !w || w->ended;
}

} // namespace

// Returns the EndDialog result, or -1 if the window is gone or could not be made to close; the
// window is always destroyed before return if it still exists.
INT_PTR runModal(HWND window, HWND owner, int kind) {
    WindowPtr w = find(window);
    if (!w) return -1;
    w->modal = true;
    // The owner is enabled again at the end only if it was enabled before.
    bool reenable = owner && IsWindowEnabled(owner);
    if (owner) EnableWindow(owner, FALSE);
    modalStack().push_back(window);
    // A dialog already ended, for instance by EndDialog in WM_INITDIALOG, is never shown.
    if (find(window) && !w->ended) ShowWindow(window, SW_SHOW);
    pump();
    if (!ended(window)) {
        Script s = scriptOf(w->templateId);
        if (s.fn) {
            // The script learns the kind of modal window, its template and how deep the nesting
            // is, this window included.
            STANDIN_MODAL_INFO info{kind, w->templateId, modalStack().size()};
            s.fn(window, &info, s.context);
        }
        pump();
    }
    if (!ended(window)) {
        // Left open: the user declines, as with Esc.
        send(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
             (LPARAM)dialogItem(window, IDCANCEL));
        pump();
    }
    INT_PTR result = -1;
    // w is still held here, so ended and endResult can be read even though the window may have
    // been destroyed.
    if (find(window) && w->ended) {
        result = w->endResult;
    } else {
        logf("trap", "modal window %p (template %d) would not close", (void*)window, w->templateId);
    }
    auto& m = modalStack();
    // Removes this window wherever it stands in the stack, not only from the top.
    m.erase(std::remove(m.begin(), m.end(), window), m.end());
    if (reenable && find(owner)) EnableWindow(owner, TRUE);
    if (find(window)) DestroyWindow(window);
    return result;
}

} // namespace u32

using namespace u32;

namespace {

// The resource of a template, bounded by its size.
const void* findTemplate(HINSTANCE instance, LPCWSTR name, size_t& size, int& id) {
    // An integer resource name doubles as the template id for scripts and logs; a string name
    // gives 0.
    id = IS_INTRESOURCE(name) ? (int)(ULONG_PTR)name : 0;
    HRSRC res = FindResourceW(instance, name, RT_DIALOG);
    if (!res) return nullptr;
    // The resource size bounds the parse, so a template that runs past it is rejected.
    size = SizeofResource(instance, res);
    HGLOBAL data = LoadResource(instance, res);
    return data ? LockResource(data) : nullptr;
}

} // namespace

QOVA_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                                 LPARAM param) {
    size_t size = 0;
    int id = 0;
    const void* t = findTemplate(instance, templateName, size, id);
    if (!t) return nullptr;
    return createDialog(instance, t, size, owner, proc, param, id, false);
}

QOVA_API HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner,
                                         DLGPROC proc, LPARAM param) {
    // No size comes with an indirect template, so the bound given is large and the template's own
    // counts and terminators end the read.
    return createDialog(instance, tmpl, SIZE_MAX / 2, owner, proc, param, 0, false);
}

namespace {

INT_PTR modal(HINSTANCE instance, const void* t, size_t size, int id, HWND owner, DLGPROC proc,
              LPARAM param) {
    // A desktop owner counts as none; any other owner must be a window this code knows.
    if (owner && !isDesktop(owner) && !findOwn(owner, "DialogBox")) return -1;
    if (isDesktop(owner)) owner = nullptr;
    // The owner of a modal window is a top-level window: the one a child
    // given as owner belongs to.
    for (WindowPtr o = owner ? find(owner) : nullptr; o && o->parent; o = find(o->parent))
        owner = o->parent;
    HWND d = createDialog(instance, t, size, owner, proc, param, id, true);
    if (!d) return -1;
    return runModal(d, owner, STANDIN_MODAL_DIALOG);
}

} // namespace

QOVA_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                                 LPARAM param) {
    size_t size = 0;
    int id = 0;
    const void* t = findTemplate(instance, templateName, size, id);
    if (!t) return -1;
    return modal(instance, t, size, id, owner, proc, param);
}

QOVA_API INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner,
                                         DLGPROC proc, LPARAM param) {
    if (!tmpl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return modal(instance, tmpl, SIZE_MAX / 2, 0, owner, proc, param);
}

// Marks the dialog ended and stores its result; runModal reads both and destroys the window.
QOVA_API BOOL EndDialog(HWND dialog, INT_PTR result) {
    WindowPtr w = findOwn(dialog, "EndDialog");
    if (!w) return FALSE;
    w->ended = true;
    w->endResult = result;
    // The dialog goes out of sight at once; it is destroyed when control
    // returns to its modal loop.
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

QOVA_API LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = find(dialog);
    if (!w) return 0;
    // The procedure comes from DWLP_DLGPROC, set during WM_NCCREATE, so a dialog without one gets
    // only the default handling.
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
    INT_PTR r = proc ? proc(dialog, message, wParam, lParam) : 0;
    // If the procedure destroyed the dialog, only a self-answering message keeps the procedure's
    // value.
    if (!find(dialog)) return answersItself(message) ? r : 0;
    // A nonzero return from the procedure means handled, and no default handling follows.
    if (r) return answersItself(message) ? r : GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
    switch (message) {
    case WM_INITDIALOG:
        return 0;
    case WM_CLOSE:
        send(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
             (LPARAM)dialogItem(dialog, IDCANCEL));
        return 0;
    case DM_GETDEFID:
        // Zero means no default button; otherwise the low word is the id and the high word
        // DC_HASDEFID.
        return w->defId ? MAKELONG(w->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        w->defId = (int)wParam;
        return TRUE;
    case WM_NCCREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETFONT:
    case WM_GETFONT:
    case WM_SETCURSOR:
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        return DefWindowProcW(dialog, message, wParam, lParam);
    default:
        return isCtlColor(message) ? DefWindowProcW(dialog, message, wParam, lParam) : 0;
    }
}

QOVA_API BOOL MapDialogRect(HWND dialog, RECT* r) {
    WindowPtr w = find(dialog);
    if (!w || !r) return FALSE;
    // Only windows made of the dialog class have base units; a rectangle of 4 by 8 dialog units
    // with base 7 by 16 becomes 7 by 16 pixels.
    if (!w->dialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *r = RECT{r->left * w->baseX / 4, r->top * w->baseY / 8, r->right * w->baseX / 4,
              r->bottom * w->baseY / 8};
    return TRUE;
}

QOVA_API LONG GetDialogBaseUnits(void) {
    // Measured once with the system font; later calls return the same value.
    static LONG units = [] {
        int cx, cy;
        baseUnits(nullptr, cx, cy);
        return MAKELONG(cx, cy);
    }();
    return units;
}

namespace {

// Records each GetDlgItem lookup that found no control, for reading back through the
// Standin_DlgItemMiss functions.
standin::MissLog<STANDIN_DLGITEM_MISS>& dlgItemMisses() {
    static standin::MissLog<STANDIN_DLGITEM_MISS> log;
    return log;
}

} // namespace

QOVA_API void Standin_ResetDlgItemMisses(void) {
    dlgItemMisses().reset();
}

QOVA_API size_t Standin_DlgItemMissCount(void) {
    return dlgItemMisses().count();
}

QOVA_API BOOL Standin_DlgItemMiss(size_t index, STANDIN_DLGITEM_MISS* out) {
    return dlgItemMisses().read(index, [&](const STANDIN_DLGITEM_MISS& m) {
        if (out) *out = m;
    });
}

HWND u32::dialogItem(HWND dialog, int id) {
    // Searches only the dialog's direct children, under the table lock, and records no miss, so
    // internal lookups such as the IDCANCEL button stay quiet.
    std::lock_guard<std::recursive_mutex> g(tableLock());
    Window* w = peek(dialog);
    if (!w) return nullptr;
    for (HWND c : w->children) {
        Window* x = peek(c);
        // Only the low 16 bits of both ids are compared, so id 0x10001 finds control 1.
        if (x && (int)(WORD)x->id == (int)(WORD)id) return c;
    }
    return nullptr;
}

QOVA_API HWND GetDlgItem(HWND dialog, int id) {
    WindowPtr w = find(dialog);
    if (!w) return nullptr;
    if (HWND c = dialogItem(dialog, id)) return c;
    logf("dlgitem", "no control %d in %p (template %d)", id, (void*)dialog, w->templateId);
    // Each miss records the dialog, its template and the id asked for.
    dlgItemMisses().note({dialog, w->templateId, id});
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

QOVA_API int GetDlgCtrlID(HWND window) {
    std::lock_guard<std::recursive_mutex> g(tableLock());
    Window* w = peek(window);
    // A window without a parent has no control id, so 0.
    return w && w->parent ? (int)w->id : 0;
}

QOVA_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam,
                                     LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessageW(c, message, wParam, lParam) : 0;
}

QOVA_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextW(c, text) : FALSE;
}

QOVA_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
    // The buffer is emptied first, so a missing control leaves an empty string.
    if (buffer && size > 0) buffer[0] = 0;
    HWND c = GetDlgItem(dialog, id);
    return c ? (UINT)GetWindowTextW(c, buffer, size) : 0;
}

QOVA_API BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // Sixteen units hold the longest result, eleven characters for -2147483648, plus the
    // terminator.
    WCHAR buf[16];
    wsprintfW(buf, isSigned ? u"%d" : u"%u", value);
    return SetDlgItemTextW(dialog, id, buf);
}

// Accepts blanks, an optional sign and digits, then blanks; any other text, no digits or a value
// out of range gives 0 with ok FALSE.
QOVA_API UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned) {
    if (ok) *ok = FALSE;
    WCHAR buf[64];
    HWND c = GetDlgItem(dialog, id);
    if (!c) return 0;
    GetWindowTextW(c, buf, 64);
    const WCHAR* p = buf;
    while (*p == u' ' || *p == u'\t')
        ++p;
    bool negative = false;
    // A minus counts only when signed; unsigned text starting with one fails the digit check
    // below.
    if (*p == u'-' && isSigned) {
        negative = true;
        ++p;
    } else if (*p == u'+') {
        ++p;
    }
    if (*p < u'0' || *p > u'9') return 0;
    long long v = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        v = v * 10 + (*p - u'0');
        // Stopping once past 32 bits keeps the sum from overflowing.
        if (v > 0xFFFFFFFFLL) return 0;
    }
    while (*p == u' ' || *p == u'\t')
        ++p;
    if (*p) return 0;
    if (negative) v = -v;
    // Signed values must fit an int and unsigned ones a UINT: -5 passes and comes back as the UINT
    // 0xFFFFFFFB.
    if (isSigned ? (v < INT_MIN || v > INT_MAX) : v > UINT_MAX) return 0;
    if (ok) *ok = TRUE;
    return (UINT)v;
}

QOVA_API void Standin_SetModalScript(STANDIN_MODAL_SCRIPT script, void* context) {
    std::lock_guard<std::mutex> g(g_scriptLock);
    g_script = Script{script, context};
    // Clearing the general script clears every per-template script too.
    if (!script) scriptsFor().clear();
}

QOVA_API void Standin_SetModalScriptFor(int templateId, STANDIN_MODAL_SCRIPT script,
                                        void* context) {
    std::lock_guard<std::mutex> g(g_scriptLock);
    // A null script removes the template's own script, so the general one applies again.
    if (script)
        scriptsFor()[templateId] = Script{script, context};
    else
        scriptsFor().erase(templateId);
}
