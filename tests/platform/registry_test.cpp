#include "test_support.h"

#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "win/advapi32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <zlib.h>

namespace {

// Each test gets its own TempDir as the system root, so no test reads the store file that another
// test left.
class Registry : public ::testing::Test {
  protected:
    qt::TempDir root;
    // The root is set before the reload, so the reload reads this test's directory and not the
    // root of an earlier test.
    void SetUp() override {
        Standin_SetSystemRoot(root.path().c_str());
        Standin_RegistryReload();
    }
    // Every hook and setting that a test can change is put back here, even after an ASSERT has
    // stopped the test early, so the next test starts from the defaults. A value of -1 turns a
    // fault hook off. The root is cleared last.
    void TearDown() override {
        Standin_FailRegistryWriteAfter(-1);
        Standin_FailRegistryFileStepAfter(-1, 0);
        Standin_RegistryMakeChangesTogether(TRUE);
        Standin_SetUserIsAdministrator(TRUE);
        Standin_SetUserName(nullptr);
        Standin_RegistryReload();
        Standin_SetSystemRoot(nullptr);
    }
    // Tests compare the bytes of this file before and after a change to prove whether the store
    // was written.
    std::string file() const { return root.path() + "/registry.dat"; }

    // Failure is recorded with a non-fatal EXPECT, so on failure the helper returns nullptr and
    // the test carries on; the disposition it collects is not used.
    HKEY create(HKEY base, const char16_t* path, REGSAM sam = KEY_ALL_ACCESS) {
        HKEY k = nullptr;
        DWORD disp = 0;
        EXPECT_EQ(RegCreateKeyExW(base, path, 0, nullptr, 0, sam, nullptr, &k, &disp),
                  ERROR_SUCCESS);
        return k;
    }
    // The size is in bytes and counts the terminator: "model.hlp" has 9 units, so it is stored as
    // (9 + 1) * 2 = 20 bytes.
    static LONG setSz(HKEY k, const char16_t* name, const std::u16string& v) {
        return RegSetValueExW(k, name, 0, REG_SZ, (const BYTE*)v.c_str(),
                              (DWORD)((v.size() + 1) * 2));
    }
    static LONG setDword(HKEY k, const char16_t* name, DWORD v) {
        return RegSetValueExW(k, name, 0, REG_DWORD, (const BYTE*)&v, 4);
    }
    // Returns sentinel strings, so one comparison can tell a missing key, a missing value and the
    // value's text apart. A value that does not fit the 512-byte buffer also reads as "<no
    // value>", because the query fails.
    static std::u16string getSz(HKEY base, const char16_t* path, const char16_t* name) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(base, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return u"<no key>";
        WCHAR buf[256] = {};
        DWORD size = sizeof buf, type = 0;
        LONG rc = RegQueryValueExW(k, name, nullptr, &type, (LPBYTE)buf, &size);
        RegCloseKey(k);
        return rc == ERROR_SUCCESS ? std::u16string(buf) : u"<no value>";
    }
};

// Sizes are counted in bytes. A query with no buffer reports the size needed, a buffer that is too
// small gets ERROR_MORE_DATA together with that size, and value names match without regard to
// case.
TEST_F(Registry, StringSizesIncludeTheTerminatorAndFollowTheSizeProtocol) {
    HKEY k = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova\\Test");
    ASSERT_EQ(setSz(k, u"Help File", u"model.hlp"), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExW(k, u"Help File", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 20u); // nine characters and the terminator

    // 19 bytes is one short of the 20 needed, so the call fails and writes the full 20 back into
    // size.
    BYTE small[19];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(k, u"Help File", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 20u);

    WCHAR buf[10];
    size = sizeof buf;
    // The name is queried in a different case from the one it was stored under, and it is still
    // found.
    ASSERT_EQ(RegQueryValueExW(k, u"HELP FILE", nullptr, &type, (LPBYTE)buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(std::u16string(buf), u"model.hlp");

    // A string stored without its terminator comes back exactly as stored.
    ASSERT_EQ(RegSetValueExW(k, u"Raw", 0, REG_SZ, (const BYTE*)u"abc", 6), ERROR_SUCCESS);
    // Three units with no terminator are 6 bytes, and the query reports 6, not 8.
    size = 0;
    ASSERT_EQ(RegQueryValueExW(k, u"Raw", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);

    EXPECT_EQ(RegQueryValueExW(k, u"Missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    // A data buffer without a size pointer is refused before any lookup is made.
    EXPECT_EQ(RegQueryValueExW(k, u"Raw", nullptr, nullptr, (LPBYTE)buf, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    // A handle that has been closed is no longer valid, so closing it a second time fails.
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, KeyAndValueNamesAreCaselessAndPathsAreChecked) {
    HKEY k = create(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Print");
    ASSERT_EQ(setDword(k, u"Version", 2), ERROR_SUCCESS);
    RegCloseKey(k);

    HKEY again = nullptr;
    DWORD disp = 0;
    // The same path in a different case opens the key created above instead of creating a second
    // one.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\currentcontrolset\\CONTROL\\print", 0,
                              nullptr, 0, KEY_READ, nullptr, &again, &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
    DWORD v = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(again, u"VERSION", nullptr, nullptr, (LPBYTE)&v, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);
    RegCloseKey(again);

    HKEY h = nullptr;
    // A leading separator, or an empty part between two separators, is a malformed path
    // (ERROR_BAD_PATHNAME), which is kept apart from a well-formed path to a key that is missing
    // (ERROR_FILE_NOT_FOUND).
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\SYSTEM", 0, KEY_READ, &h), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\\\Control", 0, KEY_READ, &h),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\Nowhere", 0, KEY_READ, &h),
              ERROR_FILE_NOT_FOUND);
    // A trailing separator names the same key.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\", 0, KEY_READ, &h),
              ERROR_SUCCESS);
    RegCloseKey(h);
}

TEST_F(Registry, SubkeysEnumerateByNameAndValuesInCreationOrder) {
    HKEY k = create(HKEY_CURRENT_USER, u"Software\\Qova\\UserSetting");
    // The subkeys are created out of order, so the check below shows that enumeration sorts them
    // by name.
    for (const char16_t* n : {u"flag03", u"Flag01", u"flag10", u"flag02"})
        RegCloseKey(create(k, n));
    WCHAR name[64];
    std::vector<std::u16string> keys;
    for (DWORD i = 0;; ++i) {
        // n is reset on each round because the call overwrites it with the length it wrote, which
        // excludes the terminator and is checked against the string's size.
        DWORD n = 64;
        LONG rc = RegEnumKeyExW(k, i, name, &n, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(n, std::u16string(name).size());
        keys.emplace_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"Flag01", u"flag02", u"flag03", u"flag10"}));
    // RegEnumKeyW counts the terminator in its buffer size: 6 units is too small for the
    // 6-character "Flag01", and 7 is enough.
    EXPECT_EQ(RegEnumKeyW(k, 0, name, 6), ERROR_MORE_DATA); // "Flag01" needs 7
    EXPECT_EQ(RegEnumKeyW(k, 0, name, 7), ERROR_SUCCESS);

    ASSERT_EQ(setDword(k, u"Zeta", 1), ERROR_SUCCESS);
    ASSERT_EQ(setSz(k, u"alpha", u"text"), ERROR_SUCCESS);
    ASSERT_EQ(setDword(k, u"Zeta", 7), ERROR_SUCCESS); // rewriting keeps its place
    DWORD n = 64, type = 0, v = 0, size = 4;
    ASSERT_EQ(RegEnumValueW(k, 0, name, &n, nullptr, &type, (LPBYTE)&v, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Zeta");
    EXPECT_EQ(v, 7u);
    BYTE data[4];
    n = 64;
    size = sizeof data;
    // Index 1 is "alpha" holding "text", which is 5 units, or 10 bytes. The 4-byte buffer fails,
    // and size reports 10.
    EXPECT_EQ(RegEnumValueW(k, 1, name, &n, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u);
    n = 5; // "alpha" needs 6 with its terminator
    EXPECT_EQ(RegEnumValueW(k, 1, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    n = 64;
    // The key holds two values, so index 2 ends the enumeration.
    EXPECT_EQ(RegEnumValueW(k, 2, name, &n, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(k);
}

TEST_F(Registry, DeletingKeysAndValues) {
    HKEY parent = create(HKEY_CURRENT_USER, u"Software\\Qova");
    HKEY child = create(parent, u"Stamps");
    RegCloseKey(create(child, u"Inner"));
    ASSERT_EQ(setDword(child, u"Count", 3), ERROR_SUCCESS);

    // Deletion is refused while Stamps still holds Inner. Deleting Inner first lets the delete of
    // STAMPS further down succeed.
    EXPECT_EQ(RegDeleteKeyW(parent, u"Stamps"), ERROR_ACCESS_DENIED); // it has a subkey
    EXPECT_EQ(RegDeleteKeyW(child, u"Inner"), ERROR_SUCCESS);
    // Deleting the same key a second time reports it as missing, not as an error in the handle.
    EXPECT_EQ(RegDeleteKeyW(child, u"Inner"), ERROR_FILE_NOT_FOUND);
    // Value names match without regard to case when deleting, so "count" removes "Count".
    EXPECT_EQ(RegDeleteValueW(child, u"count"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(child, u"Count"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(parent, u"STAMPS"), ERROR_SUCCESS);
    // The handle still open on the deleted key is refused, not used.
    EXPECT_EQ(setDword(child, u"Count", 1), ERROR_KEY_DELETED);
    // Closing a handle on a deleted key still succeeds and releases the handle.
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExW(parent, u"Stamps", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    RegCloseKey(parent);
}

TEST_F(Registry, ContentSurvivesANewProcessAndVolatileKeysDoNot) {
    Standin_SetUserName(u"alice");
    HKEY m = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmo\\Brightdesk\\Client\\Jobwatch");
    ASSERT_EQ(setSz(m, u"JbwApi", u"C:\\Program Files\\Jbw\\jbwapi.dll"), ERROR_SUCCESS);
    // 3000 bytes holding i * 7 cut to a byte, so the bytes are not all alike, which checks that a
    // large binary value comes back byte for byte after a reload.
    std::vector<BYTE> blob(3000);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = (BYTE)(i * 7);
    ASSERT_EQ(RegSetValueExW(m, u"Blob", 0, REG_BINARY, blob.data(), (DWORD)blob.size()),
              ERROR_SUCCESS);
    RegCloseKey(m);
    HKEY u = create(HKEY_CURRENT_USER, u"Software\\Qova");
    ASSERT_EQ(setSz(u, u"Who", u"alice's"), ERROR_SUCCESS);
    RegCloseKey(u);
    HKEY v = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Volatile", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &v, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(v);
    // This handle is opened before the reload, so the test can show what becomes of it afterwards.
    HKEY stale = create(HKEY_LOCAL_MACHINE, u"SOFTWARE");

    // The reload stands for a new process: it reads the file again, and drops volatile keys and
    // every open handle.
    Standin_RegistryReload();
    EXPECT_TRUE(std::filesystem::exists(file()));
    // A handle from before the reload is invalid, which gives ERROR_INVALID_HANDLE and not the
    // ERROR_KEY_DELETED returned for a deleted key.
    EXPECT_EQ(setDword(stale, u"x", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(
        getSz(HKEY_LOCAL_MACHINE, u"Software\\Velmo\\Brightdesk\\Client\\Jobwatch", u"JbwApi"),
        u"C:\\Program Files\\Jbw\\jbwapi.dll");
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmo\\Brightdesk\\Client\\Jobwatch", 0,
                            KEY_READ, &k),
              ERROR_SUCCESS);
    std::vector<BYTE> back(blob.size());
    DWORD size = (DWORD)back.size();
    ASSERT_EQ(RegQueryValueExW(k, u"Blob", nullptr, nullptr, back.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(back, blob);
    RegCloseKey(k);
    EXPECT_EQ(getSz(HKEY_CURRENT_USER, u"Software\\Qova", u"Who"), u"alice's");
    // The volatile key was never written to the file, so after the reload the key is missing
    // entirely.
    EXPECT_EQ(getSz(HKEY_CURRENT_USER, u"Volatile", u"x"), u"<no key>");
    // Each user has a hive of their own.
    Standin_SetUserName(u"bob");
    // HKEY_CURRENT_USER follows the user name that is set now, so the other user's hive does not
    // hold the first user's key.
    EXPECT_EQ(getSz(HKEY_CURRENT_USER, u"Software\\Qova", u"Who"), u"<no key>");
}

TEST_F(Registry, EmptyValuesSurviveANewProcess) {
    HKEY m = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova\\Empty");
    // A null buffer with a size of 0 is accepted and stores an empty value. The empty name used on
    // the next line is the key's unnamed value.
    ASSERT_EQ(RegSetValueExW(m, u"Binary", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(m, u"", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
    // A value written after the two empty ones shows that the store keeps its place past
    // zero-length entries when it loads.
    ASSERT_EQ(setDword(m, u"After", 7), ERROR_SUCCESS);
    RegCloseKey(m);

    Standin_RegistryReload();
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova\\Empty", 0, KEY_READ, &k),
              ERROR_SUCCESS);
    for (const char16_t* name : {u"Binary", u""}) {
        // The buffer is filled with 9s beforehand. A returned size of 0 shows that nothing was
        // copied, and the type still tells the two empty values apart.
        BYTE buf[4] = {9, 9, 9, 9};
        DWORD size = sizeof buf, type = 0;
        EXPECT_EQ(RegQueryValueExW(k, name, nullptr, &type, buf, &size), ERROR_SUCCESS);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(type, name[0] ? (DWORD)REG_BINARY : (DWORD)REG_SZ);
    }
    DWORD v = 0, size = sizeof v;
    EXPECT_EQ(RegQueryValueExW(k, u"After", nullptr, nullptr, (LPBYTE)&v, &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 7u);
    RegCloseKey(k);
}

TEST_F(Registry, DamagedFileReadsAsEmptyAndIsSetAsideAtTheFirstWrite) {
    HKEY k = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova");
    ASSERT_EQ(setSz(k, u"Name", u"value that fills some bytes"), ERROR_SUCCESS);
    RegCloseKey(k);
    // The reload makes the checks start from the file as written, and the bytes read here are the
    // intact store that the damaged cases are built from.
    Standin_RegistryReload();
    const std::vector<BYTE> good = qt::readFile(file());
    // More than 40 bytes guarantees that offsets 8 and 12, the 16-byte header and the half-length
    // cut all fall inside the file.
    ASSERT_GT(good.size(), 40u);

    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    };
    std::vector<BYTE> flipped = good;
    // One bit is flipped near the end, inside the payload, so the stored checksum no longer
    // matches.
    flipped[good.size() - 5] ^= 0x01;
    std::vector<BYTE> hugeCount = good;
    hugeCount[8] = 0xFF; // payload length no longer matches
    // A NUL unit in a key or a value name, with the header's checksum made
    // to match: a key "\0ova" would open as its parent, a value "N\0me" be
    // read for "N".
    auto withNulIn = [&](const std::u16string& name, size_t unit) {
        std::vector<BYTE> b = good;
        const BYTE* n = reinterpret_cast<const BYTE*>(name.data());
        // The search starts at offset 16, past the header, and compares the name's UTF-16 units as
        // raw bytes.
        auto at = std::search(b.begin() + 16, b.end(), n, n + name.size() * 2);
        EXPECT_NE(at, b.end());
        if (at == b.end()) return b;
        // Both bytes of one unit are zeroed: unit 0 of "Qova" gives "\0ova", and unit 1 of "Name"
        // gives "N\0me".
        at[(long)unit * 2] = at[(long)unit * 2 + 1] = 0;
        // The crc32 is recomputed over everything after the 16-byte header and stored at offset
        // 12, so only the check for a NUL in a name can reject the file.
        uint32_t crc = (uint32_t)::crc32_z(0, b.data() + 16, b.size() - 16);
        std::memcpy(&b[12], &crc, 4);
        return b;
    };
    const std::vector<Case> cases = {
        {"truncated", std::vector<BYTE>(good.begin(), good.begin() + (long)good.size() / 2)},
        {"flipped bit", flipped},
        {"wrong length", hugeCount},
        {"header only", std::vector<BYTE>(good.begin(), good.begin() + 16)},
        {"empty", {}},
        {"not ours", std::vector<BYTE>(64, 'x')},
        {"NUL in a key name", withNulIn(u"Qova", 0)},
        {"NUL in a value name", withNulIn(u"Name", 1)},
    };
    // For each case, the damaged bytes are written and reloaded. The store must read as empty, the
    // first write must move the damaged file aside as registry.dat.bad unchanged, and the new
    // store must load after the next reload.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Any .bad file from the previous case is removed, so the comparison below sees only this
        // case's bytes.
        std::filesystem::remove(file() + ".bad");
        qt::writeFile(file(), c.bytes);
        Standin_RegistryReload();
        EXPECT_EQ(getSz(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova", u"Name"), u"<no key>");
        HKEY n = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New");
        RegCloseKey(n);
        EXPECT_EQ(qt::readFile(file() + ".bad"), c.bytes);
        Standin_RegistryReload();
        HKEY again = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", 0, KEY_READ, &again),
                  ERROR_SUCCESS);
        RegCloseKey(again);
    }
    // The intact file still loads.
    qt::writeFile(file(), good);
    Standin_RegistryReload();
    EXPECT_EQ(getSz(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova", u"Name"),
              u"value that fills some bytes");
}

TEST_F(Registry, AChangeThatCannotBeWrittenIsUndone) {
    HKEY k = create(HKEY_CURRENT_USER, u"Software\\Qova");
    ASSERT_EQ(setDword(k, u"Kept", 1), ERROR_SUCCESS);
    // The file as it stands after the last successful write, against which every failed change
    // below is compared.
    const std::vector<BYTE> stored = qt::readFile(file());
    // The store's file cannot be written.
    Standin_FailRegistryFileStepAfter(0, EIO);
    // Overwriting, adding, deleting a value and creating a key each fail, and each one is undone
    // in memory.
    EXPECT_EQ(setDword(k, u"Kept", 2), ERROR_WRITE_FAULT);
    EXPECT_EQ(setDword(k, u"Added", 3), ERROR_WRITE_FAULT);
    EXPECT_EQ(RegDeleteValueW(k, u"Kept"), ERROR_WRITE_FAULT);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExW(k, u"Sub", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr),
              ERROR_WRITE_FAULT);
    DWORD v = 0, size = 4;
    // Memory still holds the old value 1, not the 2 that failed to write.
    EXPECT_EQ(RegQueryValueExW(k, u"Kept", nullptr, nullptr, (LPBYTE)&v, &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(RegQueryValueExW(k, u"Added", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(k, u"Sub", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
    // A full disk is said as one.
    Standin_FailRegistryFileStepAfter(0, ENOSPC);
    EXPECT_EQ(setDword(k, u"Added", 3), ERROR_DISK_FULL);
    // The hook is turned off before the file is read back, so the comparison is not affected by
    // it.
    Standin_FailRegistryFileStepAfter(-1, 0);
    EXPECT_EQ(qt::readFile(file()), stored);
    RegCloseKey(k);
    Standin_RegistryReload();
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qova", 0, KEY_READ, &again),
              ERROR_SUCCESS);
    size = 4;
    EXPECT_EQ(RegQueryValueExW(again, u"Kept", nullptr, nullptr, (LPBYTE)&v, &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    RegCloseKey(again);
}

// A store that fails at any step of its writing (the lock, the new file,
// a write cut short, the sync, the rename) is the store before the change,
// in the file and in memory, with a write error; the first write that gets
// through every step is the store after it. No new file is left behind.
TEST_F(Registry, AStoreFailingAtAnyStepOfItsWriteIsTheOneBeforeOrAfter) {
    HKEY k = create(HKEY_CURRENT_USER, u"Software\\Qova");
    // The two blobs differ in size as well as in content, so a partly written file cannot match
    // the store either before or after the change.
    std::vector<BYTE> oldBlob(5000, 0x11), newBlob(7000, 0x22);
    ASSERT_EQ(RegSetValueExW(k, u"Blob", 0, REG_BINARY, oldBlob.data(), (DWORD)oldBlob.size()),
              ERROR_SUCCESS);
    const std::vector<BYTE> before = qt::readFile(file());
    // Reads the value into 8000 bytes, which is more than either blob, then trims the result to
    // the size reported.
    const auto blob = [&] {
        std::vector<BYTE> b(8000);
        DWORD size = (DWORD)b.size();
        EXPECT_EQ(RegQueryValueExW(k, u"Blob", nullptr, nullptr, b.data(), &size), ERROR_SUCCESS);
        b.resize(size);
        return b;
    };
    // Counts the entries in the root other than the store and its lock file, so a temporary file
    // that was left behind shows up as a stray.
    const auto strays = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(root.path()))
            n +=
                e.path().filename() != "registry.dat" && e.path().filename() != "registry.dat.lock";
        return n;
    };
    // Each round lets one more file step through before the failure, starting from none. The loop
    // ends at the first write that passes every step, and step then counts how many steps had to
    // succeed before it.
    long step = 0;
    for (;; ++step) {
        SCOPED_TRACE(step);
        // Even steps fail with EIO and odd steps with ENOSPC, so both error mappings are checked
        // across the step positions.
        const int error = step % 2 ? ENOSPC : EIO;
        Standin_FailRegistryFileStepAfter(step, error);
        LONG rc = RegSetValueExW(k, u"Blob", 0, REG_BINARY, newBlob.data(), (DWORD)newBlob.size());
        // The hook is turned off before the checks, so the stray count and the reads run without
        // it.
        Standin_FailRegistryFileStepAfter(-1, 0);
        EXPECT_EQ(strays(), 0);
        if (rc == ERROR_SUCCESS) break;
        EXPECT_EQ(rc, error == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
        EXPECT_EQ(qt::readFile(file()), before);
        EXPECT_EQ(blob(), oldBlob);
        // The bound keeps the loop finite if the write never gets through.
        if (step > 40) FAIL() << "the write never got through";
    }
    // The lock, the new file, its write, its sync and its rename at least.
    EXPECT_GE(step, 5);
    EXPECT_EQ(blob(), newBlob);
    RegCloseKey(k);
    Standin_RegistryReload();
    // The key is opened again into the same variable, because the blob lambda captures k by
    // reference.
    k = create(HKEY_CURRENT_USER, u"Software\\Qova");
    EXPECT_EQ(blob(), newBlob);
    RegCloseKey(k);
}

// The changes of one step made together: each shows in this process at
// once, the file keeps the old store until the end, which writes it once.
TEST_F(Registry, ChangesMadeTogetherAreWrittenOnceAtTheEnd) {
    HKEY k = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova");
    ASSERT_EQ(setDword(k, u"Kept", 1), ERROR_SUCCESS);
    ASSERT_EQ(setDword(k, u"Gone", 2), ERROR_SUCCESS);
    RegCloseKey(create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova\\Old"));
    const std::vector<BYTE> before = qt::readFile(file());
    const long writes = Standin_RegistryStoreWrites();

    Standin_RegistryBeginChanges();
    Standin_RegistryBeginChanges(); // a nested step writes with the outer one
    HKEY sub = create(k, u"New\\Deeper");
    EXPECT_EQ(setSz(sub, u"Name", u"new"), ERROR_SUCCESS);
    EXPECT_EQ(setDword(k, u"Kept", 3), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(k, u"Gone"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(k, u"Old"), ERROR_SUCCESS);
    // Ending the inner step writes nothing: the file is unchanged and the count stays the same,
    // while the new values can already be read in this process.
    EXPECT_EQ(Standin_RegistryEndChanges(), ERROR_SUCCESS);
    EXPECT_EQ(getSz(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova\\New\\Deeper", u"Name"), u"new");
    EXPECT_EQ(qt::readFile(file()), before);
    EXPECT_EQ(Standin_RegistryStoreWrites(), writes);
    // Ending the outer step writes the store exactly once.
    EXPECT_EQ(Standin_RegistryEndChanges(), ERROR_SUCCESS);
    EXPECT_EQ(Standin_RegistryStoreWrites(), writes + 1);
    // Ending a step when none is open is refused with ERROR_INVALID_FUNCTION.
    EXPECT_EQ(Standin_RegistryEndChanges(), ERROR_INVALID_FUNCTION);
    // A step without changes writes nothing.
    Standin_RegistryBeginChanges();
    EXPECT_EQ(getSz(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova\\New\\Deeper", u"Name"), u"new");
    EXPECT_EQ(Standin_RegistryEndChanges(), ERROR_SUCCESS);
    EXPECT_EQ(Standin_RegistryStoreWrites(), writes + 1);
    // Switched off for comparisons, each change writes the store at once.
    Standin_RegistryMakeChangesTogether(FALSE);
    Standin_RegistryBeginChanges();
    EXPECT_EQ(setDword(k, u"Kept", 4), ERROR_SUCCESS);
    // Kept is set back to 3, so the check after the reload expects the same value either way.
    EXPECT_EQ(setDword(k, u"Kept", 3), ERROR_SUCCESS);
    // With grouping off, each of the two changes wrote the store at once, even inside the step,
    // which brings the count to writes + 3.
    EXPECT_EQ(Standin_RegistryStoreWrites(), writes + 3);
    EXPECT_EQ(Standin_RegistryEndChanges(), ERROR_SUCCESS);
    Standin_RegistryMakeChangesTogether(TRUE);
    // Turning grouping back on and ending the step writes nothing more.
    EXPECT_EQ(Standin_RegistryStoreWrites(), writes + 3);
    RegCloseKey(sub);
    RegCloseKey(k);

    Standin_RegistryReload();
    EXPECT_EQ(getSz(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova\\New\\Deeper", u"Name"), u"new");
    EXPECT_EQ(getSz(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova\\Old", u"x"), u"<no key>");
    HKEY read = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova", 0, KEY_READ, &read),
              ERROR_SUCCESS);
    DWORD v = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(read, u"Kept", nullptr, nullptr, (LPBYTE)&v, &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 3u);
    EXPECT_EQ(RegQueryValueExW(read, u"Gone", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(read);
}

// A step whose one write fails at any of its steps (the lock at the first
// change, the new file, a write cut short, the sync, the rename) is the
// store before the step, in the file and in memory: every change undone,
// the keys it made deleted for their handles, the end answering the error.
TEST_F(Registry, AStepWhoseWriteFailsAtAnyPointUndoesEveryChange) {
    HKEY k = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova");
    ASSERT_EQ(setDword(k, u"Kept", 1), ERROR_SUCCESS);
    ASSERT_EQ(setDword(k, u"Gone", 2), ERROR_SUCCESS);
    RegCloseKey(create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova\\Old"));
    const std::vector<BYTE> before = qt::readFile(file());
    // Gives -1 when the query fails, so a missing value cannot be mistaken for any stored number.
    const auto dword = [&](const char16_t* name) {
        DWORD v = 0, size = 4;
        return RegQueryValueExW(k, name, nullptr, nullptr, (LPBYTE)&v, &size) == ERROR_SUCCESS
                   ? (long)v
                   : -1L;
    };
    long step = 0;
    for (;; ++step) {
        SCOPED_TRACE(step);
        const int error = step % 2 ? ENOSPC : EIO;
        const LONG expected = error == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
        Standin_FailRegistryFileStepAfter(step, error);
        // The hook is armed before the step begins. The lock is taken at the step's first change,
        // so with step 0 the RegCreateKeyExW call is the one that fails.
        Standin_RegistryBeginChanges();
        HKEY made = nullptr;
        const LONG first =
            RegCreateKeyExW(k, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
        // The changes are chained with &&, so the first failure stops the chain, and changed is
        // true only if every change went through.
        const bool changed = first == ERROR_SUCCESS && setDword(k, u"Kept", 9) == ERROR_SUCCESS &&
                             RegDeleteValueW(k, u"Gone") == ERROR_SUCCESS &&
                             RegDeleteKeyW(k, u"Old") == ERROR_SUCCESS &&
                             setDword(made, u"In", 5) == ERROR_SUCCESS;
        if (changed) {
            // Inside the step, a change can be read back at once, before anything has been
            // written.
            EXPECT_EQ(dword(u"Kept"), 9);
        }
        const LONG end = Standin_RegistryEndChanges();
        Standin_FailRegistryFileStepAfter(-1, 0);
        // When the first change failed, nothing was left to write, so the end of the step reports
        // success.
        if (first != ERROR_SUCCESS) {
            // The lock is the first step: the first change says it failed.
            EXPECT_EQ(first, expected);
            EXPECT_EQ(end, ERROR_SUCCESS);
        } else {
            ASSERT_TRUE(changed);
            if (end == ERROR_SUCCESS) {
                RegCloseKey(made);
                break;
            }
            EXPECT_EQ(end, expected);
            // The key that the failed step created counts as deleted for the handle that is still
            // open on it.
            EXPECT_EQ(setDword(made, u"In", 6), ERROR_KEY_DELETED);
            RegCloseKey(made);
        }
        // File and memory are back to how they were: Kept is 1, Gone is 2, Old exists (its missing
        // value gives "<no value>"), and New is missing.
        EXPECT_EQ(qt::readFile(file()), before);
        EXPECT_EQ(dword(u"Kept"), 1);
        EXPECT_EQ(dword(u"Gone"), 2);
        EXPECT_EQ(getSz(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova\\Old", u"x"), u"<no value>");
        EXPECT_EQ(getSz(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova\\New", u"x"), u"<no key>");
        for (const auto& e : std::filesystem::directory_iterator(root.path()))
            EXPECT_TRUE(e.path().filename() == "registry.dat" ||
                        e.path().filename() == "registry.dat.lock")
                << e.path();
        if (step > 40) FAIL() << "the step never got through";
    }
    // At least the lock, the new file, its write, its sync and its rename had to succeed before
    // the step got through.
    EXPECT_GE(step, 5);
    EXPECT_EQ(dword(u"Kept"), 9);
    RegCloseKey(k);
    Standin_RegistryReload();
    // After the reload, the step that succeeded shows its delete of Old and its new key New
    // holding 5.
    EXPECT_EQ(getSz(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova\\Old", u"x"), u"<no key>");
    HKEY made = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova\\New", 0, KEY_READ, &made),
              ERROR_SUCCESS);
    DWORD v = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(made, u"In", nullptr, nullptr, (LPBYTE)&v, &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 5u);
    RegCloseKey(made);
}

// Another thread reaches the registry only after the step: it never sees
// nor writes into changes that may yet be undone.
TEST_F(Registry, AnotherThreadWaitsForTheEndOfAStep) {
    HKEY k = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova");
    Standin_RegistryBeginChanges();
    ASSERT_EQ(setDword(k, u"Mine", 1), ERROR_SUCCESS);
    std::atomic<bool> done{false};
    LONG theirs = -1;
    // The other thread's write has to wait until the step ends before it can take effect.
    std::thread other([&] {
        theirs = setDword(k, u"Theirs", 2);
        done = true;
    });
    // 100 ms gives the thread time to run, so done still being false means it is waiting. This
    // check depends on timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done) << "the other thread changed the registry inside the step";
    // The step's write is made to fail so that its change is undone, which shows that the waiting
    // thread wrote only after the undo.
    Standin_FailRegistryFileStepAfter(0, EIO);
    EXPECT_EQ(Standin_RegistryEndChanges(), ERROR_WRITE_FAULT);
    Standin_FailRegistryFileStepAfter(-1, 0);
    // The thread is joined only after the step has ended; its own write then succeeded.
    other.join();
    EXPECT_EQ(theirs, ERROR_SUCCESS);
    RegCloseKey(k);
    Standin_RegistryReload();
    // "Mine" was undone with the failed step, while "Theirs", written after the step, was stored.
    EXPECT_EQ(getSz(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova", u"Mine"), u"<no value>");
    HKEY read = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova", 0, KEY_READ, &read),
              ERROR_SUCCESS);
    DWORD v = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(read, u"Theirs", nullptr, nullptr, (LPBYTE)&v, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);
    RegCloseKey(read);
}

TEST_F(Registry, WritesFailAfterTheInjectedCountOfSuccesses) {
    HKEY k = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova");
    ASSERT_EQ(setDword(k, u"Before", 1), ERROR_SUCCESS);
    // Two more writes succeed (One and Sub), and every change after them fails.
    Standin_FailRegistryWriteAfter(2);
    EXPECT_EQ(setDword(k, u"One", 1), ERROR_SUCCESS);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExW(k, u"Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    // Every kind of change fails from here on and leaves nothing behind.
    HKEY other = nullptr;
    EXPECT_EQ(setDword(k, u"Two", 2), ERROR_WRITE_FAULT);
    EXPECT_EQ(setDword(k, u"Before", 9), ERROR_WRITE_FAULT);
    EXPECT_EQ(RegDeleteValueW(k, u"One"), ERROR_WRITE_FAULT);
    EXPECT_EQ(RegCreateKeyExW(k, u"Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &other, nullptr),
              ERROR_WRITE_FAULT);
    EXPECT_EQ(RegDeleteKeyW(k, u"Sub"), ERROR_WRITE_FAULT);
    // Reads and opening what exists are no changes.
    HKEY again = nullptr;
    // Opening the existing Sub through RegCreateKeyExW changes nothing, so the hook does not fail
    // it.
    EXPECT_EQ(RegCreateKeyExW(k, u"Sub", 0, nullptr, 0, KEY_READ, nullptr, &again, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(again);
    DWORD v = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(k, u"Before", nullptr, nullptr, (LPBYTE)&v, &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(RegQueryValueExW(k, u"Two", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // Other was never created, because its creation was among the changes that failed.
    EXPECT_EQ(RegOpenKeyExW(k, u"Other", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);

    Standin_FailRegistryWriteAfter(-1);
    EXPECT_EQ(setDword(k, u"Two", 2), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(k, u"Sub"), ERROR_SUCCESS);
    RegCloseKey(sub);
    RegCloseKey(k);
    // What the store holds is what succeeded.
    Standin_RegistryReload();
    HKEY read = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qova", 0, KEY_READ, &read),
              ERROR_SUCCESS);
    // After the reload, only the values whose writes succeeded are in the store.
    for (auto [name, want] : {std::pair{u"Before", 1u}, {u"One", 1u}, {u"Two", 2u}}) {
        size = 4;
        EXPECT_EQ(RegQueryValueExW(read, name, nullptr, nullptr, (LPBYTE)&v, &size), ERROR_SUCCESS);
        EXPECT_EQ(v, want);
    }
    RegCloseKey(read);
}

TEST_F(Registry, OnlyAdministratorsChangeTheMachineHive) {
    HKEY k = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmo");
    RegCloseKey(k);
    // From here on the user is not an administrator, which limits the machine hive to reading.
    Standin_SetUserIsAdministrator(FALSE);

    HKEY h = nullptr;
    // Asking for write rights on a key of the machine hive is refused when the key is opened,
    // while the same open with KEY_READ succeeds below.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmo", 0,
                            KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &h),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Other", 0, nullptr, 0, KEY_READ,
                              nullptr, &h, nullptr),
              ERROR_ACCESS_DENIED);
    // Setting a value directly on the HKEY_LOCAL_MACHINE root is refused as well.
    EXPECT_EQ(setDword(HKEY_LOCAL_MACHINE, u"x", 1), ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmo", 0, KEY_READ, &h),
              ERROR_SUCCESS);
    EXPECT_EQ(setDword(h, u"x", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmo"), ERROR_ACCESS_DENIED);
    RegCloseKey(h);

    // A read-only handle cannot write anywhere; the user's own hive is writable.
    HKEY u = create(HKEY_CURRENT_USER, u"Software\\Qova", KEY_READ);
    // This refusal comes from the handle's KEY_READ rights, not from the user, because the same
    // key opened with full access is writable.
    EXPECT_EQ(setDword(u, u"x", 1), ERROR_ACCESS_DENIED);
    RegCloseKey(u);
    u = create(HKEY_CURRENT_USER, u"Software\\Qova");
    EXPECT_EQ(setDword(u, u"x", 1), ERROR_SUCCESS);
    RegCloseKey(u);

    // The spooler's own access is not the user's.
    HKEY sys = nullptr;
    // A key opened through Standin_RegOpenKeySystem can be written even though the user is not an
    // administrator.
    ASSERT_EQ(Standin_RegOpenKeySystem(HKEY_LOCAL_MACHINE, u"SYSTEM\\Print", TRUE, &sys),
              ERROR_SUCCESS);
    EXPECT_EQ(setDword(sys, u"x", 1), ERROR_SUCCESS);
    RegCloseKey(sys);
}

TEST(Identity, UserAndComputerNamesFollowTheSizeProtocol) {
    Standin_SetUserName(u"Alice");
    WCHAR buf[32];
    // "Alice" needs 6 units with its terminator, so a buffer of 5 fails and n reports 6.
    DWORD n = 5;
    EXPECT_FALSE(GetUserNameW(buf, &n));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(n, 6u);
    // Retried with n now at 6, the call succeeds and the count it returns includes the terminator.
    ASSERT_TRUE(GetUserNameW(buf, &n));
    EXPECT_EQ(n, 6u); // with the terminator
    EXPECT_EQ(std::u16string(buf), u"Alice");
    // A null name goes back to the default, of which the test checks only that it is not empty.
    Standin_SetUserName(nullptr);
    n = 32;
    ASSERT_TRUE(GetUserNameW(buf, &n));
    EXPECT_GT(n, 1u);

    Standin_SetComputerName(u"PRINTHOST");
    // "PRINTHOST" is 9 units, which leaves no room for the terminator: the call fails with
    // ERROR_BUFFER_OVERFLOW and reports 10. On success the count excludes the terminator, which is
    // the opposite of GetUserNameW.
    n = 9;
    EXPECT_FALSE(GetComputerNameW(buf, &n));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(n, 10u);
    ASSERT_TRUE(GetComputerNameW(buf, &n));
    EXPECT_EQ(n, 9u); // without the terminator
    EXPECT_EQ(std::u16string(buf), u"PRINTHOST");
    // The default computer name must be between 1 and MAX_COMPUTERNAME_LENGTH units long.
    Standin_SetComputerName(nullptr);
    n = 32;
    ASSERT_TRUE(GetComputerNameW(buf, &n));
    EXPECT_GE(n, 1u);
    EXPECT_LE(n, (DWORD)MAX_COMPUTERNAME_LENGTH);
}

// The membership test as the user interface makes it: the process token's
// groups searched for the built-in Administrators group.
bool tokenHoldsAdministrators() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD needed = 0;
    // The first call, with no buffer, only learns the size needed.
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // The buffer is made of void* so that it is aligned for the pointers inside TOKEN_GROUPS, and
    // the +1 rounds up: a need of 100 bytes with 8-byte pointers gives 13 slots, or 104 bytes.
    std::vector<void*> buf(needed / sizeof(void*) + 1);
    // A buffer one byte short of the size needed must be refused.
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, buf.data(), needed - 1, &needed));
    bool found = false;
    if (GetTokenInformation(token, TokenGroups, buf.data(), needed, &needed)) {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        PSID admins = nullptr;
        // Builds the Administrators SID: the NT authority with two subauthorities, the built-in
        // domain followed by the administrators alias.
        EXPECT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                             DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins));
        auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buf.data());
        EXPECT_GE(groups->GroupCount, 3u);
        for (DWORD i = 0; i < groups->GroupCount; ++i)
            found = found || EqualSid(groups->Groups[i].Sid, admins);
        FreeSid(admins);
    }
    EXPECT_TRUE(CloseHandle(token));
    return found;
}

TEST(Security, TokenGroupsHoldAdministratorsOnlyForAnAdministrator) {
    Standin_SetUserIsAdministrator(TRUE);
    EXPECT_TRUE(tokenHoldsAdministrators());
    Standin_SetUserIsAdministrator(FALSE);
    EXPECT_FALSE(tokenHoldsAdministrators());

    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins));
    // A SID with two subauthorities is 8 bytes of revision, count and authority, plus 4 bytes for
    // each subauthority, which makes 16.
    EXPECT_EQ(GetLengthSid(admins), 16u);
    BOOL member = TRUE;
    // A null token checks the caller's own membership, which follows the administrator setting.
    ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
    EXPECT_FALSE(member);
    Standin_SetUserIsAdministrator(TRUE);
    ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
    EXPECT_TRUE(member);

    // A process token is not an impersonation token; one opened without
    // TOKEN_QUERY cannot be read.
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    // A process token is refused here with ERROR_NO_IMPERSONATION_TOKEN instead of being checked.
    EXPECT_FALSE(CheckTokenMembership(token, admins, &member));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_IMPERSONATION_TOKEN);
    CloseHandle(token);
    // A token opened with no access rights exists, but querying it is refused with
    // ERROR_ACCESS_DENIED.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), 0, &token));
    DWORD needed = 0;
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(token));
    // After CloseHandle, the same handle value is rejected as invalid.
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    FreeSid(admins);
}

} // namespace
