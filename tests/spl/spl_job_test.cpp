// Jobs through the spooler stand-in: the printer data names libqovaspl.so,
// the spooler loads it from the driver directory and hands it the spooled
// data; what reaches the port is checked byte for byte.
#include "printer_fixture.h"
#include "xl_job.h"
#include "testkit/xl_stream.h"

#include "common/ddm_field.h"
#include "common/ddmid.h"
#include "standin/file_controls.h"
#include "standin/kernel32.h"
#include "standin/user32.h"
#include "standin/winspool.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/spooljob.h"
#include "win/user32.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include "standin/winspool.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kHeader = std::string("\x1B%-12345X") + "@PJL SET PAPER=A4\n" +
                            "@PJL ENTER LANGUAGE=PCLXL\n" + ") HP-PCL XL;2;0;\n";
const std::string kUel = "\x1B%-12345X";

Bytes pattern(size_t n, unsigned seed) {
    Bytes v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (uint8_t)(i * 13 + seed * 29 + i / 241);
    return v;
}

Bytes framed(const Bytes& data) {
    Bytes out(kHeader.begin(), kHeader.end());
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), kUel.begin(), kUel.end());
    return out;
}

struct SpoolJobs : ::testing::Test {
    qt::PrinterFixture fx;
    LPCWSTR printer() { return fx.printerName().c_str(); }

    void install(bool helpers) {
        fs::create_symlink(qt::buildDir() + "/lib/libqovaspl.so",
                           fx.driverDir() + "/libqovaspl.so");
        if (helpers)
            for (const char* name : {"libqovadlut.so", "libqovajpeg.so", "libqovaimg.so"})
                fs::create_symlink(qt::buildDir() + "/lib/" + name, fx.driverDir() + "/" + name);
        const std::u16string name = u"libqovaspl.so";
        HANDLE admin = fx.open(PRINTER_ALL_ACCESS);
        ASSERT_EQ(SetPrinterDataW(admin, (LPWSTR)u"SPLUserModePrinterDriver", REG_SZ,
                                  (LPBYTE)name.data(), (DWORD)(name.size() * 2)),
                  (DWORD)ERROR_SUCCESS);
        ClosePrinter(admin);
    }
    void setMode(DWORD mode) {
        HANDLE admin = fx.open(PRINTER_ALL_ACCESS);
        ASSERT_EQ(
            SetPrinterDataW(admin, (LPWSTR)u"UmThroughMode", REG_DWORD, (LPBYTE)&mode, sizeof mode),
            (DWORD)ERROR_SUCCESS);
        ClosePrinter(admin);
    }
    DWORD print(const Bytes& data) {
        HANDLE h = fx.open();
        EXPECT_NE(h, nullptr);
        DOC_INFO_1W info{(LPWSTR)u"Report", nullptr, nullptr};
        DWORD job = StartDocPrinterW(h, 1, (LPBYTE)&info);
        EXPECT_NE(job, 0u);
        DWORD w = 0;
        EXPECT_TRUE(WritePrinter(h, const_cast<uint8_t*>(data.data()), (DWORD)data.size(), &w));
        EXPECT_EQ(w, data.size());
        EXPECT_TRUE(EndDocPrinter(h));
        ClosePrinter(h);
        return job;
    }
    static Bytes port(DWORD job) {
        DWORD needed = 0;
        Standin_GetJobData(job, STANDIN_JOB_PORT, nullptr, 0, &needed);
        Bytes v(needed);
        if (needed) {
            EXPECT_TRUE(Standin_GetJobData(job, STANDIN_JOB_PORT, v.data(), needed, &needed));
        }
        return v;
    }
    static STANDIN_JOB_RESULT result(DWORD job) {
        STANDIN_JOB_RESULT r{};
        EXPECT_TRUE(Standin_GetJobResult(job, &r));
        return r;
    }
};

// Helpers present or absent, the pass-through modes frame the stream the
// same way, whatever the pieces the spooler hands over.
struct Helpers : SpoolJobs, ::testing::WithParamInterface<bool> {};

TEST_P(Helpers, PassThroughJobsAreFramedAndKeepTheStream) {
    install(GetParam());
    const Bytes data = pattern(4000, 3);
    setMode(1);
    for (DWORD chunk : {1u, 7u, 1000u, 4096u, 100000u}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        ASSERT_TRUE(Standin_SetDespoolChunk(printer(), chunk));
        DWORD job = print(data);
        EXPECT_EQ(port(job), framed(data));
        STANDIN_JOB_RESULT r = result(job);
        EXPECT_TRUE(r.UserModeDriver);
        EXPECT_EQ(r.Error, 0u);
        EXPECT_EQ(r.Status, JOB_STATUS_PRINTED);
    }
    setMode(2);
    DWORD job = print(data);
    EXPECT_EQ(port(job), framed({}));
    EXPECT_EQ(result(job).Error, 0u);
}

