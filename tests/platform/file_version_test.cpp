// Version blocks read from files, file times in local time and the one
// locale's date and time texts.
#include "test_support.h"

#include "standin/kernel32.h"
#include "win/kernel32.h"
#include "win/version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string lib(const char* name) {
    // Built libraries sit in the lib directory under the test build directory.
    return qt::buildDir() + "/lib/" + name;
}

// The FileVersion text under the block's first translation, or "" for none.
std::u16string fileVersion(const std::vector<BYTE>& block) {
    // The Translation value is a list of WORD pairs, language then code page. Under 4 bytes there
    // is no first pair.
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length) || length < 4)
        return u"";
    WORD pair[2];
    std::memcpy(pair, value, 4);
    char key[64];
    // The pair names the string table in eight hex digits, language first: 0x0409 and 0x04B0 give
    // "\StringFileInfo\040904B0\FileVersion".
    snprintf(key, sizeof key, "\\StringFileInfo\\%04X%04X\\FileVersion", pair[0], pair[1]);
    if (!VerQueryValueW(block.data(), qt::W(key).c_str(), &value, &length)) return u"";
    return std::u16string(static_cast<const char16_t*>(value));
}

std::vector<BYTE> blockOf(const std::string& path) {
    std::u16string file = qt::W(path);
    // The handle starts non-zero, so the check shows the call writing 0 into it.
    DWORD handle = 7;
    DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    // A size of 0 means no block; the empty vector goes back for the caller to check.
    if (size) {
        EXPECT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, block.data()));
    }
    return block;
}

TEST(FileVersion, EachSystemLibraryCarriesTheProjectVersion) {
    for (const char* name : {"libqovaui.so", "libqovagdi.so", "libqovaspl.so"}) {
        SCOPED_TRACE(name);
        std::vector<BYTE> block = blockOf(lib(name));
        ASSERT_FALSE(block.empty());
        EXPECT_EQ(qt::U8(fileVersion(block)), QOVA_TEST_PROJECT_VERSION);

        void* value = nullptr;
        UINT length = 0;
        // "\" yields the fixed information, which must be exactly one VS_FIXEDFILEINFO.
        ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
        ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
        VS_FIXEDFILEINFO fixed;
        std::memcpy(&fixed, value, sizeof fixed);
        EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
        unsigned major = 0, minor = 0, patch = 0;
        // The version's parts pack as major and minor in the high DWORD and patch in the high half
        // of the low DWORD, with 0 below it. For example, "1.2.3" gives 0x00010002 and 0x00030000.
        sscanf(QOVA_TEST_PROJECT_VERSION, "%u.%u.%u", &major, &minor, &patch);
        EXPECT_EQ(fixed.dwFileVersionMS, major << 16 | minor);
        EXPECT_EQ(fixed.dwFileVersionLS, patch << 16);
        // Names compare without regard to case; a name that is not there
        // gives nothing.
        EXPECT_TRUE(VerQueryValueW(block.data(), u"\\stringfileinfo\\040904b0\\fileversion", &value,
                                   &length));
        EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\ProductName",
                                    &value, &length));
        // A failed query also clears the value pointer.
        EXPECT_EQ(value, nullptr);
        // A translation the block does not list finds no table.
        EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\04110000\\FileVersion",
                                    &value, &length));
    }
}

TEST(FileVersion, TheLoadedModuleFindsTheSameBlockAsItsResource) {
    // The block read from the file and the loaded module's RT_VERSION resource must match in size
    // and byte for byte.
    HMODULE m = LoadLibraryW(qt::W(lib("libqovaspl.so")).c_str());
    ASSERT_NE(m, nullptr);
    HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    ASSERT_NE(r, nullptr);
    std::vector<BYTE> fromFile = blockOf(lib("libqovaspl.so"));
    ASSERT_EQ(SizeofResource(m, r), fromFile.size());
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(m, r)), fromFile.data(), fromFile.size()), 0);
    FreeLibrary(m);
}

