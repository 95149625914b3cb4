// The picture controls through the dialog model: subclassing by the rows,
// painting through the kept procedure and teardown, the bypass-tray and logo
// pictures, and the margin, booklet and photo-correction icons. The logo
// and bypass-tray pictures are written as PNG files under the build tree
// for a person to look at.
#include "pictures/ui_bmp.h"
#include "support/ui_frame_support.h"
#include "support/ui_model.h"

#include "ui/printer_ui.h"

#include "standin/gdi32.h"
#include "win/resources.h"

#include <filesystem>
#include <iomanip>
#include <sstream>

namespace {

// Counts the messages the controls' previous procedure receives.
int gForwarded = 0;
// Holds the latest message forwarded to CountingProc, so a test can tell which message went on as
// well as how many.
UINT gLastForwarded = 0;
// Stands in as the kept previous procedure; its fixed result 77 shows that the paint procedure
// returns whatever the previous one returned.
LRESULT CountingProc(HWND, UINT message, WPARAM, LPARAM) {
    ++gForwarded;
    gLastForwarded = message;
    return 77;
}

// Rows the directory installs for three dialogs: each ties a control id and control kind to the
// handler uiBitmap, which subclasses the control; the margin dialog has two rows, one per icon
// control.
const UiIdTbl kMsiRows[] = {
    {3002, 0, nullptr, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, nullptr},
};
const UiIdTbl kColourRows[] = {
    {1282, 0, nullptr, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, nullptr},
};
const UiIdTbl kMarginRows[] = {
    {1199, 0, nullptr, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, nullptr},
    {1205, 0, nullptr, UI_CTL_PICTURE, uiBitmap, nullptr, -1, -1, nullptr},
};
// Logo row handled by uiBmpTransParency with uiStatBmpJvLogo as its bitmap; a test copies it and
// swaps that bitmap or the control id to reach the failure results.
const UiIdTbl kLogoRow = {
    3002, 0, nullptr, UI_CTL_STATIC_PICTURE, uiBmpTransParency, &uiStatBmpJvLogo, -1, -1, nullptr};

class BmpPaint : public ::testing::Test {
  protected:
    void SetUp() override {
        ft::loadResources();
        // Every entry is cleared first, so dialogs with no rows here get an empty entry rather
        // than stale values; the rows are installed before ui_Init runs.
        for (UiControlInfo& d : directory_)
            d = UiControlInfo{};
        directory_[UI_DLG_MSI_ORIENT] = {kMsiRows, (WORD)std::size(kMsiRows), 0, 0};
        directory_[UI_DLG_MARGIN] = {kMarginRows, (WORD)std::size(kMarginRows), 0, 0};
        directory_[UI_DLG_COLOR] = {kColourRows, (WORD)std::size(kColourRows), 0, 0};
        uiFrameInstallDirectory(directory_, nullptr, UI_DIALOG_COUNT);
        ui_Init();
        gForwarded = 0;
    }
    void TearDown() override {
        Standin_User32Reset();
        ui_End();
        uiFrameInstallDirectory(nullptr, nullptr, 0);
    }
    UiControlInfo directory_[UI_DIALOG_COUNT];
};

STANDIN_GDI_LIVE live() {
    STANDIN_GDI_LIVE l{};
    Standin_GdiLiveObjects(&l);
    return l;
}

std::string resourceOf(HBITMAP b) {
    STANDIN_BITMAP_ORIGIN o{};
    if (!Standin_GdiBitmapOrigin(b, &o)) return {};
    return qt::U8(o.resource);
}

// Folder for the pictures a person looks at; it is created on each call, which does nothing when
// it already exists.
std::string pictureDir() {
    std::string dir = qt::buildDir() + "/pictures";
    std::filesystem::create_directories(dir);
    return dir;
}

// The picture of a control as the paint procedure builds and composes it.
HBITMAP compose(const BmpPaintContext& c, BmpResult* result) {
    // Callers pass only control ids that have a picture, because the lookup result is used without
    // a check.
    const BmpPicture* picture = bmp_FindPicture(c.controlId);
    BmpLayer* layers = nullptr;
    HPALETTE palette = nullptr;
    *result = picture->build(c, &layers, &palette);
    HBITMAP out = nullptr;
    if (*result == BMP_OK) {
        // BMP_BUTTON_FACE marks a picture whose background follows the system button colour; any
        // other value is used as the colour itself.
        COLORREF bg = picture->background == BMP_BUTTON_FACE ? (COLORREF)GetSysColor(COLOR_BTNFACE)
                                                             : picture->background;
        *result = bmp_ComposeLayers(ghInstance, layers, (int)c.width, (int)c.height, bg, &out);
    }
    // The layers are freed on both paths; after a failed build out stays null, so the caller gets
    // no bitmap.
    bmp_FreeBitmap(layers);
    return out;
}

TEST_F(BmpPaint, RowsSubclassOnceAndEveryMessageReachesTheKeptProcedure) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    HWND dlg = ft::makePage(1802, (DLGPROC)uiDlgMsiOrient, s, true);
    ASSERT_NE(dlg, nullptr);
    HWND control = GetDlgItem(dlg, 3002);
    ASSERT_NE(control, nullptr);
    // Subclassing put the paint procedure in place and kept the old procedure in the
    // BMP_PREVIOUS_PROC property, mirrored in slot 0 of pictureProcs.
    EXPECT_EQ((WNDPROC)GetWindowLongPtrW(control, GWLP_WNDPROC), (WNDPROC)bmp_ControlPaintProc);
    auto previous = (WNDPROC)GetPropW(control, BMP_PREVIOUS_PROC);
    ASSERT_NE(previous, nullptr);
    EXPECT_NE(previous, (WNDPROC)bmp_ControlPaintProc);
    EXPECT_EQ(s.lp->uiData->pictureProcs[0], previous);
    EXPECT_EQ(s.lp->uiData->pictureProcs[1], (WNDPROC)bmp_ControlPaintProc);