INSTANTIATE_TEST_SUITE_P(SplJobs, Helpers, ::testing::Bool());

TEST_F(SpoolJobs, ShortWritesAtThePortAreCompleted) {
    install(false);
    setMode(1);
    const Bytes data = pattern(6000, 4);
    STANDIN_WRITE_FAULTS cases[] = {{-1, -1, 0, 3, 0}, {-1, 1, 1, 0, 0}, {-1, 0, 10, 0, 0}};
    for (const STANDIN_WRITE_FAULTS& f : cases) {
        ASSERT_TRUE(Standin_SetPortFaults(printer(), &f));
        DWORD job = print(data);
        EXPECT_EQ(port(job), framed(data));
        EXPECT_EQ(result(job).Error, 0u);
    }
}

// A failed port write drops the rest of the output; the job is still read to
// its end and closed.
TEST_F(SpoolJobs, PortFailureDropsTheRestOfTheJob) {
    install(false);
    setMode(1);
    ASSERT_TRUE(Standin_SetDespoolChunk(printer(), 500));
    const STANDIN_WRITE_FAULTS f{3, -1, 0, 0, ERROR_DISK_FULL};
    ASSERT_TRUE(Standin_SetPortFaults(printer(), &f));
    const Bytes data = pattern(20000, 5);
    DWORD job = print(data);
    Bytes out = port(job);
    Bytes full = framed(data);
    EXPECT_LT(out.size(), full.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), full.begin()));
    STANDIN_JOB_RESULT r = result(job);
    EXPECT_EQ(r.Error, (DWORD)ERROR_DISK_FULL);
    EXPECT_TRUE(r.Status & JOB_STATUS_PRINTED);
}

// Without its device data the driver takes no job.
TEST_F(SpoolJobs, NoJobWithoutDeviceData) {
    install(false);
    setMode(1);
    fs::remove(fx.driverDir() + "/" + fx.model().mainName);
    DWORD job = print(pattern(100, 6));
    EXPECT_TRUE(port(job).empty());
    EXPECT_EQ(result(job).Error, (DWORD)ERROR_CAN_NOT_COMPLETE);
}

// Jobs printed at once, each with its own context and parser thread, while
// the library is loaded and freed around them.
TEST_F(SpoolJobs, SeveralJobsAtOnce) {
    install(true);
    setMode(1);
    ASSERT_TRUE(Standin_SetDespoolChunk(printer(), 777));
    constexpr int kThreads = 6, kJobs = 4;
    std::vector<std::vector<std::pair<DWORD, Bytes>>> done(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int j = 0; j < kJobs; ++j) {
                Bytes data = pattern(5000 + 1111 * t + 37 * j, t * 10 + j);
                done[t].emplace_back(print(data), std::move(data));
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (const auto& list : done)
        for (const auto& [job, data] : list) {
            EXPECT_EQ(port(job), framed(data)) << job;
            EXPECT_EQ(result(job).Error, 0u);
        }
}

// Jobs that lose output in full processing are failed jobs for the spooler,
// with the error through which they failed; never printed ones.
constexpr uint8_t kPageStart = 15; // the private pagestart command

struct FailedJobs : SpoolJobs {
    FailedJobs() : clock(2024, 3, 5, 6, 7, 8) {}
    void SetUp() override { install(false); }
    qt::FixedClock clock; // one header for every run

    // A recorded job: the devmode asks for output bin `bin`, then sides
    // labelled P1.. with `filler` bytes of comment each.
    static Bytes recordedJob(WORD bin, size_t sides, size_t filler = 0) {
        VrmDevmode dm{};
        PrinterDataBlock pd{};
        WORD type = 0;
        DWORD size = 0, old = 0;
        ddm_GetValue(DDMID_OUTPUT_BIN, &dm, &pd, &type, &size, &old);
        LONG value = bin;
        EXPECT_EQ(ddm_SetValue(DDMID_OUTPUT_BIN, &dm, &pd, type, size, &value), DDM_OK);
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&dm);
        xlb::Stream st;
        st.cmd(0, Bytes(raw, raw + sizeof dm)).beginSession().openDataSource();
        for (size_t i = 1; i <= sides; i++) {
            std::string label = "P";
            label += std::to_string(i);
            st.cmd32(kPageStart, 0).beginPage().comment(label);
            if (filler) st.comment(std::string(filler, 'x'));
            st.endPage();
        }
        return st.closeDataSource().endSession().b;
    }
    static void expectFailed(DWORD job, DWORD error) {
        STANDIN_JOB_RESULT r = result(job);
        EXPECT_EQ(r.Error, error);
        EXPECT_TRUE(r.Status & JOB_STATUS_ERROR);
        EXPECT_TRUE(r.UserModeDriver);
    }
};

