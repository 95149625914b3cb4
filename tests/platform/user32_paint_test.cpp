// Windows painted on their top-level window's surface: window DCs' origin,
// visible region and clip; a dialog holding every control class painted
// through the paint path and photographed, its states seen on probe
// pixels; a sheet's snapshot; and the PNGs read back with libpng.
#include "png_reader.h"
#include "test_support.h"
#include "user32_fixture.h"

#include "standin/gdi32.h"
#include "standin/user32.h"
#include "win/gdi32.h"
#include "win/propsheet.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace u32t;

namespace {

using qt::Picture;
using qt::readPng;

// A control's client rectangle in its dialog's client coordinates.
RECT placeOf(HWND control, HWND dialog) {
    RECT r;
    GetClientRect(control, &r);
    MapWindowPoints(control, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// How many pixels of the rectangle show the colour on the window's DC.
int countOf(HDC dc, const RECT& r, COLORREF c) {
    int n = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            n += GetPixel(dc, x, y) == c;
    return n;
}

LRESULT plain(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcW(h, m, w, l);
}

bool registerClass(const WCHAR* name, WNDPROC proc) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0;
}

int gPaints = 0;
LRESULT painting(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m != WM_PAINT) return DefWindowProcW(h, m, w, l);
    ++gPaints;
    PAINTSTRUCT ps{};
    if (BeginPaint(h, &ps)) EndPaint(h, &ps);
    return 0;
}

} // namespace

TEST(WindowPaint, AnInvalidatedWindowIsPaintedOnceByUpdateWindow) {
    Fresh f;
    ASSERT_TRUE(registerClass(u"QovaPaintCounting", painting));
    HWND w = CreateWindowExW(0, u"QovaPaintCounting", u"w", WS_POPUP | WS_VISIBLE, 0, 0, 60, 30,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    UpdateWindow(w);
    gPaints = 0;
    RECT r{1, 1, 1, 1};
    EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_TRUE(UpdateWindow(w));
    EXPECT_EQ(gPaints, 0) << "nothing to paint";

    EXPECT_TRUE(InvalidateRect(w, nullptr, FALSE));
    EXPECT_TRUE(InvalidateRect(w, nullptr, TRUE));
    EXPECT_TRUE(GetUpdateRect(w, &r, FALSE));
    EXPECT_EQ(r.right, 60);
    EXPECT_EQ(r.bottom, 30);
    EXPECT_TRUE(UpdateWindow(w));
    EXPECT_EQ(gPaints, 1) << "two invalidations, one paint";
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE)) << "BeginPaint validated it";
    EXPECT_TRUE(UpdateWindow(w));
    EXPECT_EQ(gPaints, 1);

    DestroyWindow(w);
    EXPECT_FALSE(InvalidateRect(w, nullptr, FALSE));
    EXPECT_FALSE(UpdateWindow(w));
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
}

namespace {

// A subclass of a static control that paints its own picture, then hands
// WM_PAINT on to the class procedure; the picture is red.
WNDPROC gStaticProc = nullptr;
RECT gPainted{};
LRESULT paintsThenPassesOn(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps{};
        if (HDC dc = BeginPaint(h, &ps)) {
            gPainted = ps.rcPaint;
            RECT all;
            GetClientRect(h, &all);
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(dc, &all, red);
            DeleteObject(red);
            EndPaint(h, &ps);
        }
    }
    return CallWindowProcW(gStaticProc, h, m, w, l);
}

} // namespace

