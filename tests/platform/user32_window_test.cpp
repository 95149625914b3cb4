// Windows: the checked handle table, destruction order, styles as state,
// slots and properties, sends and the pump, threads, rectangles, wsprintfW
// and the DCs of windows.
#include "standin/gdi32.h"
#include "user32_fixture.h"

#include <thread>
#include <type_traits>

using namespace u32t;

// A handle of one kind given where another kind is expected does not compile.
static_assert(!std::is_convertible_v<HMENU, HWND> && !std::is_convertible_v<HWND, HMENU>);
static_assert(!std::is_convertible_v<HICON, HWND> && !std::is_convertible_v<HINSTANCE, HWND>);
static_assert(!std::is_convertible_v<HDC, HWND> && !std::is_convertible_v<HWND, HINSTANCE>);
static_assert(!std::is_convertible_v<HPROPSHEETPAGE, HWND> && !std::is_convertible_v<void*, HWND>);
// HMODULE and HINSTANCE, and also HCURSOR and HICON, stay one type each, so passing one as the
// other still compiles while the pairs above stay distinct.
static_assert(std::is_same_v<HMODULE, HINSTANCE> && std::is_same_v<HCURSOR, HICON>);

namespace {

// While non-null, it collects each WM_DESTROY and WM_NCDESTROY with its window. The test resets it
// to null before its local vector goes out of scope.
std::vector<std::pair<HWND, UINT>>* g_order = nullptr;
LRESULT orderProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (g_order && (m == WM_DESTROY || m == WM_NCDESTROY)) g_order->push_back({h, m});
    return DefWindowProcW(h, m, w, l);
}

// Registration runs on every call and its result is ignored, so the class exists before the first
// CreateWindowExW whichever test calls first.
HWND orderWindow(HWND parent, DWORD style) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = orderProc;
    wc.lpszClassName = u"QovaTestOrder";
    RegisterClassExW(&wc);
    // With a non-null parent, a WS_CHILD window becomes a child and a WS_POPUP window becomes an
    // owned window.
    return CreateWindowExW(0, u"QovaTestOrder", u"", style, 0, 0, 10, 10, parent, nullptr, nullptr,
                           nullptr);
}

} // namespace

TEST(Windows, StaleAndForeignHandlesAreRefused) {
    Fresh f;
    HWND w = plainWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(textOf(w), u"plain");
    ASSERT_TRUE(DestroyWindow(w));
    // An arbitrary value that the handle table never issued.
    HWND foreign = reinterpret_cast<HWND>((uintptr_t)0x1234);
    for (HWND h : {w, foreign}) {
        EXPECT_FALSE(IsWindow(h));
        // Clearing the last error first means the check sees a code set by this call and not one
        // left over.
        SetLastError(0);
        EXPECT_FALSE(SetWindowTextW(h, u"x"));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
        SetLastError(0);
        // SendMessageW has no failure value of its own, so it returns 0 and the refusal shows only
        // in the last error.
        EXPECT_EQ(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0), 0);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
        EXPECT_FALSE(PostMessageW(h, WM_USER, 0, 0));
        EXPECT_EQ(GetDC(h), nullptr);
    }
    // A new window never takes a handle back.
    HWND again = plainWindow();
    // A freed handle is not reused, so the stale w cannot silently name the new window.
    EXPECT_NE(again, w);
    DestroyWindow(again);
    EXPECT_TRUE(IsWindow(GetDesktopWindow()));
}

