// List boxes, combo boxes, owner drawing, tool tips, tree views and list
// views over small written templates: their messages and error values, the
// notifications of a user's actions in Windows' order (and none for
// programmatic changes), and refused actions.
#include "standin/gdi32.h"
#include "test_support.h"
#include "user32_fixture.h"

#include <cstring>

using namespace u32t;

namespace {

// Control ids used throughout; IDC_COMBO also serves as the id of a second list box where a test
// needs two.
constexpr int IDC_LIST = 20, IDC_COMBO = 21, IDC_OTHER = 22, IDC_TREE = 23, IDC_VIEW = 24;

// A fresh window world that also leaves no list item behind.
struct FreshLists : Fresh {
    // Its body runs before Fresh's destructor. Each test declares it before its windows, so it is
    // destroyed after them, and every item of every list must be gone by then.
    ~FreshLists() { EXPECT_EQ(Standin_User32ItemCount(), 0u) << "a test left list items behind"; }
};

LRESULT send(HWND h, UINT m, WPARAM w = 0, LPARAM l = 0) {
    return SendMessageW(h, m, w, l);
}
// Passes a string's address as the LPARAM the list messages read.
LPARAM text(const WCHAR* s) {
    return reinterpret_cast<LPARAM>(s);
}

// The control under test at 4,4 sized 80 x 60, with an edit beside it as IDC_OTHER that tests
// focus to take the focus away; the id defaults to IDC_LIST.
dlgt::Dialog listDialog(uint16_t cls, uint32_t style, int id = IDC_LIST) {
    return dialog({control(cls, u"", WS_TABSTOP | style, (uint32_t)id, 4, 4, 80, 60),
                   control(dlgt::kEdit, u"", WS_TABSTOP, IDC_OTHER, 4, 70)},
                  WS_VISIBLE);
}

// Items are read by index until Standin_ListItem reports none there; an empty list gives an empty
// vector.
std::vector<std::u16string> itemsOf(HWND control) {
    std::vector<std::u16string> out;
    STANDIN_LIST_ITEM it;
    for (size_t i = 0; Standin_ListItem(control, i, &it); ++i)
        out.push_back(it.text);
    return out;
}

// The WM_NOTIFY codes a dialog heard, in order, read while each is sent.
struct Notices {
    std::vector<UINT> codes;
    std::vector<NMHDR> headers;
    void hear(UINT m, LPARAM l) {
        if (m != WM_NOTIFY) return;
        // The header is copied because the pointer only lives for the duration of the send.
        auto* h = reinterpret_cast<const NMHDR*>(l);
        codes.push_back(h->code);
        headers.push_back(*h);
    }
};

// A dialog procedure answers WM_NOTIFY through DWLP_MSGRESULT and returns TRUE to say it handled
// the message; the veto hooks below answer this way.
INT_PTR answerWith(HWND d, LRESULT result) {
    SetWindowLongPtrW(d, DWLP_MSGRESULT, result);
    return TRUE;
}

} // namespace

// ---- List boxes ---------------------------------------------------------------

TEST(ListBox, ContentAndSelectionMessagesAnswerAsWindowsDoes) {
    FreshLists f;
    Recorder r;
    Modeless m(listDialog(dlgt::kListBox, LBS_NOTIFY), &r);
    HWND list = m.item(IDC_LIST);
    ASSERT_NE(list, nullptr);
    // Unsorted adds land in order: 0 beta, 1 alpha, 2 gamma.
    for (const WCHAR* s : {u"beta", u"alpha", u"gamma"})
        send(list, LB_ADDSTRING, 0, text(s));
    // Cleared after the adds, so the final check covers only the messages in the table.
    r.heard.clear();
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT expected;
    };
    // Trace: "GA" finds gamma by prefix regardless of case; from start 2 the search for "b" begins
    // at 3 and wraps to beta at 0. Inserting "first" at 0 shifts the selection from 2 to 3; "last"
    // at -1 appends at 4. Deleting index 3 (gamma, selected) answers the 4 items left and drops
    // the selection, so index 4 is then past the end for the top index and the item data.
    const Case cases[] = {
        {LB_GETCOUNT, 0, 0, 3},
        {LB_GETCURSEL, 0, 0, LB_ERR},
        {LB_GETTEXTLEN, 2, 0, 5},
        {LB_GETTEXTLEN, 3, 0, LB_ERR},
        {LB_SETCURSEL, 1, 0, 1},
        {LB_SETCURSEL, 7, 0, LB_ERR},
        {LB_GETCURSEL, 0, 0, 1}, // an index outside keeps the selection
        {LB_FINDSTRING, (WPARAM)-1, text(u"GA"), 2},
        {LB_FINDSTRING, 2, text(u"b"), 0}, // from the item after the start, wrapping
        {LB_FINDSTRINGEXACT, (WPARAM)-1, text(u"alp"), LB_ERR},
        {LB_FINDSTRINGEXACT, (WPARAM)-1, text(u"ALPHA"), 1},
        {LB_SELECTSTRING, (WPARAM)-1, text(u"gam"), 2},
        {LB_SELECTSTRING, (WPARAM)-1, text(u"zeta"), LB_ERR},
        {LB_GETCURSEL, 0, 0, 2},
        {LB_INSERTSTRING, 9, text(u"x"), LB_ERR},
        {LB_INSERTSTRING, 0, text(u"first"), 0},
        {LB_GETCURSEL, 0, 0, 3}, // the selection moves with its item
        {LB_INSERTSTRING, (WPARAM)-1, text(u"last"), 4},
        {LB_DELETESTRING, 5, 0, LB_ERR},
        {LB_DELETESTRING, 3, 0, 4},   // the selected item goes...
        {LB_GETCURSEL, 0, 0, LB_ERR}, // ...and with it the selection
        {LB_SETTOPINDEX, 2, 0, LB_OKAY},
        {LB_GETTOPINDEX, 0, 0, 2},
        {LB_SETTOPINDEX, 4, 0, LB_ERR},
        {LB_GETITEMDATA, 4, 0, LB_ERR},
        {LB_SETITEMDATA, 4, 1, LB_ERR},
        {LB_SETCURSEL, (WPARAM)-1, 0, LB_ERR}, // cleared, answered as Windows does
        {LB_RESETCONTENT, 0, 0, LB_OKAY},
        {LB_GETCOUNT, 0, 0, 0},
        {LB_GETTOPINDEX, 0, 0, 0},
    };
    // A failure names the case's message and wParam.
    for (const Case& c : cases)
        EXPECT_EQ(send(list, c.message, c.wParam, c.lParam), c.expected)
            << "message 0x" << std::hex << c.message << " wParam " << std::dec << (long)c.wParam;
    // Programmatic content and selection changes tell the owner nothing.
    EXPECT_TRUE(r.codes(IDC_LIST).empty());
}

TEST(ListBox, GetTextWritesTheTextAndTerminatorOnlyForItemsThere) {
    FreshLists f;
    Recorder r;
    Modeless m(listDialog(dlgt::kListBox, 0), &r);
    HWND list = m.item(IDC_LIST);
    send(list, LB_ADDSTRING, 0, text(u"abc"));
    WCHAR buf[8];
    // Filled with '#' so any unit the list writes is visible.
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(send(list, LB_GETTEXT, 0, text(buf)), 3);
    // Three letters, the terminator, and the fifth unit still '#': nothing past the terminator is
    // touched.
    EXPECT_EQ(std::u16string(buf, 5), (std::u16string{u'a', u'b', u'c', 0, u'#'}));
    std::fill(std::begin(buf), std::end(buf), u'#');
    // An index past the end, or -1, answers LB_ERR and writes nothing.
    EXPECT_EQ(send(list, LB_GETTEXT, 1, text(buf)), LB_ERR);
    EXPECT_EQ(send(list, LB_GETTEXT, (WPARAM)-1, text(buf)), LB_ERR);
    EXPECT_EQ(buf[0], u'#');
}

TEST(ListBox, ItemDataHoldsFullPointers) {
    FreshLists f;
    Recorder r;
    Modeless m(listDialog(dlgt::kListBox, 0), &r);
    HWND list = m.item(IDC_LIST);
    send(list, LB_ADDSTRING, 0, text(u"one"));
    send(list, LB_ADDSTRING, 0, text(u"two"));
    // A value with bits set above the low 32, so item data cut to 32 bits would fail the
    // comparison.
    const LONG_PTR big = (LONG_PTR)0xFEDCBA9876543210ull;
    int local = 0;
    EXPECT_EQ(send(list, LB_SETITEMDATA, 0, big), TRUE);
    // The address of a local, which must come back as the same pointer.
    EXPECT_EQ(send(list, LB_SETITEMDATA, 1, reinterpret_cast<LPARAM>(&local)), TRUE);
    EXPECT_EQ(send(list, LB_GETITEMDATA, 0), big);
    EXPECT_EQ(reinterpret_cast<int*>(send(list, LB_GETITEMDATA, 1)), &local);
    STANDIN_LIST_ITEM it;
    ASSERT_TRUE(Standin_ListItem(list, 0, &it));
    // The standin's item record holds the same full value.
    EXPECT_EQ(it.data, (ULONG_PTR)big);
}