TEST(FileVersion, FilesWithoutAVersionHaveNone) {
    qt::TempDir dir;
    // Only the first 4096 bytes of a real library are kept, so the file starts like one but lacks
    // its later sections.
    std::vector<uint8_t> whole = qt::readFile(lib("libqovaui.so"));
    ASSERT_GT(whole.size(), 4096u);
    qt::writeFile(dir.file("cut.so"), std::vector<uint8_t>(whole.begin(), whole.begin() + 4096));
    qt::writeFile(dir.file("text.hlp"), {'h', 'e', 'l', 'p'});
    qt::writeFile(dir.file("empty.dat"), {});
    struct Case {
        std::string path;
        DWORD error;
    } cases[] = {
        {lib("libqova_test_resmod.so"), ERROR_RESOURCE_TYPE_NOT_FOUND}, // a table, no version
        {dir.file("cut.so"), ERROR_RESOURCE_TYPE_NOT_FOUND},            // sections cut away
        {dir.file("text.hlp"), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {dir.file("empty.dat"), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {dir.file("missing.so"), ERROR_FILE_NOT_FOUND},
        {dir.path(), ERROR_FILE_NOT_FOUND}, // a directory is no file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // handle starts non-zero and the last error at 0, so each case shows the size call setting
        // its own error. Every case gives size 0, but only a missing path or a directory gives
        // ERROR_FILE_NOT_FOUND.
        DWORD handle = 5;
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeW(qt::W(c.path).c_str(), &handle), 0u);
        EXPECT_EQ(GetLastError(), c.error);
        BYTE buffer[64] = {};
        // The block itself cannot be read either, not even into 64 bytes.
        EXPECT_FALSE(GetFileVersionInfoW(qt::W(c.path).c_str(), 0, sizeof buffer, buffer));
    }
}

TEST(FileVersion, ACutCopyOfABlockIsReadOnlyAsFarAsItReaches) {
    std::vector<BYTE> block = blockOf(lib("libqovagdi.so"));
    ASSERT_GT(block.size(), 100u);
    std::vector<BYTE> cut(100, 0xEE);
    // GetFileVersionInfoW succeeds with a buffer that holds only the first 100 bytes of the block.
    ASSERT_TRUE(GetFileVersionInfoW(qt::W(lib("libqovagdi.so")).c_str(), 0, 100, cut.data()));
    void* value = nullptr;
    UINT length = 0;
    EXPECT_TRUE(VerQueryValueW(cut.data(), u"\\", &value, &length)); // within the first 100
    // The translation lies beyond the cut, so it is not found.
    EXPECT_FALSE(VerQueryValueW(cut.data(), u"\\VarFileInfo\\Translation", &value, &length));
    // A node claiming more than its parent holds is not followed; what comes
    // before it still reads.
    std::vector<BYTE> bad = block;
    constexpr size_t kFirstChild = 92; // header, key, padding and the fixed information
    // The first child's key starts 6 bytes in, after its length, value-length and type WORDs. The
    // check confirms the offset still lands on a key that starts with 'S'.
    ASSERT_EQ(bad[kFirstChild + 6], 'S');
    // The claimed length runs 4 bytes past the block's end from where the child starts: a 700-byte
    // block gets 612 instead of the 608 left. It is written low byte first.
    WORD claim = (WORD)(block.size() - kFirstChild + 4);
    bad[kFirstChild] = (BYTE)claim;
    bad[kFirstChild + 1] = (BYTE)(claim >> 8);
    EXPECT_TRUE(VerQueryValueW(bad.data(), u"\\", &value, &length));
    EXPECT_FALSE(
        VerQueryValueW(bad.data(), u"\\StringFileInfo\\040904B0\\FileVersion", &value, &length));
    // VarFileInfo comes after the bad child, so it cannot be reached past it.
    EXPECT_FALSE(VerQueryValueW(bad.data(), u"\\VarFileInfo\\Translation", &value, &length));
}

struct LocalTimes : ::testing::Test {
    // A test may set the clock; TearDown resets it so later tests get the default.
    void TearDown() override { Standin_SetClock(nullptr, 0, 0); }
};

FILETIME fileTimeOf(uint64_t q) {
    // Low 32 bits first, high 32 bits second, as FILETIME holds them.
    return FILETIME{(DWORD)q, (DWORD)(q >> 32)};
}

TEST_F(LocalTimes, FileTimesTurnIntoTheClocksZoneAndTheCalendar) {
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 12;
    now.wDay = 17;
    // Nine hours east of UTC: the bias is UTC minus local.
    ASSERT_TRUE(Standin_SetClock(&now, -9 * 60, 0));
    struct Case {
        uint64_t utc;
        const char* date;
        const char* time;
    } cases[] = {
        // 2026-12-16 20:30:05 UTC -> the next day in local time.
        {134419266050000000ULL, "2026/12/17", "05:30:05"},
        {0, "1601/01/01", "09:00:00"},
        // 1999-12-31 15:00:00 UTC -> the year turns.
        {125911260000000000ULL, "2000/01/01", "00:00:00"},
    };
    // FILETIME 0 is the first instant of 1601 in UTC, so it reads 09:00:00 locally on the same
    // day.
    for (const Case& c : cases) {
        FILETIME utc = fileTimeOf(c.utc), local{};
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        SYSTEMTIME t{};
        ASSERT_TRUE(FileTimeToSystemTime(&local, &t));
        WCHAR date[16], time[16];
        // The date text is 10 characters and the time text 8; the counts 11 and 9 include the
        // ending null.
        EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &t, nullptr, date, 16),
                  11);
        EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &t, nullptr, time, 16),
                  9);
        EXPECT_EQ(qt::U8(date), c.date);
        EXPECT_EQ(qt::U8(time), c.time);
    }
    // A value with its top bit set lies beyond what either conversion accepts, and a null input
    // fails too.
    FILETIME bad = fileTimeOf(0x8000000000000000ULL), out{};
    SYSTEMTIME t{};
    EXPECT_FALSE(FileTimeToSystemTime(&bad, &t));
    EXPECT_FALSE(FileTimeToLocalFileTime(&bad, &out));
    EXPECT_FALSE(FileTimeToSystemTime(nullptr, &t));
}

