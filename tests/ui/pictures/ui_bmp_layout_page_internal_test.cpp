// The page-layout picture on the paper page of the document sheet: the
// layers its control builds from the working settings (each bitmap known by
// the resource it was loaded from, or by the rectangle it was cut from), a
// missing bitmap failing the picture with every handle freed, and the
// picture painted again with the new layers after N-up, collate, duplex,
// layout or watermark changed.
#include "pictures/ui_bmp.h"
#include "pictures/ui_bmp_layout.h"
#include "support/ui_frame_support.h"
#include "support/ui_picture_support.h"

#include "ui/printer_ui.h"

#include "common/cdm_select.h"
#include "common/ddmid.h"
#include "standin/gdi32.h"
#include "standin/kernel32.h"
#include "standin/sheets.h"
#include "win/resources.h"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace bmptbl;

namespace {

constexpr int kPicture = 1186;
constexpr int kPaperTab = 0, kWatermarkTab = 2;
constexpr int kLayoutButton = 1004, kLayoutPicture = 1354, kOk = 1092, kStampList = 16103;

// One layer as the picture should have it: the library bitmap, the
// rectangle cut from it (all zero: the whole bitmap) and the position.
struct Want {
    LONG id;
    RECT cut;
    LONG x, y;
};

// Entry `entry` of a row, moved by the drawing step's offset `d`; an
// entry without a bitmap draws nothing and is left out of the list.
Want Entry(const BmpLayoutRow* row, int entry, LONG d) {
    if (!row) return Want{};
    const BmpLayoutEntry& e = row->entry[entry];
    Want w{e.bitmapId, {}, (LONG)(BYTE)e.position + d - 13, (LONG)(BYTE)(e.position >> 8) + d - 13};
    WORD sx = (WORD)(e.position >> 16), sy = (WORD)e.source, sw = (WORD)(e.source >> 16),
         sh = (WORD)e.height;
    if (sw && sh) w.cut = RECT{sx, sy, sx + sw, sy + sh};
    return w;
}

// The same for the row of `table` with `key`.
Want Row(const BmpLayoutRow* table, BYTE key, int entry, LONG d) {
    const BmpLayoutRow* row = bmp_LayoutSearch(table, key);
    EXPECT_NE(row, nullptr) << "key " << (int)key;
    return Entry(row, entry, d);
}

using pt::Live;

::testing::AssertionResult SameLive(const STANDIN_GDI_LIVE& a, const STANDIN_GDI_LIVE& b) {
    if (a.dcs == b.dcs && a.bitmaps == b.bitmaps && a.brushes == b.brushes &&
        a.palettes == b.palettes)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "dcs " << a.dcs << "/" << b.dcs << ", bitmaps " << a.bitmaps << "/" << b.bitmaps
           << ", brushes " << a.brushes << "/" << b.brushes;
}

using pt::Pixel;

// What the control shows: its part of the window surface, copied.
HBITMAP Grab(HWND control) {
    RECT client{};
    GetClientRect(control, &client);
    HDC from = GetDC(control), to = CreateCompatibleDC(nullptr);
    HBITMAP out = CreateBitmap(client.right, client.bottom, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(to, out);
    EXPECT_TRUE(BitBlt(to, 0, 0, client.right, client.bottom, from, 0, 0, SRCCOPY));
    SelectObject(to, old);
    DeleteDC(to);
    ReleaseDC(control, from);
    return out;
}

// The layers the control's picture builds over the page as its paint
// procedure asks for them.
BmpResult Build(HINSTANCE module, HWND page, BmpLayer** layers) {
    HWND control = GetDlgItem(page, kPicture);
    RECT client{};
    GetClientRect(control, &client);
    BmpPaintContext c{module,       page,         control, kPicture, uiTabGetUiLParamTblPtr(page),
                      client.right, client.bottom};
    const BmpPicture* picture = bmp_FindPicture(kPicture);
    EXPECT_NE(picture, nullptr);
    HPALETTE palette = nullptr;
    return picture ? picture->build(c, layers, &palette) : BMP_ERR_ARGUMENT;
}

// Compares the built layers with the wanted ones: a whole bitmap names its
// resource; a cut one has the size of its rectangle, remembers the
// rectangle, and holds the library bitmap's pixels there.
void ExpectLayers(const BmpLayer* layers, const std::vector<Want>& all) {
    std::vector<Want> want;
    for (const Want& w : all)
        if (w.id) want.push_back(w);
    size_t n = 0;
    while (layers[n].bitmap)
        ++n;
    ASSERT_EQ(n, want.size());
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE("layer " + std::to_string(i) + ", bitmap " + std::to_string(want[i].id));
        const Want& w = want[i];
        EXPECT_EQ(layers[i].x, w.x);
        EXPECT_EQ(layers[i].y, w.y);
        STANDIN_BITMAP_ORIGIN o{};
        ASSERT_TRUE(Standin_GdiBitmapOrigin(layers[i].bitmap, &o));
        BITMAP size{};
        ASSERT_EQ(GetObjectW(layers[i].bitmap, sizeof size, &size), (int)sizeof size);
        if (w.cut.right == 0) {
            EXPECT_EQ(o.module, (HMODULE)ghInstance);
            char name[16];
            std::snprintf(name, sizeof name, "#%ld", (long)w.id);
            EXPECT_EQ(qt::U8(o.resource), name);
            EXPECT_EQ(o.cutFrom, nullptr);
            continue;
        }
        EXPECT_NE(o.cutFrom, nullptr);
        EXPECT_EQ(o.cut.left, w.cut.left);
        EXPECT_EQ(o.cut.top, w.cut.top);
        EXPECT_EQ(o.cut.right, w.cut.right);
        EXPECT_EQ(o.cut.bottom, w.cut.bottom);
        EXPECT_EQ(size.bmWidth, w.cut.right - w.cut.left);
        EXPECT_EQ(size.bmHeight, w.cut.bottom - w.cut.top);
        HBITMAP whole = LoadBitmapW(ghInstance, MAKEINTRESOURCEW(w.id));
        ASSERT_NE(whole, nullptr);
        for (int y = 0; y < size.bmHeight; y += 7)
            for (int x = 0; x < size.bmWidth; x += 5)
                ASSERT_EQ(Pixel(layers[i].bitmap, x, y),
                          Pixel(whole, w.cut.left + x, w.cut.top + y))
                    << x << "," << y;
        DeleteObject(whole);
    }
}

// The settings a case starts from: portrait, one page a sheet, no duplex,
// grayscale, nothing collated, laid out or marked.
const std::vector<std::pair<DDMID, DWORD>> kPlain = {{DDMID_ORIENTATION, 1},
                                                     {DDMID_DUPLEX, 1},
                                                     {DDMID_RENDER_MODE, 1},
                                                     {DDMID_NUP, 0},
                                                     {DDMID_LAYOUT, 0},
                                                     {DDMID_PRIVATE_COLLATE, 0},
                                                     {DDMID_WM_SELECT, 0},
                                                     {DDMID_LANDSCAPE_TURNED, 0},
                                                     {DDMID_SLIP_SHEET, 0},
                                                     {DDMID_SIDE_ORIENTATION, 0},
                                                     {DDMID_PRIVATE_MEDIA_TYPE, 0},
                                                     {DDMID_OUTPUT_BIN, 1}};

void SetAll(ft::Session& s, const std::vector<std::pair<DDMID, DWORD>>& values) {
    for (auto [id, v] : values)
        ASSERT_TRUE(ft::setNumber(id, s.dm(), s.pd(), v)) << id;
}

void SetWatermarkText(ft::Session& s, const WCHAR* text) {
    CdmValue v{};
    v.str = text;
    ASSERT_TRUE(cdm_SetValue(DDMID_WM_TEXT, s.dm(), s.pd(), 0xFFFFFFFF, CDM_TYPE_STRING, &v));
}

// The document sheet over the built-in control tables, `script` running
// on it once it shows.
class LayoutPage : public ::testing::Test {
  protected:
    void SetUp() override { ft::startBuiltIn(); }
    void TearDown() override {
        Standin_User32Reset();
        ui_End();
        Standin_SetModalScript(nullptr, nullptr);
    }
    void run(ft::Session& s, const std::function<void(HWND sheet, HWND page)>& script) {
        bool ran = false;
        ft::runSheet(s, UI_SHEET_DOCUMENT, [&](HWND sheet) {
            ASSERT_TRUE(Standin_SheetSelect(sheet, kPaperTab));
            HWND page = (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
            ASSERT_NE(page, nullptr);
            ASSERT_NE(GetDlgItem(page, kPicture), nullptr);
            ran = true;
            script(sheet, page);
            Standin_SheetPress(sheet, PSBTN_CANCEL);
        });
        EXPECT_TRUE(ran);
    }
    qt::PrinterFixture fx;
};

TEST_F(LayoutPage, TheControlBuildsTheLayersOfTheWorkingSettings) {
    struct Case {
        const char* name;
        std::vector<std::pair<DDMID, DWORD>> set;
        std::vector<Want> want;
    };
    const Case cases[] = {
        {"one portrait page",
         {},
         {{350, {}, 66, 43}, Row(NoUp, 0, 0, 5), {350, {}, 35, 24}, Row(NoUp, 0, 1, 0)}},
        {"2-up on portrait pages turns the sheets, long-edge binding, colour",
         {{DDMID_NUP, 1}, {DDMID_DUPLEX, 2}, {DDMID_RENDER_MODE, 2}},
         {{351, {}, 52, 59},
          Row(TwoUpPart, 1, 0, 5),
          {323, {}, 61, 70},
          {351, {}, 25, 34},
          Row(TwoUpPart, 1, 1, 0),
          {353, {}, 38, 39},
          {315, {}, 20, 15},
          Row(ColorMode, 1, 0, 0)}},
        {"2 x 2 poster: one tile cut from the strip, no sheets or numbers",
         {{DDMID_LAYOUT, 3}, {DDMID_POSTER_SIZE, 2}, {DDMID_RENDER_MODE, 2}},
         {{6100, {0, 0, 48, 68}, 35, 24}}},
        {"rotated landscape poster takes the rotated landscape tile",
         {{DDMID_LAYOUT, 3},
          {DDMID_POSTER_SIZE, 2},
          {DDMID_ORIENTATION, 2},
          {DDMID_LANDSCAPE_TURNED, 1}},
         {{6101, {272, 0, 340, 48}, 25, 34}}},
        {"collated transparencies with copy sheets, rotated",
         {{DDMID_PRIVATE_COLLATE, 1},
          {DDMID_PRIVATE_MEDIA_TYPE, 3},
          {DDMID_SLIP_SHEET, 1},
          {DDMID_SLIP_SHEET_KIND, 1},
          {DDMID_LANDSCAPE_TURNED, 1}},
         {Entry(bmp_LayoutSearch(CollOhpCpy, 0, 2), 0, 5), Row(CopyIns, 2, 0, 5), Row(Ohp, 0, 0, 5),
          Row(NoUp, 2, 0, 5), Row(CopyIns, 2, 1, 0), Row(Ohp, 0, 1, 0), Row(NoUp, 2, 1, 0)}},
        {"watermark mark",
         {{DDMID_WM_SELECT, 1}},
         {{350, {}, 66, 43},
          Row(NoUp, 0, 0, 5),
          {350, {}, 35, 24},
          Row(NoUp, 0, 1, 0),
          {1700, {}, 33, 25}}},
    };
    ft::Session s(fx, fx.printerName());
    SetWatermarkText(s, u"Draft");
    run(s, [&](HWND, HWND page) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SetAll(s, kPlain);
            SetAll(s, c.set);
            STANDIN_GDI_LIVE before = Live();
            BmpLayer* layers = nullptr;
            ASSERT_EQ(Build(ghInstance, page, &layers), BMP_OK);
            ASSERT_NE(layers, nullptr);
            ExpectLayers(layers, c.want);
            bmp_FreeBitmap(layers);
            EXPECT_TRUE(SameLive(Live(), before));
        }
        // Painting the control leaves no handle behind.
        SetAll(s, kPlain);
        SetAll(s, cases[4].set);
        HWND control = GetDlgItem(page, kPicture);
        STANDIN_GDI_LIVE before = Live();
        long blocks = Standin_GlobalLiveBlocks();
        InvalidateRect(control, nullptr, FALSE);
        EXPECT_TRUE(UpdateWindow(control));
        EXPECT_FALSE(GetUpdateRect(control, nullptr, FALSE)) << "the paint validated it";
        EXPECT_TRUE(SameLive(Live(), before));
        EXPECT_EQ(Standin_GlobalLiveBlocks(), blocks);
    });
}

