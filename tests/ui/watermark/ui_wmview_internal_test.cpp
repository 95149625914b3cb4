// The watermark page's second half: the printable page of the chosen paper
// and its image in the preview, the preview drawn, the width check refusing
// texts and sizes wider than 50 inches, the comment line, the centre check
// box, the face list from a font set, and dragging the text.
#include "support/ui_frame_support.h"
#include "support/ui_model.h"
#include "tables/ui_tables.h"
#include "watermark/ui_wmedit.h"
#include "wm_record.h"

#include "common/ddmid.h"

#include "standin/gdi32.h"
#include "standin/gdi32_fontset.h"
#include "standin/user32.h"
#include "standin/user32_lists.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Each DevSel array names the one setting a row's control reads and writes; all of them ask for a
// full refresh of the page when that setting changes.
const DevSel kSel[] = {{DDMID_WM_SELECT, UI_REFRESH_ALL}};
const DevSel kText[] = {{DDMID_WM_TEXT, UI_REFRESH_ALL}};
const DevSel kCentre[] = {{DDMID_WM_CENTER, UI_REFRESH_ALL}};
const DevSel kFace[] = {{DDMID_WM_FACE_NAME, UI_REFRESH_ALL}};
const DevSel kSize[] = {{DDMID_WM_SIZE, UI_REFRESH_ALL}};
const DevSel kStyle[] = {{DDMID_WM_STYLE, UI_REFRESH_ALL}};
const DevSel kX[] = {{DDMID_WM_X, UI_REFRESH_ALL}};
const DevSel kY[] = {{DDMID_WM_Y, UI_REFRESH_ALL}};
// Number format for the X and Y offset edits: decimal and signed, so offsets left of or below the
// centre can be typed, as the drag test's negative values show.
EditTbl kOffsetEdit = {
    UI_EDIT_NUMBER | UI_EDIT_DECIMAL | UI_EDIT_SIGNED, 1, 6, 0, 0, 0, nullptr, 0};

// Pairs each control id on the page with its type, the setting it tracks and its handler; both
// offset edits share one handler and one edit format.
const UiIdTbl kRows[] = {
    {16101, 0, nullptr, UI_CTL_BUTTON, uiWMPreview, nullptr, -1, -1, nullptr},
    {16137, 1, kCentre, UI_CTL_STATIC_TEXT, uiWMComment, nullptr, -1, -1, nullptr},
    {16106, 1, kText, UI_CTL_EDIT, uiWMStringsEdit, nullptr, -1, -1, nullptr},
    {16103, 1, kSel, UI_CTL_LIST, uiListWMDispStrings, nullptr, -1, -1, nullptr},
    {16128, 1, kFace, UI_CTL_COMBO, uiWMFontFace, nullptr, -1, -1, nullptr},
    {16130, 1, kSize, UI_CTL_EDIT, uiWMFontSizeEdit, nullptr, -1, -1, nullptr},
    {16131, 1, kSize, UI_CTL_SPIN, uiWMFontSizeSpin, &SpinTbl_FontSize, -1, -1, nullptr},
    {16133, 1, kStyle, UI_CTL_COMBO, uiWMFontStyle, nullptr, -1, -1, nullptr},
    {16117, 1, kCentre, UI_CTL_CHECK, uiCheckWMCenter, nullptr, -1, -1, nullptr},
    {16119, 1, kX, UI_CTL_EDIT, uiEditWMPrevewUpDate, &kOffsetEdit, -1, -1, nullptr},
    {16122, 1, kY, UI_CTL_EDIT, uiEditWMPrevewUpDate, &kOffsetEdit, -1, -1, nullptr},
};

// Zero-filled at start; the frame's callback fills only the watermark dialog's entry.
UiControlInfo kDirectory[UI_DIALOG_COUNT] = {};

// A4 at 600 dpi without the 8 mm margin, and its image in a 204 x 284
// control.
constexpr LONG kA4Width = 4772, kA4Height = 6827;
constexpr RECT kControl = {0, 0, 204, 284};

// A resource string that is longer than 127 characters comes back truncated.
std::u16string str(int id) {
    WCHAR buf[128] = {};
    LoadStringW(ghInstance, (UINT)id, buf, 128);
    return buf;
}

