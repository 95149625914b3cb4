// The typed readers of one setting: numbers widened by their type, widths
// checked where asked, Booleans, texts, and every kind of unreadable setting.
#include "common/ddm_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Records {
    VrmDevmode dm{};
    PrinterDataBlock pd{};
    Records() {
        dm.dm.dmOrientation = -2;            // id 7, 16-bit signed
        dm.dm.dmSpecVersion = 0xFFFE;        // id 2, 16-bit unsigned
        dm.dm.dmFields = 0x80000001u;        // id 6, 32-bit
        pd.timeOut = 300;                    // id 1063, 16-bit unsigned, printer data
        std::memcpy(pd.userName, u"Ann", 8); // id 1027, text, printer data
    }
};

TEST(DdmRead, NumbersWidenByTheirTypeAndReportTheirWidth) {
    Records r;
    struct Case {
        DDMID id;
        DWORD value, width;
    } cases[] = {
        {7, 0xFFFFFFFEu, 2},
        {2, 0xFFFEu, 2},
        {6, 0x80000001u, 4},
        {1063, 300, 2},
    };
    for (const Case& c : cases) {
        DWORD v = 0, w = 0;
        ASSERT_TRUE(ddm_ReadNumber(c.id, &r.dm, &r.pd, &v, &w)) << c.id;
        EXPECT_EQ(v, c.value) << c.id;
        EXPECT_EQ(w, c.width) << c.id;
        EXPECT_EQ(ddm_GetNumber(c.id, &r.dm, &r.pd), c.value) << c.id;
        EXPECT_EQ(ddm_GetNumberOfWidth(c.id, &r.dm, &r.pd, c.width), c.value) << c.id;
        EXPECT_EQ(ddm_GetNumberOfWidth(c.id, &r.dm, &r.pd, 6 - c.width), 0u) << c.id;
        EXPECT_TRUE(ddm_GetBool(c.id, &r.dm, &r.pd)) << c.id;
        EXPECT_EQ(ddm_GetText(c.id, &r.dm, &r.pd), nullptr) << c.id;
    }
}

TEST(DdmRead, TextsPointIntoTheirRecord) {
    Records r;
    DWORD size = 0;
    const void* t = ddm_GetText(1027, nullptr, &r.pd, &size);
    ASSERT_EQ(t, (const void*)r.pd.userName);
    EXPECT_EQ(std::u16string((const char16_t*)t), u"Ann");
    EXPECT_EQ(size, 8u);
    // A text is no number.
    DWORD v = 7;
    EXPECT_FALSE(ddm_ReadNumber(1027, nullptr, &r.pd, &v));
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(ddm_GetNumber(1027, nullptr, &r.pd), 0u);
    EXPECT_FALSE(ddm_GetBool(1027, nullptr, &r.pd));
}

// What cannot be read reads as nothing, and the outputs stay as they were.
TEST(DdmRead, UnreadableSettingsReadAsNothing) {
    Records r;
    struct Case {
        const char* what;
        DDMID id;
        const VrmDevmode* dm;
        const PrinterDataBlock* pd;
    } cases[] = {
        {"not a stored field", 9999, &r.dm, &r.pd},
        {"DEVMODE field without a DEVMODE", 7, nullptr, &r.pd},
        {"printer-data field without printer data", 1063, &r.dm, nullptr},
        {"text field without its record", 1027, &r.dm, nullptr},
    };
    for (const Case& c : cases) {
        DWORD v = 5, w = 5, size = 5;
        EXPECT_FALSE(ddm_ReadNumber(c.id, c.dm, c.pd, &v, &w)) << c.what;
        EXPECT_EQ(v, 5u) << c.what;
        EXPECT_EQ(w, 5u) << c.what;
        EXPECT_EQ(ddm_GetNumber(c.id, c.dm, c.pd), 0u) << c.what;
        EXPECT_FALSE(ddm_GetBool(c.id, c.dm, c.pd)) << c.what;
        EXPECT_EQ(ddm_GetText(c.id, c.dm, c.pd, &size), nullptr) << c.what;
        EXPECT_EQ(size, 5u) << c.what;
    }
    EXPECT_FALSE(ddm_ReadNumber(7, &r.dm, &r.pd, nullptr));
    // A zero is a readable FALSE.
    r.dm.dm.dmOrientation = 0;
    EXPECT_FALSE(ddm_GetBool(7, &r.dm, nullptr));
}

} // namespace