    // A second initialisation keeps the first procedure.
    UiMsgInfo info{};
    uiInitMsgInfo(dlg, nullptr, UI_DLG_MSI_ORIENT, &info);
    // Running the row's WM_INITDIALOG again must not store the paint procedure as its own previous
    // procedure, since forwarding would then call itself.
    EXPECT_EQ(uiBitmap(&info, WM_INITDIALOG, 0, 0, &kMsiRows[0]), 0);
    EXPECT_EQ((WNDPROC)GetPropW(control, BMP_PREVIOUS_PROC), previous);

    // Painting: built, drawn and forwarded, no handle left behind.
    SetPropW(control, BMP_PREVIOUS_PROC, (HANDLE)CountingProc);
    // With CountingProc now in the property, every forwarded message is counted, and the live
    // counts bracket a single paint.
    STANDIN_GDI_LIVE before = live();
    InvalidateRect(control, nullptr, FALSE);
    EXPECT_EQ(SendMessageW(control, WM_PAINT, 0, 0), 77);
    EXPECT_EQ(gForwarded, 1);
    EXPECT_EQ(gLastForwarded, (UINT)WM_PAINT);
    STANDIN_GDI_LIVE after = live();
    EXPECT_EQ(after.bitmaps, before.bitmaps);
    EXPECT_EQ(after.dcs, before.dcs);
    EXPECT_EQ(after.brushes, before.brushes);
    EXPECT_EQ(after.palettes, before.palettes);

    // Teardown: with the session gone the messages still go on.
    SetWindowLongPtrW(dlg, DWLP_USER, 0);
    // With DWLP_USER cleared the procedure finds no session, yet both the paint and the WM_SETTEXT
    // still go on, taking the count from 1 to 3.
    EXPECT_EQ(SendMessageW(control, WM_PAINT, 0, 0), 77);
    EXPECT_EQ(SendMessageW(control, WM_SETTEXT, 0, (LPARAM)u"x"), 77);
    EXPECT_EQ(gForwarded, 3);
    // The real previous procedure goes back before DestroyWindow, so the destruction messages
    // reach it and not the counter.
    SetPropW(control, BMP_PREVIOUS_PROC, (HANDLE)previous);
    DestroyWindow(dlg);
}

