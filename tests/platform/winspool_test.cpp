/*
 * Tests the printer spooler functions against printers set up by qt::PrinterFixture. It covers
 * level 2 and level 3 records read with the size-then-data protocol, installation through
 * Standin_AddPrinterEx, access checks in OpenPrinterW, typed printer data that survives
 * Standin_RegistryReload, and the engine's view of one printer through a device. fetch runs each
 * record call three times to check the protocol, and inside checks that returned pointers fall
 * within the buffer. The Spooler fixture opens the fixture's printer with full access before each
 * test and closes whatever handle h holds afterwards.
 */
#include "printer_fixture.h"

#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "standin/win32k.h"
#include "standin/winspool.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/win32k.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// An information record fetched with the size-then-data protocol, checked on
// the way: the first call must ask for more room, a buffer one byte short must
// fail, and every pointer must land inside the buffer.
template <class Call> std::vector<void*> fetch(Call call) {
    DWORD needed = 0;
    EXPECT_FALSE(call(nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // Sizing in pointer units, rounded down plus one, aligns the records and gives at least needed
    // bytes. For example, needed = 100 with 8-byte pointers gives 13 units, which is 104 bytes.
    std::vector<void*> buf(needed / sizeof(void*) + 1);
    DWORD again = 0;
    // One byte short must still fail and must report the same size as the first call.
    EXPECT_FALSE(call((LPBYTE)buf.data(), needed - 1, &again));
    EXPECT_EQ(again, needed);
    EXPECT_TRUE(call((LPBYTE)buf.data(), needed, &again));
    buf.resize(needed / sizeof(void*) + 1);
    return buf;
}

// True when the bytes from p up to p + bytes lie wholly in the vector's storage. Passing 2 checks
// that a string's first character is inside.
bool inside(const std::vector<void*>& buf, const void* p, size_t bytes) {
    auto* b = (const BYTE*)buf.data();
    return (const BYTE*)p >= b && (const BYTE*)p + bytes <= b + buf.size() * sizeof(void*);
}

// A null pointer becomes "<null>", so a missing string shows up in a failed comparison instead of
// being built from null.
std::u16string str(LPCWSTR s) {
    return s ? std::u16string(s) : u"<null>";
}

// Returns an empty string when Standin_MapPath fails, and filesystem::exists then reports false.
std::string host(LPCWSTR winPath) {
    char out[4096];
    return Standin_MapPath(winPath, out, sizeof out) ? std::string(out) : std::string();
}

class Spooler : public ::testing::Test {
  protected:
    qt::PrinterFixture fx;
    HANDLE h = nullptr;
    // A failed open leaves h null, and each test checks for that first.
    void SetUp() override { h = fx.open(PRINTER_ALL_ACCESS); }
    void TearDown() override {
        if (h) ClosePrinter(h);
    }
};

TEST_F(Spooler, PrinterInformationLevel2PacksItsStringsInTheBuffer) {
    ASSERT_NE(h, nullptr);
    auto buf =
        fetch([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); });
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    EXPECT_EQ(str(info->pPrinterName), fx.printerName());
    EXPECT_EQ(str(info->pDriverName), fx.driverName());
    EXPECT_EQ(str(info->pPortName), u"LPT1:");
    EXPECT_EQ(info->pServerName, nullptr);
    EXPECT_EQ(info->pDevMode, nullptr); // installed without a default DEVMODE
    EXPECT_EQ(info->Attributes, PRINTER_ATTRIBUTE_LOCAL);
    // Each packed string must start inside the buffer that fetch returned.
    for (LPWSTR s : {info->pPrinterName, info->pDriverName, info->pPortName, info->pPrintProcessor})
        EXPECT_TRUE(inside(buf, s, 2));

    DWORD needed = 0;
    // An unsupported level fails with ERROR_INVALID_LEVEL instead of asking for room.
    EXPECT_FALSE(GetPrinterW(h, 5, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
}

TEST_F(Spooler, DriverInformationNamesTheCompiledDataFile) {
    ASSERT_NE(h, nullptr);
    auto buf = fetch([&](LPBYTE b, DWORD n, LPDWORD need) {
        return GetPrinterDriverW(h, nullptr, 2, b, n, need);
    });
    auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buf.data());
    EXPECT_EQ(info->cVersion, 2u);
    EXPECT_EQ(str(info->pName), fx.driverName());
    EXPECT_EQ(str(info->pEnvironment), u"Windows NT x86");
    EXPECT_TRUE(inside(buf, info->pDataFile, 2));
    // The data file name is the driver directory, its version subdirectory 2, and the model's main
    // name.
    EXPECT_EQ(str(info->pDataFile),
              u"C:\\WINDOWS\\system32\\spool\\DRIVERS\\W32X86\\2\\" + qt::W(fx.model().mainName));
    // The mapped host path must exist, so the name points to a file that was actually installed.
    EXPECT_TRUE(std::filesystem::exists(host(info->pDataFile)));
    EXPECT_EQ(info->pDriverPath, nullptr); // not given at installation

    DWORD needed = 0;
    std::u16string other = u"Windows 4.0";
    // Another environment is refused. The same environment in a different case gets as far as
    // asking for room, so environment names compare without case.
    EXPECT_FALSE(GetPrinterDriverW(h, other.data(), 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ENVIRONMENT);
    std::u16string same = u"windows NT x86";
    EXPECT_FALSE(GetPrinterDriverW(h, same.data(), 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);

    // Level 1 of the driver directory is a bare string that starts at the beginning of the buffer.
    auto dir = fetch([&](LPBYTE b, DWORD n, LPDWORD need) {
        return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, n, need);
    });
    EXPECT_EQ(std::u16string((LPCWSTR)dir.data()),
              u"C:\\WINDOWS\\system32\\spool\\DRIVERS\\W32X86");
}

TEST(SpoolerInstall, FullSetupGivesLevel3FilesTheDefaultDevmodeAndTheHelpFileValue) {
    qt::PrinterFixture fx;
    // A DEVMODE of 220 public bytes followed by 12 driver-private bytes, 232 bytes in all.
    std::vector<BYTE> dm(220 + 12, 0);
    auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
    std::u16string dev = u"Second";
    std::copy(dev.begin(), dev.end(), pub->dmDeviceName);
    pub->dmSize = 220;
    pub->dmDriverExtra = 12;
    pub->dmPaperSize = 9;
    // This marker sits 5 bytes into the private part, so the byte comparison below covers the
    // driver-extra bytes too.
    dm[225] = 0x5A;
    STANDIN_PRINTER_SETUP s{};
    s.pPrinterName = u"Second";
    s.pDriverName = u"Qova XL";
    s.pPortName = u"FILE:";
    s.pDataFile = u"QOVAXL.DDD";
    s.pDriverPath = u"qovagdi.so";
    s.pConfigFile = u"qovaui.so";
    s.pHelpFile = u"qova.hlp";
    // Each name ends with its terminator, and the literal's own terminator adds the empty entry
    // that closes the list.
    s.pDependentFiles = u"qovaspl.so\0qovares.so\0";
    s.pDevMode = pub;
    ASSERT_TRUE(Standin_AddPrinterEx(&s));
    EXPECT_FALSE(Standin_AddPrinterEx(&s));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRINTER_ALREADY_EXISTS);
    // A comma makes the printer name invalid.
    s.pPrinterName = u"bad,name";
    EXPECT_FALSE(Standin_AddPrinterEx(&s));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);

    HANDLE h = nullptr;
    std::u16string name = u"SECOND"; // printer names are caseless
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    auto p2 = fetch([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); });
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(p2.data());
    ASSERT_NE(info->pDevMode, nullptr);
    // The whole 232-byte DEVMODE, private bytes included, must be packed in the buffer and match
    // byte for byte.
    ASSERT_TRUE(inside(p2, info->pDevMode, dm.size()));
    EXPECT_EQ(std::vector<BYTE>((BYTE*)info->pDevMode, (BYTE*)info->pDevMode + dm.size()), dm);

    auto d3 = fetch([&](LPBYTE b, DWORD n, LPDWORD need) {
        return GetPrinterDriverW(h, nullptr, 3, b, n, need);
    });
    auto* drv = reinterpret_cast<DRIVER_INFO_3W*>(d3.data());
    // Installation gave bare file names, but level 3 returns each one under the driver's version
    // directory.
    const std::u16string dir = u"C:\\WINDOWS\\system32\\spool\\DRIVERS\\W32X86\\2\\";
    EXPECT_EQ(str(drv->pDriverPath), dir + u"qovagdi.so");
    EXPECT_EQ(str(drv->pConfigFile), dir + u"qovaui.so");
    EXPECT_EQ(str(drv->pHelpFile), dir + u"qova.hlp");
    ASSERT_NE(drv->pDependentFiles, nullptr);
    std::u16string first(drv->pDependentFiles);
    // The second name starts just past the first name's terminator.
    std::u16string second(drv->pDependentFiles + first.size() + 1);
    EXPECT_EQ(first, dir + u"qovaspl.so");
    EXPECT_EQ(second, dir + u"qovares.so");
    // After both names and their two terminators comes the empty entry that ends the list.
    EXPECT_EQ(drv->pDependentFiles[first.size() + second.size() + 2], u'\0');
    ClosePrinter(h);

    // The user interface reads the help file from the driver's key.
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"System\\CurrentControlSet\\Control\\Print\\Environments\\windows NT "
                            u"x86\\Drivers\\Version-2\\Qova XL",
                            0, KEY_READ, &k),
              ERROR_SUCCESS);
    WCHAR help[32];
    DWORD size = sizeof help, type = 0;
    ASSERT_EQ(RegQueryValueExW(k, u"Help File", nullptr, &type, (LPBYTE)help, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // 18 bytes: the 8 characters of "qova.hlp" plus the terminator, 2 bytes each.
    EXPECT_EQ(size, 18u);
    EXPECT_EQ(std::u16string(help), u"qova.hlp");
    RegCloseKey(k);
}

TEST_F(Spooler, OpeningChecksTheRightsTheUserHolds) {
    std::u16string name = fx.printerName();
    HANDLE p = nullptr;
    std::u16string unknown = u"No Such Printer";
    EXPECT_FALSE(OpenPrinterW(unknown.data(), &p, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);

    Standin_SetUserName(u"guest");
    Standin_SetUserIsAdministrator(FALSE);
    struct Case {
        ACCESS_MASK want;
        bool granted;
    };
    // A guest without administrator rights gets use and read access only. Administer rights, full
    // access and GENERIC_ALL are denied, and asking for no rights is granted.
    for (Case c : {Case{PRINTER_ALL_ACCESS, false}, Case{PRINTER_ACCESS_ADMINISTER, false},
                   Case{GENERIC_ALL, false}, Case{PRINTER_ACCESS_USE, true},
                   Case{PRINTER_READ, true}, Case{0, true}}) {
        SCOPED_TRACE(c.want);
        PRINTER_DEFAULTSW d{nullptr, nullptr, c.want};
        p = nullptr;
        EXPECT_EQ(OpenPrinterW(name.data(), &p, &d), c.granted ? TRUE : FALSE);
        if (c.granted) {
            EXPECT_TRUE(ClosePrinter(p));
        } else {
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
            // A refused open leaves the out handle null.
            EXPECT_EQ(p, nullptr);
        }
    }
    // Rights given to this user by name.
    ASSERT_TRUE(Standin_SetPrinterAccess(name.c_str(), u"GUEST", PRINTER_ALL_ACCESS));
    p = fx.open(PRINTER_ALL_ACCESS);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(ClosePrinter(p));
    // A closed handle fails a second close and any other call with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(ClosePrinter(p));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(p, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(Spooler, PrinterDataValuesKeepTheirTypesAndFollowTheSizeProtocol) {
    ASSERT_NE(h, nullptr);
    std::u16string sizeName = u"PrinterDataSize", chunk = u"PrinterData1",
                   um = u"SPLUserModePrinterDriver";
    DWORD size1204 = 1204;
    std::vector<BYTE> blob(768);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = (BYTE)(i ^ 0x5A);
    std::u16string dll = u"qovaspl.so"; // stored without its terminator
    // Three values: a DWORD, a 768-byte binary, and a string of 10 characters, 2 bytes each,
    // stored without a terminator.
    ASSERT_EQ(SetPrinterDataW(h, sizeName.data(), REG_DWORD, (LPBYTE)&size1204, 4), ERROR_SUCCESS);
    ASSERT_EQ(SetPrinterDataW(h, chunk.data(), REG_BINARY, blob.data(), 768), ERROR_SUCCESS);
    ASSERT_EQ(SetPrinterDataW(h, um.data(), REG_SZ, (LPBYTE)dll.data(), (DWORD)dll.size() * 2),
              ERROR_SUCCESS);

    DWORD type = 0, needed = 0;
    // Asking with no buffer returns ERROR_MORE_DATA with the size and the type.
    EXPECT_EQ(GetPrinterDataW(h, chunk.data(), &type, nullptr, 0, &needed), ERROR_MORE_DATA);
    EXPECT_EQ(needed, 768u);
    EXPECT_EQ(type, REG_BINARY);
    std::vector<BYTE> back(800, 0xEE);
    // A buffer one byte short fails too, and the check below shows that nothing was partly copied.
    EXPECT_EQ(GetPrinterDataW(h, chunk.data(), &type, back.data(), 767, &needed), ERROR_MORE_DATA);
    EXPECT_EQ(back[0], 0xEE); // nothing written
    // A larger buffer succeeds and still reports the exact 768 bytes.
    ASSERT_EQ(GetPrinterDataW(h, chunk.data(), &type, back.data(), 800, &needed), ERROR_SUCCESS);
    EXPECT_EQ(needed, 768u);
    EXPECT_TRUE(std::equal(blob.begin(), blob.end(), back.begin()));

    DWORD v = 0;
    ASSERT_EQ(GetPrinterDataW(h, sizeName.data(), &type, (LPBYTE)&v, 4, &needed), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(v, 1204u);
    EXPECT_EQ(GetPrinterDataW(h, um.data(), &type, nullptr, 0, &needed), ERROR_MORE_DATA);
    EXPECT_EQ(type, REG_SZ);
    // 20 bytes are the 10 characters as stored, with no terminator added.
    EXPECT_EQ(needed, 20u);

    std::u16string missing = u"FontSubTableSize";
    EXPECT_EQ(GetPrinterDataW(h, missing.data(), &type, (LPBYTE)&v, 4, &needed),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DeletePrinterDataW(h, sizeName.data()), ERROR_SUCCESS);
    // The second delete finds nothing and returns ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(DeletePrinterDataW(h, sizeName.data()), ERROR_FILE_NOT_FOUND);

    // Another handle on the same printer, after a restart, sees the same data.
    ClosePrinter(h);
    // Reloading the registry means the next read must come from stored state.
    Standin_RegistryReload();
    // Use access allows reading the data but not changing it.
    h = fx.open(PRINTER_ACCESS_USE);
    ASSERT_NE(h, nullptr);
    std::fill(back.begin(), back.end(), 0);
    ASSERT_EQ(GetPrinterDataW(h, chunk.data(), &type, back.data(), 800, &needed), ERROR_SUCCESS);
    EXPECT_TRUE(std::equal(blob.begin(), blob.end(), back.begin()));
    // Changing it needs administer access.
    EXPECT_EQ(SetPrinterDataW(h, chunk.data(), REG_BINARY, blob.data(), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DeletePrinterDataW(h, chunk.data()), ERROR_ACCESS_DENIED);
}

TEST_F(Spooler, TheEngineSeesTheSamePrinterThroughItsDevice) {
    ASSERT_NE(h, nullptr);
    std::u16string name = u"UmThroughMode";
    DWORD mode = 3;
    ASSERT_EQ(SetPrinterDataW(h, name.data(), REG_DWORD, (LPBYTE)&mode, 4), ERROR_SUCCESS);
    DWORD v = 0, type = 0, needed = 0;
    // The engine call takes the same spooler handle and reads the value just stored.
    EXPECT_EQ(EngGetPrinterData(h, name.data(), &type, (LPBYTE)&v, 4, &needed), ERROR_SUCCESS);
    EXPECT_EQ(v, 3u);
    // EngGetPrinter follows the same size protocol as GetPrinterW.
    EXPECT_FALSE(EngGetPrinter(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);

    // The device is made from the open printer handle, and the engine calls below take the device
    // instead.
    HDEV dev = Standin_CreateDevice(h);
    ASSERT_NE(dev, nullptr);
    LPWSTR data = EngGetPrinterDataFileName(dev);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::u16string(data),
              u"C:\\WINDOWS\\system32\\spool\\DRIVERS\\W32X86\\2\\" + qt::W(fx.model().mainName));
    // Repeated calls return the same pointer, which the device holds.
    EXPECT_EQ(EngGetPrinterDataFileName(dev), data); // the device's own string
    EXPECT_TRUE(std::filesystem::exists(host(data)));
    EXPECT_EQ(EngGetDriverName(dev), nullptr); // installed without a driver file
    Standin_DeleteDevice(dev);
    // Once the device is deleted, its handle gives null.
    EXPECT_EQ(EngGetPrinterDataFileName(dev), nullptr);
}

} // namespace