class WmView : public ::testing::Test {
  protected:
    // The preview state is reset here, so its control rectangle starts empty and the width check
    // stays off until a test sets that rectangle or draws the preview.
    void SetUp() override {
        ft::startFrame(kDirectory, [](UiControlInfo* d) {
            d[UI_DLG_WATERMARK] = {kRows, (WORD)std::size(kRows), 0, 4100};
        });
        uiWMPreviewState() = WMPreviewState{};
        // The fixture must exist before the session, which is built from it.
        fx_.emplace();
        s_.emplace(*fx_, fx_->printerName());
        ASSERT_TRUE(ft::setNumber(DDMID_PAPER_SIZE, dm(), pd(), 9)); // A4
        // The resolution keeps x in the high word and y in the low word; 600 * 65537 is (600 <<
        // 16) | 600, so 600 dpi each way.
        ASSERT_TRUE(ft::setNumber(DDMID_RESOLUTION, dm(), pd(), 600 * 65537));
        ASSERT_TRUE(ft::setNumber(DDMID_ORIENTATION, dm(), pd(), 1));
        // Selects entry 1, the one whose record the user can edit and drag.
        ASSERT_TRUE(ft::setNumber(DDMID_WM_SELECT, dm(), pd(), 1));
    }
    void TearDown() override {
        // The page goes while its session is there.
        Standin_User32Reset();
        // A count of 0 empties the enumerated font set for the next test.
        Standin_GdiSetEnumFontSet(nullptr, 0);
        uiWMFreeTTFontList();
        uiWMPreviewState() = WMPreviewState{};
        if (s_) uiWMRemoveAllList(&s_->lp->uiData->stamps, 100);
        // The session goes before the fixture it was made from.
        s_.reset();
        fx_.reset();
        ft::endFrame();
    }
    VrmDevmode* dm() { return s_->dm(); }
    PrinterDataBlock* pd() { return s_->pd(); }
    // Made on first use, so a test can set fonts or records before the page starts.
    HWND page() {
        if (!page_) {
            page_ = ft::makePage(33, uiDlgWaterMark, *s_);
            ShowWindow(page_, SW_SHOW);
        }
        return page_;
    }
    // Writes both records, so the page shows the same text whether it reads the current record or
    // the user's on activation.
    void setCurrent(const qt::WmRecord& r, DWORD centre = 0) {
        // The user's own too: activating entry 1 shows it.
        WMInfoFile wm = r.as<WMInfoFile>();
        wm.centre = centre;
        ASSERT_TRUE(uiWMWriteRecord(dm(), WM_RECORD_CURRENT, WM_FIELDS_ALL, &wm));
        ASSERT_TRUE(uiWMWriteRecord(dm(), WM_RECORD_USER, WM_FIELDS_ALL, &wm));
    }
    std::u16string currentText() {
        WMInfoFile wm = current();
        return WMTexts(&wm).text;
    }
    std::u16string currentFace() {
        WMInfoFile wm = current();
        return WMTexts(&wm).face;
    }
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function that returns void.
    WMInfoFile current() {
        WMInfoFile wm{};
        EXPECT_TRUE(uiWMReadRecord(dm(), WM_RECORD_CURRENT, WM_FIELDS_ALL, &wm));
        return wm;
    }
    // Runs the page's activation pass over every row, as the sheet does on PSN_SETACTIVE, so the
    // controls are refreshed from the records written just before.
    void activate() {
        UiMsgInfo info{};
        uiInitMsgInfo(page(), nullptr, UI_DLG_WATERMARK, &info);
        uiSetActivePass(&info, kRows, (int)std::size(kRows));
    }
    std::u16string text(int id) { return ft::windowText(GetDlgItem(page(), id)); }

    std::optional<qt::PrinterFixture> fx_;
    std::optional<ft::Session> s_;
    HWND page_ = nullptr;
};

// ---- The printable page and its image ----