TEST_F(BmpPaint, ColourPageBuildsItsSampleOnceAndPaintsIt) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    // The colour sample does not exist before the page is built; the page's initialisation creates
    // it.
    ASSERT_EQ(s.lp->uiData->colourSample, nullptr);
    HWND dlg = ft::makePage(506, (DLGPROC)uiDlgColor, s);
    ASSERT_NE(dlg, nullptr);
    LccSample* sample = s.lp->uiData->colourSample;
    ASSERT_NE(sample, nullptr);
    HWND control = GetDlgItem(dlg, 1282);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ((WNDPROC)GetWindowLongPtrW(control, GWLP_WNDPROC), (WNDPROC)bmp_ControlPaintProc);
    UiMsgInfo info{};
    uiInitMsgInfo(dlg, nullptr, UI_DLG_COLOR, &info);
    // A second initialisation reuses the sample that already exists rather than building another.
    EXPECT_EQ(uiBitmap(&info, WM_INITDIALOG, 0, 0, &kColourRows[0]), 0);
    EXPECT_EQ(s.lp->uiData->colourSample, sample);
    // Painting leaves no palette or bitmap behind.
    STANDIN_GDI_LIVE before = live();
    InvalidateRect(control, nullptr, FALSE);
    SendMessageW(control, WM_PAINT, 0, 0);
    STANDIN_GDI_LIVE after = live();
    EXPECT_EQ(after.bitmaps, before.bitmaps);
    EXPECT_EQ(after.palettes, before.palettes);
    DestroyWindow(dlg);
    // The sample outlives the page, so it is released on its own, which also clears the pointer.
    bmp_ReleaseLccSample(s.lp->uiData);
    EXPECT_EQ(s.lp->uiData->colourSample, nullptr);
}

TEST_F(BmpPaint, BypassTrayPictureByPaperTypeAndOrientation) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    // Each case names the bitmap resource expected for a media type and paper direction; media 1
    // is expected to give the same bitmap as media 0.
    struct Case {
        DWORD media, direction;
        const char* bitmap;
    } cases[] = {
        {0, 0, "#3001"}, {0, 1, "#3000"}, {3, 0, "#3006"}, {3, 1, "#3005"}, {1, 0, "#3001"}};
    // A 160 by 80 context for control 3002; the layer builder reads this session's settings
    // through s.lp.
    BmpPaintContext c{ghInstance, nullptr, nullptr, 3002, s.lp, 160, 80};
    for (const Case& k : cases) {
        ASSERT_TRUE(ft::setNumber(DDMID_PRIVATE_MEDIA_TYPE, s.dm(), s.pd(), k.media));
        ASSERT_TRUE(ft::setNumber(DDMID_PAPER_DIRECTION, s.dm(), s.pd(), k.direction));
        BmpLayer* layers = nullptr;
        // One layer at the fixed BMP_MSI_X, BMP_MSI_Y position, with the array ended by a null
        // bitmap in slot 1.
        ASSERT_EQ(bmp_MakeLayerMsiPrinter(c, &layers, nullptr), BMP_OK);
        ASSERT_NE(layers[0].bitmap, nullptr);
        EXPECT_EQ(resourceOf(layers[0].bitmap), k.bitmap) << k.media << "/" << k.direction;
        EXPECT_EQ(layers[0].x, BMP_MSI_X);
        EXPECT_EQ(layers[0].y, BMP_MSI_Y);
        EXPECT_EQ(layers[1].bitmap, nullptr);
        bmp_FreeBitmap(layers);
        BmpResult r;
        // The whole picture is composed as the paint procedure would compose it and saved; for
        // example, media 3 with direction 1 is written as bypass_tray_3_1.png.
        HBITMAP picture = compose(c, &r);
        ASSERT_EQ(r, BMP_OK);
        std::string name = pictureDir() + "/bypass_tray_" + std::to_string(k.media) + "_" +
                           std::to_string(k.direction) + ".png";
        EXPECT_TRUE(Standin_SavePng(picture, name.c_str()));
        DeleteObject(picture);
    }
}

