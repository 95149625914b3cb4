// Fonts for the engine's text tests: the DejaVu faces of the system (tests
// that need them skip when they are missing), fonts built in a temporary
// directory, and a check that nothing of the engine is left behind.
#pragma once

#include "test_support.h"
#include "tt_builder.h"

#include "standin/kernel32.h"
#include "standin/win32k.h"
#include "standin/win32k_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <sys/stat.h>

namespace qt {

inline std::string dejavu(const char* file) {
    return std::string("/usr/share/fonts/truetype/dejavu/") + file;
}

inline bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

#define REQUIRE_FONT(path)                                                                         \
    do {                                                                                           \
        if (!qt::exists(path)) GTEST_SKIP() << "font missing: " << (path);                         \
    } while (0)

// Upright text at `ppem` pixels per em of a font with `upem` units.
inline STANDIN_FONT_XFORM upright(double ppem, double upem) {
    FLOAT s = (FLOAT)(ppem / upem);
    return {s, 0, 0, s};
}

// Turned counter-clockwise on the page by a quarter turn: the baseline runs
// up, the glyphs' feet point right.
inline STANDIN_FONT_XFORM quarterTurn(double ppem, double upem) {
    FLOAT s = (FLOAT)(ppem / upem);
    return {0, -s, s, 0};
}

// A TrueType font of the engine at 600 dpi; null when it is refused.
inline FONTOBJ* createFont(const std::string& path, STANDIN_FONT_XFORM xf, ULONG member = 0,
                           FLONG sims = 0, BYTE charSet = 0, BOOL vertical = FALSE) {
    std::u16string wpath = W(path);
    STANDIN_FONT_DESC d{};
    d.file = wpath.c_str();
    d.member = member;
    d.xform = xf;
    d.flSim = sims;
    d.charSet = charSet;
    d.vertical = vertical;
    d.resolution = {600, 600};
    return Standin_CreateFont(&d);
}

// Lets go of the deleted fonts the engine keeps for reuse, which hold pool
// blocks (their metrics, their file's bytes) until then.
inline void freeKeptFonts() {
    Standin_SetKeptFonts(Standin_SetKeptFonts(0));
}

struct EngineTextTest : ::testing::Test {
    TempDir dir;
    long pool = (freeKeptFonts(), Standin_PoolLiveBlocks());
    long fonts = Standin_EngLiveFonts();
    long strings = Standin_EngLiveStrings();

    void TearDown() override {
        EXPECT_EQ(Standin_EngLiveStrings(), strings);
        EXPECT_EQ(Standin_EngLiveFonts(), fonts);
        freeKeptFonts();
        EXPECT_EQ(Standin_PoolLiveBlocks(), pool);
    }

    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = dir.file(name);
        writeFile(path, bytes);
        return path;
    }

    FONTOBJ* font(const std::string& path, STANDIN_FONT_XFORM xf, ULONG member = 0, FLONG sims = 0,
                  BYTE charSet = 0, BOOL vertical = FALSE) {
        return createFont(path, xf, member, sims, charSet, vertical);
    }
};

inline std::u16string ifiName(const IFIMETRICS* ifi, LONG offset) {
    return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + offset);
}

} // namespace qt