TEST(Windows, DestroyReachesParentsFirstAndOwnedWindowsGoFirst) {
    Fresh f;
    std::vector<std::pair<HWND, UINT>> order;
    g_order = &order;
    HWND top = orderWindow(nullptr, WS_POPUP);
    HWND child = orderWindow(top, WS_CHILD);
    HWND grandchild = orderWindow(child, WS_CHILD);
    HWND owned = orderWindow(top, WS_POPUP); // a popup with a "parent" is owned
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetWindow(top, GW_CHILD), child);
    // The property is left in place on purpose, so that destruction has exactly one leftover to
    // log.
    SetPropW(child, u"Left", reinterpret_cast<HANDLE>((uintptr_t)7));
    // Destroying the top window alone takes its children and its owned popup with it.
    ASSERT_TRUE(DestroyWindow(top));
    g_order = nullptr;
    // Owned windows go wholly before their owner starts. WM_DESTROY then runs top-down (top,
    // child, grandchild) and WM_NCDESTROY bottom-up (grandchild, child, top), so a parent's last
    // message comes after all its children are gone.
    std::vector<std::pair<HWND, UINT>> want = {
        {owned, WM_DESTROY},   {owned, WM_NCDESTROY},    {top, WM_DESTROY},
        {child, WM_DESTROY},   {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY},
        {child, WM_NCDESTROY}, {top, WM_NCDESTROY},
    };
    EXPECT_EQ(order, want);
    for (HWND h : {top, child, grandchild, owned})
        EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(logged("property"), 1u); // the property left on the child
}

// A window's WS_VISIBLE bit is its own state, but IsWindowVisible also needs the bit on every
// ancestor.
TEST(Windows, StylesAreTheStateAndVisibilityNeedsEveryAncestor) {
    Fresh f;
    HWND top = plainWindow(WS_POPUP | WS_VISIBLE);
    HWND child = plainWindow(WS_CHILD | WS_VISIBLE, top, 5);
    EXPECT_TRUE(IsWindowVisible(child));
    // The last argument to plainWindow, 5, becomes the child's control id.
    EXPECT_EQ(GetDlgCtrlID(child), 5);
    ShowWindow(top, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child)); // its own style still says visible
    EXPECT_NE(GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE, 0);
    ShowWindow(top, SW_SHOW);
    LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    // Clearing the bit through GWL_STYLE, without ShowWindow, is enough to hide the child, because
    // the style is the state.
    SetWindowLongPtrW(child, GWL_STYLE, style & ~(LONG_PTR)WS_VISIBLE);
    EXPECT_FALSE(IsWindowVisible(child));
    // EnableWindow reports the previous disabled state, not success, so the two calls return FALSE
    // and then TRUE.
    EXPECT_FALSE(EnableWindow(child, FALSE)); // it was enabled
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, TRUE)); // it was disabled
    DestroyWindow(top);
}

namespace {

// The procedure that SetWindowLongPtrW replaced, to which subclassProc forwards every message.
WNDPROC g_previous = nullptr;
int g_subclassed = 0;
LRESULT subclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Only WM_SETTEXT is counted, and forwarding every message keeps the text stored by the
    // previous procedure.
    if (m == WM_SETTEXT) ++g_subclassed;
    return CallWindowProcW(g_previous, h, m, w, l);
}

} // namespace

TEST(Windows, SlotsSubclassingAndProperties) {
    Fresh f;
    HWND w = plainWindow();
    // SetWindowLongPtrW returns the slot's old value, here the class procedure plainProc.
    g_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProc)));
    ASSERT_EQ(g_previous, plainProc);
    g_subclassed = 0;
    EXPECT_TRUE(SetWindowTextW(w, u"new"));
    EXPECT_EQ(g_subclassed, 1);
    EXPECT_EQ(textOf(w), u"new"); // the previous procedure still stored it
    // The user-data slot starts at 0, so the first set returns 0 as the previous value.
    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 42), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 42);
    SetLastError(0);
    // Index 0 addresses the class's extra window bytes. With none, the result 0 is told apart from
    // a stored 0 only by ERROR_INVALID_INDEX.
    EXPECT_EQ(GetWindowLongPtrW(w, 0), 0); // the class has no extra bytes
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_INDEX);

    HCURSOR cursor = reinterpret_cast<HCURSOR>((uintptr_t)0x77);
    // GCLP_HCURSOR is a class slot, so it is set through the window but read back from its class.
    SetClassLongPtrW(w, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
    EXPECT_EQ(GetClassLongPtrW(w, GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(cursor));

    HANDLE a = reinterpret_cast<HANDLE>((uintptr_t)1), b = reinterpret_cast<HANDLE>((uintptr_t)2);
    EXPECT_TRUE(SetPropW(w, u"Old", a));
    EXPECT_TRUE(SetPropW(w, u"old", b)); // names compare without case
    // Because names compare without case, the second SetPropW replaced a with b, and any spelling
    // of the name finds b.
    EXPECT_EQ(GetPropW(w, u"OLD"), b);
    // RemovePropW returns the value it removes, after which the name finds nothing.
    EXPECT_EQ(RemovePropW(w, u"Old"), b);
    EXPECT_EQ(GetPropW(w, u"Old"), nullptr);
    DestroyWindow(w);
    // No property is left at destruction, so nothing is logged.
    EXPECT_EQ(logged("property"), 0u);
}

namespace {

int g_depth = 0;
LRESULT recurseProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) {
        ++g_depth;
        // Each level adds 1 to what its nested send returns, and the refused send at the bound
        // returns 0. With a bound of 3, for example, the results unwind as 0, 1, 2, 3.
        return 1 + SendMessageW(h, WM_USER, 0, 0);
    }
    return DefWindowProcW(h, m, w, l);
}

