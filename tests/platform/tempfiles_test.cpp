#include "test_support.h"

#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary directory as the system root, so C:\WINDOWS\temp maps inside it
// and starts absent; TearDown clears the root again after the test.
class TempFiles : public ::testing::Test {
  protected:
    qt::TempDir root;
    void SetUp() override { Standin_SetSystemRoot(root.path().c_str()); }
    void TearDown() override { Standin_SetSystemRoot(nullptr); }

    // Returns the temp path, or an empty string when the call fails with 0 or returns a count that
    // does not fit, since that count is the size needed and buf then holds nothing usable.
    std::u16string tempPath() {
        WCHAR buf[MAX_PATH];
        DWORD n = GetTempPathW(MAX_PATH, buf);
        return n && n < MAX_PATH ? std::u16string(buf, n) : std::u16string();
    }
    // Maps a Windows path to its host path under the root; on failure the empty result makes a
    // following stat fail instead of looking elsewhere.
    std::string host(const std::u16string& win) {
        char out[4096];
        return Standin_MapPath(win.c_str(), out, sizeof out) ? std::string(out) : std::string();
    }
};

} // namespace

TEST_F(TempFiles, TheTemporaryDirectoryIsTheSpoolersAndIsCreatedOnDemand) {
    // The directory must not exist beforehand, so the last check shows that GetTempPathW created
    // it.
    ASSERT_FALSE(fs::exists(root.file("temp")));
    DWORD need = GetTempPathW(0, nullptr);
    WCHAR small[4];
    EXPECT_EQ(GetTempPathW(4, small), need); // too small: the size with its terminator
    std::u16string buf(need, u'\0');
    // Given room, it returns the length without the terminator, one less than the size it asked
    // for.
    EXPECT_EQ(GetTempPathW(need, buf.data()), need - 1);
    EXPECT_EQ(std::u16string(buf.c_str()), u"C:\\WINDOWS\\temp\\");
    EXPECT_TRUE(fs::is_directory(root.file("temp")));
}

