// Data resources: lookup by numbers, names and "#n", sizes and data, the
// errors Windows gives, and the engine's lookup in a loaded driver file.
#include "test_support.h"

#include "win/kernel32.h"
#include "win/win32k.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Maps a test library name to its built file, e.g. "qova_test_resmod" to buildDir() +
// "/lib/libqova_test_resmod.so", which is then passed to LoadLibraryW in wide form.
std::string fixture(const char* name) {
    return qt::buildDir() + "/lib/lib" + name + ".so";
}

// Holds a loaded module for one test. The destructor frees it only when the load succeeded, so a
// test whose ASSERT on h fails still unwinds without calling FreeLibrary on null.
struct Loaded {
    HMODULE h;
    explicit Loaded(const char* name) : h(LoadLibraryW(qt::W(fixture(name)).c_str())) {}
    ~Loaded() {
        if (h) FreeLibrary(h);
    }
};

// Yields an empty vector when the resource is not found and when its data cannot be locked.
// Otherwise it copies exactly SizeofResource bytes from the locked data.
std::vector<BYTE> bytesOf(HMODULE m, LPCWSTR name, LPCWSTR type) {
    HRSRC r = FindResourceW(m, name, type);
    if (!r) return {};
    auto* p = (const BYTE*)LockResource(LoadResource(m, r));
    if (!p) return {};
    return std::vector<BYTE>(p, p + SizeofResource(m, r));
}

} // namespace