TEST_F(LayoutPage, AMissingBitmapFailsWithFiveAndFreesEveryHandle) {
    // The sparse library lacks the binding-edge mark of landscape sheets
    // bound at the short edge, which is drawn after the cut poster tile.
    HINSTANCE sparse = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqovares_sparse.so").c_str());
    ASSERT_NE(sparse, nullptr);
    ASSERT_EQ(FindResourceW(sparse, MAKEINTRESOURCEW(316), RT_BITMAP), nullptr);
    ft::Session s(fx, fx.printerName());
    run(s, [&](HWND, HWND page) {
        SetAll(s, kPlain);
        SetAll(s, {{DDMID_LAYOUT, 3},
                   {DDMID_POSTER_SIZE, 3},
                   {DDMID_ORIENTATION, 2},
                   {DDMID_DUPLEX, 3},
                   {DDMID_PRIVATE_COLLATE, 1}});
        BmpLayer* layers = nullptr;
        ASSERT_EQ(Build(ghInstance, page, &layers), BMP_OK) << "the full library has them all";
        size_t n = 0;
        while (layers[n].bitmap)
            ++n;
        EXPECT_EQ(n, 3u) << "collated set, tile, binding edge";
        bmp_FreeBitmap(layers);

        STANDIN_GDI_LIVE before = Live();
        long blocks = Standin_GlobalLiveBlocks();
        layers = reinterpret_cast<BmpLayer*>(1);
        EXPECT_EQ(Build(sparse, page, &layers), BMP_ERR_RESOURCE);
        EXPECT_EQ(layers, nullptr);
        EXPECT_TRUE(SameLive(Live(), before));
        EXPECT_EQ(Standin_GlobalLiveBlocks(), blocks);

        // Painted from the sparse library the control fails the same way and
        // draws nothing.
        HWND control = GetDlgItem(page, kPicture);
        HDC dc = GetDC(control);
        RECT client{};
        GetClientRect(control, &client);
        HBRUSH marked = CreateSolidBrush(RGB(1, 2, 3));
        FillRect(dc, &client, marked);
        DeleteObject(marked);
        ReleaseDC(control, dc);
        HINSTANCE full = ghInstance;
        ghInstance = sparse;
        InvalidateRect(control, nullptr, FALSE);
        UpdateWindow(control);
        ghInstance = full;
        HBITMAP shown = Grab(control);
        for (POINT p : {POINT{0, 0}, POINT{client.right / 2, client.bottom / 2},
                        POINT{client.right - 1, client.bottom - 1}})
            EXPECT_EQ(Pixel(shown, p.x, p.y), RGB(1, 2, 3)) << "nothing drawn";
        DeleteObject(shown);
        EXPECT_TRUE(SameLive(Live(), before));
        EXPECT_EQ(Standin_GlobalLiveBlocks(), blocks);
    });
    FreeLibrary(sparse);
}

