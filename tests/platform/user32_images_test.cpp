// Bitmaps, icons and cursors from a module of known pictures and from the
// system: their pixels, sizes, hot spots and origins, drawing through the
// masks, copies, misses, and the live counts that leak checks compare.
#include "raster_canvas.h"
#include "internal/standin_dlg_template.h"
#include "test_support.h"

#include "standin/gdi32.h"
#include "standin/kernel32.h"
#include "standin/user32.h"
#include "win/gdi32.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qt::Canvas;

// Fixture for every test here: SetUp snapshots the live GDI counts, loads the picture module and
// empties the resource miss log; TearDown resets user32, frees the module, then demands that the
// bitmap and DC counts match the snapshot and that no owned icon or cursor is left alive. Each
// test must therefore delete every bitmap and DC it makes and destroy every icon or cursor it
// owns.
class Images : public ::testing::Test {
  protected:
    void SetUp() override {
        // Taken before the module loads, so whatever already lives is part of the baseline and
        // only the test's own objects can make the counts differ.
        Standin_GdiLiveObjects(&gdiBefore);
        module = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqova_test_picmod.so").c_str());
        ASSERT_NE(module, nullptr);
        // The load itself may log misses; clearing afterwards leaves the log holding only what the
        // test asks for.
        Standin_ResetResourceMisses();
    }
    void TearDown() override {
        // Runs ahead of FreeLibrary and of every count below, so the checks see the state the
        // reset leaves.
        Standin_User32Reset();
        // A failed assertion in SetUp still leads here, with the handle possibly null.
        if (module) FreeLibrary(module);
        STANDIN_GDI_LIVE after{};
        Standin_GdiLiveObjects(&after);
        // A bitmap or DC the test forgot to delete shows up as a difference here.
        EXPECT_EQ(after.bitmaps, gdiBefore.bitmaps);
        EXPECT_EQ(after.dcs, gdiBefore.dcs);
        // FALSE reads the icons, TRUE the cursors, as the cursor test's count of its one
        // LoadImageW cursor shows. A shared load next to an owned one still reads 1, so shared
        // pictures are left out and only owned ones must be destroyed.
        EXPECT_EQ(Standin_User32LiveIcons(FALSE), 0);
        EXPECT_EQ(Standin_User32LiveIcons(TRUE), 0);
    }
    HMODULE module = nullptr;
    STANDIN_GDI_LIVE gdiBefore{};
};

// A bitmap's pixel through a memory DC.
COLORREF pixelOf(HBITMAP b, int x, int y) {
    // A DC compatible with the screen; the bitmap has to be free of any other DC for the selection
    // to take it.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    COLORREF c = GetPixel(dc, x, y);
    // The old bitmap goes back before DeleteDC, so the probed bitmap is free to be selected or
    // deleted later.
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

// Width and height of a bitmap, and its bits per pixel through the optional pointer; a handle
// GetObjectW cannot read leaves the BITMAP zeroed, giving 0 x 0 and 0 bits.
SIZE sizeOf(HBITMAP b, WORD* bits = nullptr) {
    BITMAP bm{};
    GetObjectW(b, sizeof bm, &bm);
    if (bits) *bits = bm.bmBitsPixel;
    return {bm.bmWidth, bm.bmHeight};
}

// Name of the latest miss, or an empty string when none is logged or the entry cannot be read; the
// module and type the log holds are read but not used.
std::u16string lastMissName() {
    const size_t n = Standin_ResourceMissCount();
    HMODULE m;
    const WCHAR *type, *name;
    if (!n || !Standin_ResourceMiss(n - 1, &m, &type, &name)) return u"";
    return name;
}

} // namespace