TEST(WindowPaint, BeginPaintDrawsOnlyWhatWaitedForThePaint) {
    Fresh f;
    ASSERT_TRUE(registerClass(u"QovaPaintHost", plain));
    HWND top = CreateWindowExW(0, u"QovaPaintHost", u"top", WS_POPUP | WS_VISIBLE, 0, 0, 80, 60,
                               nullptr, nullptr, nullptr, nullptr);
    HWND pic = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 30, top,
                               nullptr, nullptr, nullptr);
    ASSERT_TRUE(top && pic);
    gStaticProc = (WNDPROC)SetWindowLongPtrW(pic, GWLP_WNDPROC, (LONG_PTR)paintsThenPassesOn);
    ASSERT_NE(gStaticProc, nullptr);
    const COLORREF kRed = RGB(255, 0, 0);
    HDC dc = GetDC(pic);
    const RECT all{0, 0, 40, 30};

    // The whole control waited: the subclass's picture stands, the class
    // procedure's plain look after it finds nothing left to paint.
    EXPECT_TRUE(GetUpdateRect(pic, nullptr, FALSE)) << "a new window waits whole";
    UpdateWindow(pic);
    EXPECT_EQ(gPainted.right, 40);
    EXPECT_EQ(gPainted.bottom, 30);
    EXPECT_EQ(countOf(dc, all, kRed), 40 * 30);
    EXPECT_FALSE(GetUpdateRect(pic, nullptr, FALSE));

    // Only a part waited: the paint reaches that part alone.
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    RECT part{5, 5, 15, 12}, beyond{30, 20, 90, 90};
    InvalidateRect(pic, &part, FALSE);
    InvalidateRect(pic, &beyond, FALSE);
    RECT waits{};
    EXPECT_TRUE(GetUpdateRect(pic, &waits, FALSE));
    EXPECT_EQ(waits.left, 5);
    EXPECT_EQ(waits.top, 5);
    EXPECT_EQ(waits.right, 40) << "cut to the client area";
    EXPECT_EQ(waits.bottom, 30);
    UpdateWindow(pic);
    EXPECT_EQ(countOf(dc, all, kRed), 35 * 25);
    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 5, 5), kRed);

    // A WM_PAINT sent to a valid window paints nothing.
    white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    SendMessageW(pic, WM_PAINT, 0, 0);
    EXPECT_TRUE(IsRectEmpty(&gPainted));
    EXPECT_EQ(countOf(dc, all, kRed), 0);

    // Shown again, it waits whole once more.
    ShowWindow(pic, SW_HIDE);
    ShowWindow(pic, SW_SHOW);
    UpdateWindow(pic);
    EXPECT_EQ(countOf(dc, all, kRed), 40 * 30);
    ReleaseDC(pic, dc);
    DestroyWindow(top);
}

TEST(WindowPaint, WindowDcsDrawAtTheirOriginWithinTheirAncestors) {
    Fresh f;
    ASSERT_TRUE(registerClass(u"QovaPaintPlain", plain));
    HWND top = CreateWindowExW(0, u"QovaPaintPlain", u"top", WS_POPUP | WS_VISIBLE, 50, 50, 100, 80,
                               nullptr, nullptr, nullptr, nullptr);
    HWND mid = CreateWindowExW(0, u"QovaPaintPlain", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 40,
                               top, nullptr, nullptr, nullptr);
    // Reaches out of its parent on the right and the bottom.
    HWND inner = CreateWindowExW(0, u"QovaPaintPlain", u"", WS_CHILD | WS_VISIBLE, 30, 20, 40, 40,
                                 mid, nullptr, nullptr, nullptr);
    ASSERT_TRUE(top && mid && inner);
    HDC dc = GetDC(inner);
    ASSERT_NE(dc, nullptr);
    // The clip box is the visible part, in the window's own coordinates.
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 20);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 40, 40};
    EXPECT_TRUE(FillRect(dc, &all, red));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 25, 5), CLR_INVALID); // outside its parent
    ReleaseDC(inner, dc);
    // On the top-level window's surface: at (40, 30), cut at mid's edge.
    HDC topDc = GetDC(top);
    EXPECT_EQ(GetPixel(topDc, 40, 30), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(topDc, 59, 49), RGB(255, 0, 0));
    EXPECT_NE(GetPixel(topDc, 60, 30), RGB(255, 0, 0));
    EXPECT_NE(GetPixel(topDc, 39, 30), RGB(255, 0, 0));
    // A clip region selected into a window's DC is in its coordinates.
    HDC midDc = GetDC(mid);
    HRGN clip = CreateRectRgn(0, 0, 5, 5);
    SelectClipRgn(midDc, clip);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT mall{0, 0, 50, 40};
    FillRect(midDc, &mall, blue);
    EXPECT_EQ(GetPixel(topDc, 10, 10), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(topDc, 14, 14), RGB(0, 0, 255));
    EXPECT_NE(GetPixel(topDc, 15, 15), RGB(0, 0, 255));
    ReleaseDC(mid, midDc);
    // A hidden window draws nothing.
    ShowWindow(mid, SW_HIDE);
    dc = GetDC(inner);
    EXPECT_TRUE(FillRect(dc, &all, blue));
    EXPECT_EQ(GetPixel(topDc, 40, 30), RGB(255, 0, 0));
    ReleaseDC(inner, dc);
    ReleaseDC(top, topDc);
    DeleteObject(clip);
    DeleteObject(red);
    DeleteObject(blue);
    DestroyWindow(top);
}

