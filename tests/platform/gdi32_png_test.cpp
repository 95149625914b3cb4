// Pictures of bitmaps and memory DCs as PNG files, read back with libpng:
// every depth in the colours the DC shows, and paths that cannot be written.
#include "raster_canvas.h"
#include "png_reader.h"
#include "test_support.h"

#include "standin/gdi32.h"
#include "win/gdi32.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using qt::Canvas;

using qt::Picture;
using qt::readPng;

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

TEST(SavePng, EveryDepthIsWrittenInTheColoursTheDcShows) {
    qt::TempDir dir;
    for (WORD depth : {1, 8, 24, 32}) {
        SCOPED_TRACE(depth);
        Canvas c(9, 5, depth);
        // A frame, a diagonal and a grey block, in whatever the depth holds.
        HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
        RECT block{4, 1, 8, 4};
        FillRect(c.dc, &block, grey);
        DeleteObject(grey);
        MoveToEx(c.dc, 0, 0, nullptr);
        LineTo(c.dc, 5, 5);
        char name[32];
        std::snprintf(name, sizeof name, "d%u.png", depth);
        const std::string path = dir.file(name);
        ASSERT_TRUE(Standin_SavePng(c.dc, path.c_str()));
        Picture p;
        ASSERT_TRUE(readPng(path, p));
        ASSERT_EQ(p.width, 9u);
        ASSERT_EQ(p.height, 5u);
        for (LONG y = 0; y < 5; ++y)
            for (LONG x = 0; x < 9; ++x)
                EXPECT_EQ(p.at(x, y), GetPixel(c.dc, x, y)) << x << "," << y;
        // The same pixels from the bitmap's handle.
        std::snprintf(name, sizeof name, "b%u.png", depth);
        const std::string direct = dir.file(name);
        ASSERT_TRUE(Standin_SavePng(c.bitmap, direct.c_str()));
        Picture q;
        ASSERT_TRUE(readPng(direct, q));
        EXPECT_EQ(q.rgb, p.rgb);
    }
}

TEST(SavePng, ABareMonochromeBitmapIsBlackAndWhite) {
    qt::TempDir dir;
    const BYTE rows[4] = {0x40, 0, 0x80, 0}; // 0 1 / 1 0, rows padded to 16 bits
    HBITMAP b = CreateBitmap(2, 2, 1, 1, rows);
    const std::string path = dir.file("mono.png");
    ASSERT_TRUE(Standin_SavePng(b, path.c_str()));
    Picture p;
    ASSERT_TRUE(readPng(path, p));
    EXPECT_EQ(p.at(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(p.at(1, 0), RGB(255, 255, 255));
    EXPECT_EQ(p.at(0, 1), RGB(255, 255, 255));
    EXPECT_EQ(p.at(1, 1), RGB(0, 0, 0));
    DeleteObject(b);
}

TEST(SavePng, WhatCannotBeWrittenFailsAndLeavesNothing) {
    qt::TempDir dir;
    Canvas c(4, 4);
    const std::string missing = dir.file("no/such/folder/x.png");
    EXPECT_FALSE(Standin_SavePng(c.dc, missing.c_str()));
    EXPECT_FALSE(exists(missing));
    EXPECT_FALSE(Standin_SavePng(c.dc, nullptr));
    EXPECT_FALSE(Standin_SavePng(c.dc, ""));
    // Objects without pixels: a brush, a deleted bitmap, the screen.
    const std::string path = dir.file("x.png");
    EXPECT_FALSE(Standin_SavePng(GetStockObject(BLACK_BRUSH), path.c_str()));
    HBITMAP gone = CreateBitmap(2, 2, 1, 32, nullptr);
    DeleteObject(gone);
    EXPECT_FALSE(Standin_SavePng(gone, path.c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(exists(path));
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_FALSE(Standin_SavePng(screen, path.c_str()));
    DeleteDC(screen);
}