TEST_F(Images, BitmapsAreLoadedWithTheirPixelsAndOrigin) {
    // Integer id 1, which the origin later reports as "#1".
    HBITMAP b = LoadBitmapW(module, MAKEINTRESOURCEW(1));
    ASSERT_NE(b, nullptr);
    WORD bits = 0;
    const SIZE s = sizeOf(b, &bits);
    EXPECT_EQ(s.cx, 12);
    EXPECT_EQ(s.cy, 2);
    EXPECT_EQ(bits, 32); // the screen's format
    // The first four pixels of the top row, its last pixel at x 11, and the first pixel of the
    // second row: together they check the order within a row and between rows.
    const struct {
        int x, y;
        COLORREF c;
    } probes[] = {{0, 0, RGB(255, 0, 0)},     {1, 0, RGB(0, 255, 0)},      {2, 0, RGB(0, 0, 255)},
                  {3, 0, RGB(255, 255, 255)}, {11, 0, RGB(128, 128, 128)}, {0, 1, RGB(0, 0, 0)}};
    for (auto p : probes)
        EXPECT_EQ(pixelOf(b, p.x, p.y), p.c) << p.x << "," << p.y;
    // A loaded bitmap records the module and resource name it came from; cutFrom stays null
    // because it was not copied from another bitmap.
    STANDIN_BITMAP_ORIGIN o{};
    ASSERT_TRUE(Standin_GdiBitmapOrigin(b, &o));
    EXPECT_EQ(o.module, module);
    EXPECT_EQ(std::u16string(o.resource), u"#1");
    EXPECT_EQ(o.cutFrom, nullptr);
    DeleteObject(b);

    // By name, from an 8-bit table; as a section it keeps its format.
    HBITMAP swatch = (HBITMAP)LoadImageW(module, u"swatch", IMAGE_BITMAP, 0, 0, 0);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(pixelOf(swatch, 0, 0), RGB(255, 128, 0));
    EXPECT_EQ(pixelOf(swatch, 1, 0), RGB(0, 128, 128));
    // Asked as "Swatch" after "swatch": the name matches regardless of case.
    HBITMAP section =
        (HBITMAP)LoadImageW(module, u"Swatch", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    ASSERT_NE(section, nullptr);
    DIBSECTION ds{};
    // GetObjectW answers the full DIBSECTION size only for a section, so the equality checks that
    // LR_CREATEDIBSECTION made one.
    ASSERT_EQ(GetObjectW(section, sizeof ds, &ds), (int)sizeof ds);
    EXPECT_EQ(ds.dsBmih.biBitCount, 8);
    // Pixel 2 of the section reads the same colour as pixel 0 of the plain load.
    EXPECT_EQ(pixelOf(section, 2, 0), RGB(255, 128, 0));
    DeleteObject(swatch);
    DeleteObject(section);
}

// Each case loads something that is not there and expects a null handle, the listed last error,
// and either the named miss last in the log or an empty log.
TEST_F(Images, MissingPicturesAreNullAndLogged) {
    struct Case {
        const char* name;
        HANDLE (*load)(HMODULE);
        DWORD error;
        const char16_t* missed; // the name the miss log holds last, null: none
    };
    // Integer ids are logged as "#" and the number, names as given ("nothing" is compared
    // upper-cased); a null module asks the system's pictures and its misses are logged the same
    // way. A group found but short of its entries, and a load from a file, fail without a logged
    // miss.
    const Case cases[] = {
        {"bitmap", [](HMODULE m) { return (HANDLE)LoadBitmapW(m, MAKEINTRESOURCEW(9)); },
         ERROR_RESOURCE_NAME_NOT_FOUND, u"#9"},
        {"icon", [](HMODULE m) { return (HANDLE)LoadIconW(m, u"nothing"); },
         ERROR_RESOURCE_NAME_NOT_FOUND, u"NOTHING"},
        {"system icon", [](HMODULE) { return (HANDLE)LoadIconW(nullptr, MAKEINTRESOURCEW(7)); },
         ERROR_RESOURCE_NAME_NOT_FOUND, u"#7"},
        {"system bitmap",
         [](HMODULE) { return (HANDLE)LoadBitmapW(nullptr, MAKEINTRESOURCEW(32754)); },
         ERROR_RESOURCE_NAME_NOT_FOUND, u"#32754"},
        {"group short of its entries",
         [](HMODULE m) { return LoadImageW(m, MAKEINTRESOURCEW(11), IMAGE_ICON, 0, 0, 0); },
         ERROR_INVALID_DATA, nullptr},
        {"a file",
         [](HMODULE) { return LoadImageW(nullptr, u"x.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE); },
         ERROR_NOT_SUPPORTED, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Cleared and zeroed per case, so a miss or error left by the previous case cannot satisfy
        // this one.
        Standin_ResetResourceMisses();
        SetLastError(0);
        EXPECT_EQ(k.load(module), nullptr);
        EXPECT_EQ(GetLastError(), k.error);
        if (k.missed) {
            std::u16string got = lastMissName();
            // Names are logged as asked; compare without case.
            for (auto& c : got)
                if (c >= u'a' && c <= u'z') c = (char16_t)(c - 32);
            EXPECT_EQ(got, std::u16string(k.missed));
        } else {
            // Failures other than a missing name leave the log empty.
            EXPECT_EQ(Standin_ResourceMissCount(), 0u);
        }
    }
}

TEST_F(Images, IconsAreDrawnThroughTheirMasks) {
    // LoadIconW takes the system's size: the 32 x 32 image, its top half blue.
    HICON big = LoadIconW(module, MAKEINTRESOURCEW(10));
    ASSERT_NE(big, nullptr);
    // A second LoadIconW returns the same handle: the picture is shared, not made again.
    EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(10)), big); // shared
    // The 16 x 16 one asked by size: its left half red.
    HICON small = (HICON)LoadImageW(module, MAKEINTRESOURCEW(10), IMAGE_ICON, 16, 16, 0);
    ASSERT_NE(small, nullptr);
    // Only the LoadImageW icon counts; the shared one from LoadIconW is not in the live count.
    EXPECT_EQ(Standin_User32LiveIcons(FALSE), 1);

    Canvas c(80, 40, 32);
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    RECT all{0, 0, 80, 40};
    // Yellow underneath makes every transparent pixel of the icons read yellow.
    FillRect(c.dc, &all, yellow);
    ASSERT_TRUE(DrawIcon(c.dc, 0, 0, big));
    // Width and height 0 with DI_NORMAL draw the icon at its own 16 x 16 size.
    ASSERT_TRUE(DrawIconEx(c.dc, 40, 0, small, 0, 0, 0, nullptr, DI_NORMAL));
    // The big icon spans 0..31: y 5 and 15 are blue, y 16 and 31 yellow, its transparent bottom
    // half. The small one spans x 40..55, y 0..15: x 40..47 red, x 48 yellow in its transparent
    // right half, and y 16 yellow because it lies below the icon.
    const struct {
        int x, y;
        COLORREF c;
    } probes[] = {
        {5, 5, RGB(0, 0, 255)},     {31, 15, RGB(0, 0, 255)},   {5, 16, RGB(255, 255, 0)},
        {31, 31, RGB(255, 255, 0)}, {40, 0, RGB(255, 0, 0)},    {47, 15, RGB(255, 0, 0)},
        {48, 0, RGB(255, 255, 0)},  {45, 16, RGB(255, 255, 0)},
    };
    for (auto p : probes)
        EXPECT_EQ(GetPixel(c.dc, p.x, p.y), p.c) << p.x << "," << p.y;

    // Stretched, and the mask alone; a brush fills the rectangle first.
    FillRect(c.dc, &all, yellow);
    // Doubled to 32 x 32: the red left half now covers x 0..15, so (15,31) is red and (16,0)
    // yellow.
    ASSERT_TRUE(DrawIconEx(c.dc, 0, 0, small, 32, 32, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(c.dc, 15, 31), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 16, 0), RGB(255, 255, 0));
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    // Drawn at x 40, the mask covers x 40..55; (60,0) staying yellow shows the green brush is not
    // spread past the icon's 16 x 16 rectangle, and inside it the mask's black and white replace
    // it.
    ASSERT_TRUE(DrawIconEx(c.dc, 40, 0, small, 0, 0, 0, green, DI_MASK));
    EXPECT_EQ(GetPixel(c.dc, 40, 0), RGB(0, 0, 0));        // opaque: the mask's 0
    EXPECT_EQ(GetPixel(c.dc, 55, 15), RGB(255, 255, 255)); // transparent: its 1
    EXPECT_EQ(GetPixel(c.dc, 60, 0), RGB(255, 255, 0));    // past the icon
    DeleteObject(green);
    DeleteObject(yellow);

    ICONINFO info{};
    // GetIconInfo hands back new mask and colour bitmaps that the caller deletes; the deletes
    // below keep TearDown's bitmap count even.
    ASSERT_TRUE(GetIconInfo(small, &info));
    EXPECT_TRUE(info.fIcon);
    // 8, 8 is the middle of a 16 x 16 icon.
    EXPECT_EQ(info.xHotspot, 8u);
    EXPECT_EQ(info.yHotspot, 8u);
    WORD bits = 0;
    EXPECT_EQ(sizeOf(info.hbmMask, &bits).cx, 16);
    // The mask is 16 wide at 1 bit per pixel.
    EXPECT_EQ(bits, 1);
    // (12,3) lies in the transparent right half: the mask is white there and the colour bitmap
    // black, while (3,3) in the opaque left half is red.
    EXPECT_EQ(pixelOf(info.hbmMask, 12, 3), RGB(255, 255, 255));
    EXPECT_EQ(pixelOf(info.hbmColor, 3, 3), RGB(255, 0, 0));
    EXPECT_EQ(pixelOf(info.hbmColor, 12, 3), RGB(0, 0, 0));
    STANDIN_BITMAP_ORIGIN o{};
    ASSERT_TRUE(Standin_GdiBitmapOrigin(info.hbmColor, &o));
    EXPECT_NE(o.cutFrom, nullptr); // copied from the icon's own
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);

    // A copy twice the size is the caller's; destroying it twice fails.
    HICON copy = (HICON)CopyImage(small, IMAGE_ICON, 32, 32, 0);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(GetIconInfo(copy, &info));
    // Copied at 32 x 32, the hot spot doubles from 8 to 16, and the colour bitmap repeats the
    // stretched drawing: red at (15,31), black at (16,0).
    EXPECT_EQ(info.xHotspot, 16u);
    EXPECT_EQ(pixelOf(info.hbmColor, 15, 31), RGB(255, 0, 0));
    EXPECT_EQ(pixelOf(info.hbmColor, 16, 0), RGB(0, 0, 0));
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    // Two owned icons live now, small and the copy; big is shared and not counted.
    EXPECT_EQ(Standin_User32LiveIcons(FALSE), 2);
    EXPECT_TRUE(DestroyIcon(copy));
    // The second DestroyIcon finds no such handle and sets ERROR_INVALID_CURSOR_HANDLE.
    EXPECT_FALSE(DestroyIcon(copy));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_CURSOR_HANDLE);
    EXPECT_TRUE(DestroyIcon(small));
    // The shared one stays usable after DestroyIcon.
    EXPECT_TRUE(DestroyIcon(big));
    EXPECT_TRUE(DrawIcon(c.dc, 0, 0, big));
}