// While non-null, it collects the wParam of each message at or above WM_APP.
std::vector<int>* g_posted = nullptr;
LRESULT postProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= WM_APP && g_posted) {
        g_posted->push_back((int)w);
        // A post from a handler comes after what is queued already.
        if (w == 1) PostMessageW(h, WM_APP, 9, 0);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

// Registers cls with proc, without checking the result, and creates one 10-by-10 popup of that
// class.
HWND windowOf(const char16_t* cls, WNDPROC proc) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = cls;
    RegisterClassExW(&wc);
    return CreateWindowExW(0, cls, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

// recurseProc never stops by itself, so the nested sends end only at QOVA_SEND_DEPTH_LIMIT, and
// the refusal is logged once under "send".
TEST(Messages, RunawaySendsStopAtTheBound) {
    Fresh f;
    HWND w = windowOf(u"QovaTestRecurse", recurseProc);
    g_depth = 0;
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), QOVA_SEND_DEPTH_LIMIT);
    EXPECT_EQ(g_depth, QOVA_SEND_DEPTH_LIMIT);
    EXPECT_EQ(logged("send"), 1u);
    DestroyWindow(w);
}

TEST(Messages, PostedMessagesArriveInOrderWhenPumped) {
    Fresh f;
    std::vector<int> got;
    g_posted = &got;
    HWND w = windowOf(u"QovaTestPost", postProc);
    HWND gone = windowOf(u"QovaTestPost", postProc);
    // Posting returns at once, and delivery waits for the pump.
    for (int i = 1; i <= 3; ++i)
        PostMessageW(w, WM_APP, (WPARAM)i, 0);
    PostMessageW(gone, WM_APP, 100, 0);
    // Message 100 was queued for gone, so destroying gone drops it and postProc never sees it.
    DestroyWindow(gone);      // its messages go with it
    EXPECT_TRUE(got.empty()); // nothing before the pump
    // The pump delivers 1, 2 and 3 in post order. Handling 1 posts 9, which goes behind 3 rather
    // than ahead of it.
    Standin_PumpMessages();
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 9}));
    g_posted = nullptr;
    DestroyWindow(w);
}

TEST(Messages, WindowsOfAnotherThreadAreNotSentTo) {
    Fresh f;
    HWND w = plainWindow();
    LRESULT r = -1;
    BOOL posted = TRUE, destroyed = TRUE;
    // A send, post or destroy from another thread on this window is refused, returning 0 or FALSE,
    // and each refusal is logged under "thread".
    std::thread([&] {
        r = SendMessageW(w, WM_GETTEXTLENGTH, 0, 0);
        posted = PostMessageW(w, WM_USER, 0, 0);
        destroyed = DestroyWindow(w);
    }).join();
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(posted);
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(logged("thread"), 3u);
    EXPECT_EQ(SendMessageW(w, WM_GETTEXTLENGTH, 0, 0), 5); // "plain", on its own thread
    DestroyWindow(w);
}