namespace {

enum : int {
    kLabel = 100,
    kEdit,
    kChecked,
    kUnchecked,
    kRadioOn,
    kRadioOff,
    kGroup,
    kDisabled,
    kList,
    kCombo,
    kScroll,
    kSpin,
    kTree,
    kView,
    kIcon,
    kOwner
};

dlgt::Dialog everyControl() {
    dlgt::Dialog d = dialog(
        {
            control(dlgt::kStatic, u"&Label", SS_LEFT, kLabel, 4, 4, 60, 10),
            control(dlgt::kEdit, u"text", WS_BORDER | WS_TABSTOP, kEdit, 4, 16, 60, 12),
            control(dlgt::kButton, u"On", BS_AUTOCHECKBOX | WS_TABSTOP, kChecked, 4, 32, 50, 10),
            control(dlgt::kButton, u"Off", BS_AUTOCHECKBOX, kUnchecked, 4, 44, 50, 10),
            control(dlgt::kButton, u"Group", BS_GROUPBOX, kGroup, 70, 2, 60, 40),
            control(dlgt::kButton, u"One", BS_AUTORADIOBUTTON | WS_GROUP, kRadioOn, 74, 12, 50, 10),
            control(dlgt::kButton, u"Two", BS_AUTORADIOBUTTON, kRadioOff, 74, 26, 50, 10),
            control(dlgt::kButton, u"Dim", BS_PUSHBUTTON | WS_DISABLED, kDisabled, 4, 58, 40, 14),
            control(dlgt::kButton, u"OK", BS_DEFPUSHBUTTON, IDOK, 50, 58, 40, 14),
            control(dlgt::kListBox, u"", WS_BORDER | LBS_NOTIFY, kList, 140, 4, 50, 40),
            control(dlgt::kComboBox, u"", CBS_DROPDOWNLIST, kCombo, 140, 48, 50, 40),
            control(dlgt::kScrollBar, u"", SBS_HORZ, kScroll, 4, 76, 80, 8),
            control(dlgt::kButton, u"", BS_OWNERDRAW, kOwner, 96, 58, 30, 14),
            control(dlgt::kStatic, u"", SS_ICON, kIcon, 100, 76, 20, 20),
        },
        WS_VISIBLE);
    d.cx = 260;
    d.cy = 130;
    dlgt::Control spin = named(UPDOWN_CLASSW, WS_VISIBLE, kSpin);
    spin.x = 90, spin.y = 76, spin.cx = 8, spin.cy = 14;
    dlgt::Control tree = named(WC_TREEVIEWW, WS_VISIBLE | WS_BORDER, kTree);
    tree.x = 196, tree.y = 4, tree.cx = 60, tree.cy = 40;
    dlgt::Control view = named(WC_LISTVIEWW, WS_VISIBLE | WS_BORDER | LVS_REPORT, kView);
    view.x = 196, view.y = 48, view.cx = 60, view.cy = 40;
    d.controls.push_back(spin);
    d.controls.push_back(tree);
    d.controls.push_back(view);
    return d;
}

HBRUSH g_yellow = nullptr;

} // namespace

