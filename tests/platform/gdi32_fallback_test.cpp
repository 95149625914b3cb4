// The stand-in's face file of a DC's font and its font fallback: the face
// the host's configuration sorts first for a character the font lacks.
#include "standin/gdi32.h"
#include "win/errors.h"
#include "win/gdi32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct FallbackDc : testing::Test {
    HDC dc = Standin_GdiCreateRecordingDC(4960, 7016, 600, 600);
    HFONT font = CreateFontW(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                             u"DejaVu Sans Mono");
    HGDIOBJ old = nullptr;
    void SetUp() override {
        ASSERT_NE(dc, nullptr);
        old = SelectObject(dc, font);
    }
    void TearDown() override {
        if (old) SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    }
};

std::string fileName(const STANDIN_GDI_FACE_FILE& f) {
    const std::u16string path = f.file;
    return std::filesystem::path(std::string(path.begin(), path.end())).filename().string();
}

TEST_F(FallbackDc, TheFaceFileIsTheRealisedFace) {
    STANDIN_GDI_FACE_FILE f{};
    ASSERT_TRUE(Standin_GdiFaceFile(dc, &f));
    EXPECT_EQ(std::u16string(f.family), u"DejaVu Sans Mono");
    EXPECT_EQ(fileName(f), "DejaVuSansMono.ttf");
    EXPECT_EQ(f.member, 0u);
    EXPECT_FALSE(Standin_GdiFaceFile(dc, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(FallbackDc, ACharacterTheFaceLacksGoesToAFaceThatHoldsIt) {
    STANDIN_GDI_FACE_FILE f{};
    // Hebrew is in DejaVu Sans, not in its monospaced face.
    ASSERT_TRUE(Standin_GdiFallbackFace(dc, 0x05D0, &f));
    EXPECT_EQ(std::u16string(f.family), u"DejaVu Sans");
    // A character of the DC's face: the face itself comes first.
    ASSERT_TRUE(Standin_GdiFallbackFace(dc, 'A', &f));
    EXPECT_EQ(fileName(f), "DejaVuSansMono.ttf");
    // An unassigned code point is in no face; past Unicode is no character.
    SetLastError(0);
    EXPECT_FALSE(Standin_GdiFallbackFace(dc, 0x0378, &f));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_FOUND);
    EXPECT_FALSE(Standin_GdiFallbackFace(dc, 0x110000, &f));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

} // namespace
