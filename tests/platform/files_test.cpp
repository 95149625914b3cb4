/*
 * Tests the Windows file calls of the platform layer over a temporary system root. They cover how
 * Windows paths map onto host paths, the system directory, read-only mappings, new and temporary
 * files, file types, engine modules, pool memory, sharing between handles and processes, and
 * writes cut short by a full disk. Each SystemRoot test points the layer at its own temporary
 * directory in SetUp and clears it in TearDown, so C:\WINDOWS resolves into that directory only
 * while the test runs. Standin_ calls inject limits and failures, and each test sets its limit
 * back to 0 or -1 before it ends.
 */
#include "test_support.h"

#include "standin/kernel32.h"
#include "standin/win32k.h"
#include "win/kernel32.h"
#include "win/win32k.h"

#include "standin/file_controls.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SystemRoot : public ::testing::Test {
  protected:
    qt::TempDir root;
    void SetUp() override {
        // The model file holds the bytes 1 to 5, which the mapping and module tests read back.
        Standin_SetSystemRoot(root.path().c_str());
        std::filesystem::create_directories(root.path() + "/system32/spool/drivers/w32x86/2");
        qt::writeFile(root.path() + "/system32/spool/drivers/w32x86/2/Model.DDD", {1, 2, 3, 4, 5});
    }
    void TearDown() override { Standin_SetSystemRoot(nullptr); }
    std::string map(const std::string& win) {
        // Maps a Windows path to its host path through a 4096-byte buffer; a failed map gives "".
        char out[4096];
        return Standin_MapPathA(win.c_str(), out, sizeof out) ? std::string(out) : std::string();
    }
};

} // namespace

TEST_F(SystemRoot, WindowsPathsMapIntoTheRootCaseInsensitively) {
    std::string want = root.path() + "/system32/spool/drivers/w32x86/2/Model.DDD";
    // The root is C:\WINDOWS itself, and each part matches an existing entry whatever its case, so
    // all three spellings end on Model.DDD.
    EXPECT_EQ(map("C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\2\\Model.DDD"), want);
    EXPECT_EQ(map("c:\\windows\\SYSTEM32\\SPOOL\\DRIVERS\\W32X86\\2\\model.ddd"), want);
    EXPECT_EQ(map("C:/WINDOWS/system32/spool/drivers/w32x86/2/MODEL.DDD"), want);
    // Host paths stay host paths; a missing leaf keeps its spelling.
    EXPECT_EQ(map(root.path() + "/System32/new.txt"), root.path() + "/system32/new.txt");
    // Another drive gets a drive_ directory under the root, named by its letter.
    EXPECT_EQ(map("D:\\data\\x.bin"), root.path() + "/drive_d/data/x.bin");
    // "\\?\" in front changes nothing.
    EXPECT_EQ(map("\\\\?\\C:\\WINDOWS\\SYSTEM32\\spool\\drivers\\w32x86\\2\\model.ddd"), want);
    EXPECT_EQ(map("\\\\?\\D:\\data\\x.bin"), root.path() + "/drive_d/data/x.bin");
}

TEST_F(SystemRoot, SystemDirectoryQueryReportsTheNeededSize) {
    WCHAR small[4];
    // A 4-character buffer is too small, so the call returns the size needed, counting the null.
    // "C:\WINDOWS\system32" is 19 characters, so that size is 20; given 20, the call returns 19.
    UINT need = GetSystemDirectoryW(small, 4);
    ASSERT_GT(need, 4u);
    std::u16string buf(need, u'\0');
    EXPECT_EQ(GetSystemDirectoryW(buf.data(), need), need - 1);
    EXPECT_EQ(std::u16string(buf.c_str()), u"C:\\WINDOWS\\system32");
}