TEST(ListBox, SortedListsInsertInOrderIgnoringCase) {
    FreshLists f;
    Recorder r;
    Modeless m(listDialog(dlgt::kListBox, LBS_SORT), &r);
    HWND list = m.item(IDC_LIST);
    // Trace, compared without case: pear at 0; Apple before it at 0; banana between them at 1;
    // apple equals Apple and goes after it, at 1.
    EXPECT_EQ(send(list, LB_ADDSTRING, 0, text(u"pear")), 0);
    EXPECT_EQ(send(list, LB_ADDSTRING, 0, text(u"Apple")), 0);
    EXPECT_EQ(send(list, LB_ADDSTRING, 0, text(u"banana")), 1);
    EXPECT_EQ(send(list, LB_ADDSTRING, 0, text(u"apple")), 1); // after its equal
    // An insertion puts the item where it is asked, sorted or not.
    EXPECT_EQ(send(list, LB_INSERTSTRING, 0, text(u"zebra")), 0);
    EXPECT_EQ(itemsOf(list),
              (std::vector<std::u16string>{u"zebra", u"Apple", u"apple", u"banana", u"pear"}));
}

TEST(ListBox, SortedOwnerDrawnListsWithoutStringsAskTheOwnerToCompare) {
    FreshLists f;
    Recorder r;
    int compares = 0;
    // The owner compares by item data, answering -1, 0 or 1; the count proves the list asked at
    // all.
    r.answer = [&](HWND, UINT msg, WPARAM, LPARAM l) -> INT_PTR {
        if (msg != WM_COMPAREITEM) return FALSE;
        ++compares;
        auto* c = reinterpret_cast<const COMPAREITEMSTRUCT*>(l);
        return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
    };
    // LBS_SORT with owner draw and no LBS_HASSTRINGS: the LPARAM of LB_ADDSTRING is the item's
    // data, and the order comes only from WM_COMPAREITEM.
    Modeless m(listDialog(dlgt::kListBox, LBS_SORT | LBS_OWNERDRAWFIXED), &r);
    HWND list = m.item(IDC_LIST);
    for (LPARAM v : {30, 10, 20, 40})
        send(list, LB_ADDSTRING, 0, v);
    EXPECT_GT(compares, 0);
    std::vector<ULONG_PTR> data;
    STANDIN_LIST_ITEM it;
    for (size_t i = 0; Standin_ListItem(list, i, &it); ++i)
        data.push_back(it.data);
    // Added as 30, 10, 20, 40, the items end up in ascending data order.
    EXPECT_EQ(data, (std::vector<ULONG_PTR>{10, 20, 30, 40}));
    // Without strings, the text of an item is its data.
    ULONG_PTR got = 0;
    // LB_GETTEXT copies the item's data into the buffer and answers its size in bytes.
    EXPECT_EQ(send(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(&got)), (LRESULT)sizeof got);
    EXPECT_EQ(got, 20u);
    // Looked up by data, 30 is found at index 2.
    EXPECT_EQ(send(list, LB_FINDSTRINGEXACT, (WPARAM)-1, 30), 2);
}

TEST(ListBox, AnInjectedAddFailureAnswersErrSpace) {
    FreshLists f;
    Recorder r;
    dlgt::Dialog d = listDialog(dlgt::kListBox, 0);
    d.controls.push_back(control(dlgt::kComboBox, u"", CBS_DROPDOWNLIST, IDC_COMBO, 90, 4, 60, 60));
    Modeless m(d, &r);
    HWND list = m.item(IDC_LIST), combo = m.item(IDC_COMBO);
    // With 1, one more add succeeds and every later add fails, in the list box and the combo
    // alike, until -1 ends the failures.
    Standin_FailListAdds(1);
    EXPECT_EQ(send(list, LB_ADDSTRING, 0, text(u"fits")), 0);
    EXPECT_EQ(send(list, LB_ADDSTRING, 0, text(u"fails")), LB_ERRSPACE);
    EXPECT_EQ(send(list, LB_INSERTSTRING, 0, text(u"fails")), LB_ERRSPACE);
    EXPECT_EQ(send(combo, CB_ADDSTRING, 0, text(u"fails")), CB_ERRSPACE);
    // Failed adds leave the counts as they were: one item in the list, none in the combo.
    EXPECT_EQ(send(list, LB_GETCOUNT), 1);
    EXPECT_EQ(send(combo, CB_GETCOUNT), 0);
    // Each failure tells the owner LBN_ERRSPACE or CBN_ERRSPACE although the list has no
    // LBS_NOTIFY.
    EXPECT_EQ(r.codes(IDC_LIST), (std::vector<WORD>{(WORD)LBN_ERRSPACE, (WORD)LBN_ERRSPACE}));
    EXPECT_EQ(r.codes(IDC_COMBO), (std::vector<WORD>{(WORD)CBN_ERRSPACE}));
    Standin_FailListAdds(-1);
    // After -1 adds work again; the new item goes at index 1.
    EXPECT_EQ(send(list, LB_ADDSTRING, 0, text(u"again")), 1);
}

TEST(ListBox, UserSelectionNotifiesOnlyWithNotifyAndOnlyWhenItChanges) {
    // The same actions run with and without LBS_NOTIFY.
    for (bool notify : {true, false}) {
        SCOPED_TRACE(notify ? "LBS_NOTIFY" : "no LBS_NOTIFY");
        FreshLists f;
        Recorder r;
        Modeless m(listDialog(dlgt::kListBox, notify ? LBS_NOTIFY : 0), &r);
        HWND list = m.item(IDC_LIST);
        for (const WCHAR* s : {u"a", u"b", u"c"})
            send(list, LB_ADDSTRING, 0, text(s));
        // The focus starts on the edit, so the first user action, moving focus to the list,
        // produces LBN_SETFOCUS in both runs.
        SetFocus(m.item(IDC_OTHER));
        r.heard.clear();
        // Trace: item 1 changes the selection; item 1 again does not; "C" matches "c" regardless
        // of case and changes it; "nothing" and index 3 fail and tell nothing; the double-click on
        // 0 changes the selection and then reports LBN_DBLCLK.
        ASSERT_TRUE(Standin_SelectItem(list, 1));
        EXPECT_TRUE(Standin_SelectItem(list, 1)); // the same item again
        EXPECT_TRUE(Standin_SelectItemText(list, u"C"));
        EXPECT_FALSE(Standin_SelectItemText(list, u"nothing"));
        EXPECT_FALSE(Standin_SelectItem(list, 3));
        EXPECT_TRUE(Standin_DoubleClickItem(list, 0));
        EXPECT_EQ(send(list, LB_GETCURSEL), 0);
        // Without LBS_NOTIFY only the focus notification remains.
        std::vector<WORD> want{LBN_SETFOCUS};
        if (notify)
            want.insert(want.end(), {LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK});
        EXPECT_EQ(r.codes(IDC_LIST), want);
        // The focus leaving tells the owner, with or without LBS_NOTIFY.
        r.heard.clear();
        SetFocus(m.item(IDC_OTHER));
        EXPECT_EQ(r.codes(IDC_LIST), (std::vector<WORD>{LBN_KILLFOCUS}));
    }
}

TEST(ListBox, KeysMoveTheSelectionAsAListBoxDoes) {
    FreshLists f;
    Recorder r;
    // 60 dialog units high: a page of a few items.
    Modeless m(listDialog(dlgt::kListBox, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT), &r);
    HWND list = m.item(IDC_LIST);
    // Twenty items, i0 to i19, more than the list shows at once.
    for (int i = 0; i < 20; ++i) {
        WCHAR s[8];
        wsprintfW(s, u"i%d", i);
        send(list, LB_ADDSTRING, 0, text(s));
    }
    RECT rc;
    GetClientRect(list, &rc);
    // A page is the number of whole items the client area holds, minus one; the assert keeps the
    // page-down case from matching a one-step move.
    int page = (int)(rc.bottom / send(list, LB_GETITEMHEIGHT, 0)) - 1;
    ASSERT_GT(page, 1);
    struct Case {
        UINT key;
        int expected;
    };
    // Trace: up at item 0, down at item 19 and VK_SPACE do not move; VK_NEXT moves from 0 by the
    // page. The selection changes seven times: to 0, 1, 0, 19, 0, page, 0.
    const Case cases[] = {
        {VK_DOWN, 0}, // no selection yet: the first item
        {VK_DOWN, 1}, {VK_UP, 0},      {VK_UP, 0},    {VK_END, 19},  {VK_DOWN, 19},
        {VK_HOME, 0}, {VK_NEXT, page}, {VK_PRIOR, 0}, {VK_SPACE, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Standin_ListKey(list, c.key));
        EXPECT_EQ(send(list, LB_GETCURSEL), c.expected) << "key " << c.key;
    }
    // LBN_SELCHANGE for each move that changed the selection.
    std::vector<WORD> codes = r.codes(IDC_LIST);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), (WORD)LBN_SELCHANGE), 7);
    // The selected item was scrolled into view.
    ASSERT_TRUE(Standin_ListKey(list, VK_END));
    EXPECT_GT(send(list, LB_GETTOPINDEX), 0);
    RECT item;
    ASSERT_EQ(send(list, LB_GETITEMRECT, 19, reinterpret_cast<LPARAM>(&item)), LB_OKAY);
    EXPECT_LE(item.bottom, rc.bottom);
    EXPECT_GE(item.top, 0);
}

