// The system TrueType face-list file written from font sets put in place of
// the installed fonts: its layout, the faces it leaves out, the sizes it
// refuses, and what a held file, a short write or a failed allocation leave
// behind.
#include "test_support.h"
#include "entry/ui_internal.h"
#include "entry/ui_session.h"

#include "standin/file_controls.h"
#include "standin/gdi32_fontset.h"
#include "standin/kernel32.h"

#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qt::W;

// The file as its layout says it should be: N, the names with their
// terminators, one more terminator.
std::vector<uint8_t> listFile(const std::vector<std::u16string>& names) {
    std::vector<uint8_t> area;
    for (const std::u16string& n : names)
        for (size_t i = 0; i <= n.size(); ++i) {
            char16_t c = i < n.size() ? n[i] : u'\0';
            area.push_back((uint8_t)c);
            area.push_back((uint8_t)(c >> 8));
        }
    area.push_back(0);
    area.push_back(0);
    const uint32_t n = (uint32_t)area.size();
    std::vector<uint8_t> file(4 + area.size());
    for (int k = 0; k < 4; ++k)
        file[k] = (uint8_t)(n >> 8 * k);
    std::copy(area.begin(), area.end(), file.begin() + 4);
    return file;
}

struct Face {
    std::u16string family, full;
    DWORD type;
};

class FaceList : public ::testing::Test {
  protected:
    qt::FreshMachine machine;
    std::string path = machine.root().path() + "/system32/Jvkprfnt.tmp";
    void SetUp() override {
        std::filesystem::create_directories(machine.root().path() + "/system32");
    }
    void TearDown() override {
        Standin_GdiSetEnumFontSet(nullptr, 0);
        Standin_SetFileWriteLimit(0);
        Standin_FailGlobalAllocAfter(-1);
    }
    void useFonts(const std::vector<Face>& faces) {
        std::vector<STANDIN_ENUM_FACE> set;
        for (const Face& f : faces)
            set.push_back({f.family.c_str(), f.full.c_str(), f.type});
        // An empty set is a set too: no fonts at all.
        static const STANDIN_ENUM_FACE none{};
        Standin_GdiSetEnumFontSet(set.empty() ? &none : set.data(), (ULONG)set.size());
    }
    // One attach's worth: a zero-filled block, the list written, the block
    // left without font info.
    BOOL write() {
        UiData data{};
        BOOL ok = SetSystemTrueTypeFontList(&data);
        EXPECT_EQ(data.fontInfo, nullptr);
        return ok;
    }
    std::vector<uint8_t> file() { return qt::readFile(path); }
};

constexpr DWORD TT = TRUETYPE_FONTTYPE;

TEST_F(FaceList, NameIsTheSystemDirectoryLongPath) {
    WCHAR* name = GetSysTTFListFileName();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(qt::U8(name), "\\\\?\\C:\\WINDOWS\\system32\\Jvkprfnt.tmp");
    GlobalFree(name);
}

// What the file holds for each set: TrueType faces of TrueType families
// only, each full name once, in the order found.
TEST_F(FaceList, SetsWriteTheirTrueTypeFacesOnce) {
    std::u16string fullField(LF_FULLFACESIZE + 6, u'x'); // fills the field
    struct Case {
        const char* what;
        std::vector<Face> faces;
        std::vector<std::u16string> names;
    } cases[] = {
        {"no fonts", {}, {}},
        {"no TrueType fonts",
         {{u"Courier", u"Courier", RASTER_FONTTYPE}, {u"Printer", u"Printer", DEVICE_FONTTYPE}},
         {}},
        {"mixed types",
         {{u"Courier", u"Courier", RASTER_FONTTYPE},
          {u"Alpha", u"Alpha", TT},
          {u"Alpha", u"Alpha Bold", TT},
          {u"Alpha", u"Alpha Bitmap", RASTER_FONTTYPE},
          {u"Dev", u"Dev TT", DEVICE_FONTTYPE | TT},
          {u"Beta", u"Beta", TT}},
         {u"Alpha", u"Alpha Bold", u"Dev TT", u"Beta"}},
        {"a raster family hides its TrueType faces",
         {{u"Mixed", u"Mixed Raster", RASTER_FONTTYPE}, {u"Mixed", u"Mixed TT", TT}},
         {}},
        {"one name under two families",
         {{u"Alpha", u"Shared", TT},
          {u"Alpha", u"Alpha", TT},
          {u"Beta", u"Shared", TT},
          {u"Beta", u"Beta", TT}},
         {u"Shared", u"Alpha", u"Beta"}},
        {"a full name that fills its field",
         {{u"Long", fullField, TT}},
         {fullField.substr(0, LF_FULLFACESIZE)}},
    };
    for (const Case& c : cases) {
        useFonts(c.faces);
        EXPECT_TRUE(write()) << c.what;
        EXPECT_EQ(file(), listFile(c.names)) << c.what;
    }
}