TEST_F(WmView, ThePrintablePageOfEachPaperOrientationAndResolution) {
    // The session's model handle that the paper lookup reads.
    DddHandle* ddd = s_->lp->uiData->ddd;
    // The first user size, 150 x 200 mm, and a second of 5 x 5 mm.
    ASSERT_TRUE(ft::setNumber(1033, dm(), pd(), 1500));
    ASSERT_TRUE(ft::setNumber(1038, dm(), pd(), 2000));
    ASSERT_TRUE(ft::setNumber(1034, dm(), pd(), 50));
    ASSERT_TRUE(ft::setNumber(1039, dm(), pd(), 50));
    struct Case {
        const char* what;
        DWORD paper, orientation, resolution;
        BOOL ok;
        WMPaperInfo want;
    } cases[] = {
        {"A4 portrait", 9, 1, 600 * 65537, TRUE, {kA4Width, kA4Height, 600, 600}},
        {"A4 landscape", 9, 2, 600 * 65537, TRUE, {kA4Height, kA4Width, 600, 600}},
        {"A4, 300 x 600 dpi", 9, 1, (300u << 16) | 600, TRUE, {2386, 6827, 300, 600}},
        {"user size", 262, 1, 600 * 65537, TRUE, {3354, 4535, 600, 600}},
        {"user size landscape", 262, 2, 600 * 65537, TRUE, {4535, 3354, 600, 600}},
        {"no resolution", 9, 1, 0, FALSE, {}},
        {"no x resolution", 9, 1, 600, FALSE, {}},
        {"no y resolution", 9, 1, 600u << 16, FALSE, {}},
        {"smaller than the margins", 263, 1, 600 * 65537, FALSE, {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ft::setNumber(DDMID_PAPER_SIZE, dm(), pd(), c.paper));
        ASSERT_TRUE(ft::setNumber(DDMID_ORIENTATION, dm(), pd(), c.orientation));
        ASSERT_TRUE(ft::setNumber(DDMID_RESOLUTION, dm(), pd(), c.resolution));
        // Filled with -1, so a field the call leaves unset shows up as a mismatch.
        WMPaperInfo got{-1, -1, -1, -1};
        EXPECT_EQ(uiWMGetPaperInfo(ddd, dm(), pd(), &got), c.ok) << c.what;
        // A refused case checks only the return value.
        if (!c.ok) continue;
        EXPECT_EQ(got.width, c.want.width) << c.what;
        EXPECT_EQ(got.height, c.want.height) << c.what;
        EXPECT_EQ(got.xResolution, c.want.xResolution) << c.what;
        EXPECT_EQ(got.yResolution, c.want.yResolution) << c.what;
    }
}

TEST(WmImage, ThePageImageKeepsThePagesShapeCentredInTheControl) {
    struct Case {
        RECT control;
        LONG w, h;
        RECT want;
    } cases[] = {
        {kControl, kA4Width, kA4Height, {2, 0, 198, 280}},  // tall page
        {kControl, kA4Height, kA4Width, {0, 70, 200, 210}}, // wide page
        {{10, 10, 114, 74}, 500, 500, {20, 0, 80, 60}},     // square page, wide control
        // A square page takes the control's height: its overhang is clipped.
        {{0, 0, 64, 204}, 500, 500, {-70, 0, 130, 200}},
        {{0, 0, 204, 54}, 1000, 100, {0, 15, 200, 35}}, // very wide page
    };
    for (const Case& c : cases) {
        RECT got{};
        ASSERT_TRUE(uiWMGetImagePaperSize(&got, &c.control, c.w, c.h));
        EXPECT_EQ(got.left, c.want.left) << c.w << "x" << c.h;
        EXPECT_EQ(got.top, c.want.top) << c.w << "x" << c.h;
        EXPECT_EQ(got.right, c.want.right) << c.w << "x" << c.h;
        EXPECT_EQ(got.bottom, c.want.bottom) << c.w << "x" << c.h;
    }
    // Filled with 1s, so the clearing on failure is seen.
    RECT got{1, 1, 1, 1};
    // A zero width or a negative height is refused.
    EXPECT_FALSE(uiWMGetImagePaperSize(&got, &kControl, 0, 100));
    EXPECT_FALSE(uiWMGetImagePaperSize(&got, &kControl, 100, -1));
    EXPECT_EQ(got.right, 0);
}

// ---- The width check through the page's edits ----

TEST_F(WmView, ATextWiderThanTheLimitIsRefusedOnceThePreviewWasDrawn) {
    // Sizes are kept in tenths of a point, so 3000 is 300 pt, far beyond the width limit for 30
    // wide letters.
    setCurrent(qt::WmRecord().text(u"A").size(3000));
    activate();
    const std::u16string wide(30, u'W');
    // Before the first draw every change passes.
    SetDlgItemTextW(page(), 16106, wide.c_str());
    EXPECT_EQ(text(16106), wide);
    // Nothing refused yet, so the comment line has its normal text.
    EXPECT_EQ(text(IDC_WM_COMMENT), str(IDS_WM_COMMENT));

    SetDlgItemTextW(page(), 16106, u"A");
    // A non-empty preview rectangle is what marks the preview as drawn and turns the width check
    // on.
    uiWMPreviewState().sRctWMPreviewCtl = kControl;
    SetDlgItemTextW(page(), 16106, wide.c_str());
    EXPECT_EQ(text(IDC_WM_COMMENT), str(IDS_WM_TEXT_REFUSED));
    EXPECT_EQ(text(16106), u"A"); // the stored text shown again
    EXPECT_EQ(currentText(), u"A");
    // After a refusal the focus goes back to the edit whose change was refused.
    EXPECT_EQ(GetFocus(), GetDlgItem(page(), 16106));

    // An accepted change refreshes the comment line.
    SetDlgItemTextW(page(), 16106, u"AB");
    EXPECT_EQ(text(IDC_WM_COMMENT), str(IDS_WM_COMMENT));
}

TEST_F(WmView, ASizeThatMakesTheTextTooWideIsRefusedAndTheSpinReturns) {
    setCurrent(qt::WmRecord().text(std::u16string(20, u'W')).size(720));
    activate();
    uiWMPreviewState().sRctWMPreviewCtl = kControl;
    SetDlgItemTextW(page(), IDC_WM_SIZE_EDIT, u"300");
    EXPECT_EQ(text(IDC_WM_COMMENT), str(IDS_WM_SIZE_REFUSED));
    // 720 tenths is shown as 72 points.
    EXPECT_EQ(text(IDC_WM_SIZE_EDIT), u"72");
    // Unary plus promotes the field to a plain integer for EXPECT_EQ to compare and print.
    EXPECT_EQ(+current().size, 720);

    // Cleared, so a later accepted change must write the comment line back.
    SetDlgItemTextW(page(), IDC_WM_COMMENT, u"");
    SetDlgItemTextW(page(), IDC_WM_SIZE_EDIT, u"80");
    EXPECT_EQ(text(IDC_WM_COMMENT), str(IDS_WM_COMMENT)); // accepted
    SetDlgItemTextW(page(), IDC_WM_SIZE_EDIT, u"");       // not a number: passes
    EXPECT_EQ(text(IDC_WM_SIZE_EDIT), u"");

    HWND spin = GetDlgItem(page(), IDC_WM_SIZE_SPIN);
    // The spin's range must reach 300 for the refused value to be set on it.
    SendMessageW(spin, UDM_SETRANGE32, 6, 300);
    SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(300, 0));
    // The spin reports its new position to the page through WM_VSCROLL with itself as the sender.
    SendMessageW(page(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 300), (LPARAM)spin);
    EXPECT_EQ(text(IDC_WM_COMMENT), str(IDS_WM_SIZE_REFUSED));
    // The refusal also puts the spin back to the stored size.
    EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 72);
}

