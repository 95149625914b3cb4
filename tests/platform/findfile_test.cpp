#include "test_support.h"

#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The directory relative to the temporary root; kWinDir names the same directory as a Windows
// path.
const char kDir[] = "system32/spool/drivers/w32x86/2";

class FindFiles : public ::testing::Test {
  protected:
    qt::TempDir root;
    void SetUp() override {
        Standin_SetSystemRoot(root.path().c_str());
        // Creating the chain with Sub at its end gives the searches one directory entry, which
        // must be reported with the directory attribute and a size of zero.
        fs::create_directories(root.file(kDir) + "/Sub");
        for (const char* f : {"ABCDEF01.dtf", "abcdef02.DTX", "ABCDEF1.dtf", "ABCDEF012.dtf",
                              "other.txt", "noext", "Résumé.txt",
                              // legal here, impossible on Windows: never reported
                              "odd:name", "back\\slash", "bad\xff.txt"})
            qt::writeFile(root.file(kDir) + "/" + f, {1, 2, 3, 4, 5});
    }
    void TearDown() override { Standin_SetSystemRoot(nullptr); }

    // Every name a search finds, in the order found; empty with the error kept.
    std::vector<std::string> find(const std::u16string& pattern, DWORD* error = nullptr) {
        std::vector<std::string> names;
        WIN32_FIND_DATAW d;
        // FindFirstFileW both opens the search and fills d with the first match.
        HANDLE h = FindFirstFileW(pattern.c_str(), &d);
        if (h == INVALID_HANDLE_VALUE) {
            // The error is fetched only when the caller asks for it, and the empty list is
            // returned either way.
            if (error) *error = GetLastError();
            return names;
        }
        // A do-while is needed because d already holds the first match; a plain while loop would
        // drop it.
        do
            names.push_back(qt::U8(d.cFileName));
        while (FindNextFileW(h, &d));
        // The loop ends on the first failure of FindNextFileW, and the only failure accepted here
        // is running out of matches.
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(h));
        return names;
    }
};

// Ends in a backslash so each pattern can be appended as the final path part.
const std::u16string kWinDir = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\2\\";

} // namespace

// The expected lists show the order: names compared case-insensitively, character by character.
// ABCDEF01.dtf comes before ABCDEF012.dtf because '.' sorts below '2', and both come before
// abcdef02.DTX because '1' sorts below '2'. None of the three Windows-illegal names ever appears,
// not even under "*.*".
TEST_F(FindFiles, WildcardsMatchCaseInsensitivelyInNameOrder) {
    using V = std::vector<std::string>;
    struct Case {
        const char16_t* pattern;
        V want;
    } cases[] = {
        {u"ABCDEF??.dt?", {"ABCDEF01.dtf", "abcdef02.DTX"}}, // the preset search
        {u"abcdef??.DT?", {"ABCDEF01.dtf", "abcdef02.DTX"}},
        {u"a*f", {"ABCDEF01.dtf", "ABCDEF012.dtf", "ABCDEF1.dtf"}},
        {u"*.TXT", {"other.txt", "Résumé.txt"}},
        {u"RÉSUMÉ.*", {"Résumé.txt"}},
        {u"?????", {"noext"}},
        {u"noext.*", {"noext"}}, // ".*" also takes a name without an extension
        {u"sub", {"Sub"}},
        {u"*.*",
         {".", "..", "ABCDEF01.dtf", "ABCDEF012.dtf", "abcdef02.DTX", "ABCDEF1.dtf", "noext",
          "other.txt", "Résumé.txt", "Sub"}},
        {u"*e*t", {"noext", "other.txt"}}, // the first '*' must give back what it took
    };
    // The failure message carries the pattern in UTF-8, so the failing case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(find(kWinDir + c.pattern), c.want) << qt::U8(c.pattern);
}

TEST_F(FindFiles, FoundDataCarriesSizeTimeAndAttributes) {
    WIN32_FIND_DATAW d;
    // Filling with 0xCC means a field that the search never wrote cannot pass the checks below by
    // being zero.
    std::memset(&d, 0xCC, sizeof d);
    HANDLE h = FindFirstFileW((kWinDir + u"other.TXT").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The pattern is spelled "other.TXT", but the data must carry the name as it is spelled on
    // disk.
    EXPECT_EQ(qt::U8(d.cFileName), "other.txt"); // the name as stored
    EXPECT_EQ(d.cAlternateFileName[0], 0);
    EXPECT_EQ(d.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(d.nFileSizeHigh, 0u);
    EXPECT_EQ(d.nFileSizeLow, 5u);
    struct stat st;
    ASSERT_EQ(::stat((root.file(kDir) + "/other.txt").c_str(), &st), 0);
    // The expected write time is the file's mtime in 100-nanosecond ticks (seconds times
    // 10,000,000 plus nanoseconds divided by 100) plus the fixed offset. The time is then compared
    // with the two 32-bit halves of ftLastWriteTime joined into one value.
    uint64_t want = 116444736000000000ULL + (uint64_t)st.st_mtim.tv_sec * 10000000 +
                    (uint64_t)st.st_mtim.tv_nsec / 100;
    uint64_t got =
        ((uint64_t)d.ftLastWriteTime.dwHighDateTime << 32) | d.ftLastWriteTime.dwLowDateTime;
    EXPECT_EQ(got, want);
    // A pattern without wildcards matches one entry only, so the next call must fail right away.
    EXPECT_FALSE(FindNextFileW(h, &d));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));

    // "SUB" finds the directory Sub through case folding.
    h = FindFirstFileW((kWinDir + u"SUB").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(d.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(d.nFileSizeLow, 0u);
    FindClose(h);
}

// The first cases cover a pattern with no match, a trailing backslash with no name after it, a
// directory that does not exist, a file used as a directory, a wildcard in a directory part and an
// empty pattern. Each must give no names and exactly the listed error.
TEST_F(FindFiles, MissingDirectoriesNoMatchesAndStaleHandlesAreErrors) {
    struct Case {
        std::u16string pattern;
        DWORD error;
    } cases[] = {
        {kWinDir + u"x*", ERROR_FILE_NOT_FOUND},
        {kWinDir + u"ABCDEF??.dt", ERROR_FILE_NOT_FOUND},
        {kWinDir, ERROR_FILE_NOT_FOUND},
        {u"C:\\WINDOWS\\nowhere\\*", ERROR_PATH_NOT_FOUND},
        {kWinDir + u"other.txt\\*", ERROR_PATH_NOT_FOUND},
        {u"C:\\WINDOWS\\sys*\\*", ERROR_INVALID_NAME},
        {u"", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Reset to 0 for each case, so a case that wrongly opens a search leaves 0 and fails the
        // error check.
        DWORD error = 0;
        EXPECT_TRUE(find(c.pattern, &error).empty()) << qt::U8(c.pattern);
        EXPECT_EQ(error, c.error) << qt::U8(c.pattern);
    }
    WIN32_FIND_DATAW d;
    // A search without a place for its data is refused outright, and no handle is returned.
    EXPECT_EQ(FindFirstFileW((kWinDir + u"*").c_str(), nullptr), INVALID_HANDLE_VALUE);
    HANDLE h = FindFirstFileW((kWinDir + u"*").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // CloseHandle fails here and leaves the search open, which is why the FindClose that follows
    // still succeeds.
    EXPECT_FALSE(CloseHandle(h)); // a search is closed with FindClose only
    EXPECT_TRUE(FindClose(h));
    // Once closed, the handle is stale: a second close and any further FindNextFileW both fail
    // with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindNextFileW(h, &d));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindNextFileW(nullptr, &d));
}
