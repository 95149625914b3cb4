// The spooler's job path: documents and their spooled data, GetJobW, write
// faults on the spooled data and at the port, port files, and the hand-off
// to the user-mode driver that "SPLUserModePrinterDriver" names.
#include "printer_fixture.h"

#include "standin/kernel32.h"
#include "standin/winspool.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/spooljob.h"
#include "win/winddi.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// This is the Windows form of the fake driver's path. Through it, LoadLibraryW in SetUp reaches
// the symlink made in fx.driverDir().
constexpr char16_t kFakeSpl[] = u"C:\\WINDOWS\\system32\\spool\\DRIVERS\\W32X86\\2\\fakespl.dll";

// Only the string's characters are taken, without a terminator.
std::vector<uint8_t> bytesOf(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The bytes depend on their position. i * 7 wraps at 256, and i / 251 adds one more every 251
// bytes, so byte 251 is (1757 + 1) mod 256 = 222. A piece lost or repeated at a multiple of 256
// bytes therefore still changes the data.
std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (uint8_t)(i * 7 + i / 251);
    return v;
}

// First asks for the size with a null buffer and ignores that call's result, then fetches exactly
// the needed bytes. A job with no such data gives an empty vector.
std::vector<uint8_t> jobData(DWORD job, DWORD which) {
    DWORD needed = 0;
    Standin_GetJobData(job, which, nullptr, 0, &needed);
    std::vector<uint8_t> v(needed);
    EXPECT_TRUE(Standin_GetJobData(job, which, v.data(), needed, &needed));
    return v;
}

// When the job is unknown, the expectation fails and a zeroed result is returned.
STANDIN_JOB_RESULT result(DWORD job) {
    STANDIN_JOB_RESULT r{};
    EXPECT_TRUE(Standin_GetJobResult(job, &r));
    return r;
}

// Uses level 1 with a document name only, so there is no output file and the default datatype. The
// return is the job id, or 0 when the document is refused.
DWORD startDoc(HANDLE h, const char16_t* name) {
    DOC_INFO_1W info{const_cast<LPWSTR>(name), nullptr, nullptr};
    return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
}

// Returns true only when a single WritePrinter takes every byte.
bool writeAll(HANDLE h, const std::vector<uint8_t>& data) {
    DWORD w = 0;
    return WritePrinter(h, const_cast<uint8_t*>(data.data()), (DWORD)data.size(), &w) &&
           w == data.size();
}

// Spools `data` in writes of the sizes given, in turn; the last size repeats
// until the data is written.
bool writePieces(HANDLE h, const std::vector<uint8_t>& data, const std::vector<size_t>& sizes) {
    // For example, 250 bytes with sizes {1, 7, 100} go as writes of 1, 7, 100, 100 and 42. sizes
    // must not be empty, and its last entry must not be 0, or the loop makes no progress.
    size_t at = 0;
    for (size_t i = 0; at < data.size(); ++i) {
        DWORD n = (DWORD)std::min(sizes[std::min(i, sizes.size() - 1)], data.size() - at);
        DWORD w = 0;
        if (!WritePrinter(h, const_cast<uint8_t*>(data.data() + at), n, &w) || w != n) return false;
        at += n;
    }
    return true;
}

// One printed job: spooled on its own handle, ended, and its id.
DWORD printJob(const qt::PrinterFixture& fx, const std::vector<uint8_t>& data,
               const char16_t* name = u"Report") {
    // Failures here are EXPECTs rather than ASSERTs, so the caller still gets an id to inspect,
    // which is 0 if StartDocPrinterW refused the document.
    HANDLE h = fx.open();
    DWORD job = startDoc(h, name);
    EXPECT_NE(job, 0u);
    EXPECT_TRUE(writeAll(h, data));
    EXPECT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    return job;
}

struct Spooler : ::testing::Test {
    qt::PrinterFixture fx;
    // The pointer points into fx's name, so it is valid only while the fixture lives.
    LPCWSTR printer() { return fx.printerName().c_str(); }
};

// A printer whose printer data names the fake user-mode driver.
struct UserModeSpooler : Spooler {
    HMODULE fake = nullptr;
    // These set a named switch of the fake driver and copy out the driver's call record for a job.
    // Both are looked up in SetUp.
    void (*set)(const char*, int) = nullptr;
    size_t (*log)(DWORD, char*, size_t) = nullptr;