TEST_F(WmView, TheCommentLineAndTheCentreCheckBox) {
    setCurrent(qt::WmRecord().text(u"A").offset(100, -50));
    activate();
    EXPECT_EQ(text(IDC_WM_COMMENT), str(IDS_WM_COMMENT));
    // Unchecked first, so the click checks the box.
    CheckDlgButton(page(), IDC_WM_CENTRE, BST_UNCHECKED);
    ASSERT_TRUE(Standin_Click(GetDlgItem(page(), IDC_WM_CENTRE)));
    // Checking the centre box clears both offsets.
    EXPECT_EQ(+current().x, 0);
    EXPECT_EQ(+current().y, 0);
    // Centred or in the corners, the comment says the position is fixed.
    setCurrent(qt::WmRecord().text(u"A"), 1);
    activate();
    EXPECT_EQ(text(IDC_WM_COMMENT), str(IDS_WM_COMMENT_FIXED));
    setCurrent(qt::WmRecord().text(u"A").corner(1));
    activate();
    EXPECT_EQ(text(IDC_WM_COMMENT), str(IDS_WM_COMMENT_FIXED));
}

// A test without the fixture class, since it needs a model in which the centre setting is dimmed
// without a duplex unit.
TEST(WmComment, TheCommentLineIsEmptyWhileItsFieldIsDisabled) {
    ft::startFrame(kDirectory, [](UiControlInfo* d) {
        d[UI_DLG_WATERMARK] = {kRows, (WORD)std::size(kRows), 0, 4100};
    });
    {
        qt::PrinterFixture fx(
            qt::modelWithFieldDimmedWithoutDuplexUnit(DDMID_WM_CENTER, "No duplex unit."));
        ft::Session s(fx, fx.printerName());
        ASSERT_TRUE(ft::setNumber(DDMID_DUPLEX_UNIT, s.dm(), s.pd(), 0));
        HWND page = ft::makePage(33, uiDlgWaterMark, s);
        // Filled with a stale text, so emptying it on activation is seen.
        SetDlgItemTextW(page, IDC_WM_COMMENT, u"stale");
        NMHDR active{GetParent(page), 0, PSN_SETACTIVE};
        SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&active);
        EXPECT_EQ(ft::windowText(GetDlgItem(page, IDC_WM_COMMENT)), u"");
        // Cleanup in the same order as the fixture class's TearDown: the windows, then the stamp
        // list, then the session and fixture as the scope ends, and the frame last.
        Standin_User32Reset();
        uiWMRemoveAllList(&s.lp->uiData->stamps, 100);
    }
    ft::endFrame();
}

