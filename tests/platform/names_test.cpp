// Names that differ only in case name the same thing wherever the stand-in
// takes a name (files, the registry, printers, forms), letters beyond ASCII
// included; names that differ in a letter stay apart.
#include "printer_fixture.h"

#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "standin/winspool.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The whole file behind a Windows path, read through CreateFileW; "<none>"
// when it does not open.
std::string readAll(const std::u16string& path) {
    // Opens for reading and lets others read too; a single read of at most 256 bytes is enough for
    // the short files of these tests.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "<none>";
    char buf[256];
    DWORD got = 0;
    std::string out;
    if (ReadFile(f, buf, sizeof buf, &got, nullptr)) out.assign(buf, got);
    CloseHandle(f);
    return out;
}

// cFileName holds the spelling stored on disk, not the one asked for, which lets cases tell which
// file was matched.
std::string found(const std::u16string& pattern) {
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(pattern.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return "<none>";
    std::string name = qt::U8(d.cFileName);
    FindClose(h);
    return name;
}

} // namespace

TEST(CaselessNames, EveryFileCallFindsTheSameFileUnderAnySpelling) {
    qt::TempDir root;
    // With the root set, D: maps to root/drive_d, which is where `dir` is created.
    Standin_SetSystemRoot(root.path().c_str());
    const std::string dir = root.path() + "/drive_d/Büro";
    fs::create_directories(dir);
    // Each file holds its own name, so reading it back shows which file a spelling opened.
    const char* hosts[] = {"Öl.txt", "Привет.txt", "Ωmega.bin", "œuvre.dat", "ÿ.txt"};
    for (const char* h : hosts) {
        std::string text = h;
        qt::writeFile(dir + "/" + h, std::vector<uint8_t>(text.begin(), text.end()));
    }

    struct Case {
        const char16_t* asked;
        const char* host; // null: no such file
    } cases[] = {
        {u"D:\\Büro\\Öl.txt", "Öl.txt"},
        {u"d:\\büro\\öl.txt", "Öl.txt"},
        {u"D:\\BÜRO\\ÖL.TXT", "Öl.txt"},
        {u"D:\\büro\\привет.TXT", "Привет.txt"},
        {u"D:\\Büro\\ПРИВЕТ.txt", "Привет.txt"},
        {u"D:\\büro\\ωMEGA.BIN", "Ωmega.bin"},
        {u"D:\\büro\\ŒUVRE.dat", "œuvre.dat"},
        {u"D:\\büro\\Ÿ.TXT", "ÿ.txt"},
        // A different letter is a different name.
        {u"D:\\buro\\Öl.txt", nullptr},
        {u"D:\\büro\\ol.txt", nullptr},
        {u"D:\\büro\\oel.txt", nullptr},
        {u"D:\\büro\\Ωmegas.bin", nullptr},
    };
    // Each spelling is checked by search, by open and read, and by attributes, so every file call
    // shares the same folding.
    for (const Case& c : cases) {
        SCOPED_TRACE(qt::U8(c.asked));
        if (c.host) {
            EXPECT_EQ(found(c.asked), c.host);
            EXPECT_EQ(readAll(c.asked), c.host);
            EXPECT_NE(GetFileAttributesW(c.asked), INVALID_FILE_ATTRIBUTES);
        } else {
            // Letters that differ, such as "u" for "ü" or "oe" for "ö", are never folded together.
            EXPECT_EQ(found(c.asked), "<none>");
            EXPECT_EQ(readAll(c.asked), "<none>");
            EXPECT_EQ(GetFileAttributesW(c.asked), INVALID_FILE_ATTRIBUTES);
        }
    }

    // Wildcards fold the same way, and a search lists names in folded order
    // (Ö, Œ, Ÿ, Ω, П), not in the order of their lower-case spellings.
    EXPECT_EQ(found(u"D:\\BÜRO\\ö*"), "Öl.txt");
    std::vector<std::string> all;
    WIN32_FIND_DATAW d;
    // A "*" search also lists "." and "..", which come first.
    HANDLE s = FindFirstFileW(u"D:\\büro\\*", &d);
    ASSERT_NE(s, INVALID_HANDLE_VALUE);
    do
        all.push_back(qt::U8(d.cFileName));
    while (FindNextFileW(s, &d));
    FindClose(s);
    EXPECT_EQ(all, (std::vector<std::string>{".", "..", "Öl.txt", "œuvre.dat", "ÿ.txt", "Ωmega.bin",
                                             "Привет.txt"}));

    // Writing through another spelling replaces the existing file, and
    // deleting through one removes it.
    HANDLE f = CreateFileW(u"D:\\BÜRO\\ÖL.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD wrote = 0;
    ASSERT_TRUE(WriteFile(f, "new", 3, &wrote, nullptr));
    CloseHandle(f);
    // CREATE_ALWAYS through another spelling overwrote the existing file and made no second file
    // with that spelling.
    EXPECT_TRUE(fs::exists(dir + "/Öl.txt"));
    EXPECT_FALSE(fs::exists(dir + "/ÖL.TXT"));
    EXPECT_EQ(readAll(u"d:\\büro\\öl.txt"), "new");
    // Deleting through a mixed spelling removes the file with its spelling on disk.
    EXPECT_TRUE(DeleteFileW(u"D:\\BÜRO\\öL.tXT"));
    EXPECT_FALSE(fs::exists(dir + "/Öl.txt"));

    // The system root is global, so it is reset before the temporary directory goes away.
    Standin_SetSystemRoot(nullptr);
}

TEST(CaselessNames, RegistryKeysAndValuesMatchUnderAnySpellingAcrossAReload) {
    qt::TempDir root;
    Standin_SetSystemRoot(root.path().c_str());
    // A reload after the root is set makes the registry load from this root's file.
    Standin_RegistryReload();

    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Ärzte\\Ωmega", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    // The value is created with the spelling "Größe"; the cases below ask for it under other
    // spellings.
    ASSERT_EQ(RegSetValueExW(k, u"Größe", 0, REG_DWORD, (const BYTE*)&one, 4), ERROR_SUCCESS);
    RegCloseKey(k);

    struct Case {
        const char16_t* key;
        const char16_t* value;
        LONG want;
    } cases[] = {
        {u"SOFTWARE\\ÄRZTE\\ΩMEGA", u"GRÖßE", ERROR_SUCCESS},
        {u"software\\ärzte\\ωmega", u"größe", ERROR_SUCCESS},
        {u"Software\\Arzte\\Ωmega", u"Größe", ERROR_FILE_NOT_FOUND}, // another letter
        {u"Software\\Ärzte\\Ωmega", u"Grosse", ERROR_FILE_NOT_FOUND},
    };
    // The second pass runs after a reload, so names matched there have been written to the file
    // and read back.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(qt::U8(c.key) + " " + qt::U8(c.value) + " pass " + std::to_string(pass));
            HKEY h = nullptr;
            LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, c.key, 0, KEY_READ, &h);
            // rc ends as the open's result when the key is missing, or as the query's when it
            // opens, so either kind of miss gives ERROR_FILE_NOT_FOUND.
            if (rc == ERROR_SUCCESS) {
                DWORD v = 0, size = 4;
                rc = RegQueryValueExW(h, c.value, nullptr, nullptr, (LPBYTE)&v, &size);
                RegCloseKey(h);
            }
            EXPECT_EQ(rc, c.want);
        }
        // Creating under another spelling opens the key that is there.
        HKEY again = nullptr;
        DWORD disp = 0;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\ärzte", 0, nullptr, 0, KEY_READ,
                                  nullptr, &again, &disp),
                  ERROR_SUCCESS);
        // An existing key was opened under another spelling, not created beside it.
        EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
        RegCloseKey(again);
        // The registry is reloaded after each pass; the reload after the first pass makes the
        // second pass read from the file.
        Standin_RegistryReload(); // the second pass reads the file back
    }
    Standin_SetSystemRoot(nullptr);
}