TEST(WindowPaint, ADialogOfEveryControlShowsItsStates) {
    Fresh f;
    Recorder r;
    g_yellow = CreateSolidBrush(RGB(255, 255, 0));
    r.answer = [](HWND, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        if (m == WM_CTLCOLORSTATIC && GetDlgCtrlID(reinterpret_cast<HWND>(l)) == kLabel)
            return reinterpret_cast<INT_PTR>(g_yellow);
        if (m == WM_DRAWITEM && w == kOwner) {
            auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
            FillRect(di->hDC, &di->rcItem, magenta);
            DeleteObject(magenta);
            return TRUE;
        }
        return FALSE;
    };
    Modeless m(everyControl(), &r);
    ASSERT_NE(m.hwnd, nullptr);
    SendMessageW(m.item(kChecked), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(m.item(kRadioOn), BM_SETCHECK, BST_CHECKED, 0);
    for (const char16_t* s : {u"one", u"two", u"three"})
        SendMessageW(m.item(kList), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageW(m.item(kList), LB_SETCURSEL, 1, 0);
    SendMessageW(m.item(kCombo), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"first"));
    SendMessageW(m.item(kCombo), CB_SETCURSEL, 0, 0);
    HICON icon = LoadIconW(nullptr, IDI_ERROR);
    SendMessageW(m.item(kIcon), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    TVINSERTSTRUCTW tv{};
    tv.hParent = TVI_ROOT;
    tv.hInsertAfter = TVI_LAST;
    tv.item.mask = TVIF_TEXT;
    tv.item.pszText = const_cast<LPWSTR>(u"Root");
    SendMessageW(m.item(kTree), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 60;
    col.pszText = const_cast<LPWSTR>(u"Name");
    SendMessageW(m.item(kView), LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));

    qt::TempDir dir;
    const std::string path = dir.file("dialog.png");
    ASSERT_TRUE(Standin_SnapshotWindow(m.hwnd, path.c_str()));
    EXPECT_FALSE(r.of(WM_DRAWITEM).empty());
    HDC dc = GetDC(m.hwnd);
    const COLORREF face = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW),
                   ink = GetSysColor(COLOR_WINDOWTEXT);
    RECT client;
    GetClientRect(m.hwnd, &client);
    // The dialog's own background where no control stands.
    EXPECT_EQ(GetPixel(dc, client.right - 2, client.bottom - 2), face);
    // The parent's brush behind the label, and ink on it.
    const RECT label = placeOf(m.item(kLabel), m.hwnd);
    EXPECT_EQ(GetPixel(dc, label.right - 1, label.bottom - 1), RGB(255, 255, 0));
    EXPECT_GT(countOf(dc, label, GetSysColor(COLOR_BTNTEXT)), 0);
    // The edit's white field holds its text.
    const RECT edit = placeOf(m.item(kEdit), m.hwnd);
    EXPECT_EQ(GetPixel(dc, edit.right - 4, (edit.top + edit.bottom) / 2), window);
    EXPECT_GT(countOf(dc, edit, ink), 0);
    // A checked box holds its tick; an unchecked one is white inside.
    auto boxOf = [&](int id) {
        const RECT c = placeOf(m.item(id), m.hwnd);
        const int top = (c.top + c.bottom - 13) / 2;
        return RECT{c.left + 2, top + 2, c.left + 11, top + 11};
    };
    EXPECT_GT(countOf(dc, boxOf(kChecked), ink), 8);
    EXPECT_EQ(countOf(dc, boxOf(kUnchecked), ink), 0);
    EXPECT_EQ(GetPixel(dc, boxOf(kUnchecked).left + 3, boxOf(kUnchecked).top + 3), window);
    // The chosen radio button's dot.
    auto centreOf = [&](int id) {
        const RECT c = placeOf(m.item(id), m.hwnd);
        return POINT{c.left + 6, (c.top + c.bottom) / 2};
    };
    EXPECT_EQ(GetPixel(dc, centreOf(kRadioOn).x, centreOf(kRadioOn).y), ink);
    EXPECT_EQ(GetPixel(dc, centreOf(kRadioOff).x, centreOf(kRadioOff).y), window);
    // The selected item in the highlight colour, the others on white.
    const RECT list = placeOf(m.item(kList), m.hwnd);
    const LRESULT itemHeight = SendMessageW(m.item(kList), LB_GETITEMHEIGHT, 0, 0);
    EXPECT_EQ(GetPixel(dc, list.right - 3, list.top + (int)itemHeight + 1),
              GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, list.right - 3, list.top + 1), window);
    // The disabled button's caption is grey, nothing of it black.
    RECT dim = placeOf(m.item(kDisabled), m.hwnd);
    InflateRect(&dim, -3, -3);
    EXPECT_GT(countOf(dc, dim, GetSysColor(COLOR_GRAYTEXT)), 0);
    EXPECT_EQ(countOf(dc, dim, GetSysColor(COLOR_BTNTEXT)), 0);
    RECT ok = placeOf(m.item(IDOK), m.hwnd);
    InflateRect(&ok, -3, -3);
    EXPECT_GT(countOf(dc, ok, GetSysColor(COLOR_BTNTEXT)), 0);
    // The owner-drawn button is what its parent drew.
    const RECT owner = placeOf(m.item(kOwner), m.hwnd);
    EXPECT_EQ(GetPixel(dc, (owner.left + owner.right) / 2, (owner.top + owner.bottom) / 2),
              RGB(255, 0, 255));
    // The icon through its mask.
    const RECT ic = placeOf(m.item(kIcon), m.hwnd);
    EXPECT_EQ(GetPixel(dc, ic.left + 4, ic.top + 16), RGB(208, 32, 32));
    EXPECT_EQ(GetPixel(dc, ic.left, ic.top), face);

    // The PNG holds every pixel the surface does.
    Picture p;
    ASSERT_TRUE(readPng(path, p));
    ASSERT_EQ((LONG)p.width, client.right);
    ASSERT_EQ((LONG)p.height, client.bottom);
    int differ = 0;
    for (LONG y = 0; y < client.bottom; ++y)
        for (LONG x = 0; x < client.right; ++x)
            differ += p.at(x, y) != GetPixel(dc, x, y);
    EXPECT_EQ(differ, 0);
    // A control alone: its rectangle of the surface.
    const std::string one = dir.file("list.png");
    ASSERT_TRUE(Standin_SaveWindowPng(m.item(kList), one.c_str()));
    Picture q;
    ASSERT_TRUE(readPng(one, q));
    EXPECT_EQ((LONG)q.width, list.right - list.left);
    EXPECT_EQ(q.at(q.width - 3, (LONG)itemHeight + 1), GetSysColor(COLOR_HIGHLIGHT));
    ReleaseDC(m.hwnd, dc);
    // A path that cannot be written fails.
    EXPECT_FALSE(Standin_SnapshotWindow(m.hwnd, dir.file("none/x.png").c_str()));
    DeleteObject(g_yellow);
}