// ---- The face list ----

TEST_F(WmView, TheFaceListHoldsThePlainFaceOfEachTrueTypeFamilyOnce) {
    const STANDIN_ENUM_FACE faces[] = {
        {u"Alpha", u"Alpha", TRUETYPE_FONTTYPE},
        {u"Alpha", u"Alpha Bold", TRUETYPE_FONTTYPE}, // not the plain face
        {u"Alpha", u"Alpha", TRUETYPE_FONTTYPE},      // a second file of it
        {u"Beta", u"Beta", RASTER_FONTTYPE},          // not TrueType
        {u"Liberation Sans", u"Liberation Sans", TRUETYPE_FONTTYPE},
        {u"Gamma", u"Gamma", TRUETYPE_FONTTYPE},
    };
    Standin_GdiSetEnumFontSet(faces, (ULONG)std::size(faces));
    page(); // made first: its start solves the model's constraints
    setCurrent(qt::WmRecord().face(u"Gamma"));
    activate();
    HWND combo = GetDlgItem(page(), IDC_WM_FACE);
    std::vector<std::u16string> items;
    // The count is asked again on each pass.
    for (LRESULT i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
        WCHAR buf[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)buf);
        items.push_back(buf);
        // Every face item carries nonzero item data.
        EXPECT_NE(SendMessageW(combo, CB_GETITEMDATA, (WPARAM)i, 0), 0) << i;
    }
    // Sorted, since only the set of faces is checked and not their order.
    std::sort(items.begin(), items.end());
    // Alpha appears once: its bold face and second file are dropped, and Beta is left out as a
    // raster font.
    EXPECT_EQ(items, (std::vector<std::u16string>{u"Alpha", u"Gamma", u"Liberation Sans"}));
    EXPECT_EQ(uiWMGetFaceCount(), 3);
    WCHAR selected[64] = {};
    GetWindowTextW(combo, selected, 64);
    EXPECT_EQ(std::u16string(selected), u"Gamma");

    // A stored face that is not installed gives way to the model's default.
    setCurrent(qt::WmRecord().face(u"Not Installed"));
    activate();
    EXPECT_EQ(currentFace(), u"Liberation Sans");
    GetWindowTextW(combo, selected, 64);
    EXPECT_EQ(std::u16string(selected), u"Liberation Sans");
    EXPECT_TRUE(IsWindowEnabled(combo));

    // No faces: the combo is disabled.
    Standin_GdiSetEnumFontSet(faces, 0);
    activate();
    EXPECT_EQ(uiWMGetFaceCount(), 0);
    EXPECT_FALSE(IsWindowEnabled(combo));
}