TEST_F(BmpPaint, ClientPictureIsCentredAndUnknownControlsHaveNone) {
    // This picture needs no session and no windows, only the module and the size.
    BmpPaintContext c{ghInstance, nullptr, nullptr, 1281, nullptr, 100, 80};
    BmpLayer* layers = nullptr;
    ASSERT_EQ(bmp_MakeLayerBDConductor(c, &layers, nullptr), BMP_OK);
    EXPECT_EQ(resourceOf(layers[0].bitmap), "#226");
    EXPECT_EQ(layers[0].x, 0);
    EXPECT_EQ(layers[0].y, 0);
    bmp_FreeBitmap(layers);
    c.module = nullptr;
    // Without a module the bitmap cannot be loaded: the call gives BMP_ERR_RESOURCE and leaves
    // layers null.
    EXPECT_EQ(bmp_MakeLayerBDConductor(c, &layers, nullptr), BMP_ERR_RESOURCE);
    EXPECT_EQ(layers, nullptr);
    // 1199 is one of the margin dialog's icon controls, so no picture is registered for it.
    EXPECT_EQ(bmp_FindPicture(1199), nullptr);
}

// A bitmap file of a logo of w x h: red with a blue first column, rows padded.
std::string logoHex(int w, int h, int bits = 24, int clrUsed = 0) {
    // Returns the file as lowercase hex, two characters per byte.
    std::ostringstream o;
    // Writes v as n bytes, least significant byte first, which is how the bitmap format stores its
    // fields.
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            o << std::hex << std::setw(2) << std::setfill('0') << ((v >> (8 * i)) & 0xFF);
    };
    // For example, w 6 at 24 bits gives (144 + 31) / 32 * 4 = 20 bytes per row: 18 bytes of pixels
    // and 2 of padding.
    int stride = (w * bits + 31) / 32 * 4;
    // The device data holds a bitmap file: its 14-byte file header first.
    o << "424d";
    // File size (54 + 20 * 4 = 134 for a 6 by 4 logo), a reserved field, and offset 54, past the
    // 14-byte file header and the 40-byte info header.
    le((uint32_t)(54 + stride * h), 4);
    le(0, 4);
    le(54, 4);
    // Info header: size 40, width, positive height (so rows run bottom-up), one plane, the bit
    // count, no compression, then zeros apart from the colours-used count.
    le(40, 4);
    le((uint32_t)w, 4);
    le((uint32_t)h, 4);
    le(1, 2);
    le((uint32_t)bits, 2);
    le(0, 4);
    le(0, 4);
    le(0, 4);
    le(0, 4);
    le((uint32_t)clrUsed, 4);
    le(0, 4);
    for (int y = 0; y < h; ++y)
        for (int b = 0; b < stride; ++b) {
            // Byte b of a row belongs to pixel b / 3, and bytes from w * 3 on are padding left at
            // 0; pixel 0 is blue and every other pixel red.
            int x = b / 3;
            int c = b % 3; // blue, green, red
            le(x < w ? (x == 0 ? (c == 0 ? 255 : 0) : (c == 2 ? 255 : 0)) : 0, 1);
        }
    return o.str();
}

std::string modelWithLogo(const std::string& bmp) {
    nlohmann::json m = qt::defaultModel();
    // The printer names image 40 as its logo; the image record lists its 6 by 4 size beside the
    // file.
    m["printer"]["logo"] = 40;
    if (!m.contains("images")) m["images"] = nlohmann::json::array();
    m["images"].push_back({{"id", 40}, {"kind", 1}, {"width", 6}, {"height", 4}, {"bmp", bmp}});
    return m.dump();
}

