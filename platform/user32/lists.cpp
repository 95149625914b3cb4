// List boxes and combo boxes, with owner drawing, Windows' notifications and
// the user's actions on them. A combo box keeps its list and its edit part
// inside itself: no child windows, the same item store as a list box.
// Programmatic content and selection changes do not notify (README).
#include "lists_internal.h"
#include "standin/user32.h"
#include "win/gdi32.h"

#include <algorithm>
#include <cstring>

namespace u32 {

// Running total of items held by every list and combo box: each insert adds one, each delete
// subtracts one, a reset subtracts the whole list, and each ListState's destructor subtracts
// whatever items it still holds.
std::atomic<long> g_items{0};

// Copies characters until the first null or until max of them are taken, so max 3 and "abcdef"
// give "abc"; a null pointer and LPSTR_TEXTCALLBACKW both give an empty string.
std::u16string boundedText(LPCWSTR text, size_t max) {
    std::u16string out;
    if (!text || text == LPSTR_TEXTCALLBACKW) return out;
    for (size_t i = 0; i < max && text[i]; ++i)
        out.push_back(text[i]);
    return out;
}

// Passes each character pair through qova_res::foldAscii and returns -1, 0 or 1 at the first
// difference; when one text is a prefix of the other, the shorter sorts first, so "ab" against
// "abc" gives -1.
int compareText(const std::u16string& a, const std::u16string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = qova_res::foldAscii(a[i]), y = qova_res::foldAscii(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {

// Texts handed in are copied up to this many characters.
constexpr size_t kTextMax = 32767;
// Adds left before they fail; negative: they never do.
std::atomic<long> g_failAfter{-1};

// This overload applies kTextMax to every text the messages hand in.
std::u16string boundedText(LPCWSTR text) {
    return u32::boundedText(text, kTextMax);
}

bool sameText(const std::u16string& a, const std::u16string& b) {
    return sameName(a, b);
}
// A text shorter than the prefix never matches; otherwise only its leading prefix-length
// characters are compared, through sameText.
bool hasPrefix(const std::u16string& text, const std::u16string& prefix) {
    return text.size() >= prefix.size() && sameText(text.substr(0, prefix.size()), prefix);
}

// text is kept when the list has strings. Otherwise the add's lParam is kept in data, which
// SETITEMDATA can also set. height is read only by variable-height owner-drawn lists.
struct Item {
    std::u16string text;
    ULONG_PTR data = 0;
    UINT height = 0;
};

// What a list box keeps, and a combo box for its list.
struct ListState : ControlState {
    // Fixed when stateOf first creates the state, from the window's class name.
    bool combo = false;
    std::vector<Item> items;
    // Index of the selected item, or -1 for none; inserts and deletes shift it so it keeps naming
    // the same item.
    int cur = -1;
    // First item shown; itemRect, visibleItems and paint all count from it.
    int top = 0;
    // Replaced at creation by the font's height or by the owner's measurement, and by WM_SETFONT
    // on lists that are not owner-drawn.
    UINT itemHeight = 16;
    // A combo's selection field: a plain one's with its edge, an owner-drawn
    // one's as measured, the item its owner draws inside the edge.
    UINT fieldHeight = 18;
    std::vector<int> tabs; // in pixels, ascending
    // A combo's.
    bool dropped = false;
    // Largest length of a combo's edit text; CB_LIMITTEXT with 0 puts back this value.
    size_t limit = 0x7FFFFFFE;
    ~ListState() override { g_items -= (long)items.size(); }
};

// Creates the state on the first message that needs it; a state already attached to the window is
// taken as a ListState.
ListState& stateOf(Window& w) {
    if (!w.control) {
        auto s = std::make_unique<ListState>();
        s->combo = isClass(w, u"ComboBox");
        w.control = std::move(s);
    }
    return static_cast<ListState&>(*w.control);
}

// The style bits a list box and a combo box share the meaning of.
bool ownerFixed(const Window& w, const ListState& s) {
    return w.style & (s.combo ? CBS_OWNERDRAWFIXED : LBS_OWNERDRAWFIXED);
}
bool ownerVariable(const Window& w, const ListState& s) {
    return w.style & (s.combo ? CBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWVARIABLE);
}
bool ownerDrawn(const Window& w, const ListState& s) {
    return ownerFixed(w, s) || ownerVariable(w, s);
}
// A list that is not owner-drawn always has strings; an owner-drawn one has them only with the
// HASSTRINGS style, and otherwise an add's lParam is stored as the item's data.
bool hasStrings(const Window& w, const ListState& s) {
    return !ownerDrawn(w, s) || (w.style & (s.combo ? CBS_HASSTRINGS : LBS_HASSTRINGS));
}
bool sorted(const Window& w, const ListState& s) {
    return w.style & (s.combo ? CBS_SORT : LBS_SORT);
}
// Combo boxes always notify their owner; list boxes only with LBS_NOTIFY.
bool notifies(const Window& w, const ListState& s) {
    return s.combo || (w.style & LBS_NOTIFY);
}
bool editable(const Window& w) {
    // The low two style bits hold the combo's type; CBS_DROPDOWNLIST, the one value not accepted
    // here, has no edit part.
    UINT type = w.style & 3u;
    return type == CBS_DROPDOWN || type == CBS_SIMPLE;
}
UINT ctlType(const ListState& s) {
    return s.combo ? ODT_COMBOBOX : ODT_LISTBOX;
}
int count(const ListState& s) {
    return (int)s.items.size();
}
// Casting to int turns (WPARAM)-1 into -1, so it fails the first test.
bool valid(const ListState& s, WPARAM index) {
    return (int)index >= 0 && (int)index < count(s);
}

// The closed field of a combo with its edge.
int fieldOuter(const Window& w, const ListState& s) {
    // A plain field's fieldHeight already includes its edge (createCommon sets it to itemHeight +
    // 6), while an owner-drawn field's is the measured item, so 6 is added: a measured 20 gives
    // 26.
    return (int)s.fieldHeight + (ownerDrawn(w, s) ? 6 : 0);
}

// For a combo this is the room below the closed field where the dropped list draws, never
// negative.
int clientHeight(const Window& w, const ListState& s) {
    int h = w.rect.bottom - w.rect.top;
    return s.combo ? std::max(0, h - fieldOuter(w, s)) : h;
}
int clientWidth(const Window& w) {
    return w.rect.right - w.rect.left;
}
// Outside a variable-height list, and for an index out of range, every item has the shared
// itemHeight.
UINT heightOf(const Window& w, const ListState& s, int index) {
    return ownerVariable(w, s) && index >= 0 && index < count(s) ? s.items[(size_t)index].height
                                                                 : s.itemHeight;
}

// The font's height on the screen, as a plain list takes its item height.
UINT fontHeight(HFONT font) {
    // Falls back to 16 when no display DC can be made or the metrics fail; a null font is measured
    // as SYSTEM_FONT.
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (!dc) return 16;
    HGDIOBJ old = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICW tm{};
    UINT h = GetTextMetricsW(dc, &tm) && tm.tmHeight > 0 ? (UINT)tm.tmHeight : 16;
    SelectObject(dc, old);
    DeleteDC(dc);
    return h;
}

// Pixels per 4 horizontal dialog units of the control's dialog.
int baseX(const Window& w) {
    // 8 when the parent is missing or is not a dialog.
    WindowPtr p = w.parent ? find(w.parent) : nullptr;
    return p && p->dialog ? p->baseX : 8;
}

// y is measured from the top item, so items above it get negative coordinates: with 16-pixel
// items, top 2 and index 4, y is 32 and the rectangle runs from 32 to 48. A combo's rows then move
// down below its field.
RECT itemRect(const Window& w, const ListState& s, int index) {
    int y = 0;
    if (index >= s.top)
        for (int i = s.top; i < index; ++i)
            y += (int)heightOf(w, s, i);
    else
        for (int i = index; i < s.top; ++i)
            y -= (int)heightOf(w, s, i);
    if (s.combo) y += fieldOuter(w, s);
    return RECT{0, y, clientWidth(w), y + (int)heightOf(w, s, index)};
}

// A combo's closed field: its sunken edge round the text and the button of
// its arrow at the right.
RECT comboButton(const Window& w, const ListState& s) {
    // A square button inside the edge at the right: width 100 and fieldOuter 24 give {78, 2, 98,
    // 22}.
    const int h = fieldOuter(w, s);
    return RECT{clientWidth(w) - h + 2, 2, clientWidth(w) - 2, h - 2};
}
RECT comboText(const Window& w, const ListState& s) {
    // Runs from inside the edge to one pixel short of the button, and never starts to the right of
    // 3.
    return RECT{3, 3, std::max(3, (int)comboButton(w, s).left - 1), fieldOuter(w, s) - 3};
}

// How many whole items show from the top one.
int visibleItems(const Window& w, const ListState& s) {
    // Only items that fit entirely are counted: 16-pixel items in a 40-pixel client give 2. The
    // answer is at least 1, so paging and scrolling always move.
    int h = clientHeight(w, s), n = 0;
    for (int i = s.top; i < count(s) && h >= (int)heightOf(w, s, i); ++i, ++n)
        h -= (int)heightOf(w, s, i);
    return std::max(n, 1);
}

// An index above the top becomes the new top; one below the shown items scrolls the top down one
// item at a time until it fits, rechecking visibleItems because variable heights change how many
// fit. Negative indexes leave the view alone.
void ensureVisible(const Window& w, ListState& s, int index) {
    if (index < 0) return;
    if (index < s.top) {
        s.top = index;
        return;
    }
    while (s.top < index && index >= s.top + visibleItems(w, s))
        ++s.top;
}

// height goes in as the default the owner sees and comes back as its answer, clamped to 1..255,
// but only if the list survived the send; itemWidth is the client width.
void sendMeasure(Window& w, ListState& s, UINT itemId, ULONG_PTR data, UINT& height) {
    if (!w.parent) return;
    MEASUREITEMSTRUCT mi{ctlType(s), (UINT)w.id, itemId, (UINT)clientWidth(w), height, data};
    HWND h = w.handle;
    send(w.parent, WM_MEASUREITEM, (WPARAM)w.id, (LPARAM)&mi);
    if (find(h)) height = std::clamp<UINT>(mi.itemHeight, 1, 255);
}

UINT itemState(const Window& w, const ListState& s, int index) {
    UINT st = 0;
    // Items get ODS_SELECTED and ODS_FOCUS only when they are the current one, so index -1 never
    // gets either.
    if (index >= 0 && index == s.cur) st |= ODS_SELECTED;
    if (GetFocus() == w.handle && index == s.cur) st |= ODS_FOCUS;
    if (!enabledChain(w)) st |= ODS_DISABLED;
    return st;
}

// field draws a combo's selection field in comboText instead of a row. An index of -1 reaches the
// owner as itemID (UINT)-1 with item data 0.
void drawItem(Window& w, ListState& s, HDC dc, int index, UINT action, bool field) {
    if (!w.parent) return;
    DRAWITEMSTRUCT di{};
    di.CtlType = ctlType(s);
    di.CtlID = (UINT)w.id;
    di.itemID = (UINT)index;
    di.itemAction = action;
    di.itemState = itemState(w, s, index);
    // The field shows its item selected only while the combo has the focus
    // and its list is closed.
    if (field) {
        di.itemState &= ~(UINT)ODS_SELECTED;
        if (GetFocus() == w.handle && !s.dropped && index >= 0)
            di.itemState |= ODS_SELECTED | ODS_FOCUS;
        di.itemState |= ODS_COMBOBOXEDIT;
    }
    di.hwndItem = w.handle;
    di.hDC = dc;
    di.rcItem = field ? comboText(w, s) : itemRect(w, s, index);
    di.itemData = index >= 0 && index < count(s) ? s.items[(size_t)index].data : 0;
    send(w.parent, WM_DRAWITEM, (WPARAM)w.id, (LPARAM)&di);
}

// A plain item's text, its tabs expanded to the list's stops.
void drawPlain(const Window& w, const ListState& s, HDC dc, int index) {
    const Item& it = s.items[(size_t)index];
    RECT r = itemRect(w, s, index);
    // Combos and list boxes without LBS_USETABSTOPS draw tab characters as part of the text.
    bool tabs = !s.combo && (w.style & LBS_USETABSTOPS);
    int x = 2;
    size_t from = 0;
    for (;;) {
        size_t tab = tabs ? it.text.find(u'\t', from) : std::u16string::npos;
        size_t n = (tab == std::u16string::npos ? it.text.size() : tab) - from;
        SIZE sz{};
        if (n) {
            TextOutW(dc, x, r.top, it.text.data() + from, (int)n);
            GetTextExtentPoint32W(dc, it.text.data() + from, (int)n, &sz);
        }
        if (tab == std::u16string::npos) break;
        int end = x + sz.cx, next = 0;
        for (int t : s.tabs)
            if (t + 2 > end) {
                next = t + 2;
                break;
            }
        if (!next) {
            // Past the last stop (or with none): every 32 dialog units, or
            // the one stop's interval.
            int step = s.tabs.size() == 1 ? s.tabs[0] : 32 * baseX(w) / 4;
            // A stop small enough to scale to 0 pixels would otherwise divide by zero below.
            step = std::max(step, 1);
            next = ((end - 2) / step + 1) * step + 2;
        }
        x = next;
        from = tab + 1;
    }
}

bool showing(const Window& w) {
    return visibleChain(w);
}

// The selection moved: an owner-drawn list redraws the old and the new item,
// a combo its selection field.
void drawSelection(Window& w, ListState& s, int old) {
    // Plain lists are not repainted here. A combo redraws its field with the current item, which
    // may be -1 for an empty field.
    if (!showing(w) || !ownerDrawn(w, s)) return;
    HWND h = w.handle;
    HDC dc = GetDC(h);
    if (!dc) return;
    if (s.combo) {
        drawItem(w, s, dc, s.cur, ODA_DRAWENTIRE, true);
    } else {
        if (old >= 0 && old < count(s)) drawItem(w, s, dc, old, ODA_SELECT, false);
        // The owner can destroy the list while drawing the old item, so the window is looked up
        // again before the new one is drawn.
        if (find(h) && s.cur >= 0) drawItem(w, s, dc, s.cur, ODA_SELECT, false);
    }
    ReleaseDC(h, dc);
}

// controlBrush and drawItem reach the owner, which may destroy the window; after each of them the
// handle is looked up again and painting stops when it is gone.
void paint(Window& w, ListState& s) {
    HWND h = w.handle;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return;
    selectControlFont(w, dc);
    bool od = ownerDrawn(w, s);
    const bool enabled = enabledChain(w);
    // The background the parent answers for, the frame, and the selected
    // item in the highlight colours.
    RECT all;
    GetClientRect(h, &all);
    // A drop-down-list combo asks for the static colour, while list boxes and combos with an edit
    // part ask for the list box colour.
    HBRUSH back =
        controlBrush(w, dc, s.combo && !editable(w) ? WM_CTLCOLORSTATIC : WM_CTLCOLORLISTBOX);
    if (!find(h)) return;
    // Reads whatever text colour the DC holds once controlBrush has had it; disabled controls use
    // the system gray text instead.
    const COLORREF text = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    if (s.combo) {
        RECT field{0, 0, all.right, fieldOuter(w, s)};
        FillRect(dc, &field, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
        DrawEdge(dc, &field, EDGE_SUNKEN, BF_RECT);
        RECT button = comboButton(w, s);
        paintFace(dc, button, false);
        paintArrow(dc, button, 2, enabled);
        RECT inside = comboText(w, s);
        // A drop-down list's field shows its text selected while it has
        // the focus.
        const bool selected =
            enabled && !editable(w) && GetFocus() == h && !s.dropped && s.cur >= 0;
        if (od) {
            drawItem(w, s, dc, s.cur, ODA_DRAWENTIRE, true);
        } else {
            if (selected) FillRect(dc, &inside, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
            RECT r = inside;
            r.left += 1;
            DrawTextW(dc, w.text.data(), (int)w.text.size(), &r, DT_SINGLELINE | DT_VCENTER);
        }
    } else {
        FillRect(dc, &all, back);
        if ((w.style & WS_BORDER) || (w.exStyle & WS_EX_CLIENTEDGE))
            FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
    }
    // Items are drawn for a list box, or for a combo only while dropped. The test runs before a
    // row's height is taken off, so a partly visible last row is still drawn: 40 pixels of room
    // and 16-pixel rows draw three items.
    if ((!s.combo || s.dropped) && find(h)) {
        int room = clientHeight(w, s);
        for (int i = s.top; find(h) && i < count(s) && room > 0; ++i) {
            if (od) {
                drawItem(w, s, dc, i, ODA_DRAWENTIRE, false);
            } else {
                const bool selected = i == s.cur;
                if (selected) {
                    RECT r = itemRect(w, s, i);
                    FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
                }
                SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
                drawPlain(w, s, dc, i);
            }
            room -= (int)heightOf(w, s, i);
        }
    }
    if (find(h)) EndPaint(h, &ps);
}

void deleteNotice(Window& w, ListState& s, int index) {
    // Only owner-drawn lists tell their owner about deleted items, and only while that owner still
    // exists.
    if (!ownerDrawn(w, s) || !w.parent || !find(w.parent)) return;
    DELETEITEMSTRUCT di{ctlType(s), (UINT)w.id, (UINT)index, w.handle, s.items[(size_t)index].data};
    send(w.parent, WM_DELETEITEM, (WPARAM)w.id, (LPARAM)&di);
}

// Where a new item goes in a sorted list: after those that sort before or
// with it. A list without strings asks its owner.
size_t sortedPlace(Window& w, ListState& s, const Item& item) {
    // Binary search for the first item that sorts after the new one, so equal items stay in the
    // order they were added: adding "b" to a, b, b, c probes index 2 (equal, lo 3), then index 3
    // (after, hi 3), and returns 3.
    size_t lo = 0, hi = s.items.size();
    bool ask = !hasStrings(w, s);
    HWND h = w.handle;
    // An owner that destroys the list while comparing ends the search.
    while (lo < hi && find(h)) {
        size_t mid = (lo + hi) / 2;
        int c;
        if (ask) {
            // The new item goes to the owner as itemID1 (UINT)-1, with the item it is compared
            // against as itemID2.
            COMPAREITEMSTRUCT ci{ctlType(s), (UINT)w.id, w.handle,          (UINT)-1,
                                 item.data,  (UINT)mid,  s.items[mid].data, 0x0409};
            // Without a parent every comparison is 0, which moves lo up each time, so the item
            // goes to the end.
            c = w.parent ? (int)send(w.parent, WM_COMPAREITEM, (WPARAM)w.id, (LPARAM)&ci) : 0;
        } else {
            c = compareText(item.text, s.items[mid].text);
        }
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

LRESULT errSpace(Window& w, ListState& s) {
    // The owner hears of the failure, as Windows tells it.
    if (w.parent) notifyParent(w, (WORD)(s.combo ? CBN_ERRSPACE : LBN_ERRSPACE));
    // Both LB_ERRSPACE and CB_ERRSPACE are -2, the same value common uses for a message it does
    // not handle.
    return s.combo ? CB_ERRSPACE : LB_ERRSPACE;
}

// Adds (sorted when the style asks and `sort`) or inserts at `at` (-1: the end).
LRESULT addItem(Window& w, ListState& s, LPARAM lParam, int at, bool sort) {
    // Test hook: 0 makes this add fail, a positive count is used up one per add, and a negative
    // one never fails. With Standin_FailListAdds(2), two adds succeed and the third fails.
    long left = g_failAfter.load();
    if (left == 0) return errSpace(w, s);
    if (left > 0) --g_failAfter;
    Item item;
    if (hasStrings(w, s))
        item.text = boundedText(reinterpret_cast<LPCWSTR>(lParam));
    else
        item.data = (ULONG_PTR)lParam;
    item.height = s.itemHeight;
    size_t place;
    // An add into a list with the sort style uses its sorted place; an insert always goes where it
    // is told, even into a sorted list.
    if (sort && sorted(w, s))
        place = sortedPlace(w, s, item);
    else if (at == -1)
        place = s.items.size();
    else if (at < 0 || at > count(s))
        return s.combo ? CB_ERR : LB_ERR;
    else
        place = (size_t)at;
    HWND h = w.handle;
    if (!find(h)) return LB_ERR;
    s.items.insert(s.items.begin() + (ptrdiff_t)place, std::move(item));
    ++g_items;
    // An insert at or before the selection moves the selected item down one, so cur follows it.
    if (s.cur >= (int)place) ++s.cur;
    if (ownerVariable(w, s)) {
        UINT height = s.itemHeight;
        // A variable-height item is measured after it is inserted, so the owner is given its final
        // index.
        sendMeasure(w, s, (UINT)place, s.items[place].data, height);
        // The measuring owner may have destroyed the list or removed items, so the index is
        // checked again before the height is stored.
        if (find(h) && place < s.items.size()) s.items[place].height = height;
    }
    return (LRESULT)place;
}

// The owner hears of the deletion while the item still exists; afterwards the index is checked
// again because the owner may have changed the list. Returns the remaining count: with 3 items and
// cur 2, deleting item 0 leaves cur 1 and returns 2.
LRESULT deleteItem(Window& w, ListState& s, WPARAM index) {
    if (!valid(s, index)) return s.combo ? CB_ERR : LB_ERR;
    int i = (int)index;
    HWND h = w.handle;
    deleteNotice(w, s, i);
    if (!find(h) || !valid(s, index)) return LB_ERR;
    s.items.erase(s.items.begin() + i);
    --g_items;
    if (s.cur == i)
        s.cur = -1;
    else if (s.cur > i)
        --s.cur;
    // Keeps top inside the list, and at 0 when the list is empty.
    if (s.top >= count(s)) s.top = std::max(0, count(s) - 1);
    // A drop-down list shows only its selection, so its text goes once no item is selected.
    if (s.combo && s.cur < 0 && !editable(w)) w.text.clear();
    return count(s);
}

// Every item's owner notice comes first, then all items go at once; the loop stops if the owner
// destroyed the list.
void resetItems(Window& w, ListState& s) {
    HWND h = w.handle;
    for (int i = 0; find(h) && i < count(s); ++i)
        deleteNotice(w, s, i);
    if (!find(h)) return;
    g_items -= (long)s.items.size();
    s.items.clear();
    s.cur = -1;
    s.top = 0;
    if (s.combo && !editable(w)) w.text.clear();
}

// Callers pass an index already checked against the list.
std::u16string itemText(const ListState& s, int index) {
    return s.items[(size_t)index].text;
}

// FINDSTRING and FINDSTRINGEXACT: from the item after `start`, wrapping.
LRESULT findItem(const Window& w, const ListState& s, WPARAM start, LPARAM lParam, bool exact) {
    int n = count(s);
    if (!n) return LB_ERR;
    int from = (int)start < 0 || (int)start >= n ? 0 : (int)start + 1;
    std::u16string want = hasStrings(w, s) ? boundedText(reinterpret_cast<LPCWSTR>(lParam)) : u"";
    for (int k = 0; k < n; ++k) {
        int i = (from + k) % n;
        const Item& it = s.items[(size_t)i];
        bool match = hasStrings(w, s) ? (exact ? sameText(it.text, want) : hasPrefix(it.text, want))
                                      : it.data == (ULONG_PTR)lParam;
        if (match) return i;
    }
    return LB_ERR;
}

// A selected item's text replaces the edit text only when items have strings. With nothing
// selected the text is cleared. A combo with an edit part keeps its typed text when the selected
// item has no strings.
void followSelection(Window& w, ListState& s) {
    // A combo's edit part shows the selected item.
    if (!s.combo) return;
    if (s.cur >= 0 && hasStrings(w, s))
        w.text = itemText(s, s.cur);
    else if (s.cur < 0 || !editable(w))
        w.text.clear();
}

// Selects an item without telling anyone (but redrawing); answers whether the
// selection changed.
bool select(Window& w, ListState& s, int index) {
    int old = s.cur;
    s.cur = index;
    if (!s.combo) ensureVisible(w, s, index);
    followSelection(w, s);
    if (old == index) return false;
    drawSelection(w, s, old);
    return true;
}

// The user picked an item of a list box (notifying as Windows does).
void userSelectList(HWND list, int index) {
    WindowPtr w = find(list);
    if (!w) return;
    ListState& s = stateOf(*w);
    if (index < 0 || index >= count(s)) return;
    // LBN_SELCHANGE is sent only when the selection really changed, the list survived the redraw,
    // and it notifies.
    if (select(*w, s, index) && find(list) && notifies(*w, s)) notifyParent(*w, LBN_SELCHANGE);
}

// A list box's default answer to a key; false for keys it does not move by.
bool keyMove(Window& w, ListState& s, UINT key, int& to) {
    // A page moves one item less than the number shown, but at least one: 10 items, 4 shown and
    // cur 5 make Page Down go to 8, and from 8 to 9. With nothing selected, every moving key picks
    // item 0; Space reselects the current item.
    int n = count(s), cur = s.cur < 0 ? -1 : s.cur, page = visibleItems(w, s);
    if (!n) return false;
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        to = cur < 0 ? 0 : std::max(0, cur - 1);
        return true;
    case VK_DOWN:
    case VK_RIGHT:
        to = cur < 0 ? 0 : std::min(n - 1, cur + 1);
        return true;
    case VK_HOME:
        to = 0;
        return true;
    case VK_END:
        to = n - 1;
        return true;
    case VK_PRIOR:
        to = cur < 0 ? 0 : std::max(0, cur - std::max(1, page - 1));
        return true;
    case VK_NEXT:
        to = cur < 0 ? 0 : std::min(n - 1, cur + std::max(1, page - 1));
        return true;
    case VK_SPACE:
        to = cur < 0 ? 0 : cur;
        return true;
    default:
        return false;
    }
}

void listKey(HWND list, UINT key) {
    WindowPtr w = find(list);
    if (!w) return;
    ListState& s = stateOf(*w);
    int to = -1;
    // With LBS_WANTKEYBOARDINPUT the owner answers WM_VKEYTOITEM first: -2 means it handled the
    // key, 0 or more selects that item (clamped to the last one), and anything else falls through
    // to the default movement.
    if ((w->style & LBS_WANTKEYBOARDINPUT) && w->parent) {
        LRESULT r =
            send(w->parent, WM_VKEYTOITEM, MAKEWPARAM(key, (WORD)std::max(s.cur, 0)), (LPARAM)list);
        if (!(w = find(list))) return;
        if (r == -2) return;
        if (r >= 0) {
            // On an empty list the clamp yields -1, which userSelectList ignores.
            userSelectList(list, (int)std::min<LRESULT>(r, count(s) - 1));
            return;
        }
    }
    if (keyMove(*w, s, key, to)) userSelectList(list, to);
}

// The item height comes from the parent's font, and a font the parent owns overrides its
// WM_GETFONT answer. A plain field is that height plus its 6-pixel edge. Fixed owner-drawn
// controls are measured once here, field first. Variable-height combos measure only the field
// here, since their items are measured as they are added.
void createCommon(Window& w, ListState& s) {
    WindowPtr p = w.parent ? find(w.parent) : nullptr;
    HFONT font = p ? reinterpret_cast<HFONT>(send(p->handle, WM_GETFONT, 0, 0)) : nullptr;
    if (p && p->ownedFont) font = p->ownedFont;
    s.itemHeight = fontHeight(font);
    s.fieldHeight = s.itemHeight + 6;
    if (ownerFixed(w, s)) {
        // Measured once at creation: a combo's selection field (item -1)
        // first, then its items.
        HWND h = w.handle;
        if (s.combo) {
            UINT field = s.itemHeight;
            sendMeasure(w, s, (UINT)-1, 0, field);
            if (!find(h)) return;
            s.fieldHeight = field;
        }
        UINT height = s.itemHeight;
        sendMeasure(w, s, 0, 0, height);
        if (find(h)) s.itemHeight = height;
    } else if (s.combo && ownerVariable(w, s)) {
        UINT field = s.itemHeight;
        HWND h = w.handle;
        sendMeasure(w, s, (UINT)-1, 0, field);
        if (find(h)) s.fieldHeight = field;
    }
}

// Messages both kinds answer the same way, their LB_ form; -2 for "not one".
LRESULT common(Window& w, ListState& s, UINT lb, WPARAM wParam, LPARAM lParam) {
    LRESULT err = s.combo ? CB_ERR : LB_ERR;
    switch (lb) {
    case LB_ADDSTRING:
        return addItem(w, s, lParam, -1, true);
    case LB_INSERTSTRING:
        return addItem(w, s, lParam, (int)wParam, false);
    case LB_DELETESTRING:
        return deleteItem(w, s, wParam);
    case LB_RESETCONTENT:
        resetItems(w, s);
        return s.combo ? CB_OKAY : LB_OKAY;
    case LB_GETCOUNT:
        return count(s);
    case LB_GETCURSEL:
        return s.cur >= 0 ? s.cur : err;
    case LB_GETTEXT: {
        // Copies the text and its terminator into the caller's buffer. Lists without strings copy
        // the bytes of the item's data value instead and return their size.
        if (!valid(s, wParam) || !lParam) return err;
        const Item& it = s.items[wParam];
        if (!hasStrings(w, s)) {
            std::memcpy(reinterpret_cast<void*>(lParam), &it.data, sizeof it.data);
            return sizeof it.data;
        }
        std::memcpy(reinterpret_cast<WCHAR*>(lParam), it.text.c_str(),
                    (it.text.size() + 1) * sizeof(WCHAR));
        return (LRESULT)it.text.size();
    }
    case LB_GETTEXTLEN:
        if (!valid(s, wParam)) return err;
        return hasStrings(w, s) ? (LRESULT)s.items[wParam].text.size() : (LRESULT)sizeof(ULONG_PTR);
    case LB_GETITEMDATA:
        return valid(s, wParam) ? (LRESULT)s.items[wParam].data : err;
    case LB_SETITEMDATA:
        if (!valid(s, wParam)) return err;
        s.items[wParam].data = (ULONG_PTR)lParam;
        return TRUE;
    case LB_GETTOPINDEX:
        return s.top;
    case LB_SETTOPINDEX:
        // Top index 0 is accepted on an empty list, as well as any valid index.
        if (!valid(s, wParam) && !(wParam == 0 && s.items.empty())) return err;
        s.top = (int)wParam;
        return s.combo ? CB_OKAY : LB_OKAY;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
        LRESULT r = findItem(w, s, wParam, lParam, lb == LB_FINDSTRINGEXACT);
        return r < 0 ? err : r;
    }
    case LB_SELECTSTRING: {
        LRESULT r = findItem(w, s, wParam, lParam, false);
        if (r < 0) return err;
        select(w, s, (int)r);
        return r;
    }
    case LB_SETCURSEL:
        // Clearing the selection succeeds but still answers the error value.
        if ((int)wParam == -1) {
            select(w, s, -1);
            return err; // as Windows answers a cleared selection
        }
        if (!valid(s, wParam)) {
            // A combo clears its selection and edit part; a list keeps its.
            if (s.combo) select(w, s, -1);
            return err;
        }
        select(w, s, (int)wParam);
        return (LRESULT)wParam;
    case LB_GETITEMHEIGHT:
        // Fixed and plain lists answer their shared height whatever index is passed.
        if (ownerVariable(w, s) && !valid(s, wParam)) return err;
        return heightOf(w, s, (int)wParam);
    case LB_SETITEMHEIGHT: {
        // lParam of 0 is refused, as is a low word above 255; only the low word becomes the
        // height.
        if ((UINT)lParam == 0 || (UINT)LOWORD(lParam) > 255) return err;
        UINT h = LOWORD(lParam);
        if (ownerVariable(w, s)) {
            if (!valid(s, wParam)) return err;
            s.items[wParam].height = h;
        } else {
            s.itemHeight = h;
        }
        return s.combo ? CB_OKAY : LB_OKAY;
    }
    default:
        return -2;
    }
}

// Clearing the items makes resetItems send each owner-drawn item's WM_DELETEITEM before the window
// goes.
LRESULT listDestroy(Window& w, ListState& s) {
    // The owner hears of every owner-drawn item going, as Windows tells it.
    resetItems(w, s);
    return 0;
}

// A combo's edit part takes a typed character (the edit control's rules:
// each change is CBN_EDITUPDATE, then CBN_EDITCHANGE; past the limit the text
// stays and the user hears a beep).
void comboChar(Window& w, ListState& s, WCHAR c) {
    // Control characters other than backspace are ignored, and backspace on empty text does
    // nothing. CBN_EDITCHANGE follows only if the owner's CBN_EDITUPDATE handler left the combo
    // alive.
    HWND h = w.handle;
    if (c == VK_BACK) {
        if (w.text.empty()) return;
        w.text.pop_back();
    } else {
        if (c < 0x20) return;
        if (w.text.size() >= s.limit) {
            MessageBeep(0);
            return;
        }
        w.text.push_back(c);
    }
    notifyParent(w, CBN_EDITUPDATE);
    if (WindowPtr again = find(h)) notifyParent(*again, CBN_EDITCHANGE);
}

// Opening notifies first and then marks the list dropped, so the owner's CBN_DROPDOWN handler
// still sees it closed. Closing clears the flag before CBN_CLOSEUP, so the owner sees it closed.
// Asking for the state it already has does nothing.
void dropDown(Window& w, ListState& s, bool down) {
    if (s.dropped == down) return;
    HWND h = w.handle;
    if (down) {
        notifyParent(w, CBN_DROPDOWN);
        if (find(h)) s.dropped = true;
    } else {
        s.dropped = false;
        notifyParent(w, CBN_CLOSEUP);
    }
}

} // namespace

LRESULT listBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = find(window);
    if (!w) return 0;
    ListState& s = stateOf(*w);
    // Messages from LB_ADDSTRING to LB_ITEMFROMPOINT go to common first; the ones it answers with
    // -2 fall through to the switch below.
    LRESULT r = message >= LB_ADDSTRING && message <= LB_ITEMFROMPOINT
                    ? common(*w, s, message, wParam, lParam)
                    : -2;
    // An add's or insert's -2 is LB_ERRSPACE, not "not handled", so it is returned as it is.
    if (r != -2 || message == LB_ADDSTRING || message == LB_INSERTSTRING) return r;
    switch (message) {
    case WM_CREATE:
        createCommon(*w, s);
        return 0;
    case WM_DESTROY:
        return listDestroy(*w, s);
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        // Owner-drawn lists keep their measured height when the font changes.
        if (!ownerDrawn(*w, s)) s.itemHeight = fontHeight(w->font);
        return 0;
    // Stops arrive in dialog units and are kept in pixels, using a quarter of the dialog's base
    // width. At most 64 are taken, values below 1 count as 1, and they are sorted: 16 units with a
    // base of 8 make 32 pixels. A count of 0 clears them, so drawPlain steps every 32 units.
    case LB_SETTABSTOPS: {
        if (!(w->style & LBS_USETABSTOPS)) return FALSE;
        const int* stops = reinterpret_cast<const int*>(lParam);
        if (wParam && !stops) return FALSE;
        s.tabs.clear();
        int bx = baseX(*w);
        for (WPARAM i = 0; i < std::min<WPARAM>(wParam, 64); ++i)
            s.tabs.push_back(std::max(stops[i], 1) * bx / 4);
        std::sort(s.tabs.begin(), s.tabs.end());
        return TRUE;
    }
    case LB_GETITEMRECT: {
        auto* rc = reinterpret_cast<RECT*>(lParam);
        if (!rc || !valid(s, wParam)) return LB_ERR;
        *rc = itemRect(*w, s, (int)wParam);
        return LB_OKAY;
    }
    case LB_ITEMFROMPOINT: {
        // Returns the index in the low word and 1 in the high word when the point is outside the
        // client or past the items. With 16-pixel items and top 0, y 40 gives item 2. A negative y
        // gives the top item, marked outside; y beyond the last item gives the last one.
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        int n = count(s);
        bool outside = x < 0 || x >= clientWidth(*w) || y < 0 || y >= clientHeight(*w, s) || n == 0;
        int i = s.top, at = 0;
        if (y >= 0)
            for (; i < n; ++i) {
                int h = (int)heightOf(*w, s, i);
                if (y < at + h) break;
                at += h;
            }
        if (i >= n) {
            i = std::max(0, n - 1);
            outside = true;
        }
        return MAKELONG((WORD)i, outside ? 1 : 0);
    }
    case WM_PAINT:
        paint(*w, s);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        listKey(window, (UINT)wParam);
        return 0;
    case WM_LBUTTONDOWN: {
        // Setting the focus sends focus messages that may destroy the list, so it is looked up
        // again.
        SetFocus(window);
        if (!(w = find(window))) return 0;
        // Hit-testing reuses this procedure's LB_ITEMFROMPOINT, and only a hit inside selects.
        LRESULT hit = listBoxProc(window, LB_ITEMFROMPOINT, 0, lParam);
        if (!HIWORD(hit)) userSelectList(window, LOWORD(hit));
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        LRESULT hit = listBoxProc(window, LB_ITEMFROMPOINT, 0, lParam);
        if (!HIWORD(hit) && (w->style & LBS_NOTIFY)) notifyParent(*w, LBN_DBLCLK);
        return 0;
    }
    case WM_SETFOCUS:
    // The focus notices go out whatever the LBS_NOTIFY style. After them, an owner-drawn list with
    // a selection asks its owner to redraw that item's focus.
    case WM_KILLFOCUS: {
        HWND h = window;
        notifyParent(*w, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        if (!(w = find(h)) || !ownerDrawn(*w, s) || s.cur < 0 || !showing(*w)) return 0;
        if (HDC dc = GetDC(h)) {
            drawItem(*w, s, dc, s.cur, ODA_FOCUS, false);
            ReleaseDC(h, dc);
        }
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

namespace {

// The CB_ messages that mean what an LB_ one means.
UINT listForm(UINT cb) {
    // 0 means there is no LB_ equivalent; no CB_ message has that value.
    switch (cb) {
    case CB_ADDSTRING:
        return LB_ADDSTRING;
    case CB_INSERTSTRING:
        return LB_INSERTSTRING;
    case CB_DELETESTRING:
        return LB_DELETESTRING;
    case CB_RESETCONTENT:
        return LB_RESETCONTENT;
    case CB_GETCOUNT:
        return LB_GETCOUNT;
    case CB_GETCURSEL:
        return LB_GETCURSEL;
    case CB_GETLBTEXT:
        return LB_GETTEXT;
    case CB_GETLBTEXTLEN:
        return LB_GETTEXTLEN;
    case CB_GETITEMDATA:
        return LB_GETITEMDATA;
    case CB_SETITEMDATA:
        return LB_SETITEMDATA;
    case CB_FINDSTRING:
        return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT:
        return LB_FINDSTRINGEXACT;
    case CB_SELECTSTRING:
        return LB_SELECTSTRING;
    case CB_SETCURSEL:
        return LB_SETCURSEL;
    case CB_GETTOPINDEX:
        return LB_GETTOPINDEX;
    case CB_SETTOPINDEX:
        return LB_SETTOPINDEX;
    default:
        return 0;
    }
}

} // namespace

LRESULT comboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = find(window);
    if (!w) return 0;
    ListState& s = stateOf(*w);
    // A message with an LB_ equivalent is answered by common as it is, so an add's -2 reaches the
    // caller as CB_ERRSPACE.
    if (UINT lb = listForm(message)) return common(*w, s, lb, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        createCommon(*w, s);
        // A drop-down list starts without text, since it shows only a selected item.
        if (!editable(*w)) w->text.clear();
        return 0;
    case WM_DESTROY:
        return listDestroy(*w, s);
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        if (!ownerDrawn(*w, s)) {
            s.itemHeight = fontHeight(w->font);
            // A plain field follows the font, keeping its 6-pixel edge.
            s.fieldHeight = s.itemHeight + 6;
        }
        return 0;
    case WM_SETTEXT: {
        // An editable combo takes the text, cut to its limit. A drop-down list needs an item
        // matching the text exactly, searched from item 0, and selects it without notifying.
        if (editable(*w)) {
            w->text = boundedText(reinterpret_cast<LPCWSTR>(lParam));
            if (w->text.size() > s.limit) w->text.resize(s.limit);
            return TRUE;
        }
        // A drop-down list shows only its items: the text selects one.
        LRESULT r = findItem(*w, s, (WPARAM)-1, lParam, true);
        if (r < 0) return CB_ERR;
        select(*w, s, (int)r);
        return TRUE;
    }
    case CB_LIMITTEXT:
        if (!editable(*w)) return CB_ERR;
        // 0 restores the default limit; the limit does not shorten text already there.
        s.limit = wParam ? (size_t)wParam : 0x7FFFFFFE;
        return TRUE;
    case CB_SHOWDROPDOWN:
        // A simple combo's list always shows, so it never drops down or closes.
        if ((w->style & 3u) != CBS_SIMPLE) dropDown(*w, s, wParam != 0);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s.dropped ? TRUE : FALSE;
    case CB_GETITEMHEIGHT:
        // Index -1 is the selection field, which has its own height.
        if ((int)wParam == -1) return s.fieldHeight;
        return common(*w, s, LB_GETITEMHEIGHT, wParam, lParam);
    case CB_SETITEMHEIGHT:
        if ((int)wParam == -1) {
            // Unlike the item form, the whole lParam must be between 1 and 255.
            if ((UINT)lParam == 0 || (UINT)lParam > 255) return CB_ERR;
            s.fieldHeight = (UINT)lParam;
            return CB_OKAY;
        }
        return common(*w, s, LB_SETITEMHEIGHT, wParam, lParam);
    case WM_CHAR:
        if (editable(*w)) comboChar(*w, s, (WCHAR)wParam);
        return 0;
    case WM_PAINT:
        paint(*w, s);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | (editable(*w) ? DLGC_WANTCHARS | DLGC_HASSETSEL : 0);
    case WM_LBUTTONDOWN:
        SetFocus(window);
        return 0;
    case WM_SETFOCUS:
        notifyParent(*w, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // Losing the focus while dropped first cancels the selection, then closes the list
        // (sending CBN_CLOSEUP), and only then sends CBN_KILLFOCUS. The combo is looked up again
        // after each notice.
        if (s.dropped) {
            HWND h = window;
            notifyParent(*w, CBN_SELENDCANCEL);
            if (!(w = find(h))) return 0;
            dropDown(*w, s, false);
            if (!(w = find(h))) return 0;
        }
        notifyParent(*w, CBN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void resetLists() {
    // Puts back the add-failure hook, so adds no longer fail.
    g_failAfter = -1;
}

} // namespace u32

using namespace u32;

namespace {

// combo comes back true for a combo box; any other class is refused and yields null.
WindowPtr listOrCombo(HWND control, const char* action, bool& combo) {
    WindowPtr w = reachable(control, action);
    if (!w) return nullptr;
    combo = isClass(*w, u"ComboBox");
    if (!combo && !isClass(*w, u"ListBox")) {
        refuse(control, action, "not a list or combo box");
        return nullptr;
    }
    return w;
}

// Acts as a user's click: the focus moves first, and the control must then still exist, show and
// be enabled. A list box selects and notifies. A combo drops down, selects, sends CBN_SELCHANGE
// only on a real change, sends CBN_SELENDOK, and closes. TRUE is returned even if the owner
// destroyed the control partway.
BOOL selectItem(HWND control, int index, const char* action) {
    bool combo = false;
    WindowPtr w = listOrCombo(control, action, combo);
    if (!w) return FALSE;
    ListState& s = stateOf(*w);
    if (index < 0 || index >= count(s)) return refuse(control, action, "no such item");
    // The user clicks on the control first: the focus moves there.
    setFocus(control);
    if (!(w = find(control)) || !visibleChain(*w) || !enabledChain(*w))
        return refuse(control, action, "gone, hidden or disabled when the focus moved");
    if (!combo) {
        userSelectList(control, index);
        return TRUE;
    }
    // Dropped down, the item chosen, the list closed.
    dropDown(*w, s, true);
    if (!(w = find(control))) return TRUE;
    // The owner's CBN_DROPDOWN handler may have removed items, so the index is checked again.
    if (index < count(s) && select(*w, s, index) && find(control)) notifyParent(*w, CBN_SELCHANGE);
    if (!(w = find(control))) return TRUE;
    notifyParent(*w, CBN_SELENDOK);
    if ((w = find(control))) dropDown(*w, s, false);
    return TRUE;
}

} // namespace

QOVA_API size_t Standin_User32ItemCount(void) {
    // A negative total reads as 0.
    return (size_t)std::max(0L, g_items.load());
}

QOVA_API void Standin_FailListAdds(long after) {
    // Any negative count is stored as -1, so adds never fail.
    g_failAfter = after < 0 ? -1 : after;
}

QOVA_API BOOL Standin_SelectItem(HWND control, int index) {
    PumpAfter p;
    return selectItem(control, index, "select item");
}

QOVA_API BOOL Standin_SelectItemText(HWND control, const WCHAR* text) {
    PumpAfter p;
    bool combo = false;
    WindowPtr w = listOrCombo(control, "select item", combo);
    if (!w) return FALSE;
    ListState& s = stateOf(*w);
    // Picks the first item whose text matches by sameText; items without strings have empty text.
    std::u16string want = boundedText(text);
    for (int i = 0; i < count(s); ++i)
        if (sameText(s.items[(size_t)i].text, want)) return selectItem(control, i, "select item");
    return refuse(control, "select item", "no item with that text");
}

// Opens the list, cancels, and closes it again without changing the selection.
QOVA_API BOOL Standin_DropDownCancel(HWND combo) {
    PumpAfter p;
    bool isCombo = false;
    WindowPtr w = listOrCombo(combo, "drop down", isCombo);
    if (!w) return FALSE;
    if (!isCombo || (w->style & 3u) == CBS_SIMPLE)
        return refuse(combo, "drop down", "not a drop-down combo box");
    setFocus(combo);
    if (!(w = find(combo)) || !visibleChain(*w) || !enabledChain(*w))
        return refuse(combo, "drop down", "gone, hidden or disabled when the focus moved");
    ListState& s = stateOf(*w);
    dropDown(*w, s, true);
    if (!(w = find(combo))) return TRUE;
    notifyParent(*w, CBN_SELENDCANCEL);
    if ((w = find(combo))) dropDown(*w, s, false);
    return TRUE;
}

QOVA_API BOOL Standin_DoubleClickItem(HWND list, int index) {
    PumpAfter p;
    bool combo = false;
    WindowPtr w = listOrCombo(list, "double-click item", combo);
    if (!w) return FALSE;
    if (combo) return refuse(list, "double-click item", "not a list box");
    // The item is selected as a click would, and LBN_DBLCLK follows only for lists with
    // LBS_NOTIFY.
    if (!selectItem(list, index, "double-click item")) return FALSE;
    if ((w = find(list)) && (w->style & LBS_NOTIFY)) notifyParent(*w, LBN_DBLCLK);
    return TRUE;
}

QOVA_API BOOL Standin_ListKey(HWND list, UINT key) {
    {
        PumpAfter p;
        bool combo = false;
        WindowPtr w = listOrCombo(list, "key", combo);
        if (!w) return FALSE;
        if (combo) return refuse(list, "key", "not a list box");
        if (GetFocus() != list) setFocus(list);
        if (GetFocus() != list) return refuse(list, "key", "did not take the focus");
    }
    return Standin_Key(list, key, FALSE);
}

// out is zeroed first, then at most 255 characters of the text are copied into it. An index past
// the end, a null out, or a control that is neither a list nor a combo box gives FALSE.
QOVA_API BOOL Standin_ListItem(HWND control, size_t index, STANDIN_LIST_ITEM* out) {
    WindowPtr w = find(control);
    if (!w || !out || !(isClass(*w, u"ListBox") || isClass(*w, u"ComboBox"))) return FALSE;
    ListState& s = stateOf(*w);
    if (index >= s.items.size()) return FALSE;
    *out = STANDIN_LIST_ITEM{};
    const Item& it = s.items[index];
    size_t n = std::min(it.text.size(), (size_t)255);
    std::memcpy(out->text, it.text.data(), n * sizeof(WCHAR));
    out->data = it.data;
    out->selected = (int)index == s.cur;
    out->height = heightOf(*w, s, (int)index);
    return TRUE;
}

QOVA_API UINT Standin_ComboFieldHeight(HWND combo) {
    WindowPtr w = find(combo);
    // 0 for a handle that is not a combo box.
    if (!w || !isClass(*w, u"ComboBox")) return 0;
    return stateOf(*w).fieldHeight;
}