TEST_F(SystemRoot, MappingGivesTheWholeFileReadOnly) {
    std::u16string path = qt::W("C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\2\\MODEL.DDD");
    HANDLE f = CreateFileW((LPCWSTR)path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // high starts at 7, so the check shows the call writing the high half as 0.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(f, &high), 5u);
    EXPECT_EQ(high, 0u);
    HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(CloseHandle(f)); // the mapping keeps the file
    auto* view = (const BYTE*)MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[0], 1);
    EXPECT_EQ(view[4], 5);
    EXPECT_TRUE(UnmapViewOfFile(view));
    // Unmapping or closing a second time fails, and the failed close sets ERROR_INVALID_HANDLE.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_TRUE(CloseHandle(m));
    EXPECT_FALSE(CloseHandle(m));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

// A new file is made only where no file (or link) is; a temporary one is
// its owner's alone, and fills the injected disk.
TEST_F(SystemRoot, NewAndTemporaryFiles) {
    const char16_t* path = u"C:\\WINDOWS\\new.tmp";
    HANDLE f = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    struct stat st {};
    ASSERT_EQ(::stat((root.path() + "/new.tmp").c_str(), &st), 0);
    // The temporary file is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // CREATE_NEW on an existing name fails with ERROR_FILE_EXISTS.
    EXPECT_EQ(
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
    // A link to a target that does not exist: CREATE_NEW refuses the link and does not make the
    // target through it.
    std::filesystem::create_symlink(root.path() + "/elsewhere", root.path() + "/link.tmp");
    EXPECT_EQ(CreateFileW(u"C:\\WINDOWS\\link.tmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_TEMPORARY, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(std::filesystem::exists(root.path() + "/elsewhere"));

    // With a 10-byte limit the first 8 bytes fit. 3 more would make 11, so that write is refused
    // whole with nothing written, while 2 more reach exactly 10.
    Standin_SetTemporaryFileLimit(10);
    const BYTE bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(f, bytes, 8, &put, nullptr));
    EXPECT_FALSE(WriteFile(f, bytes, 3, &put, nullptr)); // 11 bytes: the disk is full
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
    EXPECT_EQ(put, 0u);
    EXPECT_TRUE(WriteFile(f, bytes, 2, &put, nullptr));
    // The limit goes back to 0 before the size is read.
    Standin_SetTemporaryFileLimit(0);
    EXPECT_EQ(GetFileSize(f, nullptr), 10u);
    CloseHandle(f);
}

TEST_F(SystemRoot, FileTypesAndAFifoOpenedWithoutAWriter) {
    qt::writeFile(root.file("plain.bin"), {1, 2});
    ASSERT_EQ(::mkfifo(root.file("fifo").c_str(), 0600), 0);
    struct Case {
        const char* path;
        DWORD type;
    } cases[] = {{"plain.bin", FILE_TYPE_DISK}, {"fifo", FILE_TYPE_PIPE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Opening the FIFO for reading returns at once, as a pipe does on
        // Windows; without a writer a read then finds nothing.
        std::u16string path = qt::W(root.file(c.path));
        HANDLE f = CreateFileW((LPCWSTR)path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetFileType(f), c.type);
        BYTE b[4];
        DWORD got = 9;
        EXPECT_TRUE(ReadFile(f, b, sizeof b, &got, nullptr));
        // The disk file gives its 2 bytes, and the FIFO gives 0 and still succeeds. got starts at
        // 9, so a read that left it alone would show.
        EXPECT_EQ(got, c.type == FILE_TYPE_DISK ? 2u : 0u);
        CloseHandle(f);
    }
    // A null handle has no known type.
    EXPECT_EQ(GetFileType(nullptr), (DWORD)FILE_TYPE_UNKNOWN);
}

TEST_F(SystemRoot, MissingFilesReportNotFound) {
    std::u16string path = qt::W("C:\\WINDOWS\\system32\\none.DDD");
    EXPECT_EQ(
        CreateFileW((LPCWSTR)path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(SystemRoot, EngineModulesLoadWholeFiles) {
    std::u16string path = qt::W("C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\2\\model.ddd");
    // The lower-case spelling still finds Model.DDD, and the module's bytes are the file's 5
    // bytes.
    HANDLE mod = EngLoadModule((LPWSTR)path.data());
    ASSERT_NE(mod, nullptr);
    ULONG size = 0;
    auto* bytes = (const BYTE*)EngMapModule(mod, &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(bytes[2], 3);
    EngFreeModule(mod);
    EXPECT_EQ(EngMapModule(mod, &size), nullptr); // a freed module is gone
    std::u16string none = qt::W("C:\\WINDOWS\\nothing.bin");
    // A missing file gives no module.
    EXPECT_EQ(EngLoadModule((LPWSTR)none.data()), nullptr);
}

TEST(PoolMemory, TaggedZeroedBlocksAndInjectedFailure) {
    // The count taken before the allocation lets the test check that only p stays alive.
    long before = Standin_PoolLiveBlocks();
    auto* p = (BYTE*)EngAllocMem(FL_ZERO_MEMORY, 32, 0x6D737044u);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(p[i], 0);
    // With 0 further allocations allowed the next one fails; -1 turns the failure off again.
    Standin_FailPoolAllocAfter(0);
    EXPECT_EQ(EngAllocMem(FL_ZERO_MEMORY, 32, 0x6D737044u), nullptr);
    Standin_FailPoolAllocAfter(-1);
    // The refused allocation made no block, so only p is counted.
    EXPECT_EQ(Standin_PoolLiveBlocks(), before + 1);
    EngFreeMem(p);
    EXPECT_EQ(Standin_PoolLiveBlocks(), before);
}

// Share mode 0: a handle without sharing is the file's only one, in this
// process and in others, and an open it refuses empties nothing.
TEST_F(SystemRoot, HandleWithoutSharingExcludesEveryOther) {
    const char16_t* path = u"C:\\WINDOWS\\system32\\held.bin";
    std::string host = root.path() + "/system32/held.bin";
    qt::writeFile(host, {1, 2, 3});
    // Opens the file read-write with the given sharing and disposition.
    auto open = [&](DWORD share, DWORD disposition) {
        return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    // Another process trying, as a child that reports by its exit status.
    auto childOpens = [&](DWORD share) {
        pid_t pid = ::fork();
        // The child tries the open and reports 0 for a handle, 1 for ERROR_SHARING_VIOLATION and 2
        // for any other error. _exit ends it without running exit handlers or destructors in the
        // copied process.
        if (pid == 0) {
            HANDLE h = open(share, CREATE_ALWAYS);
            ::_exit(h != INVALID_HANDLE_VALUE                   ? 0
                    : GetLastError() == ERROR_SHARING_VIOLATION ? 1
                                                                : 2);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // -1 when the child did not exit normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    // While a shared handle is open, an open without sharing fails for every disposition, and
    // CREATE_ALWAYS and TRUNCATE_EXISTING leave the three bytes as they were.
    HANDLE shared = open(FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(shared, INVALID_HANDLE_VALUE);
    for (DWORD disposition : {CREATE_ALWAYS, TRUNCATE_EXISTING, OPEN_EXISTING}) {
        EXPECT_EQ(open(0, disposition), INVALID_HANDLE_VALUE) << disposition;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    }
    // A child process is refused in the same way.
    EXPECT_EQ(childOpens(0), 1);
    EXPECT_EQ(qt::readFile(host), (std::vector<uint8_t>{1, 2, 3}));
    // Shared handles live side by side.
    HANDLE second = open(FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
    CloseHandle(shared);

    // An unshared CREATE_ALWAYS empties the file and then holds it alone. Any other open fails,
    // even with FILE_SHARE_READ and even in a child, and the written bytes 7 and 8 stay.
    HANDLE only = open(0, CREATE_ALWAYS);
    ASSERT_NE(only, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(only, nullptr), 0u);
    const BYTE bytes[2] = {7, 8};
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(only, bytes, 2, &put, nullptr));
    EXPECT_EQ(open(FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_EQ(childOpens(FILE_SHARE_READ), 1);
    EXPECT_EQ(qt::readFile(host), (std::vector<uint8_t>{7, 8}));
    CloseHandle(only);
    // After the close, the child's CREATE_ALWAYS succeeds and empties the file.
    EXPECT_EQ(childOpens(0), 0);
    EXPECT_TRUE(qt::readFile(host).empty());

    // Emptying without write access: CREATE_ALWAYS does, TRUNCATE_EXISTING
    // is refused.
    qt::writeFile(host, {1, 2, 3});
    EXPECT_EQ(CreateFileW(path, GENERIC_READ, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(qt::readFile(host).size(), 3u);
    // Read-only CREATE_ALWAYS still empties the file to 0 bytes.
    HANDLE reader = CreateFileW(path, GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(reader, nullptr), 0u);
    CloseHandle(reader);
}

// A full disk under any file: a write stops where the disk ends and says
// so; SetEndOfFile cuts the file at its pointer.
TEST_F(SystemRoot, ShortWritesAndEndOfFile) {
    HANDLE f = CreateFileW(u"C:\\WINDOWS\\short.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    const BYTE bytes[6] = {1, 2, 3, 4, 5, 6};
    // put starts at 9, so each call is seen setting it.
    DWORD put = 9;
    // With a 4-byte limit, 3 bytes are written. The next 3 write only 1 and fail with
    // ERROR_DISK_FULL, and 1 more writes none.
    Standin_SetFileWriteLimit(4);
    EXPECT_TRUE(WriteFile(f, bytes, 3, &put, nullptr));
    EXPECT_EQ(put, 3u);
    EXPECT_FALSE(WriteFile(f, bytes, 3, &put, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
    EXPECT_EQ(put, 1u);
    EXPECT_FALSE(WriteFile(f, bytes, 1, &put, nullptr));
    EXPECT_EQ(put, 0u);
    Standin_SetFileWriteLimit(0);
    // With the limit back at 0, the file holds the 4 bytes that fit.
    EXPECT_EQ(GetFileSize(f, nullptr), 4u);
    // Moving the pointer to 1 and setting the end there leaves only the first byte, 1.
    ASSERT_EQ(SetFilePointer(f, 1, nullptr, FILE_BEGIN), 1u);
    EXPECT_TRUE(SetEndOfFile(f));
    EXPECT_EQ(GetFileSize(f, nullptr), 1u);
    CloseHandle(f);
    EXPECT_EQ(qt::readFile(root.path() + "/short.bin"), (std::vector<uint8_t>{1}));
    // A null handle fails.
    EXPECT_FALSE(SetEndOfFile(nullptr));
}
