// The common controls beside the up-down control: tool tips, tree views and
// list views in report view, with the notifications Windows sends and the
// user's actions on them. Programmatic changes notify only where Windows
// does (README): selection through TVM_SELECTITEM, item states through
// LVM_SETITEMSTATE, and deletions.
#include "lists_internal.h"
#include "standin/user32.h"
#include "win/gdi32.h"

#include <algorithm>
#include <functional>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>

namespace u32 {

// Answers the parent's reply, or 0 when the control, its parent handle or the parent window is
// gone. Callers that take a non-zero reply as a refusal then go ahead.
LRESULT notifyCode(HWND control, NMHDR& header, UINT code) {
    WindowPtr w = find(control);
    if (!w || !w->parent || !find(w->parent)) return 0;
    header.hwndFrom = control;
    header.idFrom = w->id;
    header.code = code;
    return send(w->parent, WM_NOTIFY, (WPARAM)w->id, (LPARAM)&header);
}

namespace {

// The longest text kept for a tree item, a column title or a list cell. Longer texts are cut by
// boundedText.
constexpr size_t kCellMax = 32767;

// Copies a text and its terminator into a caller's buffer of `size` units;
// answers the characters copied.
int copyOut(const std::u16string& text, LPWSTR out, int size) {
    // A null buffer or a size of 0 or less copies nothing. "Hello" into 3 units gives "He" and
    // answers 2.
    if (!out || size <= 0) return 0;
    size_t n = std::min(text.size(), (size_t)size - 1);
    std::memcpy(out, text.data(), n * sizeof(WCHAR));
    out[n] = 0;
    return (int)n;
}

// Creates the control's state on the first message that reaches it, and refreshes `w`. Every
// handler here calls it again after a send, because a notified parent may destroy the window and
// leave an older pointer dangling.
template <class T> T* stateIf(HWND window, std::u16string_view cls, WindowPtr& w) {
    w = find(window);
    if (!w || !isClass(*w, cls)) return nullptr;
    if (!w->control) w->control = std::make_unique<T>();
    return static_cast<T*>(w->control.get());
}

// ---- Tool tips -----------------------------------------------------------------

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    std::u16string text;
    // Zero means the tool has no resource text, so setToolText clears it before deciding.
    UINT resource = 0; // a string resource of hinst instead of the text
    // A callback tool's text is asked of its owner with TTN_GETDISPINFOW each time it shows.
    bool callback = false;
    LPARAM lParam = 0;
};

struct TipState : ControlState {
    std::vector<Tool> tools;
    bool active = true;
    // Indexed by the TTDT_* values in the order the comment gives.
    int delays[4] = {500, 100, 5000, 500}; // automatic, reshow, autopop, initial
    // An index into tools, or -1. TTM_DELTOOLW keeps it pointing at the same tool when an earlier
    // tool is removed.
    int shown = -1;                        // the tool whose tip shows
};

std::mutex g_shownLock;
// Every tip text shown, across all tips and threads, for tests to read. It is guarded by
// g_shownLock and emptied only by resetCommonControls. It is allocated once and never freed, so it
// outlives static destruction.
std::vector<std::u16string>& shownTexts() {
    static auto* v = new std::vector<std::u16string>;
    return *v;
}

// A TOOLINFOW must reach at least up to lParam. lParam itself is read only when cbSize goes past
// its offset.
constexpr size_t kToolInfoMin = offsetof(TOOLINFOW, lParam);

// A tool is known by its window and id, as TTM_DELTOOLW and TTM_UPDATETIPTEXTW match it.
bool sameTool(const Tool& t, const TOOLINFOW& ti) {
    return t.hwnd == ti.hwnd && t.id == ti.uId;
}

void setToolText(Tool& t, const TOOLINFOW& ti) {
    t.text.clear();
    t.resource = 0;
    // The callback sentinel is tested before IS_INTRESOURCE and the string copy, so it is never
    // read as text. A null text leaves the tool with no text at all.
    t.callback = ti.lpszText == LPSTR_TEXTCALLBACKW;
    t.hinst = ti.hinst;
    if (t.callback || !ti.lpszText) return;
    if (IS_INTRESOURCE(ti.lpszText)) {
        t.resource = (UINT)(ULONG_PTR)ti.lpszText;
        return;
    }
    t.text = boundedText(ti.lpszText, QOVA_TOOLTIP_TEXT_MAX);
}

std::u16string loadString(HINSTANCE module, UINT id) {
    const WCHAR* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource's own text and answers
    // its length. That text need not end with a zero, so the length bounds the copy, and a failure
    // gives an empty text.
    int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    return n > 0 && text ? std::u16string(text, (size_t)n) : std::u16string();
}

void popTip(HWND tip, TipState& s) {
    if (s.shown < 0 || s.shown >= (int)s.tools.size()) {
        s.shown = -1;
        return;
    }
    // The tool is copied and `shown` cleared before TTN_POP, so the owner may add or delete tools,
    // or pop again, without harm.
    Tool t = s.tools[(size_t)s.shown];
    s.shown = -1;
    NMHDR h{tip, t.id, TTN_POP};
    if (t.hwnd && find(t.hwnd)) send(t.hwnd, WM_NOTIFY, (WPARAM)t.id, (LPARAM)&h);
}

// The text a tool's owner gives for a callback tool: through lpszText up to
// the maximum, or the 80 units of szText up to their terminator or end.
std::u16string callbackText(HWND tip, const Tool& t) {
    NMTTDISPINFOW nm{};
    nm.hdr = NMHDR{tip, t.id, TTN_GETDISPINFOW};
    // The owner may fill szText, point lpszText at its own text, or give a resource id with hinst.
    nm.lpszText = nm.szText;
    nm.uFlags = t.flags;
    nm.lParam = t.lParam;
    // A tool whose window is gone gets an empty text, which shows no tip.
    if (!t.hwnd || !find(t.hwnd)) return u"";
    send(t.hwnd, WM_NOTIFY, (WPARAM)t.id, (LPARAM)&nm);
    // A resource id without hinst is not loaded and ends as an empty text below.
    if (nm.lpszText && IS_INTRESOURCE(nm.lpszText) && nm.hinst)
        return loadString(nm.hinst, (UINT)(ULONG_PTR)nm.lpszText);
    if (!nm.lpszText || nm.lpszText == nm.szText) {
        size_t n = 0;
        // At most 80 units are read, because the owner need not end szText with a zero.
        while (n < 80 && nm.szText[n])
            ++n;
        return std::u16string(nm.szText, n);
    }
    if (nm.lpszText == LPSTR_TEXTCALLBACKW || IS_INTRESOURCE(nm.lpszText)) return u"";
    return boundedText(nm.lpszText, QOVA_TOOLTIP_TEXT_MAX);
}

void showTip(HWND tip, TipState& s, size_t index) {
    // A copy, because the callback's owner may change the tool list while it answers.
    Tool t = s.tools[index];
    std::u16string text = t.callback   ? callbackText(tip, t)
                          : t.resource ? loadString(t.hinst, t.resource)
                                       : t.text;
    WindowPtr w = find(tip);
    if (!w || text.empty()) return; // an empty text shows no tip
    {
        std::lock_guard<std::mutex> g(g_shownLock);
        // Recorded before TTN_SHOW, so a test sees the text even if the owner's handler pops the
        // tip again.
        shownTexts().push_back(text);
    }
    w->text = text;
    s.shown = (int)index;
    NMHDR h{tip, t.id, TTN_SHOW};
    if (t.hwnd && find(t.hwnd)) send(t.hwnd, WM_NOTIFY, (WPARAM)t.id, (LPARAM)&h);
}

} // namespace