TEST(ListBox, VKeyToItemAnswersDecideTheMove) {
    struct Case {
        LRESULT answer;
        int expected; // the selection after VK_DOWN from item 1
        bool changed;
    };
    // A dialog procedure's FALSE leaves the key to the list box, as -1 does.
    const Case cases[] = {
        {-2, 1, false}, {-1, 2, true}, {3, 3, true}, {1, 1, false}, {0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A fresh world per answer, so each list starts at item 1 with nothing heard.
        FreshLists f;
        Recorder r;
        std::vector<WPARAM> asked;
        r.answer = [&](HWND, UINT msg, WPARAM w, LPARAM l) -> INT_PTR {
            if (msg != WM_VKEYTOITEM) return FALSE;
            asked.push_back(w);
            // The LPARAM is the list box itself, found again through its parent and IDC_LIST.
            EXPECT_EQ(reinterpret_cast<HWND>(l),
                      GetDlgItem(GetParent(reinterpret_cast<HWND>(l)), IDC_LIST));
            return (INT_PTR)c.answer;
        };
        // LBS_WANTKEYBOARDINPUT makes the list box ask its owner before acting on a key.
        Modeless m(listDialog(dlgt::kListBox, LBS_NOTIFY | LBS_WANTKEYBOARDINPUT), &r);
        HWND list = m.item(IDC_LIST);
        for (const WCHAR* s : {u"a", u"b", u"c", u"d", u"e"})
            send(list, LB_ADDSTRING, 0, text(s));
        send(list, LB_SETCURSEL, 1);
        r.heard.clear();
        ASSERT_TRUE(Standin_ListKey(list, VK_DOWN));
        // The owner hears the key and the caret, and its answer comes back
        // as it gave it, not through DWLP_MSGRESULT.
        EXPECT_EQ(asked, (std::vector<WPARAM>{MAKEWPARAM(VK_DOWN, 1)}));
        EXPECT_EQ(send(list, LB_GETCURSEL), c.expected);
        std::vector<WORD> codes = r.codes(IDC_LIST);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), (WORD)LBN_SELCHANGE), c.changed ? 1 : 0);
    }
}

TEST(ListBox, TabStopsSetInDialogUnitsSpreadPlainItemText) {
    FreshLists f;
    Recorder r;
    Modeless m(listDialog(dlgt::kListBox, LBS_USETABSTOPS), &r);
    HWND list = m.item(IDC_LIST);
    int stops[] = {60};
    // One stop of 60 dialog units; the list has LBS_USETABSTOPS, so it keeps the stop and answers
    // TRUE.
    EXPECT_TRUE(send(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops)));
    send(list, LB_ADDSTRING, 0, text(u"a\tb"));
    // The list's DC calls are recorded from here on, so the paint's TextOutW calls can be read
    // back.
    ASSERT_TRUE(Standin_RecordWindowDCs(list, TRUE));
    send(list, WM_PAINT);
    STANDIN_GDI_RECORD rec[16];
    ULONG n = Standin_WindowDCRecords(list, rec, 16);
    std::vector<std::string> texts;
    // n may exceed the 16 records read; only those in the array are scanned.
    for (ULONG i = 0; i < std::min<ULONG>(n, 16); ++i)
        if (std::strcmp(rec[i].call, "TextOutW") == 0) texts.push_back(rec[i].args);
    // "a\tb" is drawn in two TextOutW calls, one per part.
    ASSERT_EQ(texts.size(), 2u);
    // The second part starts at the stop: 60 dialog units in pixels, past
    // the item's margin.
    RECT du{0, 0, 60, 0};
    MapDialogRect(m.hwnd, &du);
    // The second call's arguments hold the stop's x: 60 dialog units mapped through the dialog's
    // font, plus the item's 2-pixel margin.
    EXPECT_NE(texts[1].find(std::to_string(du.right + 2)), std::string::npos) << texts[1];
    // Without the style the list keeps no stops.
    Modeless plain(listDialog(dlgt::kListBox, 0, IDC_COMBO), &r);
    EXPECT_FALSE(send(plain.item(IDC_COMBO), LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops)));
}

// ---- Combo boxes --------------------------------------------------------------

TEST(ComboBox, UserSelectionNotifiesInTheDocumentedOrder) {
    // Both combo kinds must notify the same way.
    for (uint32_t kind : {CBS_DROPDOWNLIST, CBS_DROPDOWN}) {
        SCOPED_TRACE(kind);
        FreshLists f;
        Recorder r;
        Modeless m(listDialog(dlgt::kComboBox, kind, IDC_COMBO), &r);
        HWND combo = m.item(IDC_COMBO);
        for (const WCHAR* s : {u"one", u"two", u"three"})
            send(combo, CB_ADDSTRING, 0, text(s));
        // Programmatic selection: no notification, the edit part follows.
        EXPECT_EQ(send(combo, CB_SETCURSEL, 2), 2);
        EXPECT_EQ(textOf(combo), u"three");
        // Out of range: CB_ERR, and the selection and the edit text are cleared.
        EXPECT_EQ(send(combo, CB_SETCURSEL, 5), CB_ERR);
        EXPECT_EQ(send(combo, CB_GETCURSEL), CB_ERR);
        EXPECT_EQ(textOf(combo), u"");
        send(combo, CB_SETCURSEL, 0);
        // The focus goes to the edit first; the combo never had it, so nothing has been told yet.
        SetFocus(m.item(IDC_OTHER));
        EXPECT_TRUE(r.codes(IDC_COMBO).empty());

        // One user choice produces, in order, the focus arriving, the list dropping, the selection
        // change, the acceptance and the list closing; afterwards the list is no longer dropped.
        ASSERT_TRUE(Standin_SelectItemText(combo, u"TWO"));
        EXPECT_EQ(r.codes(IDC_COMBO), (std::vector<WORD>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE,
                                                         CBN_SELENDOK, CBN_CLOSEUP}));
        EXPECT_EQ(send(combo, CB_GETCURSEL), 1);
        EXPECT_EQ(textOf(combo), u"two");
        EXPECT_FALSE(send(combo, CB_GETDROPPEDSTATE));
        // The same item again: no change to tell.
        r.heard.clear();
        // Choosing the selected item again still drops, accepts and closes, but without
        // CBN_SELCHANGE.
        ASSERT_TRUE(Standin_SelectItem(combo, 1));
        EXPECT_EQ(r.codes(IDC_COMBO), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP}));
        // Dropped and closed without a choice.
        r.heard.clear();
        // Cancelled: CBN_SELENDCANCEL in place of the acceptance, and the selection stays at 1.
        ASSERT_TRUE(Standin_DropDownCancel(combo));
        EXPECT_EQ(r.codes(IDC_COMBO),
                  (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
        EXPECT_EQ(send(combo, CB_GETCURSEL), 1);
        r.heard.clear();
        // The focus leaving reports CBN_KILLFOCUS.
        SetFocus(m.item(IDC_OTHER));
        EXPECT_EQ(r.codes(IDC_COMBO), (std::vector<WORD>{CBN_KILLFOCUS}));
    }
}

TEST(ComboBox, ListMessagesAnswerAsTheirListBoxForms) {
    FreshLists f;
    Recorder r;
    // Sorted drop-down list: "m" at 0, "c" before it at 0, "x" at 2, so the items read c, m, x.
    Modeless m(listDialog(dlgt::kComboBox, CBS_DROPDOWNLIST | CBS_SORT, IDC_COMBO), &r);
    HWND combo = m.item(IDC_COMBO);
    EXPECT_EQ(send(combo, CB_ADDSTRING, 0, text(u"m")), 0);
    EXPECT_EQ(send(combo, CB_ADDSTRING, 0, text(u"c")), 0);
    EXPECT_EQ(send(combo, CB_ADDSTRING, 0, text(u"x")), 2);
    WCHAR buf[8];
    std::fill(std::begin(buf), std::end(buf), u'#');
    // CB_GETLBTEXT answers the length without the terminator, writes the terminator and leaves the
    // next unit alone; index 3 is past the end and writes nothing.
    EXPECT_EQ(send(combo, CB_GETLBTEXT, 1, text(buf)), 1);
    EXPECT_EQ(std::u16string(buf, 3), (std::u16string{u'm', 0, u'#'}));
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(send(combo, CB_GETLBTEXT, 3, text(buf)), CB_ERR);
    EXPECT_EQ(buf[0], u'#');
    EXPECT_EQ(send(combo, CB_GETLBTEXTLEN, 2), 1);
    EXPECT_EQ(send(combo, CB_GETLBTEXTLEN, 3), CB_ERR);
    // Item data holds more than 32 bits here too.
    EXPECT_EQ(send(combo, CB_SETITEMDATA, 2, (LPARAM)0x123456789abcll), TRUE);
    EXPECT_EQ(send(combo, CB_GETITEMDATA, 2), (LRESULT)0x123456789abcll);
    EXPECT_EQ(send(combo, CB_GETITEMDATA, 3), CB_ERR);
    // "X" matches "x" regardless of case.
    EXPECT_EQ(send(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, text(u"X")), 2);
    // CB_SELECTSTRING also sets the edit part's text to the item's.
    EXPECT_EQ(send(combo, CB_SELECTSTRING, (WPARAM)-1, text(u"m")), 1);
    EXPECT_EQ(textOf(combo), u"m");
    // A drop-down list's text names one of its items, or is refused.
    EXPECT_EQ(send(combo, WM_SETTEXT, 0, text(u"nothing")), CB_ERR);
    // "c" names item 0, which becomes the selection.
    EXPECT_EQ(send(combo, WM_SETTEXT, 0, text(u"c")), TRUE);
    EXPECT_EQ(send(combo, CB_GETCURSEL), 0);
    // A drop-down list has no edit part to limit, so CB_LIMITTEXT is refused.
    EXPECT_EQ(send(combo, CB_LIMITTEXT, 4), CB_ERR);
    // Deleting item 0 answers the 2 left; index 2 is then past the end.
    EXPECT_EQ(send(combo, CB_DELETESTRING, 0), 2);
    EXPECT_EQ(textOf(combo), u""); // the selected item went
    EXPECT_EQ(send(combo, CB_DELETESTRING, 2), CB_ERR);
    // CB_SHOWDROPDOWN drops the list as the user would see it.
    EXPECT_TRUE(send(combo, CB_SHOWDROPDOWN, TRUE));
    EXPECT_TRUE(send(combo, CB_GETDROPPEDSTATE));
    send(combo, CB_SHOWDROPDOWN, FALSE);
    EXPECT_FALSE(send(combo, CB_GETDROPPEDSTATE));
    EXPECT_EQ(send(combo, CB_RESETCONTENT), CB_OKAY);
    EXPECT_EQ(send(combo, CB_GETCOUNT), 0);
}

