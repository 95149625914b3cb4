// Module loading: paths mapped into the system root, Windows-like results and
// last errors, reference counts.
#include "test_support.h"

#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The host path of the built kernel32 library, used both to load it directly and as the target of
// links in a test root.
std::string kernel32Path() {
    return qt::buildDir() + "/lib/libkernel32.so";
}

// A fresh system root whose system32 holds `name` as a link to kernel32.
struct RootWithModule {
    qt::TempDir dir;
    // The system root is global state, so the destructor sets it back to nullptr; otherwise later
    // tests would resolve Windows paths into a deleted directory.
    explicit RootWithModule(const std::string& name) {
        fs::create_directories(dir.path() + "/system32");
        fs::create_symlink(kernel32Path(), dir.path() + "/system32/" + name);
        Standin_SetSystemRoot(dir.path().c_str());
    }
    ~RootWithModule() { Standin_SetSystemRoot(nullptr); }
};

} // namespace

TEST(Modules, HostPathLoadsAndBindsByName) {
    // An absolute host path loads as given, with no mapping into the system root.
    HMODULE m = LoadLibraryW(qt::W(kernel32Path()).c_str());
    ASSERT_NE(m, nullptr);
    // The export found by name is the very function this test links.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(m, "GetLastError")),
              reinterpret_cast<void*>(&GetLastError));

    SetLastError(0);
    EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    SetLastError(0);
    // A lookup by ordinal 7 finds nothing here and sets the same error as a missing name.
    EXPECT_EQ(GetProcAddress(m, (LPCSTR)(uintptr_t)7), nullptr); // ordinal
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(Modules, WindowsPathsMapIntoTheRootCaselessly) {
    RootWithModule root("QovaTest.dll");
    // The link is spelt "QovaTest.dll", yet this spelling matches it; every path component is
    // compared without case.
    HMODULE a = LoadLibraryW(u"C:\\WINDOWS\\SYSTEM32\\qovatest.DLL");
    ASSERT_NE(a, nullptr);
    // Forward slashes and a lower-case drive letter give the same module, so the handle is equal
    // and one more reference is counted.
    HMODULE b = LoadLibraryW(u"c:/windows/system32/QOVATEST.dll");
    EXPECT_EQ(a, b);
    // A bare name is found in the system directory.
    HMODULE c = LoadLibraryW(u"qovatest.dll");
    // A bare name is looked up in system32, which gives the same module a third time.
    EXPECT_EQ(a, c);
    EXPECT_NE(GetProcAddress(a, "GlobalAlloc"), nullptr);
    // Three loads need three frees, and each of them succeeds.
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_TRUE(FreeLibrary(c));
}

TEST(Modules, AnsiPathsUseTheSystemCodePage) {
    RootWithModule root("Caf\xc3\xa9.dll"); // UTF-8 on the host
    // The code page is set before LoadLibraryA, because the ANSI path is converted to wide
    // characters when the call is made.
    Standin_SetAnsiCodePage(1252);
    HMODULE m = LoadLibraryA("C:\\WINDOWS\\system32\\caf\xe9.dll"); // 1252 e-acute
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(Modules, FailuresGiveWindowsErrors) {
    qt::TempDir dir;
    // A file that exists but holds no ELF image fails as a bad format, not as a missing module.
    qt::writeFile(dir.file("text.dll"), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'E', 'L', 'F'});
    // A directory with a module's name counts as not found.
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
        // The error is cleared before each case, so the value checked comes from this call alone;
        // the path is printed on failure.
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(c.path.c_str()), nullptr) << qt::U8(c.path);
        EXPECT_EQ(GetLastError(), c.error) << qt::U8(c.path);
    }
    SetLastError(0);
    // A null path fails like an empty one, with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    Standin_SetSystemRoot(nullptr);
}

TEST(Modules, ReferencesAreCountedAndStaleHandlesRefused) {
    HMODULE a = LoadLibraryW(qt::W(kernel32Path()).c_str());
    // The ANSI and wide spellings of one host path give one module, holding two references.
    HMODULE b = LoadLibraryA(kernel32Path().c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a, b);
    EXPECT_TRUE(FreeLibrary(a));
    // One reference is still held, so exports can still be found.
    EXPECT_NE(GetProcAddress(a, "GetLastError"), nullptr); // one reference left
    EXPECT_TRUE(FreeLibrary(a));

    SetLastError(0);
    // The count is already zero, so a third free fails with ERROR_MOD_NOT_FOUND.
    EXPECT_FALSE(FreeLibrary(a));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(a, "GetLastError"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);

    int notAModule = 0;
    EXPECT_FALSE(FreeLibrary(nullptr));
    // The address of a local int was never returned by a load, and both calls refuse it.
    EXPECT_FALSE(FreeLibrary((HMODULE)&notAModule));
    EXPECT_EQ(GetProcAddress((HMODULE)&notAModule, "GetLastError"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "GetLastError"), nullptr);
}