TEST_F(WmView, AFaceThatMakesTheTextTooWideIsRefusedAndTheOldOneSelectedAgain) {
    const STANDIN_ENUM_FACE faces[] = {
        {u"DejaVu Sans", u"DejaVu Sans", TRUETYPE_FONTTYPE},
        {u"DejaVu Sans Mono", u"DejaVu Sans Mono", TRUETYPE_FONTTYPE},
    };
    Standin_GdiSetEnumFontSet(faces, (ULONG)std::size(faces));
    page();
    // 64 narrow letters at 150 points: within 50 inches in the proportional
    // face, far beyond them in the monospaced one.
    setCurrent(qt::WmRecord().text(std::u16string(64, u'i')).face(u"DejaVu Sans").size(1500));
    activate();
    // Set after activation, so the refresh on activation is not width-checked.
    uiWMPreviewState().sRctWMPreviewCtl = kControl;
    HWND combo = GetDlgItem(page(), IDC_WM_FACE);
    ASSERT_TRUE(Standin_SelectItemText(combo, u"DejaVu Sans Mono"));
    EXPECT_EQ(text(IDC_WM_COMMENT), str(IDS_WM_FACE_REFUSED));
    EXPECT_EQ(currentFace(), u"DejaVu Sans");
    WCHAR selected[64] = {};
    GetWindowTextW(combo, selected, 64);
    EXPECT_EQ(std::u16string(selected), u"DejaVu Sans");

    // A short text takes the face, and the comment line is refreshed.
    setCurrent(qt::WmRecord().text(u"iii").face(u"DejaVu Sans").size(1500));
    // The combo still shows DejaVu Sans after the refusal, so selecting the monospaced face again
    // is a change.
    ASSERT_TRUE(Standin_SelectItemText(combo, u"DejaVu Sans Mono"));
    EXPECT_EQ(text(IDC_WM_COMMENT), str(IDS_WM_COMMENT));
    EXPECT_EQ(currentFace(), u"DejaVu Sans Mono");
}

TEST_F(WmView, AStyleThatMakesTheTextTooWideIsRefusedAndTheOldItemSelectedAgain) {
    page();
    // 64 narrow letters at 180 points: within 50 inches upright and regular,
    // beyond them in bold.
    setCurrent(qt::WmRecord().text(std::u16string(64, u'i')).size(1800).style(0));
    // The page becomes active as the sheet makes it: the style's list is
    // locked for its row.
    NMHDR active{GetParent(page()), 0, PSN_SETACTIVE};
    SendMessageW(page(), WM_NOTIFY, 0, (LPARAM)&active);
    HWND combo = GetDlgItem(page(), IDC_WM_STYLE);
    // The four style names are added here in this order, so index 2 is Bold and 1 is Italic.
    for (const char16_t* name : {u"Regular", u"Italic", u"Bold", u"Bold Italic"})
        SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)name);
    // Regular is selected first, so a refusal must bring index 0 back.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    uiWMPreviewState().sRctWMPreviewCtl = kControl;
    ASSERT_TRUE(Standin_SelectItem(combo, 2));
    EXPECT_EQ(text(IDC_WM_COMMENT), str(IDS_WM_STYLE_REFUSED));
    // The refused Bold is undone in the list as well as in the record.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(+current().style, 0);
    // Italic keeps the width: accepted.
    SetDlgItemTextW(page(), IDC_WM_COMMENT, u"");
    ASSERT_TRUE(Standin_SelectItem(combo, 1));
    EXPECT_EQ(text(IDC_WM_COMMENT), str(IDS_WM_COMMENT));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
}

// ---- The preview ----

