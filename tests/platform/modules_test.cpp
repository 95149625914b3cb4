// Module loading: paths mapped into the system root, Windows-like results and
// last errors, reference counts.
#include "test_support.h"

#include "win/kernel32.h"
#include "win/standin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string kernel32Path() {
    return qt::buildDir() + "/lib/libkernel32.so";
}

// A fresh system root whose system32 holds `name` as a link to kernel32.
struct RootWithModule {
    qt::TempDir dir;
    explicit RootWithModule(const std::string& name) {
        fs::create_directories(dir.path() + "/system32");
        fs::create_symlink(kernel32Path(), dir.path() + "/system32/" + name);
        Standin_SetSystemRoot(dir.path().c_str());
    }
    ~RootWithModule() { Standin_SetSystemRoot(nullptr); }
};

} // namespace

TEST(Modules, HostPathLoadsAndBindsByName) {
    HMODULE m = LoadLibraryW(qt::W(kernel32Path()).c_str());
    ASSERT_NE(m, nullptr);
    // The export found by name is the very function this test links.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(m, "GetLastError")),
              reinterpret_cast<void*>(&GetLastError));

    SetLastError(0);
    EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(m, (LPCSTR)(uintptr_t)7), nullptr); // ordinal
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(Modules, WindowsPathsMapIntoTheRootCaselessly) {
    RootWithModule root("QovaTest.dll");
    HMODULE a = LoadLibraryW(u"C:\\WINDOWS\\SYSTEM32\\qovatest.DLL");
    ASSERT_NE(a, nullptr);
    HMODULE b = LoadLibraryW(u"c:/windows/system32/QOVATEST.dll");
    EXPECT_EQ(a, b);
    // A bare name is found in the system directory.
    HMODULE c = LoadLibraryW(u"qovatest.dll");
    EXPECT_EQ(a, c);
    EXPECT_NE(GetProcAddress(a, "GlobalAlloc"), nullptr);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_TRUE(FreeLibrary(c));
}

TEST(Modules, AnsiPathsUseTheSystemCodePage) {
    RootWithModule root("Caf\xc3\xa9.dll"); // UTF-8 on the host
    Standin_SetAnsiCodePage(1252);
    HMODULE m = LoadLibraryA("C:\\WINDOWS\\system32\\caf\xe9.dll"); // 1252 e-acute
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(Modules, FailuresGiveWindowsErrors) {
    qt::TempDir dir;
    qt::writeFile(dir.file("text.dll"), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'E', 'L', 'F'});
    fs::create_directories(dir.file("folder.dll"));
    Standin_SetSystemRoot(dir.path().c_str());

    struct Case {
        std::u16string path;
        DWORD error;
    } cases[] = {
        {qt::W(dir.file("missing.dll")), ERROR_MOD_NOT_FOUND},
        {u"C:\\WINDOWS\\system32\\missing.dll", ERROR_MOD_NOT_FOUND},
        {u"missing.dll", ERROR_MOD_NOT_FOUND},
        // A bare name never reaches the host's library path.
        {u"libc.so.6", ERROR_MOD_NOT_FOUND},
        {qt::W(dir.file("folder.dll")), ERROR_MOD_NOT_FOUND},
        {qt::W(dir.file("text.dll")), ERROR_BAD_EXE_FORMAT},
        {u"", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(c.path.c_str()), nullptr) << qt::U8(c.path);
        EXPECT_EQ(GetLastError(), c.error) << qt::U8(c.path);
    }
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    Standin_SetSystemRoot(nullptr);
}

TEST(Modules, ReferencesAreCountedAndStaleHandlesRefused) {
    HMODULE a = LoadLibraryW(qt::W(kernel32Path()).c_str());
    HMODULE b = LoadLibraryA(kernel32Path().c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a, b);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_NE(GetProcAddress(a, "GetLastError"), nullptr); // one reference left
    EXPECT_TRUE(FreeLibrary(a));

    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(a));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(a, "GetLastError"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);

    int notAModule = 0;
    EXPECT_FALSE(FreeLibrary(nullptr));
    EXPECT_FALSE(FreeLibrary((HMODULE)&notAModule));
    EXPECT_EQ(GetProcAddress((HMODULE)&notAModule, "GetLastError"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "GetLastError"), nullptr);
}