TEST_F(BmpPaint, LogoFromTheDeviceDataAndABrokenOne) {
    {
        qt::PrinterFixture fx(modelWithLogo(logoHex(6, 4)));
        ft::Session s(fx, fx.printerName());
        HWND host = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 50,
                                    nullptr, nullptr, nullptr, nullptr);
        // A 20 by 10 context for control 1217 with a real host window.
        BmpPaintContext c{ghInstance, host, host, 1217, s.lp, 20, 10};
        STANDIN_GDI_LIVE before = live();
        BmpLayer* layers = nullptr;
        ASSERT_EQ(bmp_MakeLayerLogoBitmap(c, &layers, nullptr), BMP_OK);
        // The 6 by 4 logo is centred: x = (20 - 6) / 2 = 7 and y = (10 - 4) / 2 = 3.
        EXPECT_EQ(layers[0].x, 7);
        EXPECT_EQ(layers[0].y, 3);
        bmp_FreeBitmap(layers);
        BmpResult r;
        HBITMAP picture = compose(c, &r);
        ASSERT_EQ(r, BMP_OK);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, picture);
        // Outside the logo the picture is BMP_WHITE; (7, 3) is the logo's own pixel 0 and (8, 3)
        // is red.
        EXPECT_EQ(GetPixel(dc, 0, 0), BMP_WHITE);
        EXPECT_EQ(GetPixel(dc, 7, 3), 0x00FF0000u); // the blue first column
        EXPECT_EQ(GetPixel(dc, 8, 3), 0x000000FFu);
        SelectObject(dc, old);
        DeleteDC(dc);
        EXPECT_TRUE(Standin_SavePng(picture, (pictureDir() + "/logo.png").c_str()));
        DeleteObject(picture);
        // After the composed picture is deleted, the bitmap count is back to what it was before
        // the logo was built.
        EXPECT_EQ(live().bitmaps, before.bitmaps);
        DestroyWindow(host);
    }
    // Rows cut short, a 16-bit logo, and none at all: 6, nothing made.
    for (const std::string& bmp : {logoHex(6, 4).substr(0, 120), logoHex(6, 4, 16)}) {
        // The first file is cut to 120 hex characters, which is 60 bytes: the 54 header bytes and
        // only 6 of the 80 pixel bytes; neither file gives a layer or leaves a bitmap behind.
        qt::PrinterFixture fx(modelWithLogo(bmp));
        ft::Session s(fx, fx.printerName());
        BmpPaintContext c{ghInstance, nullptr, GetDesktopWindow(), 1217, s.lp, 20, 10};
        STANDIN_GDI_LIVE before = live();
        BmpLayer* layers = nullptr;
        EXPECT_EQ(bmp_MakeLayerLogoBitmap(c, &layers, nullptr), BMP_ERR_GDI);
        EXPECT_EQ(layers, nullptr);
        EXPECT_EQ(live().bitmaps, before.bitmaps);
    }
    // The default model has no logo, and that gives the same result.
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    BmpPaintContext c{ghInstance, nullptr, GetDesktopWindow(), 1217, s.lp, 20, 10};
    BmpLayer* layers = nullptr;
    EXPECT_EQ(bmp_MakeLayerLogoBitmap(c, &layers, nullptr), BMP_ERR_GDI);
}

// Icon id expected per control and two settings; the margin controls read landscape turn and
// margin shift, the booklet controls creep and right binding.
TEST(BmpIcons, MarginAndBookletIconsBySetting) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    struct Case {
        int control;
        DWORD a, b; // rotation and side, or booklet margin and direction
        int icon;
    } cases[] = {
        {1199, 0, 0, 358}, {1199, 1, 1, 359}, {1199, 0, 3, 359}, {1199, 0, 2, 360},
        {1199, 0, 4, 361}, {1199, 0, 5, 362}, {1199, 0, 6, 362}, {1205, 0, 0, 363},
        {1205, 0, 3, 364}, {1205, 0, 4, 366}, {1205, 0, 6, 367}, {1205, 1, 0, 368},
        {1205, 1, 1, 369}, {1205, 1, 2, 370}, {1205, 1, 4, 372}, {1205, 1, 5, 371},
        {5025, 1, 1, 647}, {5025, 1, 0, 641}, {5025, 0, 1, 646}, {5025, 0, 2, 640},
        {5026, 1, 1, 643}, {5026, 1, 0, 642}, {5026, 0, 1, 645}, {5026, 0, 0, 644},
    };
    for (const Case& c : cases) {
        bool margin = c.control == 1199 || c.control == 1205;
        ASSERT_TRUE(
            ft::setNumber(margin ? DDMID_LANDSCAPE_TURNED : DDMID_CREEP, s.dm(), s.pd(), c.a));
        ASSERT_TRUE(
            ft::setNumber(margin ? DDMID_MARGIN_SHIFT : DDMID_RIGHT_BINDING, s.dm(), s.pd(), c.b));
        int icon = 0;
        EXPECT_EQ(GetIconID(c.control, s.dm(), s.pd(), &icon), BMP_OK);
        EXPECT_EQ(icon, c.icon) << c.control << " " << c.a << "/" << c.b;
    }
    int icon = 0;
    // An id with no icon gives BMP_ERR_ARGUMENT; a known control with no settings gives
    // BMP_ERR_DEVMODE.
    EXPECT_EQ(GetIconID(1830, s.dm(), s.pd(), &icon), BMP_ERR_ARGUMENT);
    EXPECT_EQ(GetIconID(1199, nullptr, nullptr, &icon), BMP_ERR_DEVMODE);
    struct Photo {
        DWORD value;
        int icon;
    } photos[] = {{0, 1831}, {3, 1832}, {4, 1833}, {5, 1835}, {6, 1834}, {1, 1831}};
    for (const Photo& p : photos) {
        // A value the model refuses to store is skipped rather than failed; value 1 is expected to
        // give the same icon as value 0.
        if (!ft::setNumber(DDMID_PHOTO_CORRECTION, s.dm(), s.pd(), p.value)) continue;
        EXPECT_EQ(bmp_TPEIconID(s.dm(), s.pd(), &icon), BMP_OK);
        EXPECT_EQ(icon, p.icon) << p.value;
    }
}

