// Jobs through the spooler stand-in: the printer data names libqovaspl.so,
// the spooler loads it from the driver directory and hands it the spooled
// data; what reaches the port is checked byte for byte.
#include "printer_fixture.h"

#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/spooljob.h"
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

} // namespace