TEST(ComboBox, TypingIntoAnEditableComboStopsAtItsLimit) {
    FreshLists f;
    Recorder r;
    Modeless m(listDialog(dlgt::kComboBox, CBS_DROPDOWN, IDC_COMBO), &r);
    HWND combo = m.item(IDC_COMBO);
    // An editable combo limited to 3 characters.
    EXPECT_EQ(send(combo, CB_LIMITTEXT, 3), TRUE);
    SetFocus(m.item(IDC_OTHER));
    r.heard.clear();
    // The beep count before typing, compared after.
    size_t beeps = logged("beep");
    // Typing moves focus to the combo, so CBN_SETFOCUS comes first; each of the three accepted
    // characters then gives CBN_EDITUPDATE followed by CBN_EDITCHANGE, and the fourth is refused
    // with one beep and no notification.
    ASSERT_TRUE(Standin_Type(combo, u"abcd"));
    EXPECT_EQ(textOf(combo), u"abc");
    EXPECT_EQ(r.codes(IDC_COMBO),
              (std::vector<WORD>{CBN_SETFOCUS, CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE,
                                 CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}));
    EXPECT_EQ(logged("beep"), beeps + 1);
    // A backspace deletes the last character.
    ASSERT_TRUE(Standin_Type(combo, u"\b"));
    EXPECT_EQ(textOf(combo), u"ab");
    // WM_SETTEXT sets the edit part without a notification.
    r.heard.clear();
    // WM_SETTEXT is held to the limit too: "free" becomes "fre".
    EXPECT_TRUE(send(combo, WM_SETTEXT, 0, text(u"free")));
    EXPECT_EQ(textOf(combo), u"fre");
    EXPECT_TRUE(r.codes(IDC_COMBO).empty());
}

// ---- Owner drawing --------------------------------------------------------------

TEST(OwnerDraw, FixedCombosAreMeasuredForTheirFieldAndItemsAtCreation) {
    FreshLists f;
    Recorder r;
    std::vector<std::pair<UINT, UINT>> measured; // item id, control type
    // The owner answers 30 for the selection field (itemID -1) and 22 for the items, and records
    // which it was asked about.
    r.answer = [&](HWND, UINT msg, WPARAM, LPARAM l) -> INT_PTR {
        if (msg != WM_MEASUREITEM) return FALSE;
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        measured.emplace_back(mi->itemID, mi->CtlType);
        EXPECT_GT(mi->itemHeight, 0u); // filled in with the font's height
        mi->itemHeight = mi->itemID == (UINT)-1 ? 30 : 22;
        return TRUE;
    };
    Modeless m(listDialog(dlgt::kComboBox, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, IDC_COMBO), &r);
    HWND combo = m.item(IDC_COMBO);
    // A fixed owner-drawn combo is measured twice at creation: once for its field, then once for
    // its items with item id 0.
    EXPECT_EQ(measured, (std::vector<std::pair<UINT, UINT>>{{(UINT)-1, (UINT)ODT_COMBOBOX},
                                                            {0u, (UINT)ODT_COMBOBOX}}));
    // Measured while the controls are made, before WM_INITDIALOG.
    EXPECT_LT(r.indexOf(WM_MEASUREITEM), r.indexOf(WM_INITDIALOG));
    EXPECT_EQ(send(combo, CB_GETITEMHEIGHT, (WPARAM)-1), 30);
    EXPECT_EQ(send(combo, CB_GETITEMHEIGHT, 0), 22);
    EXPECT_EQ(Standin_ComboFieldHeight(combo), 30u);
    // Without CBS_HASSTRINGS the LPARAM 7 is the item's data.
    send(combo, CB_ADDSTRING, 0, 7);
    STANDIN_LIST_ITEM it;
    ASSERT_TRUE(Standin_ListItem(combo, 0, &it));
    EXPECT_EQ(it.height, 22u);
    EXPECT_EQ(it.data, 7u);         // no strings: the data is what was added
    EXPECT_EQ(measured.size(), 2u); // a fixed list is not measured again
    // 300 is refused and the field keeps 30; 25 is accepted and the field follows it.
    EXPECT_EQ(send(combo, CB_SETITEMHEIGHT, (WPARAM)-1, 300), CB_ERR);
    EXPECT_EQ(send(combo, CB_SETITEMHEIGHT, (WPARAM)-1, 25), CB_OKAY);
    EXPECT_EQ(Standin_ComboFieldHeight(combo), 25u);
    send(combo, CB_RESETCONTENT);
}

TEST(OwnerDraw, VariableListsMeasureEachItem) {
    FreshLists f;
    Recorder r;
    r.answer = [&](HWND, UINT msg, WPARAM, LPARAM l) -> INT_PTR {
        if (msg != WM_MEASUREITEM) return FALSE;
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        mi->itemHeight = (UINT)mi->itemData; // the data says how tall
        return TRUE;
    };
    Modeless m(listDialog(dlgt::kListBox, LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT), &r);
    HWND list = m.item(IDC_LIST);
    EXPECT_TRUE(r.of(WM_MEASUREITEM).empty()); // nothing at creation
    // Heights 10, 25 and 15, one WM_MEASUREITEM per added item.
    for (LPARAM h : {10, 25, 15})
        send(list, LB_ADDSTRING, 0, h);
    EXPECT_EQ(r.of(WM_MEASUREITEM).size(), 3u);
    EXPECT_EQ(send(list, LB_GETITEMHEIGHT, 1), 25);
    // Index 3 does not exist: LB_ERR.
    EXPECT_EQ(send(list, LB_GETITEMHEIGHT, 3), LB_ERR);
    RECT rc;
    // Item 2 starts below items 0 and 1: top 10 + 25 = 35, bottom 35 + 15 = 50.
    ASSERT_EQ(send(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rc)), LB_OKAY);
    EXPECT_EQ(rc.top, 35);
    EXPECT_EQ(rc.bottom, 50);
    EXPECT_EQ(send(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&rc)), LB_ERR);
    // y 12 falls in item 1 (10 to 35); the high word 0 says the point is inside the client area.
    EXPECT_EQ(send(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(3, 12)), MAKELONG(1, 0));
    // y 2000 lies below every item; the high word 1 says outside.
    EXPECT_EQ(HIWORD(send(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(3, 2000))), 1);
    // In a variable list the height is set per item, here item 0's.
    EXPECT_EQ(send(list, LB_SETITEMHEIGHT, 0, 40), LB_OKAY);
    EXPECT_EQ(send(list, LB_GETITEMHEIGHT, 0), 40);
    send(list, LB_RESETCONTENT);
}

TEST(OwnerDraw, PaintAndSelectionChangesDrawThroughTheOwner) {
    FreshLists f;
    Recorder r;
    std::vector<DRAWITEMSTRUCT> drawn;
    // The owner sets every item 20 high and, for each WM_DRAWITEM, keeps a copy of the struct and
    // draws an "x" at the item's corner.
    r.answer = [&](HWND, UINT msg, WPARAM, LPARAM l) -> INT_PTR {
        if (msg == WM_MEASUREITEM) {
            reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 20;
            return TRUE;
        }
        if (msg != WM_DRAWITEM) return FALSE;
        auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
        drawn.push_back(*di);
        TextOutW(di->hDC, di->rcItem.left, di->rcItem.top, u"x", 1);
        return TRUE;
    };
    dlgt::Dialog d = listDialog(dlgt::kListBox, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
    d.controls.push_back(control(dlgt::kComboBox, u"",
                                 CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, IDC_COMBO,
                                 90, 4, 60, 60));
    Modeless m(d, &r);
    HWND list = m.item(IDC_LIST), combo = m.item(IDC_COMBO);
    for (const WCHAR* s : {u"a", u"b", u"c"}) {
        send(list, LB_ADDSTRING, 0, text(s));
        send(combo, CB_ADDSTRING, 0, text(s));
    }
    send(list, LB_SETITEMDATA, 2, (LPARAM)0xABCDEF0123ll);
    ASSERT_TRUE(Standin_RecordWindowDCs(list, TRUE));
    // The drawing this selection causes is cleared away before the paint, so only the paint's
    // draws are counted.
    send(list, LB_SETCURSEL, 1);
    drawn.clear();
    // A paint draws all three items whole, each 20 high at 20 times its index, with only item 1
    // marked selected.
    send(list, WM_PAINT);
    ASSERT_EQ(drawn.size(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(drawn[i].CtlType, (UINT)ODT_LISTBOX);
        EXPECT_EQ(drawn[i].CtlID, (UINT)IDC_LIST);
        EXPECT_EQ(drawn[i].itemID, i);
        EXPECT_EQ(drawn[i].itemAction, ODA_DRAWENTIRE);
        EXPECT_EQ(drawn[i].hwndItem, list);
        EXPECT_EQ(drawn[i].rcItem.top, (LONG)(20 * i));
        EXPECT_EQ(drawn[i].rcItem.bottom - drawn[i].rcItem.top, 20);
        EXPECT_EQ((drawn[i].itemState & ODS_SELECTED) != 0, i == 1);
    }
    // The data set on item 2 reaches the owner unchanged.
    EXPECT_EQ(drawn[2].itemData, (ULONG_PTR)0xABCDEF0123ll);
    // The owner drew on the list's DC, and the records outlive it.
    STANDIN_GDI_RECORD rec[8];
    ULONG n = Standin_WindowDCRecords(list, rec, 8);
    EXPECT_GE(n, 3u);
    // The first recorded call is the owner's TextOutW: the DC handed to the owner is the list's
    // own, recorded like any other.
    EXPECT_STREQ(rec[0].call, "TextOutW");
    // A new selection redraws the old item unselected and the new one selected.
    drawn.clear();
    // Moving from 1 to 2 gives two ODA_SELECT draws, the old item first.
    send(list, LB_SETCURSEL, 2);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].itemID, 1u);
    EXPECT_EQ(drawn[0].itemAction, ODA_SELECT);
    EXPECT_EQ(drawn[0].itemState & ODS_SELECTED, 0u);
    EXPECT_EQ(drawn[1].itemID, 2u);
    EXPECT_EQ(drawn[1].itemAction, ODA_SELECT);
    EXPECT_NE(drawn[1].itemState & ODS_SELECTED, 0u);
    // A disabled list draws its items disabled.
    EnableWindow(list, FALSE);
    drawn.clear();
    send(list, WM_PAINT);
    ASSERT_FALSE(drawn.empty());
    EXPECT_NE(drawn[0].itemState & ODS_DISABLED, 0u);
    // A combo draws its selection field as the edit part.
    drawn.clear();
    // Selecting in the combo draws only its field: item 1 with ODS_COMBOBOXEDIT.
    send(combo, CB_SETCURSEL, 1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].CtlType, (UINT)ODT_COMBOBOX);
    EXPECT_EQ(drawn[0].itemID, 1u);
    EXPECT_NE(drawn[0].itemState & ODS_COMBOBOXEDIT, 0u);
    // Of the measured height, inside the field's edge and left of its arrow
    // button.
    const LONG field = (LONG)Standin_ComboFieldHeight(combo);
    RECT client{};
    GetClientRect(combo, &client);
    EXPECT_GT(drawn[0].rcItem.top, 0);
    EXPECT_EQ(drawn[0].rcItem.bottom - drawn[0].rcItem.top, field);
    EXPECT_LT(drawn[0].rcItem.right, client.right - field / 2);
}