TEST_F(TempFiles, AGeneratedNameKeepsThreeCharactersOfThePrefixAndIsCreated) {
    std::u16string dir = tempPath();
    ASSERT_FALSE(dir.empty());
    std::set<std::u16string> names;
    for (int i = 0; i < 20; i++) {
        WCHAR name[MAX_PATH];
        // Unique 0 makes the call pick the number and create the file; only the first three
        // characters of the prefix are kept.
        UINT n = GetTempFileNameW(dir.c_str(), u"~JVextra", 0, name);
        ASSERT_NE(n, 0u);
        ASSERT_LE(n, 0xFFFFu);
        std::u16string s(name);
        // <dir>~JV<hex>.TMP, the number being the one returned.
        char hex[8];
        // %X gives upper-case hex with no leading zeros, e.g. 0x1A2B becomes 1A2B, the form the
        // name uses.
        snprintf(hex, sizeof hex, "%X", n);
        EXPECT_EQ(s, dir + u"~JV" + qt::W(hex) + u".TMP");
        struct stat st;
        // The file must exist on the host as an empty regular file.
        ASSERT_EQ(::stat(host(s).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 077, 0u); // nobody else may read the job's data
        names.insert(s);
    }
    // Twenty calls in a row give twenty different names, since each created file holds on to its
    // number.
    EXPECT_EQ(names.size(), 20u);
}

TEST_F(TempFiles, AGivenNumberOnlyNamesTheFile) {
    std::u16string dir = tempPath();
    struct Case {
        const char16_t* prefix;
        UINT unique;
        const char16_t* leaf;
    } cases[] = {
        {u"~JV", 0x1A2B, u"~JV1A2B.TMP"},
        {u"~JV", 0x12345, u"~JV2345.TMP"}, // only the low 16 bits name it
        {u"ab", 0x7, u"ab7.TMP"},
        {nullptr, 0xFFFF, u"FFFF.TMP"},
    };
    for (const Case& c : cases) {
        WCHAR name[MAX_PATH];
        // With a nonzero number nothing is picked, and the number comes back as given, even past
        // 16 bits.
        EXPECT_EQ(GetTempFileNameW(dir.c_str(), c.prefix, c.unique, name), c.unique);
        EXPECT_EQ(std::u16string(name), dir + c.leaf);
        // No file is created when the caller supplies the number.
        EXPECT_FALSE(fs::exists(host(name)));
    }
    // A directory named without its closing separator gets one.
    std::u16string bare = dir.substr(0, dir.size() - 1);
    WCHAR name[MAX_PATH];
    // 0x10 prints as 10, so the leaf is ~JV10.TMP after the added separator.
    EXPECT_EQ(GetTempFileNameW(bare.c_str(), u"~JV", 0x10, name), 0x10u);
    EXPECT_EQ(std::u16string(name), dir + u"~JV10.TMP");
}

TEST_F(TempFiles, BadDirectoriesAndPrefixesAreRefused) {
    std::u16string dir = tempPath();
    WCHAR name[MAX_PATH];
    // Each row pairs a directory and prefix with the last-error code the refused call must set.
    // The 250-character directory cannot fit even the shortest leaf, ~JV0.TMP: that makes 262
    // characters, past MAX_PATH.
    struct Case {
        std::u16string dir;
        const char16_t* prefix;
        DWORD error;
    } cases[] = {
        {u"C:\\WINDOWS\\nowhere\\", u"~JV", ERROR_DIRECTORY},
        {dir + u"..\\", u"..\\", ERROR_INVALID_NAME},
        {dir, u"a/b", ERROR_INVALID_NAME},
        {dir, u"c:x", ERROR_INVALID_NAME},
        {u"C:\\" + std::u16string(250, u'x') + u"\\", u"~JV", ERROR_BUFFER_OVERFLOW},
    };
    for (const Case& c : cases) {
        // Cleared first, so the check sees the code this call set and not one left by an earlier
        // row.
        SetLastError(0);
        EXPECT_EQ(GetTempFileNameW(c.dir.c_str(), c.prefix, 0, name), 0u);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A plain file where a directory is named is refused with ERROR_DIRECTORY, like a missing
    // directory.
    qt::writeFile(root.file("temp/plain"), {1});
    EXPECT_EQ(GetTempFileNameW(u"C:\\WINDOWS\\temp\\plain", u"~JV", 0, name), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
    // A null directory or a null output buffer fails with 0; no error code is checked for either.
    EXPECT_EQ(GetTempFileNameW(nullptr, u"~JV", 0, name), 0u);
    EXPECT_EQ(GetTempFileNameW(dir.c_str(), u"~JV", 0, nullptr), 0u);
    EXPECT_EQ(fs::directory_entry(root.file("temp")).is_directory(), true);
    // No refused call may leave a file behind: the temp directory holds only the file written
    // here.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.file("temp")), {}), 1); // only "plain"
}

TEST_F(TempFiles, ConcurrentCallersNeverShareAName) {
    std::u16string dir = tempPath();
    constexpr int kThreads = 4, kEach = 100;
    // Each thread fills its own names vector, so no container is written by two threads; the
    // directory string is only read.
    struct Work {
        const std::u16string* dir;
        std::vector<std::u16string> names;
    } work[kThreads];
    std::vector<HANDLE> threads;
    for (Work& w : work) {
        w.dir = &dir;
        threads.push_back(CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD {
                auto* w = static_cast<Work*>(p);
                for (int i = 0; i < kEach; i++) {
                    WCHAR name[MAX_PATH];
                    if (!GetTempFileNameW(w->dir->c_str(), u"~JV", 0, name)) return 1;
                    w->names.push_back(name);
                }
                return 0;
            },
            &w, 0, nullptr));
    }
    std::set<std::u16string> all;
    for (int i = 0; i < kThreads; i++) {
        WaitForSingleObject(threads[i], INFINITE);
        // Starts at 1 so that a failed GetExitCodeThread also counts as a failure.
        DWORD code = 1;
        GetExitCodeThread(threads[i], &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(threads[i]);
        // The names are read only after the wait, when the thread no longer writes them.
        all.insert(work[i].names.begin(), work[i].names.end());
    }
    // The set drops duplicates, so 400 entries means no two calls got the same name.
    EXPECT_EQ(all.size(), (size_t)kThreads * kEach);
    // Every name is a created file, so the directory holds exactly 400 entries.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.file("temp")), {}), (long)kThreads * kEach);
}