// ---- Repainting after a change ----

const UiIdTbl* RowOf(int dialog, int control) {
    const UiIdTbl* rows = uiGetControlInfo(dialog);
    for (int i = 0; i < uiGetControlInfoNum(dialog); ++i)
        if (rows[i].controlId == control) return &rows[i];
    ADD_FAILURE() << "no row " << control;
    return nullptr;
}

// A change as a row's handler makes it: the checked write, then the
// refresh of the dialog.
void Change(HWND dialog, int dlgNo, int control, DWORD value) {
    const UiIdTbl* row = RowOf(dlgNo, control);
    ASSERT_NE(row, nullptr);
    UiMsgInfo info{};
    uiInitMsgInfo(dialog, GetParent(dialog), dlgNo, &info);
    const DevSel* field = uiGetNowDmData(row);
    ASSERT_NE(field, nullptr);
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    ASSERT_EQ(ddm_GetValue(field->ddmid, info.devmode, info.printerData, &type, &size, &cell),
              DDM_OK);
    WORD w = (WORD)value;
    const void* v = size == 2 ? (const void*)&w : &value;
    WORD* changed = nullptr;
    ASSERT_EQ(uiSetRightData(&info, field, type, v, &changed), UI_SET_ACCEPTED)
        << "field " << field->ddmid << " to " << value;
    ASSERT_TRUE(uiUpdateDisplay(row, changed, &info));
}