namespace {

INT_PTR pageProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

std::string g_sheetPng;
bool g_snapped = false;

void snapSheet(HWND sheet, const STANDIN_MODAL_INFO*, void*) {
    g_snapped = Standin_SnapshotWindow(sheet, g_sheetPng.c_str()) != FALSE;
}

} // namespace

TEST(WindowPaint, ASheetsSnapshotShowsItsTabsPageAndButtons) {
    Fresh f;
    std::vector<uint8_t> bytes = dlgt::writeEx([] {
        dlgt::Dialog d =
            dialog({control(dlgt::kStatic, u"On the page", SS_LEFT, 100, 4, 4, 80, 10)});
        d.style = WS_CHILD | DS_CONTROL;
        return d;
    }());
    PROPSHEETPAGEW pages[2]{};
    const char16_t* titles[2] = {u"First", u"Second"};
    for (int i = 0; i < 2; ++i) {
        pages[i].dwSize = sizeof pages[i];
        pages[i].dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
        pages[i].pResource = reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data());
        pages[i].pszTitle = titles[i];
        pages[i].pfnDlgProc = pageProc;
    }
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE;
    h.pszCaption = u"Sheet";
    h.nPages = 2;
    h.ppsp = pages;
    qt::TempDir dir;
    g_sheetPng = dir.file("sheet.png");
    g_snapped = false;
    Standin_SetModalScript(snapSheet, nullptr);
    PropertySheetW(&h);
    Standin_SetModalScript(nullptr, nullptr);
    ASSERT_TRUE(g_snapped);
    Picture p;
    ASSERT_TRUE(readPng(g_sheetPng, p));
    // The sheet's size; the tab row and the page's label show ink, the
    // space beside the buttons the sheet's face.
    EXPECT_EQ(p.width, 400u);
    EXPECT_EQ(p.height, 365u);
    auto inkIn = [&](RECT r) {
        int n = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                n += p.at(x, y) == GetSysColor(COLOR_BTNTEXT);
        return n;
    };
    EXPECT_GT(inkIn(RECT{4, 4, 200, 26}), 0);     // tab titles
    EXPECT_GT(inkIn(RECT{8, 28, 200, 60}), 0);    // the page's label
    EXPECT_GT(inkIn(RECT{76, 330, 151, 353}), 0); // OK
    EXPECT_EQ(p.at(20, 340), GetSysColor(COLOR_BTNFACE));
}