    void SetUp() override {
        // The symlink is made before nameDriver and the load, under the file name that nameDriver
        // stores.
        fs::create_symlink(qt::buildDir() + "/lib/libqova_fake_spl.so",
                           fx.driverDir() + "/fakespl.dll");
        nameDriver(u"fakespl.dll");
        // The test's own reference keeps the switches alive between jobs.
        fake = LoadLibraryW(kFakeSpl);
        ASSERT_NE(fake, nullptr);
        set = reinterpret_cast<void (*)(const char*, int)>(
            reinterpret_cast<void*>(GetProcAddress(fake, "FakeSpl_Set")));
        log = reinterpret_cast<size_t (*)(DWORD, char*, size_t)>(
            reinterpret_cast<void*>(GetProcAddress(fake, "FakeSpl_Log")));
        // Without both exports, no test here can steer the driver or read its record.
        ASSERT_TRUE(set && log);
    }
    void TearDown() override {
        // The switches are put back to off, 0 or -1 for the index switches, while the test's
        // reference still keeps the library loaded.
        if (set) {
            set("failStartDoc", 0);
            set("failWriteAt", -1);
            set("cancelAt", -1);
        }
        if (fake) FreeLibrary(fake);
    }
    // As the driver stores it: the name's characters without a terminator.
    void nameDriver(const std::u16string& name) {
        // Setting printer data needs a handle opened with PRINTER_ALL_ACCESS.
        HANDLE admin = fx.open(PRINTER_ALL_ACCESS);
        ASSERT_EQ(SetPrinterDataW(admin, (LPWSTR)u"SPLUserModePrinterDriver", REG_SZ,
                                  (LPBYTE)name.data(), (DWORD)(name.size() * 2)),
                  (DWORD)ERROR_SUCCESS);
        ClosePrinter(admin);
    }
    std::string calls(DWORD job) {
        char buf[4096];
        // The record is read into a fixed 4096-byte buffer and returned as a C string.
        log(job, buf, sizeof buf);
        return buf;
    }
};

} // namespace

