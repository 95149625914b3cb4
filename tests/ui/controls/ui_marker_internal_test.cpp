// Change markers and their tool tips on pages made from the resource
// library's templates over a session of the default model.
#include "support/ui_frame_support.h"
#include "controls/ui_marker.h"
#include "controls/ui_page_text.h"

#include "common/ddm_field.h"
#include "win/gdi32.h"

namespace {

// The directory starts zeroed and is handed to startFrame with a callback that does nothing.
UiControlInfo kDirectory[UI_DIALOG_COUNT] = {};

class Markers : public ::testing::Test {
  protected:
    void SetUp() override {
        ft::startFrame(kDirectory, [](UiControlInfo*) {});
    }
    void TearDown() override { ft::endFrame(); }
};

// s is declared before page, so the session exists when makePage builds the page over it. The
// destructor destroys the page's parent, so the whole sheet goes. Copying is deleted because two
// copies would destroy the same window twice.
struct Page {
    ft::Session s;
    HWND page;
    Page(qt::PrinterFixture& fx, int templateId, DLGPROC proc) : s(fx, fx.printerName()) {
        page = ft::makePage(templateId, proc, s);
    }
    ~Page() {
        if (IsWindow(page)) DestroyWindow(GetParent(page));
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    void set(DDMID id, DWORD v) { ASSERT_TRUE(ft::setNumber(id, s.dm(), s.pd(), v)) << id; }
};

// Each case builds its own page and session, so earlier settings do not carry over. Sheet
// orientation alone marks nothing; it marks the layout button only together with two pages per
// sheet.
TEST_F(Markers, ChangedSettingsInForceMarkTheirButton) {
    qt::PrinterFixture fx;
    struct Case {
        const char* what;
        int button;
        std::vector<std::pair<DDMID, DWORD>> set;
        int shown;
    } cases[] = {
        {"defaults", 1001, {}, 0},
        {"transparencies interleaved", 1001, {{273, 1}}, 1},
        {"layout changed", 1004, {{341, 2}}, 1},
        {"sheet orientation with one page per sheet", 1004, {{335, 1}, {263, 0}}, 0},
        {"sheet orientation with two pages per sheet", 1004, {{335, 1}, {263, 1}}, 1},
        {"defaults of the layout", 1004, {}, 0},
    };
    for (const Case& k : cases) {
        Page p(fx, 101, uiDlgPaperOutput);
        for (auto [id, v] : k.set)
            p.set(id, v);
        EXPECT_EQ(uiMarkerJudge(p.page, k.button), k.shown) << k.what;
    }
}

// The 20×20 bitmap is filled with white before each draw. With 273 set, the edge pixels turn
// green; after it is cleared they turn button-face colour, so the frame follows the setting. The
// white inside shows that only the frame band is painted.
TEST_F(Markers, TheFrameIsGreenOnlyWhileShown) {
    qt::PrinterFixture fx;
    Page p(fx, 101, uiDlgPaperOutput);
    const MarkerRow* row = uiMarkerGetButtonID(1001);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->window && IsWindow(row->window));
    HDC dc = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 20);
    ReleaseDC(nullptr, screen);
    SelectObject(dc, bitmap);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (DWORD value : {1u, 0u}) {
        p.set(273, value);
        RECT all{0, 0, 20, 20};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &all, white);
        DeleteObject(white);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_STATIC;
        item.hwndItem = row->window;
        item.hDC = dc;
        item.rcItem = {0, 0, 20, 20};
        ASSERT_TRUE(uiMarkerDrawItem(p.page, &item));
        const COLORREF frame = value ? RGB(0, 255, 0) : face;
        for (POINT at : {POINT{0, 0}, POINT{19, 19}, POINT{1, 10}, POINT{18, 10}, POINT{10, 1}})
            EXPECT_EQ(GetPixel(dc, at.x, at.y), frame) << value << " " << at.x << "," << at.y;
        // Inside the bands nothing is drawn.
        EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 255, 255));
    }
    // Another item is not a marker's.
    DRAWITEMSTRUCT other{};
    // An owner-draw item of button type is refused even though its window is the marker's.
    other.CtlType = ODT_BUTTON;
    other.hwndItem = row->window;
    EXPECT_FALSE(uiMarkerDrawItem(p.page, &other));
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST_F(Markers, ASecondSheetInTheProcessGetsMarkersOfItsOwn) {
    qt::PrinterFixture fx;
    HWND first = nullptr;
    {
        Page p(fx, 101, uiDlgPaperOutput);
        first = uiMarkerGetButtonID(1002)->window;
        ASSERT_TRUE(first && IsWindow(first));
        EXPECT_EQ(GetParent(first), p.page);
    }
    // Destroying the first sheet clears the marker row's window, so a second sheet creates new
    // markers parented to its own page.
    EXPECT_EQ(uiMarkerGetButtonID(1002)->window, nullptr);
    Page again(fx, 101, uiDlgPaperOutput);
    HWND second = uiMarkerGetButtonID(1002)->window;
    ASSERT_TRUE(second && IsWindow(second));
    EXPECT_EQ(GetParent(second), again.page);
    // The frame surrounds the button by 2 pixels.
    RECT button{}, marker{};
    GetWindowRect(GetDlgItem(again.page, 1002), &button);
    GetWindowRect(second, &marker);
    EXPECT_EQ(marker.left, button.left - 2);
    EXPECT_EQ(marker.bottom, button.bottom + 2);
}

TEST_F(Markers, TheTipListsTheChangedSettingsOfAMarkedButtonOnly) {
    qt::PrinterFixture fx;
    Page p(fx, 101, uiDlgPaperOutput);
    NMTTDISPINFOW request{};
    request.lpszText = request.szText;
    // An unmarked button gives no tip and sets lpszText to null.
    EXPECT_FALSE(uiMakerShowToolHintText(p.page, 1001, &request));
    EXPECT_EQ(request.lpszText, nullptr);

    p.set(273, 1);
    p.set(396, 1);
    p.set(274, 2);
    request = NMTTDISPINFOW{};
    // For a marked button the text goes into szText, built as a setting name followed by its value
    // between the two resource strings and cut at 79 characters.
    ASSERT_TRUE(uiMakerShowToolHintText(p.page, 1001, &request));
    ASSERT_EQ(request.lpszText, request.szText);
    const std::u16string open = uiLoadResString(282, 72), close = uiLoadResString(283, 72);
    std::u16string want = u"Printed Copies" + open + u"Tray 2" + close;
    want.resize(std::min<size_t>(want.size(), 79));
    EXPECT_EQ(std::u16string(request.szText), want);
}

TEST_F(Markers, TipsAreLimitedTo79Characters) {
    qt::PrinterFixture fx;
    Page p(fx, 101, uiDlgPaperOutput);
    // Every layout value of a booklet listed: longer than a tip holds.
    p.set(341, 4);
    // Booklet layout lists every layout value, which is more than a tip holds; the capped text
    // must match the tip exactly, with szText[79] left as the terminator.
    std::u16string text = uiMarkerHintText(p.page, 1004);
    EXPECT_LE(text.size(), 79u);
    NMTTDISPINFOW request{};
    ASSERT_TRUE(uiMakerShowToolHintText(p.page, 1004, &request));
    EXPECT_EQ(std::u16string(request.szText), text);
    EXPECT_EQ(request.szText[79], 0);
}

} // namespace