namespace {

// The average character width of the system font on the screen, which
// controls without a font of their own draw with.
LONG systemAverageWidth() {
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, GetStockObject(SYSTEM_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(screen, &tm);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return tm.tmAveCharWidth;
}

// The first column of `r` from `from` on that shows `ink`, or r.right.
LONG firstInk(HDC dc, const RECT& r, LONG from, COLORREF ink) {
    for (LONG x = from; x < r.right; ++x)
        for (LONG y = r.top; y < r.bottom; ++y)
            if (GetPixel(dc, x, y) == ink) return x;
    return r.right;
}

struct BoxProbe {
    LONG afterTab = 0; // the first ink after "ab"
    bool seen = false;
};

void probeBoxText(HWND box, const STANDIN_MODAL_INFO* info, void* context) {
    auto* probe = static_cast<BoxProbe*>(context);
    if (!info || info->kind != STANDIN_MODAL_MESSAGEBOX) return;
    HWND text = GetDlgItem(box, 0xFFFF);
    if (!text || !Standin_PaintWindow(box)) return;
    HDC dc = GetDC(text);
    RECT r;
    GetClientRect(text, &r);
    // "ab" then a tab: the next ink is "cd" at the first stop.
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE ab{};
    GetTextExtentPoint32W(dc, u"ab", 2, &ab);
    SelectObject(dc, old);
    probe->afterTab = firstInk(dc, r, ab.cx + 1, GetSysColor(COLOR_BTNTEXT));
    ReleaseDC(text, dc);
    probe->seen = true;
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

} // namespace

TEST(WindowPaint, AMessageBoxsTextExpandsItsTabs) {
    Fresh f;
    Recorder r;
    Modeless owner(dialog({}, WS_VISIBLE), &r);
    BoxProbe probe;
    Standin_SetModalScript(probeBoxText, &probe);
    MessageBoxW(owner.hwnd, u"ab\tcd", u"Tabs", MB_OK);
    Standin_SetModalScript(nullptr, nullptr);
    ASSERT_TRUE(probe.seen);
    // Nothing where the tab stands, "cd" from the default stop: eight
    // average characters.
    const LONG stop = 8 * systemAverageWidth();
    EXPECT_GE(probe.afterTab, stop);
    EXPECT_LE(probe.afterTab, stop + 3);
}

TEST(WindowPaint, ACombosFieldShowsItsArrowAndItsSelectionOnlyWithTheFocus) {
    Fresh f;
    Recorder r;
    constexpr int kPlain = 100, kOwn = 101, kOther = 102;
    r.answer = [](HWND, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        if (m != WM_DRAWITEM || w != kOwn) return FALSE;
        // The owner fills what it is given, in the highlight only when told.
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        FillRect(di->hDC, &di->rcItem,
                 GetSysColorBrush(di->itemState & ODS_SELECTED ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        return TRUE;
    };
    Modeless m(
        dialog({control(dlgt::kComboBox, u"", CBS_DROPDOWNLIST | WS_TABSTOP, kPlain, 4, 4, 80, 60),
                control(dlgt::kComboBox, u"",
                        CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_TABSTOP, kOwn,
                        4, 24, 80, 60),
                control(dlgt::kButton, u"x", BS_PUSHBUTTON | WS_TABSTOP, kOther, 100, 4, 30, 14)},
               WS_VISIBLE),
        &r);
    for (int id : {kPlain, kOwn}) {
        SendMessageW(m.item(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"first"));
        SendMessageW(m.item(id), CB_SETCURSEL, 0, 0);
    }
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), window = GetSysColor(COLOR_WINDOW);
    struct Probe {
        RECT field, button;
    };
    auto probeOf = [&](int id) {
        const RECT c = placeOf(m.item(id), m.hwnd);
        const LONG h = (LONG)Standin_ComboFieldHeight(m.item(id));
        return Probe{RECT{c.left + 4, c.top + 4, c.right - h - 2, c.top + h - 4},
                     RECT{c.right - h + 2, c.top + 2, c.right - 2, c.top + h - 2}};
    };
    for (int id : {kPlain, kOwn}) {
        SCOPED_TRACE(id == kPlain ? "plain" : "owner drawn");
        const Probe p = probeOf(id);
        SetFocus(m.item(kOther));
        ASSERT_TRUE(Standin_PaintWindow(m.hwnd));
        HDC dc = GetDC(m.hwnd);
        // The arrow in its button, on the button's face.
        EXPECT_GT(countOf(dc, p.button, GetSysColor(COLOR_BTNTEXT)), 3);
        EXPECT_GT(countOf(dc, p.button, GetSysColor(COLOR_BTNFACE)), 10);
        EXPECT_EQ(countOf(dc, p.button, highlight), 0);
        // Without the focus the field is not highlighted ...
        EXPECT_EQ(countOf(dc, p.field, highlight), 0);
        EXPECT_GT(countOf(dc, p.field, window), 0);
        ReleaseDC(m.hwnd, dc);
        // ... with it, it is, and the arrow stays.
        SetFocus(m.item(id));
        ASSERT_TRUE(Standin_PaintWindow(m.hwnd));
        dc = GetDC(m.hwnd);
        EXPECT_GT(countOf(dc, p.field, highlight), 0);
        EXPECT_GT(countOf(dc, p.button, GetSysColor(COLOR_BTNTEXT)), 3);
        EXPECT_EQ(countOf(dc, p.button, highlight), 0);
        ReleaseDC(m.hwnd, dc);
    }
}