// The control's pixels against the layers the settings in force build,
// composed over the tiled background.
::testing::AssertionResult ShowsTheWorkingSettings(HWND page, HWND control) {
    BmpLayer* layers = nullptr;
    if (Build(ghInstance, page, &layers) != BMP_OK) return ::testing::AssertionFailure() << "build";
    RECT client{};
    GetClientRect(control, &client);
    HBITMAP want = nullptr;
    BmpResult r = bmp_ComposeLayers(ghInstance, layers, client.right, client.bottom,
                                    BMP_BACKGROUND_TILED, &want);
    bmp_FreeBitmap(layers);
    if (r != BMP_OK) return ::testing::AssertionFailure() << "compose " << r;
    HBITMAP shown = Grab(control);
    int differ = 0;
    for (int y = 0; y < client.bottom; y += 2)
        for (int x = 0; x < client.right; x += 2)
            differ += Pixel(shown, x, y) != Pixel(want, x, y);
    DeleteObject(shown);
    DeleteObject(want);
    if (differ) return ::testing::AssertionFailure() << differ << " pixels differ";
    return ::testing::AssertionSuccess();
}

// Whether two pictures of the control differ anywhere.
bool Differ(HBITMAP a, HBITMAP b, const RECT& client) {
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            if (Pixel(a, x, y) != Pixel(b, x, y)) return true;
    return false;
}

