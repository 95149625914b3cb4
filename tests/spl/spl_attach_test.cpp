// Attach and detach: the helper libraries come from the directory the
// library was loaded from, by the names of its string table; a library or an
// entry point that is missing leaves its pointers null. The library itself
// exports the spooler hooks and nothing else of its code.
#include "printer_fixture.h"

#include "spl/spl_helpers.h"

#include "win/dllentry.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string lib(const std::string& name) {
    return qt::buildDir() + "/lib/" + name;
}

// Whether the process has the build's library loaded, whoever loaded it.
bool loaded(const std::string& name) {
    void* h = dlopen(lib(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

struct Attach : ::testing::Test {
    qt::PrinterFixture fx;
    HMODULE spl = nullptr;

    // libqovaspl.so in the driver directory, with `helpers` beside it as
    // {name in the directory, library it links to}.
    void install(std::initializer_list<std::pair<std::string, std::string>> helpers) {
        fs::create_symlink(lib("libqovaspl.so"), fx.driverDir() + "/libqovaspl.so");
        for (const auto& [name, target] : helpers)
            fs::create_symlink(lib(target), fx.driverDir() + "/" + name);
        spl = LoadLibraryW(u"C:\\WINDOWS\\system32\\spool\\DRIVERS\\W32X86\\2\\libqovaspl.so");
        ASSERT_NE(spl, nullptr);
    }
    void TearDown() override {
        if (spl) {
            DllEntryPoint(spl, DLL_PROCESS_DETACH, nullptr);
            FreeLibrary(spl);
        }
    }
};

// The shipped library as the spooler loads it: its own entry point loads the
// helpers from its directory and frees them when it is unloaded.
TEST(AttachShipped, TheLoaderAttachLoadsTheHelpersBesideItAndTheUnloadFreesThem) {
    const char* const helpers[] = {"libqovadlut.so", "libqovajpeg.so", "libqovaimg.so",
                                   "libqovanet.so"};
    for (const char* name : helpers)
        ASSERT_FALSE(loaded(name)) << name;
    {
        qt::PrinterFixture fx;
        // The JPEG engine only on the system path: not the library's own.
        fs::create_directories(fx.root() + "/system32");
        fs::create_symlink(lib("libqovajpeg.so"), fx.root() + "/system32/libqovajpeg.so");
        fs::create_symlink(lib("libqovaspl.so"), fx.driverDir() + "/libqovaspl.so");
        for (const char* name : {"libqovadlut.so", "libqovaimg.so", "libqovanet.so"})
            fs::create_symlink(lib(name), fx.driverDir() + "/" + name);
        HMODULE spl =
            LoadLibraryW(u"C:\\WINDOWS\\system32\\spool\\DRIVERS\\W32X86\\2\\libqovaspl.so");
        ASSERT_NE(spl, nullptr);
        EXPECT_TRUE(loaded("libqovadlut.so"));
        EXPECT_TRUE(loaded("libqovaimg.so"));
        EXPECT_TRUE(loaded("libqovanet.so"));
        EXPECT_FALSE(loaded("libqovajpeg.so"));
        EXPECT_TRUE(FreeLibrary(spl));
    }
    for (const char* name : helpers)
        EXPECT_FALSE(loaded(name)) << name;
}

// Which entry points the attach binds: the spool side's own entry point,
// linked into this suite, run for the shipped library's instance (its
// pointers are not visible outside the shipped library).
TEST_F(Attach, HelpersPresentAreBoundByName) {
    install({{"libqovadlut.so", "libqovadlut.so"},
             {"libqovajpeg.so", "libqovajpeg.so"},
             {"libqovaimg.so", "libqovaimg.so"},
             {"libqovanet.so", "libqovanet.so"}});
    ASSERT_TRUE(DllEntryPoint(spl, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(hInst, spl);
    EXPECT_NE(hDllModuleDlut, nullptr);
    EXPECT_NE(gpfnIsSupportMMX, nullptr);
    EXPECT_NE(gpfnIsSupportCPUID, nullptr);
    EXPECT_NE(gpfnDLUTFunc, nullptr);
    EXPECT_NE(gpfnDLUTFuncMMX, nullptr);
    EXPECT_NE(hDllModuleJpeg, nullptr);
    EXPECT_NE(gpfnJVXZJC, nullptr);
    EXPECT_NE(hDllModuleImg, nullptr);
    EXPECT_NE(gpfnTPE_LoadTPE32, nullptr);
    EXPECT_NE(gpfnTPE_FreeTPE32, nullptr);
    EXPECT_NE(gpfnTPE_ColorConvert32, nullptr);
    EXPECT_NE(gpfnTPE_CreateParam32, nullptr);
    EXPECT_NE(gpfnTPE_DeleteParam32, nullptr);
    EXPECT_NE(gpfnTPE_CreateParam_Begin32, nullptr);
    EXPECT_NE(gpfnTPE_CreateParam_End32, nullptr);
    // The bound functions are the libraries' own.
    EXPECT_EQ(reinterpret_cast<void*>(gpfnJVXZJC),
              reinterpret_cast<void*>(GetProcAddress(hDllModuleJpeg, "JVXZJC")));
    EXPECT_NE(hDllModuleNet, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(gpfnJvGetIpAddress),
              reinterpret_cast<void*>(GetProcAddress(hDllModuleNet, "JvGetIpAddress")));

    ASSERT_TRUE(DllEntryPoint(spl, DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(hDllModuleDlut, nullptr);
    EXPECT_EQ(hDllModuleJpeg, nullptr);
    EXPECT_EQ(hDllModuleImg, nullptr);
    EXPECT_EQ(hDllModuleNet, nullptr);
    EXPECT_EQ(gpfnJvGetIpAddress, nullptr);
    EXPECT_EQ(gpfnDLUTFunc, nullptr);
    EXPECT_EQ(gpfnJVXZJC, nullptr);
    EXPECT_EQ(gpfnTPE_LoadTPE32, nullptr);
}

// Helpers on the system search path are not the library's own.
TEST_F(Attach, HelpersAbsentLeaveEveryFeatureOff) {
    fs::create_directories(fx.root() + "/system32");
    for (const char* name : {"libqovadlut.so", "libqovajpeg.so", "libqovaimg.so", "libqovanet.so"})
        fs::create_symlink(lib(name), fx.root() + "/system32/" + name);
    install({});
    EXPECT_TRUE(DllEntryPoint(spl, DLL_PROCESS_ATTACH, nullptr));
    for (HMODULE m : {hDllModuleDlut, hDllModuleJpeg, hDllModuleImg, hDllModuleNet})
        EXPECT_EQ(m, nullptr);
    EXPECT_EQ(gpfnIsSupportMMX, nullptr);
    EXPECT_EQ(gpfnDLUTFunc, nullptr);
    EXPECT_EQ(gpfnJVXZJC, nullptr);
    EXPECT_EQ(gpfnTPE_LoadTPE32, nullptr);
    EXPECT_EQ(gpfnJvGetIpAddress, nullptr);
}

// A library under a helper's name that lacks its entry points loads, and its
// pointers stay null; the others are unaffected.
TEST_F(Attach, MissingEntryPointsSwitchOnlyTheirFeatureOff) {
    install({{"libqovadlut.so", "libqovajpeg.so"}, {"libqovajpeg.so", "libqovajpeg.so"}});
    EXPECT_TRUE(DllEntryPoint(spl, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_NE(hDllModuleDlut, nullptr);
    EXPECT_EQ(gpfnIsSupportMMX, nullptr);
    EXPECT_EQ(gpfnIsSupportCPUID, nullptr);
    EXPECT_EQ(gpfnDLUTFunc, nullptr);
    EXPECT_EQ(gpfnDLUTFuncMMX, nullptr);
    EXPECT_NE(gpfnJVXZJC, nullptr);
}

TEST_F(Attach, TheLibraryExportsTheHooksOnly) {
    install({});
    for (const char* hook : {"DrvSplStartDoc", "DrvSplWritePrinter", "DrvSplStartPage",
                             "DrvSplEndPage", "DrvSplEndDoc", "DrvSplAbort", "DrvSplClose"})
        EXPECT_NE(GetProcAddress(spl, hook), nullptr) << hook;
    for (const char* inner : {"PutData", "GetData", "Parser", "DllEntryPoint", "gpfnJVXZJC",
                              "_Z7PutDataP12XlComContextPKvj", "MakeXLdata_RLE"})
        EXPECT_EQ(GetProcAddress(spl, inner), nullptr) << inner;
}

} // namespace
