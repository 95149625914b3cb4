// The renderer's reader of the system TrueType face-list file: the path it
// derives from the printer-data file, the names of a file that loading the
// user interface writes, and files it refuses.
#include "facelist_machine.h"
#include "test_support.h"

#include "gdi/devfont.h"

#include "standin/win32k.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using qt::U8;
using qt::W;

// A machine with printers whose data files lie where the case says.
class FaceListReader : public ::testing::Test {
  protected:
    // A fresh machine for each test, so faces, printers and files from one test never reach the
    // next.
    qt::FreshMachine machine;
    // The host path of the face-list file the renderer reads; RefusesBrokenFiles writes its cases
    // here.
    std::string file = machine.root().path() + "/system32/Jvkprfnt.tmp";
    std::vector<HANDLE> printers;
    std::vector<HDEV> devices;

    void SetUp() override {
        // The directory must exist before qt::writeFile can create the list file in it.
        std::filesystem::create_directories(machine.root().path() + "/system32");
    }
    void TearDown() override {
        // Devices are deleted before their printers are closed, and the installed faces are
        // restored after any test that called useFaces.
        for (HDEV d : devices)
            Standin_DeleteDevice(d);
        for (HANDLE p : printers)
            flm::closePrinter(p);
        flm::useInstalledFaces();
    }
    HDEV device(const std::u16string& dataFile) {
        // Names the printers Printer A, B, C… by the number of devices made so far, so each
        // addPrinter in one test gets its own name.
        const std::u16string name =
            u"Printer " + std::u16string(1, (char16_t)(u'A' + devices.size()));
        HANDLE h = flm::addPrinter(name, dataFile);
        EXPECT_NE(h, nullptr);
        printers.push_back(h);
        devices.push_back(Standin_CreateDevice(h));
        return devices.back();
    }
    HDEV device() { return device(u"TEST.DDD"); }
    std::string pathOf(HDEV d) {
        // The path comes from pool memory and is freed with EngFreeMem; a null result is reported
        // as "(none)".
        WCHAR* p = GetSysTTFListFileName(d);
        std::string s = p ? U8(p) : "(none)";
        if (p) EngFreeMem(p);
        return s;
    }
    // The names of the list read for the device; "(none)" for no list.
    std::vector<std::u16string> read(HDEV d) {
        WCHAR* list = GetSystemTrueTypeFontList(d);
        if (!list) return {u"(none)"};
        std::vector<std::u16string> names;
        // The list is a run of NUL-terminated names ended by an empty one. Each step skips a name
        // and its terminator.
        for (const WCHAR* p = list; *p; p += names.back().size() + 1)
            names.emplace_back(p);
        EngFreeMem(list);
        return names;
    }
};

// Builds a file image: N as four little-endian bytes, then each UTF-16 unit little-endian. N
// counts the bytes after the header; "Ab\0\0" as four units gives 8 bytes, so N is 8. A u"..."
// literal converted here stops at its first NUL.
std::vector<uint8_t> bytesOf(uint32_t n, const std::u16string& area) {
    std::vector<uint8_t> b = {(uint8_t)n, (uint8_t)(n >> 8), (uint8_t)(n >> 16),
                              (uint8_t)(n >> 24)};
    for (char16_t c : area) {
        b.push_back((uint8_t)c);
        b.push_back((uint8_t)(c >> 8));
    }
    return b;
}

} // namespace

TEST_F(FaceListReader, PathStandsBesideTheLastSystem32) {
    EXPECT_EQ(pathOf(device()), "C:\\WINDOWS\\system32\\Jvkprfnt.tmp");
    // The list file stands beside the last system32 component of the data file's path, matched in
    // any case, so drivers\System32 wins over the earlier SYSTEM32.
    EXPECT_EQ(pathOf(device(u"C:\\WINDOWS\\SYSTEM32\\drivers\\System32\\TEST.DDD")),
              "C:\\WINDOWS\\SYSTEM32\\drivers\\System32\\Jvkprfnt.tmp");
    EXPECT_EQ(pathOf(device(u"D:\\models\\TEST.DDD")), "(none)");
    // Without a directory named system32 there is no path; system3 does not count.
    EXPECT_EQ(pathOf(device(u"D:\\models\\system3\\TEST.DDD")), "(none)");
    EXPECT_EQ(pathOf(nullptr), "(none)");
    EXPECT_EQ(read(nullptr), std::vector<std::u16string>{u"(none)"});
}

// What loading the user interface writes, the renderer reads back.
TEST_F(FaceListReader, ReadsWhatTheUserInterfaceWrites) {
    // The file holds the second name of each pair, in order, with the duplicate family kept and
    // non-ASCII characters intact.
    flm::useFaces(
        {{u"Alpha", u"Alpha"}, {u"Alpha", u"Alpha Bold Italic"}, {u"Beta", u"Beta \u00E9t\u00E9"}});
    ASSERT_TRUE(flm::loadUserInterface());
    HDEV d = device();
    EXPECT_EQ(read(d),
              (std::vector<std::u16string>{u"Alpha", u"Alpha Bold Italic", u"Beta \u00E9t\u00E9"}));

    // No TrueType face: a list without names.
    flm::useFaces({});
    ASSERT_TRUE(flm::loadUserInterface());
    // Loading with no faces writes a list that reads as empty, which is not the "(none)" of a
    // refused file.
    EXPECT_EQ(read(d), std::vector<std::u16string>{});
}

TEST_F(FaceListReader, RefusesBrokenFiles) {
    HDEV d = device();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool missing = false;
    } cases[] = {
        {"no file", {}, true},
        {"empty", {}},
        {"shorter than its count", {2, 0, 0}},
        {"N longer than the file", bytesOf(8, u"Ab\0")},
        {"N shorter than the file", bytesOf(4, u"Ab\0\0")},
        {"N odd",
         [] {
             auto b = bytesOf(7, u"Ab\0");
             b.push_back(0);
             return b;
         }()},
        {"N of 0", bytesOf(0, u"")},
        {"no final empty name", bytesOf(6, std::u16string(u"Ab\0", 3))},
        {"the last name unterminated", bytesOf(6, std::u16string(u"Abc", 3))},
        {"N near 2^32", bytesOf(0xFFFFFFFE, std::u16string(u"A\0\0", 3))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a removed file, so one case's bytes never carry into the next.
        std::filesystem::remove(file);
        if (!c.missing) qt::writeFile(file, c.bytes);
        EXPECT_EQ(read(d), std::vector<std::u16string>{u"(none)"});
    }
    // The same file well formed.
    qt::writeFile(file, bytesOf(8, std::u16string(u"Ab\0\0", 4)));
    EXPECT_EQ(read(d), std::vector<std::u16string>{u"Ab"});
    // Failing a pool allocation during the read must give "(none)" and leave the live block count
    // where it was before, so the failure path frees what it took. The failure is switched off
    // with -1 before the count is compared.
    const long live = Standin_PoolLiveBlocks();
    Standin_FailPoolAllocAfter(1);
    EXPECT_EQ(read(d), std::vector<std::u16string>{u"(none)"}) << "no memory for the copy";
    Standin_FailPoolAllocAfter(-1);
    EXPECT_EQ(Standin_PoolLiveBlocks(), live);
}