LRESULT toolTipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w;
    TipState* s = stateIf<TipState>(window, TOOLTIPS_CLASSW, w);
    if (!s) return DefWindowProcW(window, message, wParam, lParam);
    // The messages about one tool carry its TOOLINFOW.
    bool toolMessage =
        message == TTM_ADDTOOLW || message == TTM_DELTOOLW || message == TTM_UPDATETIPTEXTW;
    auto* ti = toolMessage ? reinterpret_cast<const TOOLINFOW*>(lParam) : nullptr;
    // Only the messages about one tool read lParam as a TOOLINFOW, and only a large enough one is
    // used.
    bool infoOk = ti && ti->cbSize >= kToolInfoMin;
    switch (message) {
    case TTM_ADDTOOLW: {
        if (!infoOk) return FALSE;
        Tool t;
        t.flags = ti->uFlags;
        t.hwnd = ti->hwnd;
        t.id = ti->uId;
        t.rect = ti->rect;
        t.lParam = ti->cbSize > offsetof(TOOLINFOW, lParam) ? ti->lParam : 0;
        setToolText(t, *ti);
        // A second add with the same window and id adds another tool: TTM_DELTOOLW removes the
        // first match, and TTM_UPDATETIPTEXTW updates all of them.
        s->tools.push_back(std::move(t));
        return TRUE;
    }
    case TTM_DELTOOLW:
        if (!infoOk) return 0;
        for (size_t i = 0; i < s->tools.size(); ++i)
            if (sameTool(s->tools[i], *ti)) {
                // A shown tool pops with TTN_POP before it goes. A later shown tool's index moves
                // down with the erase.
                if (s->shown == (int)i) popTip(window, *s);
                if (s->shown > (int)i) --s->shown;
                s->tools.erase(s->tools.begin() + (ptrdiff_t)i);
                break;
            }
        return 0;
    case TTM_UPDATETIPTEXTW:
        if (!infoOk) return 0;
        for (Tool& t : s->tools)
            if (sameTool(t, *ti)) setToolText(t, *ti);
        return 0;
    case TTM_GETTOOLCOUNT:
        return (LRESULT)s->tools.size();
    case TTM_ACTIVATE:
        s->active = wParam != 0;
        if (!s->active) popTip(window, *s);
        return 0;
    case TTM_POP:
        popTip(window, *s);
        return 0;
    case TTM_SETDELAYTIME: {
        // The delay is a signed 16-bit value. A negative one restores the default.
        int ms = (SHORT)LOWORD(lParam);
        switch (wParam) {
        case TTDT_AUTOMATIC:
            if (ms < 0) ms = 500;
            // One automatic time sets the others: 400 ms gives an initial delay of 400, an autopop
            // of 4000 and a reshow of 80.
            s->delays[TTDT_AUTOMATIC] = s->delays[TTDT_INITIAL] = ms;
            s->delays[TTDT_AUTOPOP] = ms * 10;
            s->delays[TTDT_RESHOW] = ms / 5;
            break;
        case TTDT_RESHOW:
        case TTDT_AUTOPOP:
        case TTDT_INITIAL: {
            static const int kDefault[4] = {500, 100, 5000, 500};
            s->delays[wParam] = ms < 0 ? kDefault[wParam] : ms;
            break;
        }
        default:
            break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        // An index outside the four delays answers 0.
        return wParam < 4 ? s->delays[wParam] : 0;
    case WM_DESTROY:
        // The tools go without TTN_POP to their owners.
        s->tools.clear();
        s->shown = -1;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// ---- Tree views ------------------------------------------------------------------

namespace {

struct Node {
    // The id is also the item's HTREEITEM. A parent of 0 marks a root, and kids keep the display
    // order.
    uintptr_t id = 0;
    uintptr_t parent = 0;
    std::vector<uintptr_t> kids;
    std::u16string text;
    LPARAM param = 0;
    UINT state = 0;
    int children = -1; // cChildren as given, -1 when the children decide
    int image = 0, selImage = 0;
};

// Handles are numbers never used twice, so a stale one finds nothing.
std::atomic<uintptr_t> g_nextNode{0x10};

struct TreeState : ControlState {
    // Items are kept by id, and roots keeps the top level in display order.
    std::map<uintptr_t, Node> nodes;
    std::vector<uintptr_t> roots;
    uintptr_t selected = 0;
    // g_items counts the live items of all trees and list views. A destroyed state takes off
    // whatever it still holds.
    ~TreeState() override { g_items -= (long)nodes.size(); }
    // A stale or unknown handle, TVI_ROOT included, finds nothing.
    Node* at(HTREEITEM h) {
        auto it = nodes.find(reinterpret_cast<uintptr_t>(h));
        return it == nodes.end() ? nullptr : &it->second;
    }
    // The vector the item sits in: its parent's kids, or the roots.
    std::vector<uintptr_t>& siblings(const Node& n) {
        return n.parent ? nodes.at(n.parent).kids : roots;
    }
};

HTREEITEM handle(uintptr_t id) {
    return reinterpret_cast<HTREEITEM>(id);
}
// Null and TVI_ROOT both name the top level.
bool isRootKey(HTREEITEM h) {
    return !h || h == TVI_ROOT;
}
// A positive cChildren promises children before any are inserted.
bool hasChildren(const Node& n) {
    return n.children > 0 || !n.kids.empty();
}

// The snapshot a notification carries: handle, all 16 state bits and lParam, with no text.
TVITEMW itemOf(const Node& n) {
    TVITEMW t{};
    t.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    t.hItem = handle(n.id);
    t.state = n.state;
    t.stateMask = 0xFFFF;
    t.lParam = n.param;
    return t;
}

LRESULT treeNotify(HWND tree, UINT code, UINT action, const Node* oldItem, const Node* newItem) {
    NMTREEVIEWW nm{};
    nm.action = action;
    if (oldItem) nm.itemOld = itemOf(*oldItem);
    if (newItem) nm.itemNew = itemOf(*newItem);
    return notifyCode(tree, nm.hdr, code);
}

// TVIS_SELECTED is removed from both mask and state, so only selectNode changes the selection. A
// stateMask and state of TVIS_SELECTED | TVIS_BOLD set only bold.
void applyItem(Node& n, const TVITEMW& t) {
    if (t.mask & TVIF_TEXT) n.text = boundedText(t.pszText, kCellMax);
    if (t.mask & TVIF_PARAM) n.param = t.lParam;
    if (t.mask & TVIF_STATE)
        n.state =
            (n.state & ~(t.stateMask & ~TVIS_SELECTED)) | (t.state & t.stateMask & ~TVIS_SELECTED);
    if (t.mask & TVIF_CHILDREN) n.children = t.cChildren;
    if (t.mask & TVIF_IMAGE) n.image = t.iImage;
    if (t.mask & TVIF_SELECTEDIMAGE) n.selImage = t.iSelectedImage;
}

HTREEITEM insertNode(TreeState& s, const TVINSERTSTRUCTW& is) {
    uintptr_t parent = 0;
    if (!isRootKey(is.hParent)) {
        Node* p = s.at(is.hParent);
        // An unknown parent inserts nothing and answers null.
        if (!p) return nullptr;
        parent = p->id;
    }
    Node n;
    // Ids start at 0x11 and only grow, so no handle is ever reused.
    n.id = g_nextNode += 1;
    n.parent = parent;
    applyItem(n, is.item);
    std::vector<uintptr_t>& sib = parent ? s.nodes.at(parent).kids : s.roots;
    size_t place;
    HTREEITEM after = is.hInsertAfter;
    if (after == TVI_FIRST) {
        place = 0;
    } else if (after == TVI_LAST || !after) {
        place = sib.size();
    } else if (after == TVI_SORT) {
        // The item goes after every sibling whose text compares less than or equal, so equal texts
        // keep their order of insertion. Inserting "b" among "a" and "c" gives place 1.
        place = 0;
        while (place < sib.size() && compareText(s.nodes.at(sib[place]).text, n.text) <= 0)
            ++place;
    } else {
        auto it = std::find(sib.begin(), sib.end(), reinterpret_cast<uintptr_t>(after));
        // An hInsertAfter that is not a sibling under this parent inserts nothing.
        if (it == sib.end()) return nullptr; // not a child of that parent
        place = (size_t)(it - sib.begin()) + 1;
    }
    uintptr_t id = n.id;
    sib.insert(sib.begin() + (ptrdiff_t)place, id);
    // Adding to the std::map leaves the `sib` reference into another node's kids valid.
    s.nodes.emplace(id, std::move(n));
    ++g_items;
    return handle(id);
}

// The items in display order, each with its depth; `expandedOnly` skips the
// children of collapsed items.
void walk(TreeState& s, const std::vector<uintptr_t>& level, int depth, bool expandedOnly,
          std::vector<std::pair<uintptr_t, int>>& out) {
    // Depth-first, each item before its children, with roots at depth 0.
    for (uintptr_t id : level) {
        const Node& n = s.nodes.at(id);
        out.emplace_back(id, depth);
        if (!expandedOnly || (n.state & TVIS_EXPANDED))
            walk(s, n.kids, depth + 1, expandedOnly, out);
    }
}

// True when the item is the root itself or lies under it.
bool within(TreeState& s, uintptr_t item, uintptr_t root) {
    for (uintptr_t at = item; at; at = s.nodes.at(at).parent)
        if (at == root) return true;
    return false;
}

// Selects an item (0: none) with TVN_SELCHANGING first, which may refuse,
// then TVN_SELCHANGED.
bool selectNode(HWND tree, uintptr_t id, UINT action) {
    WindowPtr w;
    TreeState* s = stateIf<TreeState>(tree, WC_TREEVIEWW, w);
    if (!s) return false;
    // Selecting the item already selected succeeds without notifications.
    if (s->selected == id) return true;
    // The notifications carry copies, because the parent's handlers may change or delete these
    // items.
    Node before = s->selected ? s->nodes.at(s->selected) : Node{};
    Node after = id ? s->nodes.at(id) : Node{};
    // A non-zero answer to TVN_SELCHANGINGW refuses the change.
    if (treeNotify(tree, TVN_SELCHANGINGW, action, s->selected ? &before : nullptr,
                   id ? &after : nullptr))
        return false;
    if (!(s = stateIf<TreeState>(tree, WC_TREEVIEWW, w))) return false;
    // The target may have been deleted while the parent answered.
    if (id && !s->nodes.count(id)) return false;
    if (s->selected && s->nodes.count(s->selected))
        s->nodes.at(s->selected).state &= ~TVIS_SELECTED;
    s->selected = id;
    if (id) {
        Node& n = s->nodes.at(id);
        n.state |= TVIS_SELECTED;
        // The selected item shows: its ancestors open.
        for (uintptr_t p = n.parent; p; p = s->nodes.at(p).parent)
            s->nodes.at(p).state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        after = n;
    }
    if (s->selected) before.state &= ~TVIS_SELECTED;
    treeNotify(tree, TVN_SELCHANGEDW, action, before.id ? &before : nullptr, id ? &after : nullptr);
    return true;
}

// Deletes an item and its subtree, children first, each with TVN_DELETEITEMW;
// 0 deletes every item.
void deleteNodes(HWND tree, uintptr_t root) {
    WindowPtr w;
    TreeState* s = stateIf<TreeState>(tree, WC_TREEVIEWW, w);
    if (!s) return;
    // When the selection lies in the doomed subtree, it moves first, with the usual notifications.
    if (root && s->selected && within(*s, s->selected, root)) {
        // The selection moves to a neighbour: the next sibling, else the
        // previous one, else the parent.
        const Node& r = s->nodes.at(root);
        const auto& sib = s->siblings(r);
        auto it = std::find(sib.begin(), sib.end(), root);
        // For a root with no siblings, r.parent is 0, which clears the selection.
        uintptr_t next = it + 1 != sib.end() ? *(it + 1) : it != sib.begin() ? *(it - 1) : r.parent;
        // Refused, the selection simply goes with the item.
        selectNode(tree, next, TVC_UNKNOWN);
        // The selection's handlers may already have deleted the subtree.
        if (!(s = stateIf<TreeState>(tree, WC_TREEVIEWW, w)) || !s->nodes.count(root)) return;
    }
    // Deleting everything clears the selection without notifying.
    if (!root) s->selected = 0;
    std::vector<std::pair<uintptr_t, int>> order;
    if (root)
        walk(*s, std::vector<uintptr_t>{root}, 0, false, order);
    else
        walk(*s, s->roots, 0, false, order);
    // Reversed preorder deletes children before their parent. A with kids B and C is walked A, B,
    // C and deleted C, B, A.
    std::reverse(order.begin(), order.end());
    for (auto& [id, depth] : order) {
        (void)depth;
        // Each item is looked up afresh, because every TVN_DELETEITEMW may delete others or the
        // tree itself.
        if (!(s = stateIf<TreeState>(tree, WC_TREEVIEWW, w)) || !s->nodes.count(id)) continue;
        Node gone = s->nodes.at(id);
        treeNotify(tree, TVN_DELETEITEMW, 0, &gone, nullptr);
        if (!(s = stateIf<TreeState>(tree, WC_TREEVIEWW, w)) || !s->nodes.count(id)) continue;
        Node& n = s->nodes.at(id);
        auto& sib = s->siblings(n);
        sib.erase(std::remove(sib.begin(), sib.end(), id), sib.end());
        for (uintptr_t k : n.kids)
            if (s->nodes.count(k)) s->nodes.at(k).parent = 0; // already gone
        if (s->selected == id) s->selected = 0;
        s->nodes.erase(id);
        --g_items;
    }
}

bool expandNode(Node& n, UINT code) {
    bool open = n.state & TVIS_EXPANDED;
    // Only the low two bits count: TVE_COLLAPSE 1, TVE_EXPAND 2, TVE_TOGGLE 3. A code of 0 changes
    // nothing.
    bool want = (code & 3u) == TVE_TOGGLE ? !open : (code & 3u) == TVE_EXPAND;
    if ((code & 3u) == 0) return false;
    // Opening an item without children fails. Closing always succeeds and keeps TVIS_EXPANDEDONCE.
    if (want && !hasChildren(n)) return false;
    if (want)
        n.state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else
        n.state &= ~TVIS_EXPANDED;
    return true;
}

uintptr_t nextItem(TreeState& s, UINT code, HTREEITEM from) {
    Node* n = s.at(from);
    switch (code) {
    case TVGN_ROOT:
    case TVGN_FIRSTVISIBLE:
        // Nothing scrolls, so the first visible item is always the first root.
        return s.roots.empty() ? 0 : s.roots.front();
    case TVGN_CARET:
        return s.selected;
    case TVGN_CHILD:
        // A null handle asks for the top level's first item.
        if (!from) return s.roots.empty() ? 0 : s.roots.front();
        return n && !n->kids.empty() ? n->kids.front() : 0;
    case TVGN_PARENT:
        return n ? n->parent : 0;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        if (!n) return 0;
        const auto& sib = s.siblings(*n);
        auto it = std::find(sib.begin(), sib.end(), n->id);
        if (code == TVGN_NEXT) return it + 1 != sib.end() ? *(it + 1) : 0;
        return it != sib.begin() ? *(it - 1) : 0;
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        if (!n) return 0;
        std::vector<std::pair<uintptr_t, int>> order;
        // Only items under expanded ancestors count. An item inside a collapsed one is not found
        // and answers 0.
        walk(s, s.roots, 0, true, order);
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i].first == n->id) {
                if (code == TVGN_NEXTVISIBLE) return i + 1 < order.size() ? order[i + 1].first : 0;
                return i ? order[i - 1].first : 0;
            }
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace

// The start of a tree's or list view's paint: the DC with the control's
// font, its background in the parent's brush, the height of a line and the
// colour of text; null when the control went meanwhile.
HDC beginItems(Window& w, PAINTSTRUCT& ps, RECT& all, int& line, COLORREF& text) {
    HWND h = w.handle;
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return nullptr;
    selectControlFont(w, dc);
    GetClientRect(h, &all);
    // The parent's WM_CTLCOLOREDIT handler may destroy the control, which is checked before
    // painting.
    HBRUSH back = controlBrush(w, dc, WM_CTLCOLOREDIT);
    if (!find(h)) return nullptr;
    FillRect(dc, &all, back);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // A line is the font's height plus 2, and at least 1.
    line = std::max<int>(tm.tmHeight + 2, 1);
    // A disabled control writes in the grey text colour.
    text = enabledChain(w) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    return dc;
}

// The tree's plain look: each shown item's text, indented by its depth, the
// selected one in the highlight colours, lines not drawn.
void paintTree(Window& w, TreeState& s) {
    PAINTSTRUCT ps;
    HWND h = w.handle;
    RECT all;
    int line;
    COLORREF text;
    HDC dc = beginItems(w, ps, all, line, text);
    if (!dc) return;
    // The frame is drawn before the items, which may cover its top and left edges.
    if ((w.style & WS_BORDER) || (w.exStyle & WS_EX_CLIENTEDGE))
        FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
    int y = 1;
    std::function<void(const std::vector<uintptr_t>&, int)> walk =
        [&](const std::vector<uintptr_t>& ids, int depth) {
            for (uintptr_t id : ids) {
                // Items below the client area are skipped, and so are their subtrees.
                if (y >= all.bottom) return;
                const Node& n = s.nodes.at(id);
                SIZE ext{};
                GetTextExtentPoint32W(dc, n.text.c_str(), (int)n.text.size(), &ext);
                // Each depth indents 16 pixels. At depth 2, a text 50 wide gets the band from 34
                // to 88, the text's width plus 4.
                RECT r{2 + 16 * depth, y, 2 + 16 * depth + (int)ext.cx + 4, y + line};
                const bool selected = id == s.selected;
                if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
                TextOutW(dc, r.left + 2, y + 1, n.text.c_str(), (int)n.text.size());
                y += line;
                if (n.state & TVIS_EXPANDED) walk(n.kids, depth + 1);
            }
        };
    walk(s.roots, 0);
    EndPaint(h, &ps);
}

LRESULT treeViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w;
    TreeState* s = stateIf<TreeState>(window, WC_TREEVIEWW, w);
    if (!s) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case TVM_INSERTITEMW: {
        auto* is = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
        return is ? reinterpret_cast<LRESULT>(insertNode(*s, *is)) : 0;
    }
    case TVM_DELETEITEM: {
        auto h = reinterpret_cast<HTREEITEM>(lParam);
        if (isRootKey(h)) {
            deleteNodes(window, 0);
            return TRUE;
        }
        Node* n = s->at(h);
        if (!n) return FALSE;
        deleteNodes(window, n->id);
        return TRUE;
    }
    case TVM_GETCOUNT:
        return (LRESULT)s->nodes.size();
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(
            handle(nextItem(*s, (UINT)wParam, reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_GETITEMW: {
        auto* t = reinterpret_cast<TVITEMW*>(lParam);
        Node* n = t ? s->at(t->hItem) : nullptr;
        if (!n) return FALSE;
        if (t->mask & TVIF_TEXT) copyOut(n->text, t->pszText, t->cchTextMax);
        if (t->mask & TVIF_PARAM) t->lParam = n->param;
        if (t->mask & TVIF_STATE) t->state = n->state & t->stateMask;
        if (t->mask & TVIF_CHILDREN)
            t->cChildren = n->children >= 0 ? n->children : (n->kids.empty() ? 0 : 1);
        if (t->mask & TVIF_IMAGE) t->iImage = n->image;
        if (t->mask & TVIF_SELECTEDIMAGE) t->iSelectedImage = n->selImage;
        return TRUE;
    }
    case TVM_SETITEMW: {
        auto* t = reinterpret_cast<const TVITEMW*>(lParam);
        Node* n = t ? s->at(t->hItem) : nullptr;
        if (!n) return FALSE;
        // No notifications, and the selected bit is never changed here.
        applyItem(*n, *t);
        return TRUE;
    }
    case TVM_EXPAND: {
        // Windows sends no TVN_ITEMEXPANDING/EXPANDED for this message.
        Node* n = s->at(reinterpret_cast<HTREEITEM>(lParam));
        return n && expandNode(*n, (UINT)wParam);
    }
    case TVM_SELECTITEM: {
        auto h = reinterpret_cast<HTREEITEM>(lParam);
        Node* n = h ? s->at(h) : nullptr;
        if (h && !n) return FALSE;
        // Codes other than TVGN_CARET change nothing. They succeed for a known item or a null
        // handle.
        if (wParam != TVGN_CARET) return n != nullptr || !h;
        // A null handle clears the selection, which the parent may refuse.
        return selectNode(window, n ? n->id : 0, TVC_UNKNOWN);
    }
    case TVM_ENSUREVISIBLE: {
        Node* n = s->at(reinterpret_cast<HTREEITEM>(lParam));
        if (!n) return FALSE;
        // Ancestors open without notifications. Nothing scrolls.
        for (uintptr_t p = n->parent; p; p = s->nodes.at(p).parent)
            s->nodes.at(p).state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        return TRUE;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
        // A press only takes the focus. A selection by mouse goes through Standin_SelectTreeItem.
        SetFocus(window);
        return 0;
    case WM_DESTROY:
        // Every item goes with TVN_DELETEITEMW, deepest first, while the window still exists.
        deleteNodes(window, 0);
        return 0;
    case WM_PAINT:
        paintTree(*w, *s);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// ---- List views ------------------------------------------------------------------

namespace {

struct Column {
    std::u16string text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
    // Which of a row's cells this column shows.
    int subItem = 0;
};
struct Row {
    // Sub-item 0 is the item's own text. A cell may exist with no column showing it.
    std::map<int, std::u16string> cells; // by sub-item
    LPARAM param = 0;
    UINT state = 0;
};

struct ViewState : ControlState {
    std::vector<Column> columns;
    std::vector<Row> rows;
    // Kept and answered only. It changes nothing else here.
    DWORD exStyle = 0;
    ~ViewState() override { g_items -= (long)rows.size(); }
};

ViewState* viewOf(HWND window, WindowPtr& w) {
    return stateIf<ViewState>(window, WC_LISTVIEWW, w);
}

LRESULT viewNotify(HWND view, UINT code, int item, UINT newState, UINT oldState, UINT changed,
                   LPARAM param) {
    // iSubItem stays 0. notifyCode fills the header.
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.lParam = param;
    return notifyCode(view, nm.hdr, code);
}

// One row's state change: LVN_ITEMCHANGING (a non-zero answer keeps the
// state), the change, LVN_ITEMCHANGED.
bool changeRow(HWND view, int row, UINT state, UINT mask) {
    WindowPtr w;
    ViewState* s = viewOf(view, w);
    if (!s || row < 0 || row >= (int)s->rows.size()) return false;
    // For example, an old state of SELECTED | FOCUSED, a mask of FOCUSED and a state of 0 give
    // SELECTED. No change means success with no notification.
    UINT old = s->rows[(size_t)row].state, now = (old & ~mask) | (state & mask);
    if (now == old) return true;
    LPARAM param = s->rows[(size_t)row].param;
    if (viewNotify(view, LVN_ITEMCHANGING, row, now, old, LVIF_STATE, param)) return false;
    // The parent's answer may have deleted rows or the view.
    if (!(s = viewOf(view, w)) || row >= (int)s->rows.size()) return false;
    s->rows[(size_t)row].state = now;
    viewNotify(view, LVN_ITEMCHANGED, row, now, old, LVIF_STATE, param);
    return true;
}

// A state set on a row: in a single-selection view the selection, and in
// every view the focus, leave the other rows first.
bool setRowState(HWND view, int row, UINT state, UINT mask) {
    WindowPtr w;
    ViewState* s = viewOf(view, w);
    if (!s) return false;
    UINT exclusive = 0;
    // In a single-selection view, selecting a row first clears the selection from the others.
    // Focusing a row always first clears the focus from the others. Each clearing has its own
    // notifications.
    if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (w->style & LVS_SINGLESEL))
        exclusive |= LVIS_SELECTED;
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) exclusive |= LVIS_FOCUSED;
    // The state is fetched again each pass, because the notifications may delete rows or the view.
    for (int i = 0; exclusive && (s = viewOf(view, w)) && i < (int)s->rows.size(); ++i)
        if (i != row && (s->rows[(size_t)i].state & exclusive)) changeRow(view, i, 0, exclusive);
    return changeRow(view, row, state, mask);
}

void deleteRow(HWND view, int row, bool notify) {
    WindowPtr w;
    ViewState* s = viewOf(view, w);
    if (!s || row < 0 || row >= (int)s->rows.size()) return;
    if (notify) {
        viewNotify(view, LVN_DELETEITEM, row, 0, 0, 0, s->rows[(size_t)row].param);
        if (!(s = viewOf(view, w)) || row >= (int)s->rows.size()) return;
    }
    s->rows.erase(s->rows.begin() + row);
    --g_items;
}

void deleteAllRows(HWND view) {
    WindowPtr w;
    ViewState* s = viewOf(view, w);
    // An empty view sends no LVN_DELETEALLITEMS.
    if (!s || s->rows.empty()) return;
    // A non-zero answer spares the owner the LVN_DELETEITEM of each row.
    bool each = !viewNotify(view, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0);
    // Rows go from the front, looked up afresh each time, so rows deleted by handlers are not
    // deleted twice.
    while ((s = viewOf(view, w)) && !s->rows.empty())
        deleteRow(view, 0, each);
}

int textWidth(HWND view, const std::u16string& text) {
    HDC dc = GetDC(view);
    // Without a DC, the width is taken as 8 pixels per unit.
    if (!dc) return (int)text.size() * 8;
    WindowPtr w = find(view);
    if (w && w->font) SelectObject(dc, w->font);
    SIZE sz{};
    GetTextExtentPoint32W(dc, text.data(), (int)text.size(), &sz);
    ReleaseDC(view, dc);
    return sz.cx;
}

void clickRow(HWND view, int row, bool twice) {
    // The row clicked becomes the only selected one and the focus.
    WindowPtr w;
    ViewState* s = viewOf(view, w);
    // Other selected rows are cleared one by one, each through LVN_ITEMCHANGING and
    // LVN_ITEMCHANGED.
    for (int i = 0; s && i < (int)s->rows.size(); ++i)
        if (i != row && (s->rows[(size_t)i].state & LVIS_SELECTED)) {
            changeRow(view, i, 0, LVIS_SELECTED);
            s = viewOf(view, w);
        }
    // Selection and focus are set together, which also moves the focus off any other row.
    setRowState(view, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // A double-click sends NM_CLICK, then NM_DBLCLK, with no modifier keys. Either stops if the
    // view is gone.
    for (int n = 0; n < (twice ? 2 : 1); ++n) {
        NMITEMACTIVATE nm{};
        nm.iItem = row;
        nm.uKeyFlags = 0;
        if (!find(view)) return;
        notifyCode(view, nm.hdr, n ? NM_DBLCLK : NM_CLICK);
    }
}

} // namespace

// The report view's plain look: the header's raised cells with the columns'
// titles, then a row a line with its cells, the selected rows highlighted.
void paintView(Window& w, ViewState& s) {
    PAINTSTRUCT ps;
    HWND h = w.handle;
    RECT all;
    int line;
    COLORREF text;
    HDC dc = beginItems(w, ps, all, line, text);
    if (!dc) return;
    int x = 0;
    for (const Column& c : s.columns) {
        // Each column's header cell is a raised face one line plus 2 high. Its title is inset 3
        // pixels on each side.
        RECT cell{x, 0, x + c.width, line + 2};
        paintFace(dc, cell, false);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        InflateRect(&cell, -3, 0);
        plainText(dc, c.text, cell, DT_SINGLELINE | DT_VCENTER, true, false);
        x += c.width;
    }
    int y = line + 2;
    for (const Row& r : s.rows) {
        if (y >= all.bottom) break;
        const bool selected = (r.state & LVIS_SELECTED) != 0;
        // The highlight spans the wider of the columns' total width and the client area.
        RECT band{0, y, std::max<LONG>(x, all.right), y + line};
        if (selected) FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        int cx = 0;
        for (size_t k = 0; k < s.columns.size(); ++k) {
            const Column& c = s.columns[k];
            auto it = r.cells.find(c.subItem);
            // Cells with no column, and columns without a cell in this row, draw nothing.
            if (it != r.cells.end()) {
                RECT cell{cx + 3, y, cx + c.width - 3, y + line};
                plainText(dc, it->second, cell, DT_SINGLELINE | DT_VCENTER, true, false);
            }
            cx += c.width;
        }
        y += line;
    }
    // The frame is drawn last, over the header and rows.
    if ((w.style & WS_BORDER) || (w.exStyle & WS_EX_CLIENTEDGE))
        FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
    EndPaint(h, &ps);
}

LRESULT listViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w;
    ViewState* s = viewOf(window, w);
    if (!s) return DefWindowProcW(window, message, wParam, lParam);
    // A count taken before handling. Handlers that send messages check the row again before using
    // it.
    int nRows = (int)s->rows.size();
    switch (message) {
    case LVM_INSERTCOLUMNW: {
        auto* c = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!c) return -1;
        // An index past the end appends the column. The index used is answered.
        int at = std::clamp((int)wParam, 0, (int)s->columns.size());
        Column col;
        if (c->mask & LVCF_TEXT) col.text = boundedText(c->pszText, kCellMax);
        if (c->mask & LVCF_WIDTH) col.width = std::max(c->cx, 0);
        if (c->mask & LVCF_FMT) col.fmt = c->fmt;
        // Without LVCF_SUBITEM, a column shows the sub-item of its position at insertion: a third
        // column shows sub-item 2.
        col.subItem = (c->mask & LVCF_SUBITEM) ? c->iSubItem : (int)s->columns.size();
        s->columns.insert(s->columns.begin() + at, std::move(col));
        return at;
    }
    case LVM_SETCOLUMNWIDTH: {
        int col = (int)wParam;
        if (col < 0 || col >= (int)s->columns.size()) return FALSE;
        // The width is the signed low word, so LVSCW_AUTOSIZE (-1) and LVSCW_AUTOSIZE_USEHEADER
        // (-2) are recognised.
        int width = (int)(SHORT)LOWORD(lParam);
        if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
            Column c = s->columns[(size_t)col];
            std::vector<std::u16string> texts;
            if (width == LVSCW_AUTOSIZE_USEHEADER) texts.push_back(c.text);
            for (const Row& r : s->rows) {
                auto it = r.cells.find(c.subItem);
                if (it != r.cells.end()) texts.push_back(it->second);
            }
            width = 0;
            for (const auto& t : texts)
                width = std::max(width, textWidth(window, t) + 12);
            // The view may have gone or changed while the texts were measured.
            if (!(s = viewOf(window, w)) || col >= (int)s->columns.size()) return FALSE;
        }
        s->columns[(size_t)col].width = std::max(width, 0);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
        return (int)wParam >= 0 && (int)wParam < (int)s->columns.size() ? s->columns[wParam].width
                                                                        : 0;
    case LVM_INSERTITEMW: {
        auto* it = reinterpret_cast<const LVITEMW*>(lParam);
        // Only sub-item 0 inserts a row. An index past the end appends it, and the index used is
        // answered.
        if (!it || it->iSubItem != 0 || it->iItem < 0) return -1;
        int at = std::min(it->iItem, nRows);
        Row r;
        if (it->mask & LVIF_TEXT) r.cells[0] = boundedText(it->pszText, kCellMax);
        if (it->mask & LVIF_PARAM) r.param = it->lParam;
        if (it->mask & LVIF_STATE) r.state = it->state & it->stateMask;
        s->rows.insert(s->rows.begin() + at, std::move(r));
        ++g_items;
        return at;
    }
    case LVM_SETITEMTEXTW: {
        auto* it = reinterpret_cast<const LVITEMW*>(lParam);
        int row = (int)wParam;
        // Any sub-item may be set, even one that no column shows.
        if (!it || row < 0 || row >= nRows || it->iSubItem < 0) return FALSE;
        s->rows[(size_t)row].cells[it->iSubItem] = boundedText(it->pszText, kCellMax);
        return TRUE;
    }
    case LVM_GETITEMTEXTW: {
        auto* it = reinterpret_cast<LVITEMW*>(lParam);
        int row = (int)wParam;
        if (!it) return 0;
        // A row that does not exist gives an empty text.
        if (row < 0 || row >= nRows) return copyOut(u"", it->pszText, it->cchTextMax);
        auto c = s->rows[(size_t)row].cells.find(it->iSubItem);
        return copyOut(c == s->rows[(size_t)row].cells.end() ? u"" : c->second, it->pszText,
                       it->cchTextMax);
    }
    case LVM_DELETEITEM:
        if ((int)wParam < 0 || (int)wParam >= nRows) return FALSE;
        deleteRow(window, (int)wParam, true);
        return TRUE;
    case LVM_DELETEALLITEMS:
        deleteAllRows(window);
        return TRUE;
    case LVM_GETITEMCOUNT:
        return nRows;
    case LVM_SETITEMSTATE: {
        auto* it = reinterpret_cast<const LVITEMW*>(lParam);
        if (!it) return FALSE;
        if ((int)wParam == -1) {
            // Index -1 changes every row directly, without clearing selection or focus from the
            // others.
            for (int i = 0; i < nRows; ++i)
                changeRow(window, i, it->state, it->stateMask);
            return TRUE;
        }
        if ((int)wParam < 0 || (int)wParam >= nRows) return FALSE;
        return setRowState(window, (int)wParam, it->state, it->stateMask);
    }
    case LVM_GETITEMSTATE:
        // The state is masked by lParam. A row that does not exist answers 0.
        return (int)wParam >= 0 && (int)wParam < nRows ? s->rows[wParam].state & (UINT)lParam : 0;
    case LVM_GETNEXTITEM: {
        UINT want = (UINT)lParam & (LVNI_SELECTED | LVNI_FOCUSED);
        // The search starts after wParam, or at row 0 for -1. Other flags are ignored, so LVNI_ALL
        // matches the next row. With rows 2 and 5 selected, wParam 2 and LVNI_SELECTED find 5.
        for (int i = (int)wParam < 0 ? 0 : (int)wParam + 1; i < nRows; ++i) {
            UINT st = s->rows[(size_t)i].state;
            if ((!(want & LVNI_SELECTED) || (st & LVIS_SELECTED)) &&
                (!(want & LVNI_FOCUSED) || (st & LVIS_FOCUSED)))
                return i;
        }
        return -1;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // A mask of 0 means all bits. The old extended style is answered.
        DWORD old = s->exStyle, mask = wParam ? (DWORD)wParam : 0xFFFFFFFFu;
        s->exStyle = (old & ~mask) | ((DWORD)lParam & mask);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return s->exStyle;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
        // A press only takes the focus. Clicks on rows go through Standin_ClickListRow.
        SetFocus(window);
        return 0;
    case WM_DESTROY:
        deleteAllRows(window);
        return 0;
    case WM_PAINT:
        paintView(*w, *s);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void resetCommonControls() {
    // Empties the record of shown tips.
    std::lock_guard<std::mutex> g(g_shownLock);
    shownTexts().clear();
}

} // namespace u32

using namespace u32;

namespace {

// Takes the focus for an action on a control; false (logged) when the
// control is no longer one a person can reach.
bool focusFor(HWND control, const char* action) {
    // Unlike Standin_Click, the focus arriving is not checked. Only the control's reach is checked
    // again.
    setFocus(control);
    WindowPtr w = find(control);
    if (!w || !visibleChain(*w) || !enabledChain(*w))
        return refuse(control, action, "gone, hidden or disabled when the focus moved");
    return true;
}

template <class T> T* reachableState(HWND window, std::u16string_view cls, const char* action) {
    WindowPtr w = reachable(window, action);
    if (!w) return nullptr;
    // The call to reachable has already logged its refusal. Only a window of the wrong class is
    // logged here.
    T* s = stateIf<T>(window, cls, w);
    if (!s) refuse(window, action, "not a control of that kind");
    return s;
}

void appendLine(std::u16string& out, const std::u16string& line) {
    out += line;
    out += u'\n';
}

// Answers the full length without the terminator, whatever was copied. A text of 10 into 4 units
// copies 3 and answers 10, so a null buffer asks for the size, which is the answer plus 1.
size_t giveText(const std::u16string& text, WCHAR* out, size_t size) {
    if (out && size) {
        size_t n = std::min(text.size(), size - 1);
        std::memcpy(out, text.data(), n * sizeof(WCHAR));
        out[n] = 0;
    }
    return text.size();
}

} // namespace

QOVA_API BOOL Standin_Hover(HWND window) {
    PumpAfter p;
    WindowPtr w = reachable(window, "hover");
    if (!w) return FALSE;
    // Only tool tips of the calling thread react.
    for (WindowPtr tipWindow : allWindows()) {
        if (tipWindow->thread != std::this_thread::get_id() ||
            !isClass(*tipWindow, TOOLTIPS_CLASSW))
            continue;
        HWND tip = tipWindow->handle;
        WindowPtr tw;
        TipState* s = stateIf<TipState>(tip, TOOLTIPS_CLASSW, tw);
        if (!s) continue;
        // The tip shown before pops as the mouse moves on.
        popTip(tip, *s);
        // The pop may have destroyed the tip. A deactivated tip shows nothing.
        if (!(s = stateIf<TipState>(tip, TOOLTIPS_CLASSW, tw)) || !s->active) continue;
        for (size_t i = 0; i < s->tools.size(); ++i) {
            const Tool& t = s->tools[i];
            // With TTF_IDISHWND, the tool's id is the window it covers. Otherwise it is its hwnd.
            // The tool's rectangle is not consulted.
            bool over = (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) == window
                                                 : t.hwnd == window;
            // Only a tool whose window the tip watches sees the mouse.
            if (!over || !(t.flags & TTF_SUBCLASS)) continue;
            // The first matching tool shows. A tool with an empty text shows nothing, and the
            // search still stops.
            showTip(tip, *s, i);
            break;
        }
    }
    return TRUE;
}

QOVA_API BOOL Standin_SelectTreeItem(HWND tree, HTREEITEM item) {
    PumpAfter p;
    TreeState* s = reachableState<TreeState>(tree, WC_TREEVIEWW, "select tree item");
    if (!s) return FALSE;
    Node* n = s->at(item);
    if (!n) return refuse(tree, "select tree item", "no such item");
    // The id is kept, because taking the focus runs handlers that may delete the item.
    uintptr_t id = n->id;
    if (!focusFor(tree, "select tree item")) return FALSE;
    // TVC_BYMOUSE tells the parent that a person chose the item.
    return selectNode(tree, id, TVC_BYMOUSE);
}

QOVA_API BOOL Standin_ToggleTreeItem(HWND tree, HTREEITEM item) {
    PumpAfter p;
    TreeState* s = reachableState<TreeState>(tree, WC_TREEVIEWW, "expand tree item");
    if (!s) return FALSE;
    Node* n = s->at(item);
    if (!n) return refuse(tree, "expand tree item", "no such item");
    // An item without children is refused in either direction.
    if (!hasChildren(*n)) return refuse(tree, "expand tree item", "the item has no children");
    uintptr_t id = n->id;
    if (!focusFor(tree, "expand tree item")) return FALSE;
    WindowPtr w;
    if (!(s = stateIf<TreeState>(tree, WC_TREEVIEWW, w)) || !s->nodes.count(id)) return FALSE;
    UINT action = (s->nodes.at(id).state & TVIS_EXPANDED) ? TVE_COLLAPSE : TVE_EXPAND;
    Node before = s->nodes.at(id);
    // A non-zero answer to TVN_ITEMEXPANDINGW keeps the item as it is.
    if (treeNotify(tree, TVN_ITEMEXPANDINGW, action, nullptr, &before)) return TRUE;
    if (!(s = stateIf<TreeState>(tree, WC_TREEVIEWW, w)) || !s->nodes.count(id)) return TRUE;
    expandNode(s->nodes.at(id), action);
    Node after = s->nodes.at(id);
    // TVN_ITEMEXPANDEDW carries the item's new state.
    treeNotify(tree, TVN_ITEMEXPANDEDW, action, nullptr, &after);
    return TRUE;
}

QOVA_API BOOL Standin_ClickListRow(HWND listView, int row) {
    PumpAfter p;
    ViewState* s = reachableState<ViewState>(listView, WC_LISTVIEWW, "click row");
    if (!s) return FALSE;
    // A row out of range is refused and logged, not clamped.
    if (row < 0 || row >= (int)s->rows.size()) return refuse(listView, "click row", "no such row");
    if (!focusFor(listView, "click row")) return FALSE;
    clickRow(listView, row, false);
    return TRUE;
}

QOVA_API BOOL Standin_DoubleClickListRow(HWND listView, int row) {
    PumpAfter p;
    ViewState* s = reachableState<ViewState>(listView, WC_LISTVIEWW, "double-click row");
    if (!s) return FALSE;
    if (row < 0 || row >= (int)s->rows.size())
        return refuse(listView, "double-click row", "no such row");
    if (!focusFor(listView, "double-click row")) return FALSE;
    clickRow(listView, row, true);
    return TRUE;
}

QOVA_API size_t Standin_TreeText(HWND tree, WCHAR* out, size_t size) {
    WindowPtr w;
    TreeState* s = stateIf<TreeState>(tree, WC_TREEVIEWW, w);
    std::u16string text;
    if (s) {
        std::vector<std::pair<uintptr_t, int>> order;
        walk(*s, s->roots, 0, false, order);
        for (auto& [id, depth] : order) {
            const Node& n = s->nodes.at(id);
            // Two spaces indent each depth, " [+]" marks an expanded item and " *" the selection.
            // Every item is listed, including those under collapsed items. An expanded root "A"
            // with a selected child "B" gives "A [+]\n  B *\n".
            std::u16string line((size_t)depth * 2, u' ');
            line += n.text;
            if (n.state & TVIS_EXPANDED) line += u" [+]";
            if (id == s->selected) line += u" *";
            appendLine(text, line);
        }
    }
    return giveText(text, out, size);
}

QOVA_API size_t Standin_ListViewText(HWND listView, WCHAR* out, size_t size) {
    WindowPtr w;
    ViewState* s = viewOf(listView, w);
    std::u16string text;
    // A window that is not a list view gives an empty text, with no header line.
    if (s) {
        std::u16string head;
        for (size_t c = 0; c < s->columns.size(); ++c)
            head += (c ? u"\t" : u"") + s->columns[c].text;
        appendLine(text, head);
        for (const Row& r : s->rows) {
            std::u16string line;
            for (size_t c = 0; c < s->columns.size(); ++c) {
                auto it = r.cells.find(s->columns[c].subItem);
                // Cells are joined by tabs in column order. A column whose sub-item the row lacks
                // leaves an empty cell.
                line += (c ? u"\t" : u"") + (it == r.cells.end() ? std::u16string() : it->second);
            }
            if (r.state & LVIS_SELECTED) line += u" *";
            appendLine(text, line);
        }
    }
    return giveText(text, out, size);
}

QOVA_API size_t Standin_ToolTipShownCount(void) {
    std::lock_guard<std::mutex> g(g_shownLock);
    return shownTexts().size();
}

QOVA_API const WCHAR* Standin_ToolTipShown(size_t index) {
    std::lock_guard<std::mutex> g(g_shownLock);
    // The pointer may not survive the next tip shown or a reset, which can move or free the texts.
    return index < shownTexts().size() ? shownTexts()[index].c_str() : nullptr;
}