TEST(CaselessNames, PrintersAndFormsMatchUnderAnySpelling) {
    qt::PrinterFixture fx;
    ASSERT_TRUE(Standin_AddPrinter(u"Drucker Ölmühle", fx.driverName().c_str(),
                                   qt::W(fx.model().mainName).c_str(), u"LPT2:"));
    // A second printer whose name differs only in case is refused as a duplicate.
    EXPECT_FALSE(Standin_AddPrinter(u"DRUCKER ÖLMÜHLE", fx.driverName().c_str(),
                                    qt::W(fx.model().mainName).c_str(), u"LPT2:"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRINTER_ALREADY_EXISTS);

    HANDLE p = nullptr;
    std::u16string upper = u"DRUCKER ÖLMÜHLE";
    ASSERT_TRUE(OpenPrinterW(upper.data(), &p, nullptr));
    ClosePrinter(p);
    std::u16string other = u"Drucker Olmuhle";
    // A name that differs in letters ("O" for "Ö", "u" for "ü") opens nothing.
    EXPECT_FALSE(OpenPrinterW(other.data(), &p, nullptr));

    HANDLE h = fx.open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    // Sizes are in thousandths of a millimetre, so this form is 300 by 400 mm.
    FORM_INFO_1W form{
        FORM_USER, const_cast<LPWSTR>(u"Übergröße Ä"), {300000, 400000}, {0, 0, 300000, 400000}};
    ASSERT_TRUE(AddFormW(h, 1, (LPBYTE)&form));
    FORM_INFO_1W dup = form;
    dup.pName = const_cast<LPWSTR>(u"ÜBERGRÖßE ä");
    // A form name that differs only in case is refused with ERROR_FILE_EXISTS.
    EXPECT_FALSE(AddFormW(h, 1, (LPBYTE)&dup));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);

    std::vector<BYTE> buf(512);
    DWORD needed = 0;
    std::u16string lower = u"übergröße ä";
    // A lower-case lookup finds the form, and the form comes back with the name as it was added.
    ASSERT_TRUE(GetFormW(h, lower.data(), 1, buf.data(), (DWORD)buf.size(), &needed));
    auto* got = reinterpret_cast<FORM_INFO_1W*>(buf.data());
    EXPECT_EQ(std::u16string(got->pName), u"Übergröße Ä");
    std::u16string plain = u"Ubergroße A";
    // Different letters find no form.
    EXPECT_FALSE(GetFormW(h, plain.data(), 1, buf.data(), (DWORD)buf.size(), &needed));
    std::u16string del = u"ÜBERGRÖßE Ä";
    // A delete through yet another spelling removes the form that was added.
    EXPECT_TRUE(DeleteFormW(h, del.data()));
    ClosePrinter(h);
}