TEST_F(Images, CursorsKeepTheirHotSpotsAndTheSystemHasItsOwn) {
    // A shared cursor; GetIconInfo reports fIcon false and the resource's hot spot 5, 7.
    HCURSOR cur = LoadCursorW(module, MAKEINTRESOURCEW(20));
    ASSERT_NE(cur, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(cur, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 7u);
    EXPECT_EQ(pixelOf(info.hbmColor, 7, 7), RGB(0, 255, 0));
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    // LoadImageW without LR_SHARED makes a separate owned cursor, the one counted by
    // Standin_User32LiveIcons(TRUE); it is destroyed so TearDown sees zero.
    HCURSOR owned = (HCURSOR)LoadImageW(module, MAKEINTRESOURCEW(20), IMAGE_CURSOR, 0, 0, 0);
    ASSERT_NE(owned, nullptr);
    EXPECT_NE(owned, cur);
    EXPECT_EQ(Standin_User32LiveIcons(TRUE), 1);
    EXPECT_TRUE(DestroyCursor(owned));

    // The system's pictures for a null module: shared, of the system's size.
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    // Asked again, the system arrow is the same handle.
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
    ASSERT_TRUE(GetIconInfo(arrow, &info));
    // The arrow's hot spot is at x 0, and its colour bitmap is 32 wide.
    EXPECT_EQ(info.xHotspot, 0u);
    EXPECT_EQ(sizeOf(info.hbmColor).cx, 32);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    HICON error = LoadIconW(nullptr, IDI_ERROR);
    ASSERT_NE(error, nullptr);
    Canvas c(32, 32, 32);
    ASSERT_TRUE(DrawIcon(c.dc, 0, 0, error));
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(255, 255, 255)); // outside the disc: kept
    // (4,16) lies inside the disc and reads the icon's own colour.
    EXPECT_EQ(GetPixel(c.dc, 4, 16), RGB(208, 32, 32));
    // Every system icon and cursor is there.
    for (WORD id = 32512; id <= 32518; ++id)
        EXPECT_NE(LoadIconW(nullptr, MAKEINTRESOURCEW(id)), nullptr) << id;
    for (LPCWSTR id :
         {IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,
          IDC_SIZENS, IDC_SIZEALL, IDC_NO, IDC_HAND, IDC_APPSTARTING, IDC_HELP})
        EXPECT_NE(LoadCursorW(nullptr, id), nullptr) << (uintptr_t)id;
}

