// The registry shared by the processes of one system root, as the real one
// is: writers at once lose nothing, a process sees what the others wrote
// without starting again, and its open keys follow the store.
#include "test_support.h"

#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "win/advapi32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

pid_t startWriter(std::vector<std::string> args) {
    std::string tool = QOVA_TEST_REGWRITER;
    std::vector<char*> argv{tool.data()};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int finish(pid_t pid) {
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RegistryProcesses : public ::testing::Test {
  protected:
    qt::TempDir root;
    void SetUp() override {
        Standin_SetSystemRoot(root.path().c_str());
        Standin_RegistryReload();
    }
    void TearDown() override {
        Standin_RegistryReload();
        Standin_SetSystemRoot(nullptr);
    }
    HKEY create(const char16_t* path, DWORD options = 0) {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, options, KEY_ALL_ACCESS,
                                  nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        return k;
    }
    static LONG setDword(HKEY k, const char16_t* name, DWORD v) {
        return RegSetValueExW(k, name, 0, REG_DWORD, (const BYTE*)&v, 4);
    }
    // The subkeys of `k` with their "Writer" values, and its value names.
    static std::map<std::u16string, std::u16string> subkeys(HKEY k) {
        std::map<std::u16string, std::u16string> found;
        WCHAR name[256];
        for (DWORD i = 0; RegEnumKeyW(k, i, name, 256) == ERROR_SUCCESS; ++i) {
            HKEY sub = nullptr;
            WCHAR writer[64] = {};
            DWORD size = sizeof writer;
            if (RegOpenKeyExW(k, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
                RegQueryValueExW(sub, u"Writer", nullptr, nullptr, (LPBYTE)writer, &size);
                RegCloseKey(sub);
            }
            found[name] = writer;
        }
        return found;
    }
    static std::set<std::u16string> values(HKEY k) {
        std::set<std::u16string> found;
        WCHAR name[256];
        DWORD chars = 256;
        for (DWORD i = 0;
             RegEnumValueW(k, i, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
             ++i, chars = 256)
            found.insert(name);
        return found;
    }
};

TEST_F(RegistryProcesses, WritersAtOnceLoseNothingAndEachSeesTheOthers) {
    // This process has read the store and holds a key open before the
    // others write.
    HKEY shared = create(u"SOFTWARE\\Concurrent");
    ASSERT_EQ(setDword(shared, u"Mine", 1), ERROR_SUCCESS);
    constexpr int kWriters = 8, kEach = 12;
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.push_back(
            startWriter({root.path(), "add", "w" + std::to_string(w), std::to_string(kEach)}));
    for (pid_t pid : writers)
        EXPECT_EQ(finish(pid), 0);

    std::map<std::u16string, std::u16string> want;
    std::set<std::u16string> wantValues{u"Mine"};
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kEach; ++i) {
            std::string item = "w" + std::to_string(w) + "-" + std::to_string(i);
            want[std::u16string(item.begin(), item.end())] = u"w" + std::u16string(1, u'0' + w);
            wantValues.insert(std::u16string(item.begin(), item.end()));
        }
    // Seen without starting again, through the handle opened before.
    EXPECT_EQ(subkeys(shared), want);
    EXPECT_EQ(values(shared), wantValues);
    // A change of this process keeps every one of theirs.
    ASSERT_EQ(setDword(shared, u"Mine", 2), ERROR_SUCCESS);
    RegCloseKey(shared);
    Standin_RegistryReload();
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Concurrent", 0, KEY_READ, &again),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys(again), want);
    EXPECT_EQ(values(again), wantValues);
    RegCloseKey(again);
    // Every new store came in by its own name, and none was left behind.
    std::set<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(root.path()))
        files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"registry.dat", "registry.dat.lock"}));
}

// Steps whose changes are written together, in this process and in others
// at once with single writers: a step holds the others off from its first
// change to its one write, the file holds the store before it until then,
// and nobody's changes are lost.
TEST_F(RegistryProcesses, StepsWrittenTogetherLoseNothingAndShowOnlyWhole) {
    HKEY shared = create(u"SOFTWARE\\Concurrent");
    const std::string store = root.path() + "/registry.dat";
    Standin_RegistryBeginChanges();
    ASSERT_EQ(setDword(shared, u"Mine", 1), ERROR_SUCCESS);
    const std::vector<BYTE> held = qt::readFile(store);
    constexpr int kWriters = 8, kEach = 12;
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.push_back(startWriter({root.path(), w % 2 ? "batch" : "add",
                                       "w" + std::to_string(w), std::to_string(kEach)}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Nobody wrote while this step holds the lock, and the file is the
    // store before the step.
    EXPECT_EQ(qt::readFile(store), held);
    EXPECT_EQ(values(shared), (std::set<std::u16string>{u"Mine"}));
    ASSERT_EQ(Standin_RegistryEndChanges(), ERROR_SUCCESS);
    for (pid_t pid : writers)
        EXPECT_EQ(finish(pid), 0);

    std::set<std::u16string> want{u"Mine"};
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kEach; ++i) {
            std::string item = "w" + std::to_string(w) + "-" + std::to_string(i);
            want.insert(std::u16string(item.begin(), item.end()));
        }
    EXPECT_EQ(values(shared), want);
    EXPECT_EQ(subkeys(shared).size(), (size_t)(kWriters * kEach));
    // A step of this process after theirs keeps every one of their changes.
    Standin_RegistryBeginChanges();
    ASSERT_EQ(setDword(shared, u"Mine", 2), ERROR_SUCCESS);
    ASSERT_EQ(setDword(shared, u"Also", 3), ERROR_SUCCESS);
    ASSERT_EQ(Standin_RegistryEndChanges(), ERROR_SUCCESS);
    RegCloseKey(shared);
    Standin_RegistryReload();
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Concurrent", 0, KEY_READ, &again),
              ERROR_SUCCESS);
    want.insert(u"Also");
    EXPECT_EQ(values(again), want);
    EXPECT_EQ(subkeys(again).size(), (size_t)(kWriters * kEach));
    RegCloseKey(again);
}

TEST_F(RegistryProcesses, OpenKeysFollowTheStoreAnotherProcessWrote) {
    HKEY gone = create(u"SOFTWARE\\Gone");
    HKEY kept = create(u"SOFTWARE\\Kept");
    ASSERT_EQ(setDword(gone, u"x", 1), ERROR_SUCCESS);
    HKEY scratch = create(u"SOFTWARE\\Kept\\Scratch", REG_OPTION_VOLATILE);
    ASSERT_EQ(setDword(scratch, u"v", 5), ERROR_SUCCESS);

    ASSERT_EQ(finish(startWriter({root.path(), "delete", "SOFTWARE\\Gone"})), 0);
    // The key the other process deleted is deleted here too; the rest go on.
    EXPECT_EQ(setDword(gone, u"x", 2), ERROR_KEY_DELETED);
    DWORD v = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(gone, u"x", nullptr, nullptr, (LPBYTE)&v, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(setDword(kept, u"y", 3), ERROR_SUCCESS);
    // This process's volatile key is still there, under the same parent.
    EXPECT_EQ(RegQueryValueExW(scratch, u"v", nullptr, nullptr, (LPBYTE)&v, &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 5u);
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept\\Scratch", 0, KEY_READ, &h),
              ERROR_SUCCESS);
    RegCloseKey(h);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Gone", 0, KEY_READ, &h),
              ERROR_FILE_NOT_FOUND);
    for (HKEY k : {gone, kept, scratch})
        EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
}

} // namespace
