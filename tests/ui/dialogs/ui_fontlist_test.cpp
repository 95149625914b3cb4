// Loading qovaui writes the system TrueType face-list file of the machine's
// installed faces (the host's DejaVu fonts in a fresh root), as the
// renderer reads it: N, then N bytes of full names with their terminators
// and one more terminator.
#include "test_support.h"
#include "support/ui_library.h"

#include "win/gdi32.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The names of the file's name area; fails the test on a broken layout.
std::vector<std::u16string> namesOf(const std::vector<uint8_t>& file) {
    std::vector<std::u16string> names;
    if (file.size() < 6) {
        ADD_FAILURE() << "file of " << file.size() << " bytes";
        return names;
    }
    uint32_t n = file[0] | file[1] << 8 | file[2] << 16 | (uint32_t)file[3] << 24;
    EXPECT_EQ(n, file.size() - 4);
    EXPECT_EQ(n % 2, 0u);
    std::u16string name;
    for (size_t i = 4; i + 1 < file.size() - 2; i += 2) {
        char16_t c = (char16_t)(file[i] | file[i + 1] << 8);
        if (c) {
            name.push_back(c);
        } else {
            EXPECT_FALSE(name.empty()) << "empty name at " << i;
            names.push_back(name);
            name.clear();
        }
    }
    EXPECT_TRUE(name.empty()) << "last name without its terminator";
    EXPECT_EQ(file[file.size() - 2] | file[file.size() - 1], 0) << "no closing terminator";
    return names;
}

// The TrueType faces as the screen's DC lists them, family by family.
struct Walk {
    HDC dc;
    std::vector<std::u16string> names;
};

int walkFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM p) {
    auto* w = reinterpret_cast<Walk*>(p);
    std::u16string full = reinterpret_cast<const ENUMLOGFONTW*>(lf)->elfFullName;
    if (type & TRUETYPE_FONTTYPE &&
        std::find(w->names.begin(), w->names.end(), full) == w->names.end())
        w->names.push_back(full);
    return 1;
}

int walkFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM p) {
    auto* w = reinterpret_cast<Walk*>(p);
    if (type & TRUETYPE_FONTTYPE) EnumFontFamiliesW(w->dc, lf->lfFaceName, walkFace, p);
    return 1;
}

std::vector<std::u16string> installedFaces() {
    Walk walk{GetDC(nullptr), {}};
    EnumFontFamiliesW(walk.dc, nullptr, walkFamily, (LPARAM)&walk);
    ReleaseDC(nullptr, walk.dc);
    return walk.names;
}

TEST(FaceListFile, LoadingWritesTheInstalledFaces) {
    qt::FreshMachine machine;
    std::filesystem::create_directories(machine.root().path() + "/system32");
    std::string path = machine.root().path() + "/system32/Jvkprfnt.tmp";
    {
        qt::UiLibrary ui;
        ASSERT_TRUE(ui.ready());
    }
    std::vector<std::u16string> names = namesOf(qt::readFile(path));
    for (const char16_t* known : {u"DejaVu Sans", u"DejaVu Sans Bold", u"DejaVu Sans Mono",
                                  u"DejaVu Serif Condensed Bold Italic"})
        EXPECT_NE(std::find(names.begin(), names.end(), known), names.end()) << qt::U8(known);
    EXPECT_EQ(names, installedFaces());
    // Each name once.
    std::vector<std::u16string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

    // A stale file is replaced on the next load.
    qt::writeFile(path, {1, 2, 3});
    {
        qt::UiLibrary ui;
        ASSERT_TRUE(ui.ready());
    }
    EXPECT_EQ(namesOf(qt::readFile(path)), names);
}

} // namespace