TEST(Resources, FoundByNumberNameAndHashForm) {
    Loaded mod("qova_test_resmod");
    ASSERT_NE(mod.h, nullptr);
    // The same resources are reached as integers and as "#n" strings, e.g. MAKEINTRESOURCEW(6) and
    // u"#6". A string type matches whatever the case of its letters, so "RCWM" and "rcwm" are one
    // type holding entries 256 and 257.
    struct Case {
        LPCWSTR name;
        LPCWSTR type;
        std::vector<BYTE> data;
    } cases[] = {
        {MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(260), {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {u"#6", u"#260", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {MAKEINTRESOURCEW(256), u"RCWM", {0x56}},
        {MAKEINTRESOURCEW(257), u"rcwm", {0x57, 0x57}},
        {u"#5000", u"UILOGFONT", {0xF0, 0x0F, 0xF0}},
        {MAKEINTRESOURCEW(5000), u"UiLogFont", {0xF0, 0x0F, 0xF0}},
        {u"SAMPLE", RT_RCDATA, {'n', 'a', 'm', 'e', 'd'}},
    };
    for (const Case& c : cases) {
        // Integer ids are printed as numbers, because an IS_INTRESOURCE value is not a string that
        // could be converted.
        SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::to_string((uintptr_t)c.name) : qt::U8(c.name));
        EXPECT_EQ(bytesOf(mod.h, c.name, c.type), c.data);
    }
    // An empty resource is found, with a size of 0 and data to point at.
    HRSRC r = FindResourceW(mod.h, MAKEINTRESOURCEW(1), RT_RCDATA);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(SizeofResource(mod.h, r), 0u);
    // Even with a size of 0, the locked data is a non-null pointer.
    EXPECT_NE(LockResource(LoadResource(mod.h, r)), nullptr);
}

TEST(Resources, MissingResourcesGiveWindowsErrors) {
    Loaded mod("qova_test_resmod");
    Loaded noTable("qova_test_nores");
    ASSERT_NE(mod.h, nullptr);
    ASSERT_NE(noTable.h, nullptr);
    // The address of this local int serves as a handle that names no loaded module.
    int notAModule = 0;
    struct Case {
        HMODULE module;
        LPCWSTR name;
        LPCWSTR type;
        DWORD error;
    } cases[] = {
        {mod.h, MAKEINTRESOURCEW(258), u"RCWM", ERROR_RESOURCE_NAME_NOT_FOUND}, // ends a list
        {mod.h, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(261), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {mod.h, MAKEINTRESOURCEW(6), u"RCWMX", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {mod.h, u"#5000x", u"UILOGFONT", ERROR_RESOURCE_NAME_NOT_FOUND},
        {mod.h, u"#70000", u"UILOGFONT", ERROR_RESOURCE_NAME_NOT_FOUND}, // beyond 16 bits
        {mod.h, u"#", u"UILOGFONT", ERROR_RESOURCE_NAME_NOT_FOUND},
        {mod.h, u"5000", u"UILOGFONT", ERROR_RESOURCE_NAME_NOT_FOUND}, // a name, not a number
        // The dependency's table is not the module's own.
        {noTable.h, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(260), ERROR_RESOURCE_DATA_NOT_FOUND},
        {nullptr, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(260), ERROR_MOD_NOT_FOUND},
        {(HMODULE)&notAModule, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(260), ERROR_MOD_NOT_FOUND},
        {mod.h, nullptr, MAKEINTRESOURCEW(260), ERROR_INVALID_PARAMETER},
        {mod.h, MAKEINTRESOURCEW(6), nullptr, ERROR_INVALID_PARAMETER},
    };
    // Each case clears the last error first, so a code left by the previous case cannot pass for
    // this one. The i in the message names the failing case.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SetLastError(0);
        EXPECT_EQ(FindResourceW(cases[i].module, cases[i].name, cases[i].type), nullptr) << i;
        EXPECT_EQ(GetLastError(), cases[i].error) << i;
    }
}

TEST(Resources, HandlesOfAnotherModuleAreRefused) {
    Loaded mod("qova_test_resmod");
    Loaded noTable("qova_test_nores");
    HRSRC r = FindResourceW(mod.h, MAKEINTRESOURCEW(256), u"RCWM");
    ASSERT_NE(r, nullptr);
    // A size of 1 confirms that r is a real entry before the bad handles are made from it.
    EXPECT_EQ(SizeofResource(mod.h, r), 1u);

    // Inside the table but not at an entry, past its end, or with the wrong module.
    auto* inside = (HRSRC)((BYTE*)r + 1);
    // This points 64 KiB past the entry, beyond the end of the table.
    auto* past = (HRSRC)((BYTE*)r + 64 * 1024);
    for (auto [module, res] : {std::pair{mod.h, inside}, std::pair{mod.h, past},
                               std::pair{noTable.h, r}, std::pair{mod.h, (HRSRC) nullptr}}) {
        SetLastError(0);
        EXPECT_EQ(LoadResource(module, res), nullptr);
        EXPECT_EQ(SizeofResource(module, res), 0u);
        // The test checks only that some error is set, not which one.
        EXPECT_NE(GetLastError(), 0u);
    }
}

TEST(Resources, EngineFindsResourcesOfALoadedDriverFile) {
    std::u16string path = qt::W(fixture("qova_test_resmod"));
    HANDLE h = EngLoadModule(path.data());
    ASSERT_NE(h, nullptr);
    // The size is preset to 99 to show that EngFindResource writes it: 9 on success and 0 when the
    // resource is not found.
    ULONG size = 99;
    auto* p = (const BYTE*)EngFindResource(h, 6, 260, &size);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(size, 9u);
    EXPECT_EQ(std::vector<BYTE>(p, p + size), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    size = 99;
    EXPECT_EQ(EngFindResource(h, 7, 260, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EngFreeModule(h);

    // A data file has no resources; a freed or foreign handle none either.
    qt::TempDir dir;
    qt::writeFile(dir.file("data.bin"), {1, 2, 3});
    std::u16string dataPath = qt::W(dir.file("data.bin"));
    // A three-byte file in no module format still loads into a handle, but that handle finds no
    // resources.
    HANDLE d = EngLoadModule(dataPath.data());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(EngFindResource(d, 6, 260, &size), nullptr);
    EngFreeModule(d);
    // h was freed above, so it finds nothing.
    EXPECT_EQ(EngFindResource(h, 6, 260, &size), nullptr);
    // A null handle together with a null size pointer also yields null.
    EXPECT_EQ(EngFindResource(nullptr, 6, 260, nullptr), nullptr);
}