TEST(OwnerDraw, DeletedItemsAreAnnouncedOnDeleteResetAndDestroy) {
    FreshLists f;
    Recorder r;
    std::vector<std::pair<UINT, ULONG_PTR>> deleted; // control id, item data
    // The owner records the control id and item data of each WM_DELETEITEM.
    r.answer = [&](HWND, UINT msg, WPARAM, LPARAM l) -> INT_PTR {
        if (msg != WM_DELETEITEM) return FALSE;
        auto* di = reinterpret_cast<const DELETEITEMSTRUCT*>(l);
        deleted.emplace_back(di->CtlID, di->itemData);
        return TRUE;
    };
    dlgt::Dialog d = listDialog(dlgt::kListBox, LBS_OWNERDRAWFIXED);
    d.controls.push_back(control(dlgt::kListBox, u"", 0, IDC_COMBO, 90, 4, 60, 60)); // plain
    // Held by pointer so the dialog can be destroyed in the middle of the test.
    auto m = std::make_unique<Modeless>(d, &r);
    HWND list = m->item(IDC_LIST), plain = m->item(IDC_COMBO);
    for (LPARAM v : {1, 2, 3, 4})
        send(list, LB_ADDSTRING, 0, v);
    send(plain, LB_ADDSTRING, 0, text(u"plain"));
    // Deleting index 1 announces its data, 2.
    send(list, LB_DELETESTRING, 1);
    EXPECT_EQ(deleted, (std::vector<std::pair<UINT, ULONG_PTR>>{{IDC_LIST, 2}}));
    // Reset announces the three left, four in all.
    send(list, LB_RESETCONTENT);
    EXPECT_EQ(deleted.size(), 4u);
    send(list, LB_ADDSTRING, 0, 9);
    deleted.clear();
    m.reset(); // the dialog and its lists go
    // Destroying the dialog announces the list's last item; the plain list, without owner draw,
    // announces nothing.
    EXPECT_EQ(deleted, (std::vector<std::pair<UINT, ULONG_PTR>>{{IDC_LIST, 9}}));
}

// ---- Tool tips ---------------------------------------------------------------------