// When two rectangles do not overlap, or either is empty, the intersection is all zeros and the
// result is FALSE. A union ignores an empty rectangle, and the union of two empty ones is all
// zeros.
TEST(Rectangles, WindowsRules) {
    struct Case {
        RECT a, b;
        BOOL meet;
        RECT both, any;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}}, // edges touch
        {{0, 0, 10, 10}, {3, 3, 3, 8}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},    // b is empty
        {{5, 5, 5, 5}, {0, 0, 0, 0}, FALSE, {0, 0, 0, 0}, {0, 0, 0, 0}},        // both empty
    };
    for (const Case& c : cases) {
        RECT r;
        EXPECT_EQ(IntersectRect(&r, &c.a, &c.b), c.meet);
        // IntersectRect writes r even when it fails, so r is defined before EqualRect reads it.
        EXPECT_TRUE(EqualRect(&r, &c.both));
        UnionRect(&r, &c.a, &c.b);
        EXPECT_TRUE(EqualRect(&r, &c.any));
    }
    RECT r;
    SetRect(&r, 0, 0, 10, 10);
    EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&r, POINT{10, 5})); // right and bottom are outside
    // Inflating by 2 and 1 gives -2, -1, 12, 11, and offsetting by 1, 1 then gives -1, 0, 13, 12.
    InflateRect(&r, 2, 1);
    OffsetRect(&r, 1, 1);
    EXPECT_TRUE(EqualRect(&r, &(const RECT&)RECT{-1, 0, 13, 12}));
}

TEST(Rectangles, PointsMapBetweenWindows) {
    Fresh f;
    HWND top = plainWindow();
    MoveWindow(top, 100, 50, 300, 200, FALSE);
    HWND a = plainWindow(WS_CHILD | WS_VISIBLE, top, 1);
    HWND b = plainWindow(WS_CHILD | WS_VISIBLE, top, 2);
    MoveWindow(a, 10, 20, 50, 50, FALSE);
    MoveWindow(b, 70, 5, 50, 50, FALSE);
    POINT p{1, 2};
    // a's client origin is the top window's (100, 50) plus its own (10, 20), so (1, 2) maps to
    // (111, 72).
    ClientToScreen(a, &p);
    EXPECT_EQ(p.x, 111);
    EXPECT_EQ(p.y, 72);
    // b sits at (170, 55) on screen, so the point becomes (-59, 17).
    ScreenToClient(b, &p);
    EXPECT_EQ(p.x, 111 - 170);
    EXPECT_EQ(p.y, 72 - 55);
    POINT q{0, 0};
    // The result packs the offset between the two clients, x in the low word and y in the high
    // word. (10, 20) minus (70, 5) gives (-60, 15), and the SHORT casts restore the signs.
    int offset = MapWindowPoints(a, b, &q, 1);
    EXPECT_EQ((SHORT)LOWORD(offset), -60);
    EXPECT_EQ((SHORT)HIWORD(offset), 15);
    RECT wr;
    GetWindowRect(b, &wr);
    // The window rectangle is in screen coordinates: the origin (170, 55) plus the 50-by-50 size.
    EXPECT_TRUE(EqualRect(&wr, &(const RECT&)RECT{170, 55, 220, 105}));
    DestroyWindow(top);
}

