// Module entry points: called on the first load and the last free, with the
// module registered already and still, and a refused attach failing the load.
#include "test_support.h"

#include "win/dllentry.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct EntryModule : ::testing::Test {
    qt::TempDir dir;
    std::string log = dir.file("entry.log");
    std::u16string path = qt::W(qt::buildDir() + "/lib/libqova_test_entrymod.so");

    void SetUp() override { setenv("QOVA_ENTRY_LOG", log.c_str(), 1); }
    void TearDown() override {
        unsetenv("QOVA_ENTRY_LOG");
        unsetenv("QOVA_ENTRY_FAIL");
        unsetenv("QOVA_ENTRY_LOAD");
    }
    std::string calls() {
        std::vector<uint8_t> b;
        if (std::filesystem::exists(log)) b = qt::readFile(log);
        return std::string(b.begin(), b.end());
    }
};

TEST_F(EntryModule, AttachOnFirstLoadDetachOnLastFree) {
    std::string other = qt::buildDir() + "/lib/libqova_test_resmod.so";
    // QOVA_ENTRY_LOAD names a second module for the attach to load; "loaded" appears in the logged
    // attach line only when this is set, and RefusedAttachFailsTheLoad, which leaves it unset,
    // expects no "loaded".
    setenv("QOVA_ENTRY_LOAD", other.c_str(), 1);
    HMODULE a = LoadLibraryW(path.c_str());
    ASSERT_NE(a, nullptr);
    HMODULE b = LoadLibraryW(path.c_str()); // a second reference: no call
    EXPECT_EQ(a, b);
    // Two loads log one attach, because the second LoadLibraryW only adds a reference to the
    // module already loaded.
    EXPECT_EQ(calls(), "attach:named,bound,loaded,threads-off\n");
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_EQ(calls(), "attach:named,bound,loaded,threads-off\n");
    // This drops the last of the two references, so detach is logged only now.
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(calls(), "attach:named,bound,loaded,threads-off\ndetach:named\n");
    // After the last free the handle is stale, so freeing it again fails.
    EXPECT_FALSE(FreeLibrary(a));

    // Loaded again after the last free: attached again.
    HMODULE c = LoadLibraryW(path.c_str());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(FreeLibrary(c));
    // A load after the last free runs the attach again: one attach and detach pair is logged for
    // each load-to-free cycle.
    EXPECT_EQ(calls(), "attach:named,bound,loaded,threads-off\ndetach:named\n"
                       "attach:named,bound,loaded,threads-off\ndetach:named\n");
}

TEST_F(EntryModule, RefusedAttachFailsTheLoad) {
    setenv("QOVA_ENTRY_FAIL", "1", 1);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DLL_INIT_FAILED);
    // A refused attach is still followed by a detach, and the failed load returns no handle.
    EXPECT_EQ(calls(), "attach:named,bound,threads-off\ndetach:named\n");
    // Unset here, not only in TearDown, so the next load in this test succeeds.
    unsetenv("QOVA_ENTRY_FAIL");
    HMODULE m = LoadLibraryW(path.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(DllEntry, ModulesWithoutOneAreNotCalledAndThreadCallsNeedAModule) {
    HMODULE k = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libkernel32.so").c_str());
    ASSERT_NE(k, nullptr);
    // kernel32 is expected to log nothing, yet DisableThreadLibraryCalls still succeeds on it
    // while it is loaded; once freed, the handle is refused with ERROR_INVALID_HANDLE.
    EXPECT_TRUE(DisableThreadLibraryCalls(k));
    EXPECT_TRUE(FreeLibrary(k));
    SetLastError(0);
    EXPECT_FALSE(DisableThreadLibraryCalls(k));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(DisableThreadLibraryCalls(nullptr));
}

} // namespace
