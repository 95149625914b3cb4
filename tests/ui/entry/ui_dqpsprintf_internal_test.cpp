// The small wide formatter behind the job check's answer: its directives,
// and a buffer that is never overrun, a capacity of 0 included.
#include "test_support.h"

#include "ui/uires.h"
#include "entry/ui_internal.h"

#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using qt::U8;

// Fills 128 characters with 0x77 bytes, so each untouched character reads 0x7777, then formats
// with no module. With capacity 0 nothing is written, not even a terminator, so the buffer is not
// read back.
std::string format(DWORD capacity, DWORD* needed, DWORD* written, const WCHAR* fmt, ...) {
    WCHAR buf[128];
    std::memset(buf, 0x77, sizeof buf);
    va_list args;
    va_start(args, fmt);
    *written = DQPvsprintf(nullptr, buf, capacity, needed, fmt, args);
    va_end(args);
    // Nothing past the capacity is touched.
    for (DWORD i = capacity; i < 128; ++i)
        EXPECT_EQ(buf[i], 0x7777) << "character " << i << " of capacity " << capacity;
    return capacity ? U8(buf) : std::string("<untouched>");
}

TEST(DQPsprintf, Directives) {
    struct Case {
        std::string expected;
        std::string got;
    };
    DWORD needed = 0, written = 0;
    // Shows the corner cases: INT_MIN prints in full, a null %s comes out as one space, %% gives a
    // percent sign, an unknown %q gives just its letter, and a trailing lone % is dropped.
    Case cases[] = {
        {"Invalid DEVMODE structure.",
         format(64, &needed, &written, u"Invalid DEVMODE structure.")},
        {"-42 7 ff FF", format(64, &needed, &written, u"%d %u %x %X", -42, 7u, 255u, 255u)},
        {"-2147483648", format(64, &needed, &written, u"%d", (int)0x80000000)},
        {"[A4] [ ] Z",
         format(64, &needed, &written, u"[%s] [%s] %c", u"A4", (const WCHAR*)nullptr, (int)u'Z')},
        {"100% q", format(64, &needed, &written, u"100%% %q")},
        {"end", format(64, &needed, &written, u"end%")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(DQPsprintf, CountsWhatDoesNotFit) {
    const std::u16string text = u"Invalid DEVMODE structure."; // 26 characters
    DWORD needed = 0, written = 0;
    EXPECT_EQ(format(64, &needed, &written, text.c_str()), U8(text));
    EXPECT_EQ(written, 26u);
    // needed counts the terminator: 26 characters plus 1 gives 27.
    EXPECT_EQ(needed, 27u);

    // Each capacity holds capacity-1 characters plus a terminator, and capacity 0 gets nothing.
    // needed stays 27 whether the text fits or not; with capacity 8 the buffer holds "Invalid".
    for (DWORD capacity : {0u, 1u, 8u, 26u, 27u}) {
        needed = 0;
        std::string got = format(capacity, &needed, &written, text.c_str());
        EXPECT_EQ(needed, 27u) << "capacity " << capacity;
        DWORD fits = capacity ? capacity - 1 : 0;
        EXPECT_EQ(written, fits);
        if (capacity) {
            EXPECT_EQ(got, U8(text).substr(0, fits));
        }
    }
    // Without a counter a full buffer ends the walk.
    EXPECT_EQ(format(8, nullptr, &written, text.c_str()), "Invalid");
    EXPECT_EQ(written, 7u);
    // A null buffer only counts.
    EXPECT_EQ(DQPsprintf(nullptr, nullptr, 64, &needed, u"%d-%s", 12345, u"ab"), 0u);
    EXPECT_EQ(needed, 9u);
}

TEST(DQPsprintf, InsertsModuleStrings) {
    std::u16string path = qt::W(qt::buildDir() + "/lib/libqovares.so");
    HMODULE res = LoadLibraryW(path.c_str());
    ASSERT_NE(res, nullptr);
    WCHAR buf[64] = {};
    DWORD needed = 0;
    // %! takes a UINT string id and inserts that string from the given module. "<Printer Driver
    // Warning>" is 24 characters, so needed is 25.
    DQPsprintf(res, buf, 64, &needed, u"<%!>", (UINT)IDS_WARNING_CAPTION);
    EXPECT_EQ(U8(buf), "<Printer Driver Warning>");
    EXPECT_EQ(needed, 25u);
    // A missing string inserts nothing.
    DQPsprintf(res, buf, 64, &needed, u"<%!>", 6999u);
    EXPECT_EQ(U8(buf), "<>");
    FreeLibrary(res);
}

} // namespace