namespace {

// Tool tip setup for the tests below: the dialog procedure records every WM_NOTIFY and lets give
// fill in TTN_GETDISPINFOW requests, and the tip window is owned by the dialog.
struct TipWorld {
    Recorder r;
    Notices notices;
    std::function<void(NMTTDISPINFOW*)> give;
    std::unique_ptr<Modeless> m;
    HWND tip = nullptr;
    TipWorld() {
        r.answer = [this](HWND, UINT msg, WPARAM, LPARAM l) -> INT_PTR {
            notices.hear(msg, l);
            auto* h = reinterpret_cast<NMHDR*>(l);
            // h is read only after the message is known to be WM_NOTIFY.
            if (msg == WM_NOTIFY && h->code == TTN_GETDISPINFOW && give)
                give(reinterpret_cast<NMTTDISPINFOW*>(l));
            return FALSE;
        };
        m = std::make_unique<Modeless>(listDialog(dlgt::kListBox, 0), &r);
        // TTS_ALWAYSTIP lets the tip show whether or not its owner is active.
        tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                              m->hwnd, nullptr, nullptr, nullptr);
    }
    // Adds a tool for a control of the dialog: with TTF_IDISHWND the uId is the control's handle,
    // and TTF_SUBCLASS lets the tip watch the control's mouse messages.
    BOOL add(HWND control, LPWSTR textOrCallback, UINT flags = TTF_IDISHWND | TTF_SUBCLASS) {
        TOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = flags;
        ti.hwnd = m->hwnd;
        ti.uId = reinterpret_cast<UINT_PTR>(control);
        ti.lpszText = textOrCallback;
        return (BOOL)send(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    // The latest text shown, or an empty string when none has been.
    std::u16string lastShown() const {
        size_t n = Standin_ToolTipShownCount();
        return n ? Standin_ToolTipShown(n - 1) : u"";
    }
};

} // namespace

TEST(ToolTips, CallbackTextsAreReadBounded) {
    FreshLists f;
    TipWorld w;
    ASSERT_NE(w.tip, nullptr);
    HWND list = w.m->item(IDC_LIST), edit = w.m->item(IDC_OTHER);
    // The list's text is asked for through TTN_GETDISPINFOW; the edit's is fixed.
    ASSERT_TRUE(w.add(list, LPSTR_TEXTCALLBACKW));
    ASSERT_TRUE(w.add(edit, const_cast<LPWSTR>(u"fixed text")));
    EXPECT_EQ(send(w.tip, TTM_GETTOOLCOUNT), 2);

    struct Case {
        const char* what;
        std::function<void(NMTTDISPINFOW*)> give;
        size_t length;
    };
    // Static, so its buffer outlives each callback while the tip reads it.
    static std::u16string longText(3000, u'L');
    // "short" is six units with its terminator, 12 bytes. szText holds 80 units; filled with no
    // terminator, only those 80 are read. A pointed text is read to its terminator, and one of
    // 3000 units is cut at QOVA_TOOLTIP_TEXT_MAX.
    const Case cases[] = {
        {"szText", [](NMTTDISPINFOW* d) { std::memcpy(d->szText, u"short", 12); }, 5},
        // 80 units without a terminator: read to the end of szText, no further.
        {"szText full",
         [](NMTTDISPINFOW* d) { std::fill(std::begin(d->szText), std::end(d->szText), u'S'); }, 80},
        {"lpszText", [](NMTTDISPINFOW* d) { d->lpszText = const_cast<LPWSTR>(u"pointed"); }, 7},
        {"lpszText too long",
         [](NMTTDISPINFOW* d) { d->lpszText = const_cast<LPWSTR>(longText.c_str()); },
         QOVA_TOOLTIP_TEXT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.give = c.give;
        // Cleared per case, so the last two codes belong to this hover.
        w.notices.codes.clear();
        w.notices.headers.clear();
        ASSERT_TRUE(Standin_Hover(list));
        EXPECT_EQ(w.lastShown().size(), c.length);
        ASSERT_GE(w.notices.codes.size(), 2u);
        // For a TTF_IDISHWND tool, idFrom is the tool's window.
        EXPECT_EQ(w.notices.headers[w.notices.codes.size() - 2].code, TTN_GETDISPINFOW);
        EXPECT_EQ(w.notices.headers[w.notices.codes.size() - 2].idFrom, (UINT_PTR)list);
        EXPECT_EQ(w.notices.headers[w.notices.codes.size() - 2].hwndFrom, w.tip);
        EXPECT_EQ(w.notices.codes.back(), TTN_SHOW);
    }
    // Moving on pops the tip shown; the fixed text needs no callback.
    w.notices.codes.clear();
    // Hovering the edit pops the list's tip first, then shows the edit's.
    ASSERT_TRUE(Standin_Hover(edit));
    EXPECT_EQ(w.lastShown(), u"fixed text");
    EXPECT_EQ(w.notices.codes, (std::vector<UINT>{TTN_POP, TTN_SHOW}));
    w.notices.codes.clear();
    send(w.tip, TTM_POP);
    // Only the first TTM_POP has a tip to pop; the second tells nothing.
    send(w.tip, TTM_POP); // nothing shows any more
    EXPECT_EQ(w.notices.codes, (std::vector<UINT>{TTN_POP}));
}

TEST(ToolTips, ResourceTextsComeFromTheModulesStringTable) {
    FreshLists f;
    // A module with a string table.
    HMODULE module = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqova_test_resmod.so").c_str());
    ASSERT_NE(module, nullptr);
    {
        TipWorld w;
        HWND list = w.m->item(IDC_LIST), edit = w.m->item(IDC_OTHER);
        TOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = w.m->hwnd;
        ti.uId = reinterpret_cast<UINT_PTR>(list);
        // The tool's text is string 16 of the module, named by hinst and an integer id.
        ti.hinst = module;
        ti.lpszText = MAKEINTRESOURCEW(16);
        ASSERT_TRUE(send(w.tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
        ASSERT_TRUE(w.add(edit, LPSTR_TEXTCALLBACKW));
        // The callback can name a resource string the same way, through hinst and lpszText.
        w.give = [&](NMTTDISPINFOW* d) {
            d->hinst = module;
            d->lpszText = MAKEINTRESOURCEW(1);
        };
        ASSERT_TRUE(Standin_Hover(list));
        EXPECT_EQ(w.lastShown(), u"Sixteen");
        ASSERT_TRUE(Standin_Hover(edit));
        EXPECT_EQ(w.lastShown(), u"One");
        // A missing string shows no tip.
        w.give = [&](NMTTDISPINFOW* d) {
            d->hinst = module;
            d->lpszText = MAKEINTRESOURCEW(2);
        };
        ASSERT_TRUE(Standin_Hover(edit));
        // String 2 is missing: the count stays at the two tips shown before.
        EXPECT_EQ(Standin_ToolTipShownCount(), 2u);
    }
    FreeLibrary(module);
}

TEST(ToolTips, InactiveTipsToolsGoneAndUnwatchedToolsShowNothing) {
    FreshLists f;
    TipWorld w;
    HWND list = w.m->item(IDC_LIST), edit = w.m->item(IDC_OTHER);
    ASSERT_TRUE(w.add(list, const_cast<LPWSTR>(u"list")));
    // Without TTF_SUBCLASS the tip does not see the edit's mouse, so hovering it shows nothing
    // even when active.
    ASSERT_TRUE(w.add(edit, const_cast<LPWSTR>(u"edit"), TTF_IDISHWND)); // not subclassed
    // An inactive tip shows nothing for the list.
    send(w.tip, TTM_ACTIVATE, FALSE);
    ASSERT_TRUE(Standin_Hover(list));
    EXPECT_EQ(Standin_ToolTipShownCount(), 0u);
    send(w.tip, TTM_ACTIVATE, TRUE);
    ASSERT_TRUE(Standin_Hover(edit));
    EXPECT_EQ(Standin_ToolTipShownCount(), 0u);
    // A new text for the tool, then the tool removed.
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = w.m->hwnd;
    ti.uId = reinterpret_cast<UINT_PTR>(list);
    ti.lpszText = const_cast<LPWSTR>(u"updated");
    send(w.tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    ASSERT_TRUE(Standin_Hover(list));
    EXPECT_EQ(w.lastShown(), u"updated");
    // Removed, the list has no tool; only the edit's remains, and the shown count stays at 1.
    send(w.tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(send(w.tip, TTM_GETTOOLCOUNT), 1);
    ASSERT_TRUE(Standin_Hover(list));
    EXPECT_EQ(Standin_ToolTipShownCount(), 1u);
    // A tool info too small to hold the tool is refused.
    ti.cbSize = 8;
    EXPECT_FALSE(send(w.tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    // TTDT_AUTOMATIC sets the delays from one value; the autopop delay becomes ten times it, 200
    // to 2000.
    send(w.tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 200);
    EXPECT_EQ(send(w.tip, TTM_GETDELAYTIME, TTDT_AUTOPOP), 2000);
    // -1 restores the default initial delay, 500.
    send(w.tip, TTM_SETDELAYTIME, TTDT_INITIAL, -1);
    EXPECT_EQ(send(w.tip, TTM_GETDELAYTIME, TTDT_INITIAL), 500);
}

// ---- Tree views ---------------------------------------------------------------------

namespace {

// Tree view setup: every WM_NOTIFY is recorded, each TVN_DELETEITEMW's lParam is kept, and veto,
// when set, answers every notification through DWLP_MSGRESULT.
struct TreeWorld {
    Recorder r;
    Notices notices;
    std::vector<LPARAM> deletedParams;
    std::function<LRESULT(const NMTREEVIEWW&)> veto;
    std::unique_ptr<Modeless> m;
    HWND tree = nullptr;
    TreeWorld() {
        r.answer = [this](HWND d, UINT msg, WPARAM, LPARAM l) -> INT_PTR {
            notices.hear(msg, l);
            if (msg != WM_NOTIFY) return FALSE;
            auto* nm = reinterpret_cast<const NMTREEVIEWW*>(l);
            if (nm->hdr.code == TVN_DELETEITEMW) deletedParams.push_back(nm->itemOld.lParam);
            if (veto) return answerWith(d, veto(*nm));
            return FALSE;
        };
        dlgt::Dialog d = dialog({named(WC_TREEVIEWW, WS_TABSTOP | TVS_HASBUTTONS, IDC_TREE),
                                 control(dlgt::kEdit, u"", WS_TABSTOP, IDC_OTHER, 4, 70)},
                                WS_VISIBLE);
        m = std::make_unique<Modeless>(d, &r);
        tree = m->item(IDC_TREE);
    }
    // Inserts by parent and position with text and lParam, answering the new handle or null.
    HTREEITEM insert(HTREEITEM parent, HTREEITEM after, const WCHAR* label, LPARAM param = 0) {
        TVINSERTSTRUCTW is{};
        is.hParent = parent;
        is.hInsertAfter = after;
        is.item.mask = TVIF_TEXT | TVIF_PARAM;
        is.item.pszText = const_cast<LPWSTR>(label);
        is.item.lParam = param;
        return reinterpret_cast<HTREEITEM>(
            send(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
    }
    // The tree as the standin lays it out, as the expected strings show: one line per item, two
    // spaces per level, " [+]" after an expanded item and " *" after the selected one.
    std::u16string text() const {
        WCHAR buf[512];
        Standin_TreeText(tree, buf, 512);
        return buf;
    }
};

} // namespace

TEST(TreeView, InsertionOrderAndSubtreesDeletedWithNotifications) {
    FreshLists f;
    TreeWorld t;
    ASSERT_NE(t.tree, nullptr);
    // Trace: b and d appended, a put first, c after b: a, b, c, d. b's children are sorted, "b-m"
    // before "b-z", and "b-z-1" goes under b-z; seven items in all.
    HTREEITEM b = t.insert(TVI_ROOT, TVI_LAST, u"b", 1);
    HTREEITEM d = t.insert(TVI_ROOT, TVI_LAST, u"d", 2);
    HTREEITEM a = t.insert(TVI_ROOT, TVI_FIRST, u"a", 3);
    HTREEITEM c = t.insert(TVI_ROOT, b, u"c", 4);
    ASSERT_TRUE(a && b && c && d);
    HTREEITEM b2 = t.insert(b, TVI_SORT, u"b-z", 5);
    t.insert(b, TVI_SORT, u"b-m", 6);
    t.insert(b2, TVI_LAST, u"b-z-1", 7);
    // The insert-after item must be a child of the parent; b is a root item, so the insert fails.
    EXPECT_EQ(t.insert(d, b, u"x"), nullptr); // b is not a child of d
    EXPECT_EQ(t.text(), u"a\nb\n  b-m\n  b-z\n    b-z-1\nc\nd\n");
    EXPECT_EQ(send(t.tree, TVM_GETCOUNT), 7);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(send(t.tree, TVM_GETNEXTITEM, TVGN_ROOT)), a);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(
                  send(t.tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(b))),
              c);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(
                  send(t.tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(b2))),
              b);
    EXPECT_TRUE(t.notices.codes.empty()); // insertions tell nothing

    // An item goes with its subtree, each one announced, children first.
    EXPECT_TRUE(send(t.tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)));
    // The four items of b's subtree are each announced, deepest first and b itself last.
    EXPECT_EQ(t.deletedParams, (std::vector<LPARAM>{7, 5, 6, 1}));
    EXPECT_EQ(t.text(), u"a\nc\nd\n");
    EXPECT_EQ(send(t.tree, TVM_GETCOUNT), 3);
    // A handle of a deleted item finds nothing.
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = b2;
    // b2 was inside the deleted subtree.
    EXPECT_FALSE(send(t.tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    EXPECT_FALSE(send(t.tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)));
    // The rest goes with the window.
    t.deletedParams.clear();
    // Destroying the dialog announces a, c and d.
    t.m.reset();
    EXPECT_EQ(t.deletedParams.size(), 3u);
}

TEST(TreeView, ItemsReadAndWrittenByMask) {
    FreshLists f;
    TreeWorld t;
    HTREEITEM a = t.insert(TVI_ROOT, TVI_LAST, u"alpha", 11);
    t.insert(a, TVI_LAST, u"child");
    TVITEMW it{};
    // Four units: three characters and the terminator.
    WCHAR buf[4];
    it.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_STATE;
    it.hItem = a;
    it.pszText = buf;
    it.cchTextMax = 4;
    it.stateMask = TVIS_EXPANDED | TVIS_BOLD;
    ASSERT_TRUE(send(t.tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    EXPECT_EQ(std::u16string(buf), u"alp"); // cut to the buffer, terminated
    EXPECT_EQ(it.lParam, 11);
    // a has one child; neither TVIS_EXPANDED nor TVIS_BOLD is set.
    EXPECT_EQ(it.cChildren, 1);
    EXPECT_EQ(it.state, 0u);
    TVITEMW set{};
    set.mask = TVIF_TEXT | TVIF_STATE;
    set.hItem = a;
    set.pszText = const_cast<LPWSTR>(u"A");
    // Only TVIS_BOLD is in stateMask, so only it changes.
    set.state = TVIS_BOLD;
    set.stateMask = TVIS_BOLD;
    ASSERT_TRUE(send(t.tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
    ASSERT_TRUE(send(t.tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    EXPECT_EQ(std::u16string(buf), u"A");
    EXPECT_EQ(it.state, TVIS_BOLD);
    // TVM_EXPAND opens without a notification; an item without children
    // does not open.
    EXPECT_TRUE(send(t.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)));
    HTREEITEM child = reinterpret_cast<HTREEITEM>(
        send(t.tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(a)));
    EXPECT_FALSE(send(t.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(child)));
    // Once a is expanded, the next visible item after it is its child.
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(
                  send(t.tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(a))),
              child);
    EXPECT_EQ(t.text(), u"A [+]\n  child\n");
    EXPECT_TRUE(t.notices.codes.empty());
    // TVI_ROOT deletes every item.
    send(t.tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    EXPECT_EQ(send(t.tree, TVM_GETCOUNT), 0);
}

TEST(TreeView, SelectionAndExpansionNotifyAsWindowsDoes) {
    FreshLists f;
    TreeWorld t;
    HTREEITEM a = t.insert(TVI_ROOT, TVI_LAST, u"a", 1);
    HTREEITEM a1 = t.insert(a, TVI_LAST, u"a1", 2);
    HTREEITEM b = t.insert(TVI_ROOT, TVI_LAST, u"b", 3);
    // TVM_SELECTITEM notifies, and its selected item shows.
    std::vector<UINT> actions;
    // Records the action of both selection notifications and refuses nothing.
    t.veto = [&](const NMTREEVIEWW& nm) -> LRESULT {
        if (nm.hdr.code == TVN_SELCHANGEDW || nm.hdr.code == TVN_SELCHANGINGW)
            actions.push_back(nm.action);
        return 0;
    };
    // A programmatic selection reports TVC_UNKNOWN, and a is expanded to show a1.
    EXPECT_TRUE(send(t.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a1)));
    EXPECT_EQ(t.notices.codes, (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
    EXPECT_EQ(actions, (std::vector<UINT>{TVC_UNKNOWN, TVC_UNKNOWN}));
    EXPECT_EQ(t.text(), u"a [+]\n  a1 *\nb\n");
    // An owner that refuses the change keeps the selection.
    t.veto = [](const NMTREEVIEWW& nm) -> LRESULT { return nm.hdr.code == TVN_SELCHANGINGW; };
    EXPECT_FALSE(send(t.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b)));
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(send(t.tree, TVM_GETNEXTITEM, TVGN_CARET)), a1);
    // The user's click, then the user folding an item.
    t.veto = nullptr;
    t.notices.codes.clear();
    // User actions: the click selects b and the toggle folds a, each with its changing and changed
    // notifications.
    ASSERT_TRUE(Standin_SelectTreeItem(t.tree, b));
    ASSERT_TRUE(Standin_ToggleTreeItem(t.tree, a));
    EXPECT_EQ(t.notices.codes, (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW,
                                                  TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
    EXPECT_EQ(t.text(), u"a\n  a1\nb *\n");
    EXPECT_FALSE(Standin_ToggleTreeItem(t.tree, b)); // no children to show
    // An expansion refused leaves the item closed.
    t.veto = [](const NMTREEVIEWW& nm) -> LRESULT { return nm.hdr.code == TVN_ITEMEXPANDINGW; };
    // The toggle itself succeeds although the owner refuses the expansion.
    ASSERT_TRUE(Standin_ToggleTreeItem(t.tree, a));
    EXPECT_EQ(t.text(), u"a\n  a1\nb *\n");
    // Deleting the selected item moves the selection to its neighbour.
    t.veto = nullptr;
    t.notices.codes.clear();
    // b is selected, so the selection moves to a before b's deletion is announced.
    send(t.tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(t.notices.codes,
              (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW, TVN_DELETEITEMW}));
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(send(t.tree, TVM_GETNEXTITEM, TVGN_CARET)), a);
}

// ---- List views ----------------------------------------------------------------------

namespace {

// List view setup: a report view with single selection; the procedure records each WM_NOTIFY,
// copies every item change and deletion in full, and answers through veto when it is set.
struct ViewWorld {
    Recorder r;
    Notices notices;
    std::vector<NMLISTVIEW> changes;
    std::function<LRESULT(const NMHDR&)> veto;
    std::unique_ptr<Modeless> m;
    HWND view = nullptr;
    ViewWorld() {
        r.answer = [this](HWND d, UINT msg, WPARAM, LPARAM l) -> INT_PTR {
            notices.hear(msg, l);
            if (msg != WM_NOTIFY) return FALSE;
            auto* h = reinterpret_cast<const NMHDR*>(l);
            if (h->code == LVN_ITEMCHANGED || h->code == LVN_ITEMCHANGING ||
                h->code == LVN_DELETEITEM)
                changes.push_back(*reinterpret_cast<const NMLISTVIEW*>(l));
            if (veto) return answerWith(d, veto(*h));
            return FALSE;
        };
        dlgt::Dialog d =
            dialog({named(WC_LISTVIEWW, WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, IDC_VIEW),
                    control(dlgt::kEdit, u"", WS_TABSTOP, IDC_OTHER, 4, 70)},
                   WS_VISIBLE);
        m = std::make_unique<Modeless>(d, &r);
        view = m->item(IDC_VIEW);
    }
    // The column must land at the asked index.
    void column(int at, const WCHAR* title, int width) {
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        c.pszText = const_cast<LPWSTR>(title);
        c.cx = width;
        EXPECT_EQ(send(view, LVM_INSERTCOLUMNW, (WPARAM)at, reinterpret_cast<LPARAM>(&c)), at);
    }
    // Inserts a row with text and lParam, then sets column 1's text on the index the view
    // answered, which may differ from at, and answers that index.
    int row(int at, const WCHAR* first, const WCHAR* second, LPARAM param) {
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = at;
        it.pszText = const_cast<LPWSTR>(first);
        it.lParam = param;
        int i = (int)send(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
        it.iSubItem = 1;
        it.pszText = const_cast<LPWSTR>(second);
        EXPECT_TRUE(send(view, LVM_SETITEMTEXTW, (WPARAM)i, reinterpret_cast<LPARAM>(&it)));
        return i;
    }
    // The view as text: the column titles, then one line per row with cells tab-separated and " *"
    // after a selected row.
    std::u16string text() const {
        WCHAR buf[512];
        Standin_ListViewText(view, buf, 512);
        return buf;
    }
    // Sets the state bits under mask for one row, or for every row with -1.
    BOOL setState(int row, UINT state, UINT mask) {
        LVITEMW it{};
        it.state = state;
        it.stateMask = mask;
        return (BOOL)send(view, LVM_SETITEMSTATE, (WPARAM)row, reinterpret_cast<LPARAM>(&it));
    }
};

} // namespace

TEST(ListView, ColumnsRowsAndCells) {
    FreshLists f;
    ViewWorld v;
    ASSERT_NE(v.view, nullptr);
    v.column(0, u"Name", 100);
    v.column(1, u"Size", 50);
    // b at 0, then a at 0 pushing b down, then c asked at 9 and appended at 2.
    EXPECT_EQ(v.row(0, u"b", u"2", 20), 0);
    EXPECT_EQ(v.row(0, u"a", u"1", 10), 0);
    EXPECT_EQ(v.row(9, u"c", u"3", 30), 2); // past the end: appended
    EXPECT_EQ(v.text(), u"Name\tSize\na\t1\nb\t2\nc\t3\n");
    EXPECT_EQ(send(v.view, LVM_GETITEMCOUNT), 3);
    EXPECT_EQ(send(v.view, LVM_GETCOLUMNWIDTH, 1), 50);
    // Column 2 does not exist: width 0, and setting column 5 fails.
    EXPECT_EQ(send(v.view, LVM_GETCOLUMNWIDTH, 2), 0);
    EXPECT_TRUE(send(v.view, LVM_SETCOLUMNWIDTH, 1, 75));
    EXPECT_EQ(send(v.view, LVM_GETCOLUMNWIDTH, 1), 75);
    EXPECT_FALSE(send(v.view, LVM_SETCOLUMNWIDTH, 5, 75));
    // Sized to fit its contents and title: some width above 0.
    EXPECT_TRUE(send(v.view, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0)));
    EXPECT_GT(send(v.view, LVM_GETCOLUMNWIDTH, 0), 0);
    WCHAR buf[2];
    LVITEMW it{};
    it.iSubItem = 1;
    it.pszText = buf;
    // Room for one character and the terminator; row 2's second cell "3" fits, answering 1.
    it.cchTextMax = 2;
    EXPECT_EQ(send(v.view, LVM_GETITEMTEXTW, 2, reinterpret_cast<LPARAM>(&it)), 1);
    EXPECT_EQ(std::u16string(buf), u"3");
    // Row 3 does not exist: 0, and the buffer is left an empty string.
    EXPECT_EQ(send(v.view, LVM_GETITEMTEXTW, 3, reinterpret_cast<LPARAM>(&it)), 0);
    EXPECT_EQ(buf[0], 0);
    // A mask of 0 sets the whole extended style and answers the old one, 0; the next call changes
    // only LVS_EX_GRIDLINES, keeping full-row select, and answers the style before it.
    EXPECT_EQ(send(v.view, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT), 0);
    EXPECT_EQ(send(v.view, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, LVS_EX_GRIDLINES),
              (LRESULT)LVS_EX_FULLROWSELECT);
    EXPECT_EQ(send(v.view, LVM_GETEXTENDEDLISTVIEWSTYLE),
              (LRESULT)(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));
    EXPECT_TRUE(v.notices.codes.empty()); // filling a view tells nothing
    // Deleting a row tells, with the row's parameter.
    EXPECT_TRUE(send(v.view, LVM_DELETEITEM, 1));
    EXPECT_FALSE(send(v.view, LVM_DELETEITEM, 2));
    ASSERT_EQ(v.changes.size(), 1u);
    EXPECT_EQ(v.changes[0].hdr.code, LVN_DELETEITEM);
    EXPECT_EQ(v.changes[0].lParam, 20);
    EXPECT_EQ(v.text(), u"Name\tSize\na\t1\nc\t3\n");
}

TEST(ListView, StateChangesNotifyAndTheOwnerMayRefuse) {
    FreshLists f;
    ViewWorld v;
    v.column(0, u"Name", 100);
    for (int i = 0; i < 3; ++i)
        v.row(i, u"r", u"", 100 + i);
    ASSERT_TRUE(v.setState(0, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(v.notices.codes, (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
    // changes[0] is LVN_ITEMCHANGING; changes[1] is the LVN_ITEMCHANGED of row 0, from no state to
    // selected.
    EXPECT_EQ(v.changes[1].uNewState, LVIS_SELECTED);
    EXPECT_EQ(v.changes[1].uOldState, 0u);
    EXPECT_EQ(v.changes[1].uChanged, LVIF_STATE);
    EXPECT_EQ(v.changes[1].lParam, 100);
    // One selection in a single-selection view: the old row hears it leave.
    v.notices.codes.clear();
    v.changes.clear();
    // Four entries: row 0's changing and changed as it loses the selection, then row 2's as it
    // gains it.
    ASSERT_TRUE(v.setState(2, LVIS_SELECTED, LVIS_SELECTED));
    ASSERT_EQ(v.changes.size(), 4u);
    EXPECT_EQ(v.changes[1].iItem, 0);
    EXPECT_EQ(v.changes[1].uNewState, 0u);
    EXPECT_EQ(v.changes[3].iItem, 2);
    // From -1 the search starts at row 0; after row 2 nothing is selected, so -1.
    EXPECT_EQ(send(v.view, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED), 2);
    EXPECT_EQ(send(v.view, LVM_GETNEXTITEM, 2, LVNI_SELECTED), -1);
    // The same state again changes nothing and tells nothing.
    v.notices.codes.clear();
    ASSERT_TRUE(v.setState(2, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_TRUE(v.notices.codes.empty());
    // A refused change keeps the state.
    v.veto = [](const NMHDR& h) -> LRESULT { return h.code == LVN_ITEMCHANGING; };
    // The owner refuses LVN_ITEMCHANGING: FALSE, and the selection stays.
    EXPECT_FALSE(v.setState(2, 0, LVIS_SELECTED));
    EXPECT_EQ(send(v.view, LVM_GETITEMSTATE, 2, LVIS_SELECTED), (LRESULT)LVIS_SELECTED);
    // Row 3 does not exist.
    EXPECT_FALSE(v.setState(3, LVIS_SELECTED, LVIS_SELECTED));
    v.veto = nullptr;
    // Every row at once.
    v.notices.codes.clear();
    // -1 sets the bit on every row, and each of the three reports LVN_ITEMCHANGED.
    ASSERT_TRUE(v.setState(-1, LVIS_FOCUSED, LVIS_FOCUSED));
    EXPECT_EQ(std::count(v.notices.codes.begin(), v.notices.codes.end(), LVN_ITEMCHANGED), 3);
}

TEST(ListView, UserClicksSelectTheRowThenNotify) {
    FreshLists f;
    ViewWorld v;
    v.column(0, u"Name", 100);
    for (int i = 0; i < 3; ++i)
        v.row(i, u"r", u"", i);
    v.notices.codes.clear();
    // A click changes row 1's state first and then reports NM_CLICK; the row ends selected and
    // focused, and the view takes the focus.
    ASSERT_TRUE(Standin_ClickListRow(v.view, 1));
    EXPECT_EQ(v.notices.codes, (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK}));
    EXPECT_EQ(send(v.view, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED),
              (LRESULT)(LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(GetFocus(), v.view);
    v.notices.codes.clear();
    // The row is already selected, so only NM_CLICK and NM_DBLCLK are told.
    ASSERT_TRUE(Standin_DoubleClickListRow(v.view, 1));
    EXPECT_EQ(v.notices.codes, (std::vector<UINT>{NM_CLICK, NM_DBLCLK}));
    // For a list view, idFrom is the control's id.
    EXPECT_EQ(v.notices.headers.back().idFrom, (UINT_PTR)IDC_VIEW);
    // Row 3 is past the end.
    EXPECT_FALSE(Standin_ClickListRow(v.view, 3));
    EXPECT_EQ(v.text(), u"Name\nr\nr *\nr\n");
}

TEST(ListView, DeletingAllRowsTellsEachUnlessTheOwnerDeclines) {
    // Run with the owner answering FALSE, then TRUE, to LVN_DELETEALLITEMS.
    for (bool decline : {false, true}) {
        SCOPED_TRACE(decline);
        FreshLists f;
        ViewWorld v;
        v.column(0, u"Name", 100);
        for (int i = 0; i < 3; ++i)
            v.row(i, u"r", u"", i);
        // Answered TRUE, the owner hears no LVN_DELETEITEM per row; either way every row goes.
        v.veto = [&](const NMHDR& h) -> LRESULT { return decline && h.code == LVN_DELETEALLITEMS; };
        ASSERT_TRUE(send(v.view, LVM_DELETEALLITEMS));
        std::vector<UINT> want{LVN_DELETEALLITEMS};
        if (!decline) want.insert(want.end(), 3, LVN_DELETEITEM);
        EXPECT_EQ(v.notices.codes, want);
        EXPECT_EQ(send(v.view, LVM_GETITEMCOUNT), 0);
    }
}

// ---- Refused actions ------------------------------------------------------------------

TEST(ListActions, HiddenAndDisabledControlsRefuseEveryAction) {
    FreshLists f;
    Recorder r;
    // A list, an editable combo, a tree and a report view in one dialog, each given one item
    // below.
    dlgt::Dialog d =
        dialog({control(dlgt::kListBox, u"", LBS_NOTIFY, IDC_LIST, 4, 4, 60, 40),
                control(dlgt::kComboBox, u"", CBS_DROPDOWN, IDC_COMBO, 70, 4, 60, 40),
                named(WC_TREEVIEWW, 0, IDC_TREE), named(WC_LISTVIEWW, LVS_REPORT, IDC_VIEW)},
               WS_VISIBLE);
    Modeless m(d, &r);
    HWND list = m.item(IDC_LIST), combo = m.item(IDC_COMBO), tree = m.item(IDC_TREE),
         view = m.item(IDC_VIEW);
    send(list, LB_ADDSTRING, 0, text(u"a"));
    send(combo, CB_ADDSTRING, 0, text(u"a"));
    TVINSERTSTRUCTW is{};
    is.hParent = TVI_ROOT;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_CHILDREN;
    is.item.pszText = const_cast<LPWSTR>(u"t");
    // cChildren 1 gives the tree item something to toggle although it has no child item.
    is.item.cChildren = 1;
    auto item =
        reinterpret_cast<HTREEITEM>(send(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
    LVCOLUMNW col{};
    // Empty column and row structs still add a column and a row for the clicks to reach.
    send(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
    LVITEMW row{};
    send(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));

    struct Action {
        const char* what;
        HWND target;
        std::function<BOOL()> act;
    };
    // Each user action paired with the control it acts on.
    const Action actions[] = {
        {"select", list, [&] { return Standin_SelectItem(list, 0); }},
        {"select text", combo, [&] { return Standin_SelectItemText(combo, u"a"); }},
        {"drop down", combo, [&] { return Standin_DropDownCancel(combo); }},
        {"double-click item", list, [&] { return Standin_DoubleClickItem(list, 0); }},
        {"key", list, [&] { return Standin_ListKey(list, VK_DOWN); }},
        {"type", combo, [&] { return Standin_Type(combo, u"x"); }},
        {"hover", list, [&] { return Standin_Hover(list); }},
        {"tree select", tree, [&] { return Standin_SelectTreeItem(tree, item); }},
        {"tree toggle", tree, [&] { return Standin_ToggleTreeItem(tree, item); }},
        {"row click", view, [&] { return Standin_ClickListRow(view, 0); }},
        {"row double-click", view, [&] { return Standin_DoubleClickListRow(view, 0); }},
    };
    for (const Action& a : actions) {
        SCOPED_TRACE(a.what);
        // Hidden, then shown but disabled, the action fails each time, and the log's "refused"
        // count rises by one per refusal.
        ShowWindow(a.target, SW_HIDE);
        size_t before = logged("refused");
        EXPECT_FALSE(a.act());
        ShowWindow(a.target, SW_SHOW);
        EnableWindow(a.target, FALSE);
        EXPECT_FALSE(a.act());
        EXPECT_EQ(logged("refused"), before + 2);
        EnableWindow(a.target, TRUE);
        // Shown and enabled again, the same action succeeds, so the two failures came from the
        // control's state.
        EXPECT_TRUE(a.act());
    }
}