TEST_F(Spooler, JobInfoFollowsTheJobAndUsesTheSizeProtocol) {
    // Local 10:20:30 at one hour east of UTC.
    SYSTEMTIME local{2024, 3, 0, 5, 10, 20, 30, 250};
    // A bias of -60 minutes, with UTC being local time plus the bias, turns local 10:20 into 9:20
    // UTC, which is checked below. The clock is set only around StartDocPrinterW and put back at
    // once, since the submission time is taken there.
    ASSERT_TRUE(Standin_SetClock(&local, -60, 1000));
    HANDLE h = fx.open();
    DWORD job = startDoc(h, u"Quarterly report");
    Standin_SetClock(nullptr, 0, 0);
    ASSERT_NE(job, 0u);

    DWORD needed = 0;
    SetLastError(0);
    // This is the size protocol: a null buffer fails with ERROR_INSUFFICIENT_BUFFER and reports
    // the size needed.
    EXPECT_FALSE(GetJobW(h, job, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // The size needed is more than the structure, because its strings are stored after it in the
    // same buffer.
    ASSERT_GT(needed, sizeof(JOB_INFO_1W));
    // A vector of pointers keeps JOB_INFO_1W aligned, and the +1 rounds needed up to whole
    // pointers.
    std::vector<void*> buf(needed / sizeof(void*) + 1);
    // A buffer one byte short also fails.
    EXPECT_FALSE(GetJobW(h, job, 1, (LPBYTE)buf.data(), needed - 1, &needed));
    ASSERT_TRUE(GetJobW(h, job, 1, (LPBYTE)buf.data(), needed, &needed));
    auto* info = reinterpret_cast<JOB_INFO_1W*>(buf.data());
    EXPECT_EQ(info->JobId, job);
    EXPECT_EQ(qt::U8(info->pDocument), "Quarterly report");
    EXPECT_EQ(qt::U8(info->pPrinterName), qt::U8(fx.printerName()));
    EXPECT_EQ(qt::U8(info->pDatatype), "RAW");
    EXPECT_EQ(info->Status, JOB_STATUS_SPOOLING);
    EXPECT_EQ(info->Position, 1u);
    // Submission times are UTC.
    EXPECT_EQ(info->Submitted.wYear, 2024);
    EXPECT_EQ(info->Submitted.wDay, 5);
    EXPECT_EQ(info->Submitted.wHour, 9);
    EXPECT_EQ(info->Submitted.wMinute, 20);
    EXPECT_EQ(info->Submitted.wMilliseconds, 250);
    // The strings lie inside the caller's buffer.
    auto* base = reinterpret_cast<const char*>(buf.data());
    EXPECT_TRUE((const char*)info->pDocument > base &&
                (const char*)info->pDocument < base + needed);

    ASSERT_TRUE(writeAll(h, bytesOf("spooled bytes")));
    ASSERT_TRUE(EndDocPrinter(h));
    // The same buffer and size work again, since only the status changes.
    ASSERT_TRUE(GetJobW(h, job, 1, (LPBYTE)buf.data(), needed, &needed));
    EXPECT_EQ(info->Status, JOB_STATUS_PRINTED);
    // Without a user-mode driver the port gets the spooled data unchanged.
    EXPECT_EQ(jobData(job, STANDIN_JOB_PORT), bytesOf("spooled bytes"));
    EXPECT_FALSE(result(job).UserModeDriver);

    SetLastError(0);
    // Only level 1 is offered, and an unknown job id gives ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(GetJobW(h, job, 2, (LPBYTE)buf.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
    EXPECT_FALSE(GetJobW(h, job + 1000, 1, (LPBYTE)buf.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // After JOB_CONTROL_DELETE the job is no longer found.
    EXPECT_TRUE(SetJobW(h, job, 0, nullptr, JOB_CONTROL_DELETE));
    EXPECT_FALSE(GetJobW(h, job, 1, (LPBYTE)buf.data(), needed, &needed));
    ClosePrinter(h);
}

TEST_F(Spooler, DocumentCallsAreRefusedOutOfOrder) {
    HANDLE h = fx.open();
    DWORD w = 7;
    BYTE b = 0;
    SetLastError(0);
    // Writing or ending before StartDocPrinterW fails with ERROR_SPL_NO_STARTDOC.
    EXPECT_FALSE(WritePrinter(h, &b, 1, &w));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SPL_NO_STARTDOC);
    EXPECT_FALSE(EndDocPrinter(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SPL_NO_STARTDOC);

    DOC_INFO_1W toFile{(LPWSTR)u"x", (LPWSTR)u"C:\\out.prn", nullptr};
    // A document sent to an output file is refused; only the return value is checked here.
    EXPECT_EQ(StartDocPrinterW(h, 1, (LPBYTE)&toFile), 0u);
    DOC_INFO_1W emf{(LPWSTR)u"x", nullptr, (LPWSTR)u"NT EMF 1.008"};
    EXPECT_EQ(StartDocPrinterW(h, 1, (LPBYTE)&emf), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATATYPE);
    EXPECT_EQ(StartDocPrinterW(h, 2, (LPBYTE)&emf), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);

    DWORD job = startDoc(h, u"one");
    ASSERT_NE(job, 0u);
    // A second StartDocPrinterW on the same handle is refused while the first document is open.
    EXPECT_EQ(startDoc(h, u"two"), 0u); // one document per handle
    // A null count pointer fails, and so does null data with a nonzero count. Null data with a
    // count of 0 succeeds and reports 0.
    EXPECT_FALSE(WritePrinter(h, &b, 1, nullptr));
    EXPECT_FALSE(WritePrinter(h, nullptr, 1, &w));
    EXPECT_TRUE(WritePrinter(h, nullptr, 0, &w));
    EXPECT_EQ(w, 0u);
    // Aborting deletes the job before anything reaches the port.
    EXPECT_TRUE(AbortPrinter(h));
    EXPECT_EQ(result(job).Status, JOB_STATUS_DELETED);
    EXPECT_TRUE(jobData(job, STANDIN_JOB_PORT).empty()); // an aborted job never prints
    ClosePrinter(h);
}

TEST_F(Spooler, SpoolFaultsShortenOrFailWritesAndStayFailed) {
    // As the cases show, the fault fields are: the write index from which writes fail, the index
    // of one short write and the count it takes, a cap on every write, and an error code. -1 or 0
    // leaves each off, and with 0 a failure reads ERROR_WRITE_FAULT. In "fail from second" the
    // third write fails too, so a failure lasts.
    struct Case {
        const char* what;
        STANDIN_WRITE_FAULTS faults;
        std::vector<DWORD> taken; // per write of 10 bytes; ~0u: the write fails
    } cases[] = {
        {"short second", {-1, 1, 3, 0, 0}, {10, 3, 10}},
        {"capped", {-1, -1, 0, 4, 0}, {4, 4, 4}},
        {"fail from second", {1, -1, 0, 0, 0}, {10, ~0u, ~0u}},
        {"none", {-1, -1, 0, 0, 0}, {10, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Standin_SetSpoolFaults(printer(), &c.faults));
        HANDLE h = fx.open();
        DWORD job = startDoc(h, u"faults");
        std::vector<uint8_t> expect;
        for (size_t i = 0; i < c.taken.size(); ++i) {
            std::vector<uint8_t> piece(10, (uint8_t)('a' + i));
            // w is preset to 99 so a failed write is seen to report 0.
            DWORD w = 99;
            SetLastError(0);
            // Through the engine's service, as the renderer writes.
            BOOL ok = EngWritePrinter(h, piece.data(), 10, &w);
            if (c.taken[i] == ~0u) {
                EXPECT_FALSE(ok);
                EXPECT_EQ(w, 0u);
                EXPECT_EQ(GetLastError(), (DWORD)ERROR_WRITE_FAULT);
            } else {
                EXPECT_TRUE(ok);
                EXPECT_EQ(w, c.taken[i]);
                // Only the bytes a write took are expected in the spooled data.
                expect.insert(expect.end(), piece.begin(), piece.begin() + w);
            }
        }
        // Aborting keeps the job off the port while its spooled data stays readable.
        EXPECT_TRUE(AbortPrinter(h));
        EXPECT_EQ(jobData(job, STANDIN_JOB_SPOOLED), expect);
        ClosePrinter(h);
    }
    // Faults are set per printer, so they are cleared for what follows.
    EXPECT_TRUE(Standin_SetSpoolFaults(printer(), nullptr));
}

TEST_F(Spooler, PortTakesShortWritesToTheEndAndStopsAtAFailure) {
    fs::create_directories(fx.root() + "/temp");
    const std::string file = fx.root() + "/temp/faults.prn";
    // This Windows path lands at fx.root() + "/temp/faults.prn", the file read back below, so the
    // folder is made first.
    STANDIN_PORT_SINK toFile{STANDIN_PORT_FILE, u"C:\\WINDOWS\\Temp\\faults.prn"};
    // The same answers whether the port keeps the bytes or writes a file.
    for (bool filePort : {false, true}) {
        SCOPED_TRACE(filePort ? "file port" : "memory port");
        // A null sink keeps the port's bytes in memory.
        ASSERT_TRUE(Standin_SetPortSink(printer(), filePort ? &toFile : nullptr));
        auto portBytes = [&](DWORD job) {
            return filePort ? qt::readFile(file) : jobData(job, STANDIN_JOB_PORT);
        };
        std::vector<uint8_t> data = pattern(10000);
        // The job is handed to the port in pieces of 1000 bytes.
        ASSERT_TRUE(Standin_SetDespoolChunk(printer(), 1000));
        // Port write 4 takes 1 byte, and every write takes at most 333. The spooler writes the
        // rest again until each piece is taken, so all 10000 bytes arrive.
        STANDIN_WRITE_FAULTS small{-1, 4, 1, 333, 0};
        ASSERT_TRUE(Standin_SetPortFaults(printer(), &small));
        DWORD job = printJob(fx, data);
        EXPECT_EQ(portBytes(job), data);
        EXPECT_EQ(result(job).Error, 0u);
        EXPECT_EQ(result(job).PortBytes, data.size());

        // Port writes fail from index 2 with error 21. The first two pieces of 1000 bytes arrive,
        // 2000 bytes in all, and the job ends printed with an error.
        STANDIN_WRITE_FAULTS fail{2, -1, 0, 0, 21};
        ASSERT_TRUE(Standin_SetPortFaults(printer(), &fail));
        job = printJob(fx, data);
        STANDIN_JOB_RESULT r = result(job);
        EXPECT_EQ(r.Error, (DWORD)21);
        EXPECT_EQ(r.Status, JOB_STATUS_PRINTED | JOB_STATUS_ERROR);
        EXPECT_EQ(r.PortBytes, 2000u);
        EXPECT_EQ(portBytes(job), std::vector<uint8_t>(data.begin(), data.begin() + 2000));
        ASSERT_TRUE(Standin_SetPortFaults(printer(), nullptr));
    }
}

TEST_F(Spooler, ADeviceThatTakesNothingFailsTheJob) {
    // Every write to this device fails for want of space, however the
    // port gathers its writes.
    STANDIN_PORT_SINK full{STANDIN_PORT_FILE, u"/dev/full"};
    // The sink is given as a host path, outside the root.
    ASSERT_TRUE(Standin_SetPortSink(printer(), &full));
    for (size_t size : {10u, 200000u}) {
        SCOPED_TRACE(size);
        DWORD job = printJob(fx, pattern(size));
        STANDIN_JOB_RESULT r = result(job);
        EXPECT_EQ(r.Error, (DWORD)ERROR_DISK_FULL);
        EXPECT_EQ(r.Status, JOB_STATUS_PRINTED | JOB_STATUS_ERROR);
        // No write succeeded, so no port bytes are counted, whether the job is one small write or
        // many.
        EXPECT_EQ(r.PortBytes, 0u);
    }
}

TEST_F(Spooler, FilePortsStayInsideTheRootUnlessAHostPathIsGiven) {
    fs::create_directories(fx.root() + "/temp");
    STANDIN_PORT_SINK inRoot{STANDIN_PORT_FILE, u"C:\\WINDOWS\\Temp\\out.prn"};
    ASSERT_TRUE(Standin_SetPortSink(printer(), &inRoot));
    printJob(fx, bytesOf("first job"));
    DWORD job = printJob(fx, bytesOf("second"));
    // Each job makes the file afresh; a file port keeps nothing in memory.
    EXPECT_EQ(qt::readFile(fx.root() + "/temp/out.prn"), bytesOf("second"));
    EXPECT_TRUE(jobData(job, STANDIN_JOB_PORT).empty());
    // 6 is the length of "second", so only the second job's bytes are counted.
    EXPECT_EQ(result(job).PortBytes, 6u);

    qt::TempDir elsewhere;
    std::u16string host = qt::W(elsewhere.file("job.prn"));
    STANDIN_PORT_SINK hostPath{STANDIN_PORT_FILE, host.c_str()};
    // An absolute host path outside the root is accepted.
    ASSERT_TRUE(Standin_SetPortSink(printer(), &hostPath));
    printJob(fx, bytesOf("host"));
    EXPECT_EQ(qt::readFile(elsewhere.file("job.prn")), bytesOf("host"));

    // Each of these is refused with ERROR_INVALID_NAME: a path climbing out of the root, a
    // relative name, a host path with "..", a folder, and an empty name.
    for (const char16_t* bad : {u"C:\\WINDOWS\\..\\..\\escape.prn", u"out.prn", u"/tmp/../etc/x",
                                u"C:\\WINDOWS\\temp\\", u""}) {
        STANDIN_PORT_SINK s{STANDIN_PORT_FILE, bad};
        SetLastError(0);
        EXPECT_FALSE(Standin_SetPortSink(printer(), &s)) << qt::U8(bad);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
    }
    STANDIN_PORT_SINK missingDir{STANDIN_PORT_FILE, u"C:\\WINDOWS\\nowhere\\out.prn"};
    // A folder that does not exist is accepted here. The job fails only when it prints, with
    // ERROR_PATH_NOT_FOUND.
    ASSERT_TRUE(Standin_SetPortSink(printer(), &missingDir));
    job = printJob(fx, bytesOf("lost"));
    EXPECT_EQ(result(job).Error, (DWORD)ERROR_PATH_NOT_FOUND);
    // A printer that does not exist cannot be given a sink.
    EXPECT_FALSE(Standin_SetPortSink(u"No Such Printer", nullptr));
}

TEST_F(Spooler, ClosingAHandleEndsItsDocumentAndCancelStopsSpooling) {
    HANDLE h = fx.open();
    DWORD job = startDoc(h, u"left open");
    ASSERT_TRUE(writeAll(h, bytesOf("data")));
    // Closing without EndDocPrinter still ends the document, and the job prints.
    ClosePrinter(h);
    EXPECT_EQ(jobData(job, STANDIN_JOB_PORT), bytesOf("data"));

    h = fx.open();
    job = startDoc(h, u"cancelled");
    ASSERT_TRUE(writeAll(h, bytesOf("before")));
    HANDLE other = fx.open();
    // The job is cancelled from a second handle while the first still spools.
    EXPECT_TRUE(SetJobW(other, job, 0, nullptr, JOB_CONTROL_CANCEL));
    EXPECT_FALSE(SetJobW(other, job, 0, nullptr, 4)); // restart is not offered
    DWORD w = 0;
    SetLastError(0);
    // Later writes fail with ERROR_PRINT_CANCELLED, yet EndDocPrinter still succeeds. The job is
    // deleted and nothing reaches the port.
    EXPECT_FALSE(WritePrinter(h, (LPVOID) "after", 5, &w));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRINT_CANCELLED);
    EXPECT_TRUE(EndDocPrinter(h));
    EXPECT_EQ(result(job).Status, JOB_STATUS_DELETED);
    EXPECT_TRUE(jobData(job, STANDIN_JOB_PORT).empty());
    ClosePrinter(other);
    ClosePrinter(h);
}

TEST_F(UserModeSpooler, SpooledDataGoesThroughTheHooksInChunks) {
    std::vector<uint8_t> data = pattern(2500);
    ASSERT_TRUE(Standin_SetDespoolChunk(printer(), 1000));
    DWORD job = printJob(fx, data, u"Brochure");
    // Chunks of 1000 split 2500 bytes into 1000, 1000 and 500, each one driver write, followed by
    // end and close.
    EXPECT_EQ(calls(job), "start(Brochure) write(1000) write(1000) write(500) end close");
    EXPECT_EQ(jobData(job, STANDIN_JOB_PORT), data); // echoed by the driver
    STANDIN_JOB_RESULT r = result(job);
    EXPECT_TRUE(r.UserModeDriver);
    EXPECT_EQ(r.Error, 0u);
    EXPECT_EQ(r.SpooledBytes, 2500u);

    // An empty job still opens and closes the driver's document.
    job = printJob(fx, {});
    // The record shows printJob's default name, with no write in between.
    EXPECT_EQ(calls(job), "start(Report) end close");
}

// Writes of every size from one byte up reach the port whole and in order:
// spooled in writes of each size, handed on in pieces of each size and
// written to the port by the driver, to memory and to a file.
TEST_F(UserModeSpooler, WritesOfEverySizeReachThePortByteForByte) {
    // The sizes are 1 to 300 bytes plus sizes around 4096, 65536 and 1 MiB. The total is 45150 +
    // 12288 + 196608 + 1048576 = 1302622 bytes.
    std::vector<size_t> sizes;
    for (size_t n = 1; n <= 300; ++n)
        sizes.push_back(n);
    for (size_t n : {4095u, 4096u, 4097u, 65535u, 65536u, 65537u, 1u << 20})
        sizes.push_back(n);
    size_t total = 0;
    for (size_t n : sizes)
        total += n;
    const std::vector<uint8_t> data = pattern(total);
    fs::create_directories(fx.root() + "/temp");
    STANDIN_PORT_SINK toFile{STANDIN_PORT_FILE, u"C:\\WINDOWS\\Temp\\sizes.prn"};
    for (bool filePort : {false, true}) {
        ASSERT_TRUE(Standin_SetPortSink(printer(), filePort ? &toFile : nullptr));
        // The hand-off uses the same span of piece sizes, from 1 byte to 1 MiB.
        for (DWORD chunk : {1u, 127u, 4096u, 65535u, 65536u, 65537u, 1u << 20}) {
            SCOPED_TRACE(std::string(filePort ? "file" : "memory") + " port, pieces of " +
                         std::to_string(chunk));
            ASSERT_TRUE(Standin_SetDespoolChunk(printer(), chunk));
            HANDLE h = fx.open();
            DWORD job = startDoc(h, u"Sizes");
            ASSERT_TRUE(writePieces(h, data, sizes));
            ASSERT_TRUE(EndDocPrinter(h));
            ClosePrinter(h);
            // EXPECT_TRUE on == is used rather than EXPECT_EQ, so a mismatch is not printed as
            // megabytes of bytes.
            EXPECT_TRUE(jobData(job, STANDIN_JOB_SPOOLED) == data);
            EXPECT_TRUE((filePort ? qt::readFile(fx.root() + "/temp/sizes.prn")
                                  : jobData(job, STANDIN_JOB_PORT)) == data);
            STANDIN_JOB_RESULT r = result(job);
            EXPECT_EQ(r.Error, 0u);
            EXPECT_EQ(r.PortBytes, data.size());
        }
    }
}

TEST_F(UserModeSpooler, DriverSeesShortWritesAndFailuresAtThePort) {
    std::vector<uint8_t> data = pattern(3000);
    // The first port write takes 5 bytes and each write at most 700, yet the port still gets all
    // 3000.
    STANDIN_WRITE_FAULTS small{-1, 0, 5, 700, 0};
    ASSERT_TRUE(Standin_SetPortFaults(printer(), &small));
    DWORD job = printJob(fx, data);
    EXPECT_EQ(jobData(job, STANDIN_JOB_PORT), data);

    STANDIN_WRITE_FAULTS fail{1, -1, 0, 0, 0};
    ASSERT_TRUE(Standin_SetPortFaults(printer(), &fail));
    ASSERT_TRUE(Standin_SetDespoolChunk(printer(), 1000));
    // Port writes fail from the second one on. The driver's first 1000 bytes arrive, each later
    // write is logged as port-failed, and the job ends with ERROR_WRITE_FAULT.
    job = printJob(fx, data);
    // The driver goes on being fed; the port takes nothing after its failure.
    EXPECT_EQ(calls(job), "start(Report) write(1000) write(1000) port-failed write(1000) "
                          "port-failed end close");
    EXPECT_EQ(jobData(job, STANDIN_JOB_PORT),
              std::vector<uint8_t>(data.begin(), data.begin() + 1000));
    EXPECT_EQ(result(job).Error, (DWORD)ERROR_WRITE_FAULT);
}

TEST_F(UserModeSpooler, FailedWriteStopsTheFeedAndCancelAbortsFirst) {
    std::vector<uint8_t> data = pattern(4000);
    ASSERT_TRUE(Standin_SetDespoolChunk(printer(), 1000));
    set("failWriteAt", 1);
    // failWriteAt counts the driver's writes from 0, so here the second write fails. The remaining
    // 2000 bytes are not fed, but end and close still run.
    DWORD job = printJob(fx, data);
    EXPECT_EQ(calls(job), "start(Report) write(1000) write(1000) end close");
    EXPECT_EQ(result(job).Error, (DWORD)ERROR_WRITE_FAULT);
    set("failWriteAt", -1);

    // The driver's second write cancels the job from inside, as a user
    // cancelling while it prints.
    set("cancelAt", 1);
    // cancelAt 1 cancels during the second write. Its port write is refused, the driver is
    // aborted, and only the first 1000 bytes reach the port; the job is deleted with
    // ERROR_PRINT_CANCELLED.
    job = printJob(fx, data);
    EXPECT_EQ(calls(job), "start(Report) write(1000) write(1000) port-failed abort end close");
    EXPECT_EQ(jobData(job, STANDIN_JOB_PORT),
              std::vector<uint8_t>(data.begin(), data.begin() + 1000));
    STANDIN_JOB_RESULT r = result(job);
    EXPECT_EQ(r.Status, JOB_STATUS_DELETED);
    EXPECT_EQ(r.Error, (DWORD)ERROR_PRINT_CANCELLED);
}

TEST_F(UserModeSpooler, UnusableDriversFailTheJobAndNothingReachesThePort) {
    struct Case {
        std::u16string value;
        bool failStart;
        DWORD error;
    } cases[] = {
        {u"missing.dll", false, ERROR_MOD_NOT_FOUND},
        {u"..", false, ERROR_INVALID_NAME},
        {u"sub\\fakespl.dll", false, ERROR_INVALID_NAME},
        {u"C:fakespl.dll", false, ERROR_INVALID_NAME},
        {u"fakespl.dll", true, ERROR_CAN_NOT_COMPLETE},
    };
    // Each case names a driver the spooler cannot use: a name with no file behind it, a name with
    // a path part, or a driver whose start of document fails. Each job ends printed with an error
    // and no port bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(qt::U8(c.value));
        nameDriver(c.value);
        set("failStartDoc", c.failStart);
        DWORD job = printJob(fx, bytesOf("must not print"));
        STANDIN_JOB_RESULT r = result(job);
        EXPECT_EQ(r.Error, c.error);
        EXPECT_EQ(r.Status, JOB_STATUS_PRINTED | JOB_STATUS_ERROR);
        EXPECT_EQ(r.PortBytes, 0u);
    }
    set("failStartDoc", 0);

    // A library without the hooks.
    fs::create_symlink(qt::buildDir() + "/lib/libkernel32.so", fx.driverDir() + "/nohooks.dll");
    nameDriver(u"nohooks.dll");
    EXPECT_EQ(result(printJob(fx, bytesOf("x"))).Error, (DWORD)ERROR_PROC_NOT_FOUND);

    // An empty value means no user-mode driver at all.
    nameDriver(u"");
    // With an empty value, the raw data goes to the port unchanged.
    DWORD job = printJob(fx, bytesOf("raw"));
    EXPECT_EQ(jobData(job, STANDIN_JOB_PORT), bytesOf("raw"));
    EXPECT_FALSE(result(job).UserModeDriver);
}

TEST_F(UserModeSpooler, SeveralJobsPrintAtOnce) {
    ASSERT_TRUE(Standin_SetDespoolChunk(printer(), 512));
    constexpr int kJobs = 6;
    std::vector<DWORD> ids(kJobs);
    std::vector<std::vector<uint8_t>> data(kJobs);
    std::vector<std::thread> threads;
    for (int i = 0; i < kJobs; ++i) {
        // The sizes differ by 977 bytes and the first byte is the job's index, so no two jobs'
        // data compare equal.
        data[i] = pattern(20000 + 977 * i);
        data[i][0] = (uint8_t)i;
        // Spooled in small writes, so that the jobs' writes interleave.
        threads.emplace_back([&, i] {
            HANDLE h = fx.open();
            ids[i] = startDoc(h, u"Together");
            // The five sizes end in one that is unique to each job.
            EXPECT_TRUE(writePieces(h, data[i], {1, 7, 100, 1000, size_t(13 + i)}));
            EXPECT_TRUE(EndDocPrinter(h));
            ClosePrinter(h);
        });
    }
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kJobs; ++i) {
        EXPECT_EQ(jobData(ids[i], STANDIN_JOB_PORT), data[i]) << i;
        EXPECT_EQ(result(ids[i]).Error, 0u);
    }
}

namespace {

// Waits for the driver's record of a job to hold `what` while the test goes
// on spooling; false when it never does.
bool driverReaches(UserModeSpooler& s, DWORD job, const std::string& what) {
    // Polls up to 20000 times, a millisecond apart, which is about 20 seconds before giving up.
    for (int i = 0; i < 20000; ++i) {
        if (s.calls(job).find(what) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The spool files in the root's spool folder.
std::vector<fs::path> spoolFiles(const qt::PrinterFixture& fx) {
    std::vector<fs::path> v;
    // With an error code, a folder that does not exist gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (auto& e : fs::directory_iterator(fx.root() + "/system32/spool/PRINTERS", ec))
        v.push_back(e.path());
    return v;
}

} // namespace

// The spooled data lives in a file of the root's spool folder, private to
// the user, growing as the application writes and readable after printing.
TEST_F(Spooler, SpooledDataGoesToASpoolFileInTheRoot) {
    const std::vector<uint8_t> data = pattern(300000);
    HANDLE h = fx.open();
    DWORD job = startDoc(h, u"Spooled");
    ASSERT_NE(job, 0u);
    // This spools the data as 10000 writes of 30 bytes.
    ASSERT_TRUE(writePieces(h, data, {30}));
    const std::vector<fs::path> files = spoolFiles(fx);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".SPL");
    // Only the owner read and write bits are set, out of the full permission set.
    EXPECT_EQ(fs::status(files[0]).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Whole pieces are in the file already; the rest is gathered.
    const std::vector<uint8_t> early = qt::readFile(files[0].string());
    // At least 200000 of the 300000 bytes are in the file before EndDocPrinter, and what is there
    // is the start of the data.
    EXPECT_GE(early.size(), 200000u);
    EXPECT_TRUE(std::equal(early.begin(), early.end(), data.begin()));
    ASSERT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    EXPECT_TRUE(qt::readFile(files[0].string()) == data);
    EXPECT_TRUE(jobData(job, STANDIN_JOB_SPOOLED) == data);
    EXPECT_TRUE(jobData(job, STANDIN_JOB_PORT) == data);
    EXPECT_EQ(result(job).SpooledBytes, data.size());
}

// With the default attributes the driver prints while the application is
// still spooling, in the order spooled; a printer that prints only complete
// jobs waits for the end of the document.
TEST_F(UserModeSpooler, PrintingRunsWhileTheDocumentIsSpooled) {
    const std::vector<uint8_t> data = pattern(400000);
    // 400000 bytes in pieces of 4000 make the 100 writes expected below.
    ASSERT_TRUE(Standin_SetDespoolChunk(printer(), 4000));
    HANDLE h = fx.open();
    DWORD job = startDoc(h, u"Long");
    ASSERT_TRUE(writeAll(h, std::vector<uint8_t>(data.begin(), data.begin() + 200000)));
    // The driver writes while the document is still open: a write appears before the second half
    // is spooled, and there is no end yet.
    EXPECT_TRUE(driverReaches(*this, job, "write(4000)"));
    EXPECT_EQ(calls(job).find("end"), std::string::npos);
    ASSERT_TRUE(writeAll(h, std::vector<uint8_t>(data.begin() + 200000, data.end())));
    ASSERT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    std::string expect = "start(Long)";
    for (int i = 0; i < 100; ++i)
        expect += " write(4000)";
    // The record is checked right after ClosePrinter, so the whole run has finished by then.
    EXPECT_EQ(calls(job), expect + " end close");
    EXPECT_TRUE(jobData(job, STANDIN_JOB_PORT) == data);
    EXPECT_EQ(result(job).Status, JOB_STATUS_PRINTED);

    STANDIN_PRINTER_SETUP s{};
    s.pPrinterName = u"Complete First";
    s.pDriverName = u"Qova XL Driver";
    const std::u16string dataFile = qt::W(fx.model().mainName);
    s.pDataFile = dataFile.c_str();
    s.pPortName = u"LPT3:";
    // PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST holds printing back until the document ends.
    s.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST;
    ASSERT_TRUE(Standin_AddPrinterEx(&s));
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"Complete First", &admin, &all));
    const std::u16string fake = u"fakespl.dll";
    // This is the same value nameDriver sets, the characters without a terminator, stored on this
    // second printer.
    ASSERT_EQ(SetPrinterDataW(admin, (LPWSTR)u"SPLUserModePrinterDriver", REG_SZ,
                              (LPBYTE)fake.data(), (DWORD)(fake.size() * 2)),
              (DWORD)ERROR_SUCCESS);
    ASSERT_TRUE(Standin_SetDespoolChunk(u"Complete First", 4000));
    job = startDoc(admin, u"Whole");
    ASSERT_TRUE(writeAll(admin, data));
    // The 50 ms pause gives the driver time to start if it were going to.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls(job), "") << "nothing printed before the document ends";
    ASSERT_TRUE(EndDocPrinter(admin));
    // "start(Long)" is 11 characters and is replaced by "start(Whole)". The full record is already
    // there right after EndDocPrinter.
    EXPECT_EQ(calls(job), expect.replace(0, 11, "start(Whole)") + " end close");
    EXPECT_TRUE(jobData(job, STANDIN_JOB_PORT) == data);
    ClosePrinter(admin);
}

// A driver that fails while the document is still spooled stops being fed;
// the application's writes are still taken, what was printed stays printed
// and the job reports the failure. A document aborted while it prints keeps
// what reached the port, and the driver learns of the abort.
TEST_F(UserModeSpooler, FailureOrAbortWhileSpoolingKeepsWhatWasPrinted) {
    // With failWriteAt 2 the driver's third write fails, after 2000 bytes have reached the port.
    const std::vector<uint8_t> data = pattern(300000);
    ASSERT_TRUE(Standin_SetDespoolChunk(printer(), 1000));
    set("failWriteAt", 2);
    HANDLE h = fx.open();
    DWORD job = startDoc(h, u"Failing");
    ASSERT_TRUE(writeAll(h, std::vector<uint8_t>(data.begin(), data.begin() + 100000)));
    // Waits for the driver to finish its document before spooling the rest, so the second writeAll
    // comes after the failure.
    ASSERT_TRUE(driverReaches(*this, job, "end close"));
    // The application's writes are still taken after the driver has failed.
    EXPECT_TRUE(writeAll(h, std::vector<uint8_t>(data.begin() + 100000, data.end())));
    ASSERT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    EXPECT_EQ(calls(job), "start(Failing) write(1000) write(1000) write(1000) end close");
    EXPECT_TRUE(jobData(job, STANDIN_JOB_PORT) ==
                std::vector<uint8_t>(data.begin(), data.begin() + 2000));
    EXPECT_EQ(result(job).Error, (DWORD)ERROR_WRITE_FAULT);
    EXPECT_TRUE(jobData(job, STANDIN_JOB_SPOOLED) == data) << "spooling went on";
    set("failWriteAt", -1);

    h = fx.open();
    job = startDoc(h, u"Aborted");
    ASSERT_TRUE(writeAll(h, std::vector<uint8_t>(data.begin(), data.begin() + 100000)));
    // Waits for two driver writes. Printing may go on until the abort, hence the range checked
    // below.
    ASSERT_TRUE(driverReaches(*this, job, "write(1000) write(1000)"));
    ASSERT_TRUE(AbortPrinter(h));
    ClosePrinter(h);
    const std::string log = calls(job);
    EXPECT_NE(log.find(" abort end close"), std::string::npos) << log;
    const std::vector<uint8_t> port = jobData(job, STANDIN_JOB_PORT);
    // The port holds at least the two pieces waited for, and at most what was spooled.
    EXPECT_GE(port.size(), 2000u);
    EXPECT_LE(port.size(), 100000u);
    EXPECT_TRUE(std::equal(port.begin(), port.end(), data.begin()));
    STANDIN_JOB_RESULT r = result(job);
    EXPECT_EQ(r.Status, JOB_STATUS_DELETED);
    EXPECT_EQ(r.Error, (DWORD)ERROR_PRINT_CANCELLED);
}

// A job that is over can be forgotten, with its spool file; one still
// spooling, or one the spooler does not know, cannot.
TEST_F(Spooler, AJobThatIsOverIsForgottenWithItsSpoolFile) {
    const DWORD printed = printJob(fx, pattern(5000));
    HANDLE h = fx.open();
    const DWORD open = startDoc(h, u"Open");
    ASSERT_NE(open, 0u);
    ASSERT_TRUE(writeAll(h, pattern(100)));
    // There is one spool file each for the printed job and the open job.
    ASSERT_EQ(spoolFiles(fx).size(), 2u);
    SetLastError(0);
    EXPECT_FALSE(Standin_ForgetJob(open));
    // A job that is still spooling gives ERROR_BUSY.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUSY);
    EXPECT_TRUE(Standin_ForgetJob(printed));
    EXPECT_EQ(spoolFiles(fx).size(), 1u);
    STANDIN_JOB_RESULT r{};
    // A forgotten job's result is gone, and forgetting it again gives ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(Standin_GetJobResult(printed, &r));
    SetLastError(0);
    EXPECT_FALSE(Standin_ForgetJob(printed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // A cancelled job is over too; the other job was not touched.
    ASSERT_TRUE(AbortPrinter(h));
    // Once aborted, the open job can be forgotten too, which leaves no spool files.
    EXPECT_TRUE(Standin_ForgetJob(open));
    EXPECT_TRUE(spoolFiles(fx).empty());
    ClosePrinter(h);
}