TEST(FormatText, DirectivesOverATable) {
    // 1100 characters hold the longest output, 1023 characters, and its terminator.
    WCHAR out[1100];
    struct Case {
        const char16_t* format;
        // Each case makes its own call, because wsprintfW is variadic and the argument types
        // differ from case to case.
        std::function<int(WCHAR*, const char16_t*)> call;
        std::u16string want;
    } cases[] = {
        {u"%5d|%-5d|%05d", [](WCHAR* o, const char16_t* f) { return wsprintfW(o, f, 42, 42, -42); },
         u"   42|42   |-0042"},
        {u"%i %X %x %lu",
         [](WCHAR* o, const char16_t* f) {
             // %lu prints 3000000000, which is beyond the signed range, and %X and %x differ only
             // in letter case.
             return wsprintfW(o, f, -7, 0xBEEFu, 0xBEEFu, 3000000000u);
         },
         u"-7 BEEF beef 3000000000"},
        {u"%.3d %hd %hu",
         [](WCHAR* o, const char16_t* f) { return wsprintfW(o, f, 5, 70000, 70000); },
         u"005 4464 4464"},
        {u"[%.2s][%6ls][%hs]",
         [](WCHAR* o, const char16_t* f) { return wsprintfW(o, f, u"abc", u"ab", "nar"); },
         u"[ab][    ab][nar]"},
        {u"%c%3c %% %q",
         [](WCHAR* o, const char16_t* f) { return wsprintfW(o, f, (int)u'A', (int)u'B'); },
         u"A  B % q"},
        // What the spool side formats its colour warnings with.
        {u"%s: %s",
         [](WCHAR* o, const char16_t* f) {
             // A null string argument prints as "(null)" instead of failing.
             return wsprintfW(o, f, u"profile", (const WCHAR*)nullptr);
         },
         u"profile: (null)"},
    };
    // For example, %hd and %hu of 70000 keep the low 16 bits, 70000 - 65536 = 4464, and %05d of
    // -42 puts the sign before the zero padding.
    for (const Case& c : cases) {
        int n = c.call(out, c.format);
        // The failure message narrows the format by converting each UTF-16 unit to char.
        EXPECT_EQ(std::u16string(out), c.want)
            << std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format));
        // The return counts the characters written, not the terminator.
        EXPECT_EQ(n, (int)c.want.size());
    }
    std::u16string longText(1500, u'x');
    // Output is cut at 1023 characters however long the argument is.
    EXPECT_EQ(wsprintfW(out, u"%s", longText.c_str()), 1023);
    EXPECT_EQ(wsprintfW(out, u"%2000d", 1), 1023); // a width past the limit is cut too
}

TEST(WindowDCs, ReleaseFreesOnlyWhatWasHandedOut) {
    Fresh f;
    HDC mem = CreateCompatibleDC(nullptr);
    ASSERT_NE(mem, nullptr);
    // A memory DC did not come from GetDC, so ReleaseDC returns 0 and the DC stays alive.
    EXPECT_EQ(ReleaseDC(nullptr, mem), 0);
    EXPECT_EQ(GetDeviceCaps(mem, TECHNOLOGY), DT_RASDISPLAY); // still usable
    EXPECT_TRUE(DeleteDC(mem));
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
    // A DC from GetDC releases once with 1, and a second release finds nothing and returns 0.
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0); // once
}

TEST(WindowDCs, AWindowsDcMeasuresDrawsRecordsAndKeepsItsRecords) {
    Fresh f;
    HWND w = plainWindow();
    // Recording is switched on for w before its DC is fetched, so every call made on the DC is
    // captured.
    ASSERT_TRUE(Standin_RecordWindowDCs(w, TRUE));
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_NE(old, nullptr);
    // It draws on its window's surface.
    EXPECT_TRUE(Rectangle(dc, 0, 0, 5, 5));
    // With the default pen, the rectangle's corner reads back black from the window's surface.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    std::vector<STANDIN_GDI_RECORD> recs(16);
    // The records outlive ReleaseDC and list the four calls in order, with Rectangle's result 1
    // meaning success.
    ULONG n = Standin_WindowDCRecords(w, recs.data(), 16);
    ASSERT_EQ(n, 4u);
    EXPECT_STREQ(recs[0].call, "GetDeviceCaps");
    EXPECT_STREQ(recs[1].call, "SelectObject");
    EXPECT_STREQ(recs[2].call, "Rectangle");
    EXPECT_EQ(recs[2].result, 1);
    EXPECT_STREQ(recs[3].call, "GetPixel");
    // A DC still out when its window goes is freed with it.
    HDC left = GetDC(w);
    // Destroying the window frees the DC still handed out, so the later release returns 0.
    DestroyWindow(w);
    EXPECT_EQ(ReleaseDC(w, left), 0);
}