// The name bytes are counted past 16 bits: a machine with many fonts gets
// its list, up to the 1 MiB the file may carry.
TEST_F(FaceList, LargeSetsUpToTheFilesLimit) {
    // 63 units + terminator = 128 bytes a name, a hundred faces a family.
    auto many = [](size_t count) {
        std::vector<Face> faces;
        std::vector<std::u16string> names;
        for (size_t i = 0; i < count; ++i) {
            std::string name = std::to_string(100000 + i) + " Generated Face";
            name.resize(63, 'x');
            faces.push_back({W("Family " + std::to_string(i / 100)), W(name), TT});
            names.push_back(W(name));
        }
        return std::make_pair(faces, names);
    };
    auto over64k = many(600);
    useFonts(over64k.first);
    EXPECT_TRUE(write());
    std::vector<uint8_t> got = file();
    EXPECT_EQ(got.size(), 4u + 600 * 128 + 2);
    EXPECT_EQ(got, listFile(over64k.second));

    // 8191 names: N = 1048450, within the limit; one more passes it.
    auto atLimit = many(8191);
    useFonts(atLimit.first);
    EXPECT_TRUE(write());
    EXPECT_EQ(file(), listFile(atLimit.second));
    auto overLimit = many(8192);
    useFonts(overLimit.first);
    EXPECT_FALSE(write());
    EXPECT_TRUE(file().empty());
}

// Held open by another handle, the file keeps what it had and nothing is
// written; once let go, it is written again.
TEST_F(FaceList, HeldFileKeepsItsBytes) {
    useFonts({{u"Alpha", u"Alpha", TT}});
    ASSERT_TRUE(write());
    std::vector<uint8_t> before = file();
    HANDLE other = CreateFileW(u"C:\\WINDOWS\\system32\\JVKPRFNT.TMP", GENERIC_READ,
                               FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    useFonts({{u"Beta", u"Beta", TT}});
    EXPECT_FALSE(write());
    EXPECT_EQ(file(), before);
    CloseHandle(other);
    EXPECT_TRUE(write());
    EXPECT_EQ(file(), listFile({u"Beta"}));
}

// A write that stops short, in the count or in the names, leaves an empty
// file rather than a part of one; so does memory running out at any point
// of the list, and no block is left behind either way.
TEST_F(FaceList, FailuresLeaveAnEmptyFileAndNoBlocks) {
    std::vector<Face> faces = {
        {u"Alpha", u"Alpha", TT}, {u"Alpha", u"Alpha Bold", TT}, {u"Beta", u"Beta", TT}};
    std::vector<uint8_t> full = listFile({u"Alpha", u"Alpha Bold", u"Beta"});
    useFonts(faces);
    for (DWORD limit : {1u, 3u, 4u, 10u, (DWORD)full.size() - 1}) {
        Standin_SetFileWriteLimit(limit);
        EXPECT_FALSE(write()) << limit;
        Standin_SetFileWriteLimit(0);
        EXPECT_TRUE(file().empty()) << limit;
    }
    // Path, record, two blocks a face, the names' buffer: each in turn fails.
    long live = Standin_GlobalLiveBlocks();
    for (long successes = 0; successes < 9; ++successes) {
        Standin_FailGlobalAllocAfter(successes);
        BOOL ok = write();
        Standin_FailGlobalAllocAfter(-1);
        EXPECT_EQ(Standin_GlobalLiveBlocks(), live) << successes;
        if (successes == 0) {
            EXPECT_FALSE(ok); // no path: the file is not even opened
            EXPECT_TRUE(file().empty());
            continue;
        }
        EXPECT_FALSE(ok) << successes;
        EXPECT_TRUE(file().empty()) << successes;
    }
    Standin_FailGlobalAllocAfter(9);
    EXPECT_TRUE(write());
    Standin_FailGlobalAllocAfter(-1);
    EXPECT_EQ(file(), full);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), live);
}

// Without the system directory there is nowhere to write.
TEST_F(FaceList, NoSystemDirectoryNoFile) {
    std::filesystem::remove_all(machine.root().path() + "/system32");
    useFonts({{u"Alpha", u"Alpha", TT}});
    EXPECT_FALSE(write());
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
