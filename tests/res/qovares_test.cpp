// The resource library, loaded by its path as the user interface loads it,
// holds the texts the code asks for.
#include "res_fixture.h"

#include "standin/kernel32.h"
#include "ui/uires.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ResourceLibrary, HoldsTheTextsAskedFor) {
    qt::TempDir root;
    std::filesystem::create_directories(root.file("system32"));
    std::filesystem::copy_file(qt::buildDir() + "/lib/libqovares.so",
                               root.file("system32/qovares.dll"));
    Standin_SetSystemRoot(root.path().c_str());
    HMODULE res = LoadLibraryW(u"C:\\WINDOWS\\system32\\QOVARES.DLL");
    ASSERT_NE(res, nullptr);

    for (UINT id :
         {IDS_WARNING_CAPTION, IDS_SPLNAME_MISSING_USER, IDS_SPLNAME_MISSING_USER_HINT,
          IDS_SPLNAME_MISSING_ADMIN, IDS_SPLNAME_MISSING_ADMIN_HINT, IDS_ADJUST_OBJECT_FIRST,
          IDS_ADJUST_OBJECT_FIRST + 1, IDS_ADJUST_OBJECT_LAST, IDS_DEFAULT_SET_ERROR}) {
        WCHAR text[512];
        int n = LoadStringW(res, id, text, 512);
        EXPECT_GT(n, 0) << id;
        EXPECT_LT(n, 511) << id; // whole, not cut by the buffer
    }
    // The user and the administrator are told different things.
    const WCHAR *user = nullptr, *admin = nullptr;
    LoadStringW(res, IDS_SPLNAME_MISSING_USER_HINT, (LPWSTR)&user, 0);
    LoadStringW(res, IDS_SPLNAME_MISSING_ADMIN_HINT, (LPWSTR)&admin, 0);
    EXPECT_NE(std::u16string(user), std::u16string(admin));
    EXPECT_TRUE(FreeLibrary(res));
    Standin_SetSystemRoot(nullptr);
}

namespace {

struct Loaded {
    const BYTE* data = nullptr;
    DWORD size = 0;
};

Loaded find(HMODULE m, WORD id, LPCWSTR type) {
    HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(id), type);
    if (!r) return {};
    return {static_cast<const BYTE*>(LockResource(LoadResource(m, r))), SizeofResource(m, r)};
}

uint32_t u32(const BYTE* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
unsigned u16(const BYTE* p) {
    return (unsigned)p[0] | (unsigned)p[1] << 8;
}

// A DIB header and bits that fit the resource: the bits of every row, after
// the colour table, within its size. `rows` is the height the bits cover.
void expectWholeDib(const Loaded& l, int rows, const char* what) {
    ASSERT_NE(l.data, nullptr) << what;
    ASSERT_GE(l.size, 40u) << what;
    EXPECT_EQ(u32(l.data), 40u) << what;
    uint32_t w = u32(l.data + 4), bits = u16(l.data + 14), used = u32(l.data + 32);
    uint32_t colours = used ? used : bits <= 8 ? 1u << bits : 0;
    size_t stride = ((w * bits + 31) / 32) * 4;
    EXPECT_GE(l.size, 40 + 4 * colours + stride * (size_t)rows) << what;
}

} // namespace

TEST(ResourceLibrary, HoldsThePicturesAskedFor) {
    qt::TempDir root;
    HMODULE res = rest::installLibrary(root, "libqovares.so");
    ASSERT_NE(res, nullptr);

    for (WORD id : {222, 223, 224, 225, 226, 373, 374, 3000, 3001, 3005, 3006}) {
        Loaded b = find(res, id, RT_BITMAP);
        ASSERT_NE(b.data, nullptr) << id;
        expectWholeDib(b, (int)u32(b.data + 8), "bitmap");
    }
    // The colour-balance sample and the document-type samples of the three
    // series are palette-based with their colour counts given.
    std::vector<WORD> paletted = {373};
    for (WORD series : {2000, 2100, 2200})
        for (WORD n = 1; n <= 16; ++n)
            paletted.push_back((WORD)(series + n));
    for (WORD id : paletted) {
        Loaded b = find(res, id, RT_BITMAP);
        ASSERT_NE(b.data, nullptr) << id;
        expectWholeDib(b, (int)u32(b.data + 8), "bitmap");
        EXPECT_EQ(u16(b.data + 14), 8u) << id;
        EXPECT_GE(u32(b.data + 32), id == 373 ? 128u : 2u) << id;
    }

    std::vector<WORD> icons = {126, 127, 252, 253, 254, 1831, 1832, 1833, 1834, 1835};
    for (WORD id = 358; id <= 372; ++id)
        icons.push_back(id);
    for (WORD id = 640; id <= 647; ++id)
        icons.push_back(id);
    for (WORD id : icons) {
        Loaded g = find(res, id, RT_GROUP_ICON);
        ASSERT_NE(g.data, nullptr) << id;
        ASSERT_EQ(g.size, 6u + 14u) << id;
        EXPECT_EQ(u16(g.data + 2), 1u); // icons
        Loaded image = find(res, (WORD)u16(g.data + 6 + 12), RT_ICON);
        ASSERT_NE(image.data, nullptr) << id;
        EXPECT_EQ(image.size, u32(g.data + 6 + 8)) << id;
        // Colour bits and mask: the header's height counts both.
        int h = (int)u32(image.data + 8);
        EXPECT_EQ(h, 2 * g.data[6 + 1]) << id;
        expectWholeDib(image, h / 2, "icon");
    }
    struct {
        WORD id;
        unsigned hotX, hotY;
    } cursors[] = {{IDC_CURSOR_ON_TEXT, 0, 0}, {IDC_CURSOR_DRAG_TEXT, 16, 16}};
    for (auto c : cursors) {
        Loaded g = find(res, c.id, RT_GROUP_CURSOR);
        ASSERT_NE(g.data, nullptr) << c.id;
        EXPECT_EQ(u16(g.data + 2), 2u); // cursors
        Loaded image = find(res, (WORD)u16(g.data + 6 + 12), RT_CURSOR);
        ASSERT_NE(image.data, nullptr) << c.id;
        EXPECT_EQ(u16(image.data), c.hotX);
        EXPECT_EQ(u16(image.data + 2), c.hotY);
        EXPECT_EQ(u32(image.data + 4), 40u);
    }
    EXPECT_TRUE(FreeLibrary(res));
    Standin_SetSystemRoot(nullptr);
}