TEST_F(WmView, ThePreviewDrawsTheOutlineThePageAndTheWatermark) {
    // COLORREF keeps blue in its high byte and red in its low byte, so 0x0000FF is red.
    setCurrent(qt::WmRecord().text(u"DRAFT").size(1200).color(0x0000FF));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 204, 284);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = kControl;
    HBRUSH grey = CreateSolidBrush(0x808080);
    // The bitmap starts grey, so any pixel the preview leaves alone stays 0x808080.
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = IDC_WM_PREVIEW;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = GetDlgItem(page(), IDC_WM_PREVIEW);
    item.hDC = dc;
    item.rcItem = kControl;
    // The page answers WM_DRAWITEM for the preview button by drawing into the given DC.
    SendMessageW(page(), WM_DRAWITEM, IDC_WM_PREVIEW, (LPARAM)&item);

    const WMPreviewState& st = uiWMPreviewState();
    // Drawing records the control's rectangle, which also turns the width check on.
    EXPECT_EQ(std::memcmp(&st.sRctWMPreviewCtl, &kControl, sizeof kControl), 0);
    // The outline of the image {2, 0, 198, 280}, white inside, grey around.
    EXPECT_EQ(GetPixel(dc, 2, 0), 0u);
    EXPECT_EQ(GetPixel(dc, 198, 280), 0u);
    EXPECT_EQ(GetPixel(dc, 10, 10), 0xFFFFFFu);
    // A pixel outside the image stays grey.
    EXPECT_EQ(GetPixel(dc, 200, 282), 0x808080u);
    // The text's bounds lie on the page, and the watermark inked them red.
    const RECT& b = st.sRclWMStringArea;
    EXPECT_LT(b.left, b.right);
    EXPECT_LT(b.top, b.bottom);
    EXPECT_GE(b.left, 2);
    EXPECT_LE(b.right, 198);
    int red = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x)
            red += GetPixel(dc, x, y) == 0x0000FFu;
    EXPECT_GT(red, 50);
    // The drawn preview is saved in the build directory to be looked at.
    EXPECT_TRUE(Standin_SavePng(bitmap, (qt::buildDir() + "/wm_preview.png").c_str()));
    // The old bitmap goes back into the DC before the bitmap is deleted, since a GDI bitmap still
    // selected into a DC should not be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// ---- Dragging ----

class WmDrag : public WmView {
  protected:
    void SetUp() override {
        WmView::SetUp();
        ASSERT_TRUE(ft::setNumber(DDMID_WM_SELECT, dm(), pd(), 1));
        setCurrent(qt::WmRecord().text(u"DRAFT"));
        WMPreviewState& st = uiWMPreviewState();
        st.sRctWMPreviewCtl = kControl;
        // The text's area is centred on (100, 140), the centre of the image {2, 0, 198, 280}.
        st.sRclWMStringArea = {80, 120, 120, 160}; // 40 x 40 round (100, 140)
        st.hCursorOnStr = LoadCursorW(ghInstance, MAKEINTRESOURCEW(11920));
        st.hCursorCatchStr = LoadCursorW(ghInstance, MAKEINTRESOURCEW(11921));
        preview = GetDlgItem(page(), IDC_WM_PREVIEW);
        // Both offset edits hold "none", so any write by a drag shows.
        SetDlgItemTextW(page(), IDC_WM_X_EDIT, u"none");
        SetDlgItemTextW(page(), IDC_WM_Y_EDIT, u"none");
    }
    void TearDown() override {
        WMPreviewState& st = uiWMPreviewState();
        // Destroyed here, before the base TearDown resets the preview state and the handles are
        // lost.
        if (st.hCursorOnStr) DestroyCursor(st.hCursorOnStr);
        if (st.hCursorCatchStr) DestroyCursor(st.hCursorCatchStr);
        WmView::TearDown();
    }
    // Moves with the button up pass 0 for the keys; the point is packed into lParam.
    void mouse(UINT message, POINT p, WPARAM keys = MK_LBUTTON) {
        SendMessageW(preview, message, keys, MAKELPARAM(p.x, p.y));
    }
    HWND preview = nullptr;
};

TEST_F(WmDrag, ThePreviewControlIsSubclassedOnce) {
    // After subclassing, the control's window procedure is the preview's own.
    EXPECT_EQ((WNDPROC)GetWindowLongPtrW(preview, GWLP_WNDPROC), uiWMPreviewCtlProc);
    UiData* data = s_->lp->uiData;
    // The first slot keeps the control's previous procedure, the second the preview's own, so the
    // old one can be called.
    EXPECT_NE(data->wmPreviewProcs[0], nullptr);
    EXPECT_NE(data->wmPreviewProcs[0], uiWMPreviewCtlProc);
    EXPECT_EQ(data->wmPreviewProcs[1], uiWMPreviewCtlProc);
}