TEST_F(FailedJobs, APortThatStopsTakingBytesFailsTheJob) {
    const Bytes job = xlb::Stream()
                          .beginSession()
                          .openDataSource()
                          .beginPage()
                          .comment(std::string(3000, 'p'))
                          .endPage()
                          .closeDataSource()
                          .endSession()
                          .b;
    const Bytes whole = port(print(job));
    ASSERT_TRUE(xlt::splitJob(whole).ok);
    // The second write to the port takes nothing.
    const STANDIN_WRITE_FAULTS stops{-1, 1, 0, 0, 0};
    ASSERT_TRUE(Standin_SetPortFaults(printer(), &stops));
    DWORD id = print(job);
    expectFailed(id, ERROR_WRITE_FAULT);
    Bytes out = port(id);
    EXPECT_LT(out.size(), whole.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), whole.begin()));
}

TEST_F(FailedJobs, StrayBytesAfterTheLastOperatorFailTheJob) {
    Bytes job = xlb::Stream().beginSession().b;
    job.insert(job.end(), {0xC0, 0x01});
    DWORD id = print(job);
    expectFailed(id, ERROR_CAN_NOT_COMPLETE);
    xlt::JobBytes j = xlt::splitJob(port(id));
    ASSERT_TRUE(j.ok);
    EXPECT_EQ(j.stream, xlb::Stream().beginSession().b); // one header, no second one
    EXPECT_EQ(j.tail, "");
}

// Running out of memory anywhere in a job: the job either fails or prints
// its whole stream and its closing UEL. The last allocation of a job is its
// tail, whose loss fails the job with the error.
TEST_F(FailedJobs, OutOfMemoryNeverPrintsAnIncompleteJob) {
    const Bytes st = xlb::Stream()
                         .beginSession()
                         .openDataSource()
                         .beginPage()
                         .endPage()
                         .closeDataSource()
                         .endSession()
                         .b;
    const Bytes whole = port(print(st));
    STANDIN_JOB_RESULT lastFailed{};
    Bytes lastFailedOut;
    bool printed = false;
    for (long n = 0; n < 200 && !printed; n++) {
        SCOPED_TRACE(n);
        Standin_FailHeapAllocAfter(n);
        DWORD id = print(st);
        Standin_FailHeapAllocAfter(-1);
        STANDIN_JOB_RESULT r = result(id);
        Bytes out = port(id);
        if (r.Error) {
            EXPECT_TRUE(r.Status & JOB_STATUS_ERROR);
            lastFailed = r;
            lastFailedOut = out;
            continue;
        }
        printed = true;
        xlt::JobBytes j = xlt::splitJob(out);
        ASSERT_TRUE(j.ok);
        EXPECT_EQ(j.stream, st);
        EXPECT_EQ(j.tail, xlt::kUel);
    }
    ASSERT_TRUE(printed);
    // Only the tail could not be had: the job has lost it and failed.
    EXPECT_EQ(lastFailed.Error, (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_LT(lastFailedOut.size(), whole.size());
    EXPECT_TRUE(std::equal(lastFailedOut.begin(), lastFailedOut.end(), whole.begin()));
}

// A job that needs its recording prints nothing when the recording cannot
// be made: its pages would leave in the wrong order.
TEST_F(FailedJobs, ARecordingThatCannotBeMadeFailsTheJob) {
    // A file where the spooler's temporary directory belongs.
    const std::string temp = fx.root() + "/temp";
    fs::remove_all(temp);
    qt::writeFile(temp, {1});
    DWORD id = print(recordedJob(12, 3));
    expectFailed(id, ERROR_CAN_NOT_COMPLETE);
    EXPECT_TRUE(port(id).empty());
}

// A job that outgrows its recording file as on a full disk, and the user
// answers Cancel: the printer has only the job header, and the job failed.
TEST_F(FailedJobs, ARecordingCancelledAtAFullDiskFailsTheJob) {
    const Bytes job = recordedJob(12, 3, 3000);
    Standin_ResetMessageBoxes();
    const int cancel = IDCANCEL;
    Standin_QueueMessageBoxAnswers(&cancel, 1);
    Standin_SetTemporaryFileLimit(4096);
    DWORD id = print(job);
    Standin_SetTemporaryFileLimit(0);
    EXPECT_EQ(Standin_MessageBoxCount(), 1u);
    Standin_ResetMessageBoxes();
    expectFailed(id, ERROR_PRINT_CANCELLED);
    xlt::JobBytes j = xlt::splitJob(port(id));
    ASSERT_TRUE(j.ok);
    EXPECT_TRUE(j.stream.empty());
    EXPECT_EQ(j.tail, "");
}

} // namespace