// Paints what is invalid and answers whether the control was.
bool Repainted(HWND control) {
    bool invalid = GetUpdateRect(control, nullptr, FALSE) != FALSE;
    UpdateWindow(control);
    return invalid;
}

TEST_F(LayoutPage, ChangesOnThePaperPageRepaintThePictureWithTheNewLayers) {
    ft::Session s(fx, fx.printerName());
    SetWatermarkText(s, u"Draft");
    SetAll(s, kPlain);
    run(s, [&](HWND sheet, HWND page) {
        HWND control = GetDlgItem(page, kPicture);
        // The picture lies wholly within the page, which shows it.
        RECT place{}, shown{};
        GetClientRect(control, &place);
        MapWindowPoints(control, page, reinterpret_cast<POINT*>(&place), 2);
        GetClientRect(page, &shown);
        EXPECT_GE(place.left, 0);
        EXPECT_GE(place.top, 0);
        EXPECT_LE(place.right, shown.right);
        EXPECT_LE(place.bottom, shown.bottom);
        // The size the layout tables are drawn for.
        EXPECT_EQ(place.right - place.left, 210);
        EXPECT_EQ(place.bottom - place.top, 127);
        UpdateWindow(control);
        InvalidateRect(control, nullptr, FALSE);
        ASSERT_TRUE(Repainted(control));
        ASSERT_TRUE(ShowsTheWorkingSettings(page, control));
        ASSERT_FALSE(GetUpdateRect(control, nullptr, FALSE));
        RECT client{};
        GetClientRect(control, &client);
        STANDIN_GDI_LIVE before = Live();

        // The page's own rows: N-up, collate, duplex.
        struct Step {
            int control;
            DWORD value;
            DDMID field;
        };
        for (Step step : {Step{1007, 3, DDMID_NUP}, Step{1031, 1, DDMID_PRIVATE_COLLATE},
                          Step{1012, 2, DDMID_DUPLEX}, Step{1007, 0, DDMID_NUP}}) {
            SCOPED_TRACE("control " + std::to_string(step.control));
            HBITMAP was = Grab(control);
            Change(page, UI_DLG_PAPER, step.control, step.value);
            EXPECT_EQ(ddm_GetNumber(step.field, s.dm(), s.pd()), step.value);
            EXPECT_TRUE(Repainted(control)) << "the refresh invalidated the picture";
            EXPECT_TRUE(ShowsTheWorkingSettings(page, control));
            HBITMAP now = Grab(control);
            EXPECT_TRUE(Differ(was, now, client)) << "the picture changed";
            DeleteObject(was);
            DeleteObject(now);
        }

        // The layout is set in the extra-layout dialog: its own picture
        // follows while it is open, the page's once it closes.
        bool opened = false;
        Standin_SetModalScriptFor(
            408,
            [](HWND dialog, const STANDIN_MODAL_INFO*, void* context) {
                *(bool*)context = true;
                HWND inner = GetDlgItem(dialog, kLayoutPicture);
                ASSERT_NE(inner, nullptr);
                UpdateWindow(inner);
                Change(dialog, UI_DLG_EXTRA_LAYOUT, 5005, 4);
                EXPECT_TRUE(Repainted(inner));
                ASSERT_TRUE(Standin_Click(GetDlgItem(dialog, kOk)));
            },
            &opened);
        ASSERT_TRUE(Standin_Click(GetDlgItem(page, kLayoutButton)));
        EXPECT_TRUE(opened);
        EXPECT_NE(ddm_GetNumber(DDMID_LAYOUT, s.dm(), s.pd()), 0u);
        EXPECT_TRUE(Repainted(control));
        EXPECT_TRUE(ShowsTheWorkingSettings(page, control));

        // The watermark is chosen on its own page; coming back shows it.
        ASSERT_TRUE(Standin_SheetSelect(sheet, kWatermarkTab));
        HWND wmPage = (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        ASSERT_NE(wmPage, nullptr);
        UpdateWindow(control);
        // A stamp of the list chosen, as a click on it tells the page.
        HWND stamps = GetDlgItem(wmPage, kStampList);
        ASSERT_NE(stamps, nullptr);
        ASSERT_GT(SendMessageW(stamps, LB_GETCOUNT, 0, 0), 2);
        SendMessageW(stamps, LB_SETCURSEL, 2, 0);
        SendMessageW(wmPage, WM_COMMAND, MAKEWPARAM(kStampList, LBN_SELCHANGE), (LPARAM)stamps);
        EXPECT_EQ(ddm_GetNumber(DDMID_WM_SELECT, s.dm(), s.pd()), 2u);
        ASSERT_TRUE(Standin_SheetSelect(sheet, kPaperTab));
        EXPECT_TRUE(Repainted(control));
        EXPECT_TRUE(ShowsTheWorkingSettings(page, control));
        BmpLayer* layers = nullptr;
        ASSERT_EQ(Build(ghInstance, page, &layers), BMP_OK);
        // The booklet chosen above marks the watermark on its own sheet.
        char mark[16];
        std::snprintf(mark, sizeof mark, "#%ld", (long)Row(StampBooklet, 0, 0, 0).id);
        bool stamp = false;
        for (BmpLayer* l = layers; l->bitmap; ++l) {
            STANDIN_BITMAP_ORIGIN o{};
            stamp |= Standin_GdiBitmapOrigin(l->bitmap, &o) && qt::U8(o.resource) == mark;
        }
        bmp_FreeBitmap(layers);
        EXPECT_TRUE(stamp) << "the watermark mark is drawn";
        EXPECT_TRUE(SameLive(Live(), before)) << "no handle left after the paints";
    });
}

} // namespace