TEST_F(LocalTimes, FormatsAskTheSizeRefuseShortBuffersAndWhatTheLocaleDoesNotKnow) {
    SYSTEMTIME t{};
    t.wYear = 2005;
    t.wMonth = 3;
    t.wDay = 9;
    t.wHour = 7;
    t.wMinute = 4;
    t.wSecond = 1;
    WCHAR out[16];
    // A null buffer of size 0 asks for the size: 11 characters, counting the null.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &t, nullptr, nullptr, 0), 11);
    SetLastError(0);
    // A buffer of 10 is one short, so the call writes nothing and sets ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &t, nullptr, out, 10), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &t, nullptr, out, 16), 9);
    EXPECT_EQ(qt::U8(out), "07:04:01");
    // A picture given by the caller is refused with ERROR_INVALID_PARAMETER, and a flag outside
    // the known ones with ERROR_INVALID_FLAGS.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &t, u"yy", out, 16), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0x10, &t, nullptr, out, 16), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
    SYSTEMTIME wrong = t;
    // Month 13 and hour 24 are out of range, so both formats return 0.
    wrong.wMonth = 13;
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &wrong, nullptr, out, 16), 0);
    wrong = t;
    wrong.wHour = 24;
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &wrong, nullptr, out, 16), 0);
    // No time given: the clock's.
    SYSTEMTIME now = t;
    // The clock is set to t with zero bias, so a null time formats t's date.
    ASSERT_TRUE(Standin_SetClock(&now, 0, 0));
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, out, 16), 11);
    EXPECT_EQ(qt::U8(out), "2005/03/09");
}

} // namespace