TEST_F(BmpPaint, RefreshSetsTheMarginIconsOfTheDialog) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    HWND dlg = ft::makePage(508, (DLGPROC)uiDlgMargin, s, true);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(ft::setNumber(DDMID_LANDSCAPE_TURNED, s.dm(), s.pd(), 1));
    ASSERT_TRUE(ft::setNumber(DDMID_MARGIN_SHIFT, s.dm(), s.pd(), 4));
    UiMsgInfo info{};
    uiInitMsgInfo(dlg, nullptr, UI_DLG_MARGIN, &info);
    // The refresh reads settings through info, so the devmode and printer data are placed there
    // after initialisation.
    info.devmode = s.dm();
    info.printerData = s.pd();
    EXPECT_EQ(uiBitmap(&info, UIM_REFRESH, 0, 0, &kMarginRows[0]), 0);
    // The handles are compared directly, which relies on LoadIconW returning the same handle for
    // the same resource.
    EXPECT_EQ((HICON)SendDlgItemMessageW(dlg, 1199, STM_GETICON, 0, 0),
              LoadIconW(ghInstance, MAKEINTRESOURCEW(361)));
    EXPECT_EQ((HICON)SendDlgItemMessageW(dlg, 1205, STM_GETICON, 0, 0),
              LoadIconW(ghInstance, MAKEINTRESOURCEW(372)));
    DestroyWindow(dlg);
}

TEST_F(BmpPaint, LogoRowDrawsItsBitmapOnTheControl) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    HWND dlg = ft::makePage(1802, (DLGPROC)uiDlgMsiOrient, s, true);
    ASSERT_NE(dlg, nullptr);
    STANDIN_GDI_LIVE before = live();
    // The row's bitmap is drawn straight onto the control, then again through the WM_PAINT
    // handler, which returns 0; neither leaves a bitmap or DC behind.
    EXPECT_EQ(uiBmpTransParencyDraw(dlg, &kLogoRow), BMP_OK);
    UiMsgInfo info{};
    uiInitMsgInfo(dlg, nullptr, UI_DLG_MSI_ORIENT, &info);
    EXPECT_EQ(uiBmpTransParency(&info, WM_PAINT, 0, 0, &kLogoRow), 0);
    STANDIN_GDI_LIVE after = live();
    EXPECT_EQ(after.bitmaps, before.bitmaps);
    EXPECT_EQ(after.dcs, before.dcs);
    const UiStaticBitmap missing{9999};
    UiIdTbl row = kLogoRow;
    // A bitmap id the library lacks gives BMP_ERR_RESOURCE.
    row.aux = &missing;
    EXPECT_EQ(uiBmpTransParencyDraw(dlg, &row), BMP_ERR_RESOURCE);
    // A control id the dialog does not have gives BMP_ERR_GDI, even though the row still carries
    // the missing bitmap.
    row.controlId = 4242;
    EXPECT_EQ(uiBmpTransParencyDraw(dlg, &row), BMP_ERR_GDI);
    DestroyWindow(dlg);
}

} // namespace