TEST_F(Images, ABitmapRemembersTheRectangleItWasCutFrom) {
    HBITMAP sheet = LoadBitmapW(module, MAKEINTRESOURCEW(1));
    // A 4 x 2 bitmap at 32 bits made by hand, so no module is recorded for it.
    HBITMAP piece = CreateBitmap(4, 2, 1, 32, nullptr);
    HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = SelectObject(from, sheet), oldTo = SelectObject(to, piece);
    // Copies columns 1..4 of the sheet; the piece remembers the sheet and the rectangle left 1,
    // right 5, bottom 2, and its pixel 0 is the sheet's green pixel 1.
    ASSERT_TRUE(BitBlt(to, 0, 0, 4, 2, from, 1, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(to, 0, 0), RGB(0, 255, 0));
    // Both bitmaps leave their DCs before they are read and deleted.
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    STANDIN_BITMAP_ORIGIN o{};
    ASSERT_TRUE(Standin_GdiBitmapOrigin(piece, &o));
    EXPECT_EQ(o.cutFrom, sheet);
    EXPECT_EQ(o.cut.left, 1);
    EXPECT_EQ(o.cut.right, 5);
    EXPECT_EQ(o.cut.bottom, 2);
    EXPECT_EQ(o.module, nullptr);
    // Copies of bitmaps are cut from them too.
    HBITMAP twice = (HBITMAP)CopyImage(sheet, IMAGE_BITMAP, 24, 4, 0);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(pixelOf(twice, 2, 1), RGB(0, 255, 0));
    ASSERT_TRUE(Standin_GdiBitmapOrigin(twice, &o));
    EXPECT_EQ(o.cutFrom, sheet);
    // Live objects: two DCs and three bitmaps more, then none.
    STANDIN_GDI_LIVE live{};
    Standin_GdiLiveObjects(&live);
    EXPECT_EQ(live.dcs, gdiBefore.dcs + 2);
    EXPECT_EQ(live.bitmaps, gdiBefore.bitmaps + 3);
    DeleteDC(from);
    DeleteDC(to);
    // Every bitmap and DC made here goes, so TearDown finds the baseline again.
    for (HBITMAP b : {sheet, piece, twice})
        DeleteObject(b);
}

TEST_F(Images, StaticsOfATemplateShowThePicturesTheyName) {
    // An in-memory dialog with two statics: an SS_ICON one titled with icon id 10 and an SS_BITMAP
    // one titled with bitmap id 1, so each static loads the picture its title names.
    dlgt::Dialog d;
    d.style = WS_POPUP | WS_VISIBLE;
    d.cx = 100, d.cy = 40;
    d.face = u"Sans";
    auto picture = [](uint32_t style, dlgt::NameOrId title, uint32_t id, int16_t x) {
        dlgt::Control c;
        c.cls = dlgt::NameOrId::number(dlgt::kStatic);
        c.title = std::move(title);
        c.style = style | WS_VISIBLE;
        c.id = id, c.x = x, c.y = 2, c.cx = 30, c.cy = 30;
        return c;
    };
    d.controls = {picture(SS_ICON, dlgt::NameOrId::number(10), 1, 2),
                  picture(SS_BITMAP, dlgt::NameOrId::number(1), 2, 50)};
    // writeEx lays out the template bytes; the vector stays alive through
    // CreateDialogIndirectParamW.
    const std::vector<uint8_t> bytes = dlgt::writeEx(d);
    // The module is the dialog's instance, so the statics look up their picture ids in it.
    HWND dlg = CreateDialogIndirectParamW(module, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                          nullptr, nullptr, 0);
    ASSERT_NE(dlg, nullptr);
    HWND icon = GetDlgItem(dlg, 1), bitmap = GetDlgItem(dlg, 2);
    // The icon static holds the same shared handle LoadIconW returns for id 10.
    EXPECT_EQ(SendMessageW(icon, STM_GETICON, 0, 0),
              reinterpret_cast<LRESULT>(LoadIconW(module, MAKEINTRESOURCEW(10))));
    EXPECT_NE(SendMessageW(bitmap, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    // Painted before the pixels are read through each static's own DC.
    ASSERT_TRUE(Standin_PaintWindow(dlg));
    HDC dc = GetDC(icon);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 255)); // the icon's top half
    ReleaseDC(icon, dc);
    dc = GetDC(bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0)); // the bitmap's first pixel
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
    ReleaseDC(bitmap, dc);
    // The bitmap the static loaded goes with it (the live counts hold).
    DestroyWindow(dlg);
}
