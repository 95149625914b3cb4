// LoadStringW: Windows' copy, truncation and pointer rules over a module's
// string table; missing strings read as empty texts.
#include "test_support.h"

#include "win/kernel32.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Module {
    HMODULE h = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqova_test_resmod.so").c_str());
    ~Module() {
        if (h) FreeLibrary(h);
    }
};

const std::u16string kCafe = u"Caf\u00e9 \U0001F5A8";

} // namespace

TEST(LoadString, CopiesAtMostSizeMinusOneAndTerminates) {
    Module m;
    ASSERT_NE(m.h, nullptr);
    struct Case {
        UINT id;
        int size;
        std::u16string text;
    } cases[] = {
        {1, 64, u"One"},
        {1, 4, u"One"}, // exactly fits with its terminator
        {1, 3, u"On"},  // one short: truncated
        {1, 1, u""},    // room for the terminator only
        {16, 64, u"Sixteen"},
        {17, 64, kCafe},
        {17, 7, kCafe.substr(0, 6)}, // may split a surrogate pair, as Windows does
        {300, 11, u"abcdefghij"},
        {0xFFFF, 64, u"Last"},
        {0x10001, 64, u"One"}, // the high word of the id is ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << "/" << c.size);
        WCHAR buf[80];
        std::fill(std::begin(buf), std::end(buf), u'#');
        EXPECT_EQ(LoadStringW(m.h, c.id, buf, c.size), (int)c.text.size());
        EXPECT_EQ(std::u16string(buf), c.text);
        EXPECT_EQ(buf[c.size], u'#'); // nothing written past the size given
    }
}

TEST(LoadString, SizeZeroGivesAReadOnlyPointerToTheText) {
    Module m;
    const WCHAR* p = nullptr;
    EXPECT_EQ(LoadStringW(m.h, 300, (LPWSTR)&p, 0), 26);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::u16string(p, 26), u"abcdefghijklmnopqrstuvwxyz");
    const WCHAR* again = nullptr;
    LoadStringW(m.h, 300, (LPWSTR)&again, 0);
    EXPECT_EQ(p, again); // the module's own text, not a copy

    const WCHAR* missing = u"stale";
    EXPECT_EQ(LoadStringW(m.h, 3, (LPWSTR)&missing, 0), 0);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing[0], u'\0');
}

TEST(LoadString, MissingStringsAreEmptyWithTheReasonInTheLastError) {
    Module m;
    HMODULE noTable = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqova_test_nores.so").c_str());
    ASSERT_NE(noTable, nullptr);
    int notAModule = 0;
    struct Case {
        HMODULE module;
        UINT id;
        DWORD error;
    } cases[] = {
        {m.h, 3, ERROR_RESOURCE_NAME_NOT_FOUND},
        {m.h, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {m.h, 2, ERROR_RESOURCE_NAME_NOT_FOUND}, // stored empty
        {m.h, 0xFFFE, ERROR_RESOURCE_NAME_NOT_FOUND},
        {noTable, 1, ERROR_RESOURCE_DATA_NOT_FOUND}, // its dependency's table is not its own
        {nullptr, 1, ERROR_MOD_NOT_FOUND},
        {(HMODULE)&notAModule, 1, ERROR_MOD_NOT_FOUND},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        WCHAR buf[8] = {u'x', u'y', u'z'};
        SetLastError(0);
        EXPECT_EQ(LoadStringW(cases[i].module, cases[i].id, buf, 8), 0) << i;
        EXPECT_EQ(buf[0], u'\0') << i;
        EXPECT_EQ(GetLastError(), cases[i].error) << i;
    }
    FreeLibrary(noTable);

    SetLastError(0);
    EXPECT_EQ(LoadStringW(m.h, 1, nullptr, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    WCHAR buf[4] = {u'x'};
    EXPECT_EQ(LoadStringW(m.h, 1, buf, -1), 0);
    EXPECT_EQ(buf[0], u'x');
}