TEST_F(WmDrag, MovesSetTheOffsetsByThePagesScaleAndTheCursorsFollow) {
    const WMPreviewState& st = uiWMPreviewState();
    mouse(WM_LBUTTONDOWN, {100, 140});
    EXPECT_TRUE(st.bWmPreviewMouse);
    // A press at the text area's centre leaves a zero catch offset.
    EXPECT_EQ(st.scptCatchPoint[0], 0);
    EXPECT_EQ(st.scptCatchPoint[1], 0);
    EXPECT_EQ(GetCursor(), st.hCursorCatchStr);
    struct Step {
        POINT at;
        const char16_t* x;
        const char16_t* y;
    } steps[] = {
        {{100, 140}, u"0.0", u"0.0"},     // the image's centre
        {{150, 100}, u"51.5", u"41.2"},   // right and up
        {{20, 270}, u"-82.4", u"-134.1"}, // left and down
    };
    for (const Step& st2 : steps) {
        mouse(WM_MOUSEMOVE, st2.at);
        EXPECT_EQ(text(IDC_WM_X_EDIT), st2.x) << st2.at.x << "," << st2.at.y;
        EXPECT_EQ(text(IDC_WM_Y_EDIT), st2.y) << st2.at.x << "," << st2.at.y;
        EXPECT_EQ(GetCursor(), st.hCursorCatchStr);
    }
    // Beyond the page test nothing changes and the arrow shows.
    mouse(WM_MOUSEMOVE, {230, 140});
    EXPECT_EQ(text(IDC_WM_X_EDIT), u"-82.4");
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    // Releasing the button ends the catch; the pointer is back over the text, so its cursor shows.
    mouse(WM_LBUTTONUP, {100, 140}, 0);
    EXPECT_FALSE(st.bWmPreviewMouse);
    EXPECT_EQ(GetCursor(), st.hCursorOnStr);
    // Without the button the cursor tells whether the text is under it.
    mouse(WM_MOUSEMOVE, {100, 140}, 0);
    EXPECT_EQ(GetCursor(), st.hCursorOnStr);
    mouse(WM_MOUSEMOVE, {10, 10}, 0);
    // Moves without a caught text leave the offsets alone.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(text(IDC_WM_X_EDIT), u"-82.4");
}

TEST_F(WmDrag, APressBesideTheTextCatchesNothing) {
    // (30, 30) is outside the text's area.
    mouse(WM_LBUTTONDOWN, {30, 30});
    EXPECT_FALSE(uiWMPreviewState().bWmPreviewMouse);
    mouse(WM_MOUSEMOVE, {150, 100});
    EXPECT_EQ(text(IDC_WM_X_EDIT), u"none");
}

TEST_F(WmDrag, CentredCornerAndDefaultWatermarksCannotBeDragged) {
    struct Case {
        const char* what;
        DDMID id;
        DWORD value;
    } cases[] = {
        {"centred", DDMID_WM_CENTER, 1},
        {"corners", DDMID_WM_CORNER, 1},
        {"entry 0", DDMID_WM_SELECT, 0},
    };
    for (const Case& c : cases) {
        // The record, with centre 0, and entry 1 are written again each pass, so one case's
        // setting does not carry into the next.
        setCurrent(qt::WmRecord().text(u"DRAFT"));
        ASSERT_TRUE(ft::setNumber(DDMID_WM_SELECT, dm(), pd(), 1));
        ASSERT_TRUE(ft::setNumber(c.id, dm(), pd(), c.value));
        mouse(WM_LBUTTONDOWN, {100, 140});
        mouse(WM_MOUSEMOVE, {150, 100});
        // The release ends any catch before the next case.
        mouse(WM_LBUTTONUP, {150, 100}, 0);
        EXPECT_EQ(text(IDC_WM_X_EDIT), u"none") << c.what;
        EXPECT_EQ(text(IDC_WM_Y_EDIT), u"none") << c.what;
    }
}

} // namespace