TEST(Modules, ExportsOfDependenciesAreNotTheModulesOwn) {
    // win32k links kernel32, yet exports nothing of it.
    HMODULE k = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libwin32k.so").c_str());
    ASSERT_NE(k, nullptr);
    // EngAllocMem is win32k's own export, so the lookup finds it.
    EXPECT_NE(GetProcAddress(k, "EngAllocMem"), nullptr);
    SetLastError(0);
    // The same name that kernel32's handle yields (see WindowsPathsMapIntoTheRootCaselessly) is
    // not found through win32k's handle.
    EXPECT_EQ(GetProcAddress(k, "GlobalAlloc"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(k));
}

namespace {
// Gives an empty string when the call fails (0) or when the name is truncated; a truncated call
// returns the buffer size (see FileNameSizeRules), so only n < MAX_PATH is whole.
std::u16string moduleName(HMODULE m) {
    WCHAR buf[MAX_PATH];
    DWORD n = GetModuleFileNameW(m, buf, MAX_PATH);
    return n && n < MAX_PATH ? std::u16string(buf, n) : std::u16string();
}
} // namespace

TEST(Modules, FileNamesAreWindowsPathsInsideTheRoot) {
    RootWithModule root("QovaTest.dll");
    HMODULE m = LoadLibraryW(u"c:\\windows\\SYSTEM32\\qovatest.dll");
    ASSERT_NE(m, nullptr);
    // The spelling on disk, not the one asked with.
    EXPECT_EQ(moduleName(m), u"C:\\WINDOWS\\system32\\QovaTest.dll");
    EXPECT_TRUE(FreeLibrary(m));

    // drive_d under the root is what D: maps to.
    fs::create_directories(root.dir.path() + "/drive_d/drivers");
    fs::create_symlink(kernel32Path(), root.dir.path() + "/drive_d/drivers/k.dll");
    m = LoadLibraryW(u"D:\\Drivers\\K.DLL");
    ASSERT_NE(m, nullptr);
    // Each component of the result takes its spelling on disk: "Drivers" becomes "drivers" and
    // "K.DLL" becomes "k.dll".
    EXPECT_EQ(moduleName(m), u"D:\\drivers\\k.dll");
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(Modules, FileNamesOutsideTheRootAreHostPathsThatLoadAgain) {
    HMODULE m = LoadLibraryW(qt::W(kernel32Path()).c_str());
    ASSERT_NE(m, nullptr);
    std::u16string name = moduleName(m);
    // canonical resolves links and relative parts, so the test compares against the real host
    // file, with its slashes turned into backslashes.
    std::string host = fs::canonical(kernel32Path()).string();
    std::u16string expect = qt::W(host);
    for (auto& c : expect)
        if (c == u'/') c = u'\\';
    EXPECT_EQ(name, expect);
    // Cut after the last backslash and append a neighbour's name, as drivers do.
    std::u16string neighbour = name.substr(0, name.rfind(u'\\') + 1) + u"libwin32k.so";
    HMODULE w = LoadLibraryW(neighbour.c_str());
    EXPECT_NE(w, nullptr);
    EXPECT_NE(GetProcAddress(w, "EngAllocMem"), nullptr);
    FreeLibrary(w);
    // Loading the reported backslash form of a host path gives back the module already loaded.
    HMODULE again = LoadLibraryW(name.c_str());
    EXPECT_EQ(again, m);
    FreeLibrary(again);

    // The program itself.
    std::u16string self = moduleName(nullptr);
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.substr(self.rfind(u'\\') + 1), u"platform_modules_test");
    // The reference taken by `again` was freed above, so this frees the one taken at the start.
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(Modules, FileNameSizeRules) {
    HMODULE m = LoadLibraryW(qt::W(kernel32Path()).c_str());
    ASSERT_NE(m, nullptr);
    std::u16string full = moduleName(m);
    // At least five characters, so the size-3 case truncates in the middle of the name.
    ASSERT_GT(full.size(), 4u);
    const DWORD len = (DWORD)full.size();
    struct Case {
        DWORD size;
        DWORD result;
        // The error is checked after SetLastError(0), so 0 means the call set no error.
        DWORD error; // 0: left as it was
        std::u16string text;
    } cases[] = {
        {len + 1, len, 0, full},
        {len, len, ERROR_INSUFFICIENT_BUFFER, full.substr(0, len - 1)},
        {3, 3, ERROR_INSUFFICIENT_BUFFER, full.substr(0, 2)},
        {1, 1, ERROR_INSUFFICIENT_BUFFER, u""},
    };
    for (const Case& c : cases) {
        // The buffer is filled with '#' past c.size, so the check below can see that nothing was
        // written beyond the size given.
        std::vector<WCHAR> buf(len + 8, u'#');
        SetLastError(0);
        // When the name fits, the result is its length without the terminator; otherwise the
        // result is the size given, with size - 1 characters and a terminator written (for len 40
        // and size 40: 39 characters).
        EXPECT_EQ(GetModuleFileNameW(m, buf.data(), c.size), c.result) << c.size;
        EXPECT_EQ(GetLastError(), c.error) << c.size;
        EXPECT_EQ(std::u16string(buf.data()), c.text) << c.size;
        EXPECT_EQ(buf[c.size], u'#') << c.size;
    }
    SetLastError(0);
    WCHAR untouched = u'#';
    // A size of 0 writes nothing, not even a terminator, and returns 0.
    EXPECT_EQ(GetModuleFileNameW(m, &untouched, 0), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(untouched, u'#');
    EXPECT_TRUE(FreeLibrary(m));

    // A freed or foreign module has no name.
    WCHAR buf[MAX_PATH];
    SetLastError(0);
    // m was freed above, so its handle yields no name.
    EXPECT_EQ(GetModuleFileNameW(m, buf, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
}
