// The job header through real jobs: written once before the stream and the
// UEL after it, so that the dumper takes the whole job as a printer job; the
// submit time of each job; the IP address from the address library over a
// Winsock in the system directory; hostile job information; a header that
// cannot be built; the framing of the pass-through modes next to full
// processing; and the document-monitor session that the header opens, run at
// the end of the job or ended without running.
#include "printer_fixture.h"
#include "xl_job.h"
#include "testkit/xl_stream.h"
#include "jbw_fake.h"
#include "xldump.h"

#include "common/ddm_field.h"
#include "common/ddmid.h"
#include "common/textconv.h"
#include "spl/xl_jobinfo.h"
#include "spl/spl_helpers.h"
#include "spl/xl_token.h"
#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "standin/winspool.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/spooljob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace fs = std::filesystem;

using xlb::Bytes;
using xlb::Stream;

// These spooler hooks are declared here so the tests can call them directly: Framing drives a
// whole document through them, and the abort test calls DrvSplAbort on a live job context.
QOVA_API HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId);
QOVA_API BOOL DrvSplWritePrinter(HANDLE job, LPVOID buffer, DWORD bytes, LPDWORD written);
QOVA_API BOOL DrvSplEndDoc(HANDLE job);
QOVA_API void DrvSplClose(HANDLE job);
QOVA_API BOOL DrvSplAbort(HANDLE job);

namespace {

// `monitor`: the job asks for the document monitor.
Bytes devmodeBytes(bool monitor = false) {
    // Each field is read first to learn its type and size, then written back with that type and
    // size; a write that does not return DDM_OK fails the test.
    VrmDevmode dm{};
    const std::pair<DDMID, DWORD> fields[] = {{2, VRM_SPEC_VERSION},
                                              {3, VRM_DRIVER_VERSION},
                                              {EXTRA_HP_COMPATIBLE, 1},
                                              {DDMID_JOB_DOC_MONITOR, monitor ? 1u : 0u}};
    for (auto [id, v] : fields) {
        WORD type = 0;
        DWORD size = 0, old = 0;
        ddm_GetValue(id, &dm, nullptr, &type, &size, &old);
        EXPECT_EQ(ddm_SetValue(id, &dm, nullptr, type, size, &v), DDM_OK);
    }
    // 20 bytes are ten UTF-16 units, the name without its terminator; the zeroed devmode supplies
    // the zero after it.
    std::memcpy(dm.dm.dmDeviceName, u"Qova Laser", 20);
    const BYTE* p = reinterpret_cast<const BYTE*>(&dm);
    return Bytes(p, p + sizeof dm);
}

// The string becomes little-endian UTF-16 with no terminator, as the document-name command carries
// it.
Bytes wide(const std::u16string& s) {
    Bytes b;
    for (char16_t c : s)
        b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8)});
    return b;
}

// The start of a renderer stream, up to its open data source.
Stream streamStart(const std::u16string& docName, bool monitor) {
    // Command 0 carries the devmode and command 1 the document name, both before BeginSession, so
    // the header built at BeginSession can use them.
    Stream s;
    s.cmd(0, devmodeBytes(monitor)).cmd(1, wide(docName));
    s.beginSession().openDataSource();
    return s;
}
// One page and the end of the session.
Stream& onePage(Stream& s) {
    // Closes the stream with one page, its data source and its session, so that a stream opened by
    // streamStart becomes a whole job.
    s.cmd32(15, 0).beginPage().rectangle(10, 10, 100, 100).endPage();
    s.closeDataSource().endSession();
    return s;
}

// A one-page renderer stream with its devmode and document name.
Bytes rendererJob(const std::u16string& docName = u"Report", bool monitor = false) {
    Stream s = streamStart(docName, monitor);
    return onePage(s).b;
}

std::string lineOf(const xlt::JobBytes& j, const std::string& key) {
    std::string found = "<none>";
    for (const std::string& l : j.lines())
        if (l.compare(0, key.size(), key) == 0) found = l.substr(key.size());
    return found;
}

// The dump parses the bytes as a whole printer job: PJL header, stream header, one session, and
// the closing UEL.
TEST(XlPjlJob, HeaderOnceThenTheStreamThenTheUel) {
    Bytes out;
    xlt::Job job;
    {
        // The clock is fixed only inside this block and is released when the block ends.
        qt::FixedClock clock(2024, 12, 31, 23, 59, 58);
        out = job.run(rendererJob());
    }
    EXPECT_TRUE(job.alive());
    xld::Dump d = xld::parse(out, xld::Mode::Job);
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    // There are two UELs, one opening the header and one in the tail after the stream.
    EXPECT_EQ(d.uels, 2u);
    EXPECT_EQ(d.sessions, 1u);
    EXPECT_EQ(d.streamHeader, ") HP-PCL XL;2;0;WINDOWS-401,XLDRV-1.0.1-0,Qova Laser");
    ASSERT_GE(d.pjl.size(), 3u);
    // The date is written month/day/year and the time as 24-hour hh:mm:ss, both taken from the
    // fixed clock.
    EXPECT_EQ(d.pjl[1], "@PJL COMMENT DATE=12/31/2024");
    EXPECT_EQ(d.pjl[2], "@PJL COMMENT TIME=23:59:58");
    EXPECT_EQ(d.pjl.back(), "@PJL ENTER LANGUAGE=PCLXL");
    xlt::JobBytes j = xlt::splitJob(out);
    ASSERT_TRUE(j.ok);
    EXPECT_EQ(lineOf(j, "@PJL COMMENT DNAME="), "Report");
    EXPECT_EQ(j.tail, xlt::kUel);
    EXPECT_EQ(j.stream[0], 0xD1); // the BeginSession list follows the header
}

// Each job reads the clock when it runs, so two jobs one minute apart carry 08:10:00 and 08:11:00.
TEST(XlPjlJob, EachJobTakesItsOwnSubmitTime) {
    std::vector<std::string> times;
    for (WORD minute : {10, 11}) {
        qt::FixedClock clock(2025, 1, 2, 8, minute, 0);
        xlt::Job job;
        times.push_back(lineOf(xlt::splitJob(job.run(rendererJob())), "@PJL COMMENT TIME="));
    }
    EXPECT_EQ(times, (std::vector<std::string>{"08:10:00", "08:11:00"}));
}

TEST(XlPjlJob, IpAddressFromTheAddressLibrary) {
    // The machine's Winsock made the fake one with 10.1.2.3 first.
    const std::string winsock = std::string(Standin_GetSystemRoot()) + "/system32/ws2_32.dll";
    // Replaces any Winsock DLL in the system directory with the one that reports the known
    // address.
    fs::remove(winsock);
    fs::copy_file(qt::buildDir() + "/lib/fake_ws2_ok.dll", winsock);
    HMODULE net = LoadLibraryA((qt::buildDir() + "/lib/libqovanet.so").c_str());
    ASSERT_NE(net, nullptr);
    auto ip = [] {
        xlt::Job job;
        return lineOf(xlt::splitJob(job.run(rendererJob())), "@PJL COMMENT IP=");
    };
    // While gpfnJvGetIpAddress is unbound, the header carries an all-zero address.
    EXPECT_EQ(ip(), "000.000.000.000"); // not bound: the feature is off
    gpfnJvGetIpAddress = reinterpret_cast<PFN_JvGetIpAddress>(
        reinterpret_cast<void*>(GetProcAddress(net, "JvGetIpAddress")));
    ASSERT_NE(gpfnJvGetIpAddress, nullptr);
    EXPECT_EQ(ip(), "010.001.002.003");
    fs::remove(winsock); // Winsock gone: the zeroed address
    EXPECT_EQ(ip(), "000.000.000.000");
    gpfnJvGetIpAddress = nullptr;
    FreeLibrary(net);
}

// Each name carries a line break and a PJL command; every header field is cut at its first line
// break or quote, so no PJL line holds COPIES.
TEST(XlPjlJob, JobInformationCannotAddALine) {
    Standin_SetUserName(u"mallory\n@PJL SET COPIES=99");
    Standin_SetComputerName(u"HOST\"\r\n@PJL SET COPIES=99");
    xlt::Job job;
    Bytes out = job.run(rendererJob(u"Long document name\n@PJL SET COPIES=99\"x"));
    // Both names are set back with null once the run has ended.
    Standin_SetUserName(nullptr);
    Standin_SetComputerName(nullptr);
    xld::Dump d = xld::parse(out, xld::Mode::Job);
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    for (const std::string& l : d.pjl)
        EXPECT_EQ(l.find("COPIES"), std::string::npos) << l;
    xlt::JobBytes j = xlt::splitJob(out);
    // The user name appears both as UNAME and UID, cut at its line break.
    EXPECT_EQ(lineOf(j, "@PJL COMMENT UNAME="), "mallory");
    EXPECT_EQ(lineOf(j, "@PJL COMMENT UID="), "mallory");
    EXPECT_EQ(lineOf(j, "@PJL COMMENT HNAME="), "HOST");
    EXPECT_EQ(lineOf(j, "@PJL COMMENT DNAME="), "Long document name");
}

// A BeginSession whose header buffer cannot be allocated clears the context's alive flag and
// writes nothing, and the token pool is emptied.
TEST(XlPjlJob, AHeaderThatCannotBeBuiltFailsTheJob) {
    bool refused = false;
    xlt::Job job([&](XlComContext* c) {
        XLData* list = xlt::tokensOf(c, Stream().beginSession().b);
        // Only the ParseOperator call runs with allocations failing; setting -1 afterwards leaves
        // the job's later cleanup unaffected.
        Standin_FailHeapAllocAfter(0); // no header buffer
        ParseOperator(c, XLO_BeginSession, list);
        Standin_FailHeapAllocAfter(-1);
        refused = c->alive.load() == 0;
    });
    EXPECT_TRUE(job.run({}).empty()); // never the bare stream
    EXPECT_TRUE(refused);
    EXPECT_EQ(job.ctx()->reader.pool.count, 0u);
}

// Jobs that ask for the document monitor, with a fake client registered on
// the machine (which the first job makes).
struct Monitor : ::testing::Test {
    // It is optional so that each test builds and registers the client library after it has made
    // its job.
    std::optional<qt::JbwFake> fake;

    void install(const char* lib = "jbwfake") {
        fake.emplace(lib);
        qt::jbwInstall(qt::jbwFakePath(lib));
    }
    // The client's registration is removed after every test, including ones that failed an
    // assertion.
    void TearDown() override { qt::jbwUninstall(); }
    // Every session opened, the client's test ones too, was ended once.
    void expectAllEnded() const {
        // Each initialize call needs one uninitialize call, and no session may still be live.
        EXPECT_EQ(fake->callsOf("JbwUnInitializeJobwatch"), fake->callsOf("JbwInitializeJobwatch"));
        EXPECT_EQ(fake->live(), 0);
    }
};

// Returns the text of a fixed-width, zero-padded field, cut at its first zero or at the field's
// width; "<outside>" marks a field past the record's end, so a short record fails the comparison
// instead of being read past its end.
std::string textAt(const Bytes& b, size_t at, size_t field) {
    if (at + field > b.size()) return "<outside>";
    const char* p = reinterpret_cast<const char*>(b.data() + at);
    return std::string(p, strnlen(p, field));
}

// Monitoring runs when both the printer data value and the devmode flag are 1; the client is run
// once, at the end of the job.
TEST_F(Monitor, HeaderCarriesTheSessionsIdentifierAndTheClientRunsAtTheEnd) {
    xlt::Job job;
    install();
    job.setValue(DDMID_DOC_MONITOR, 1);
    Bytes out = job.run(rendererJob(u"Report", true));
    EXPECT_TRUE(job.alive());
    xld::Dump d = xld::parse(out, xld::Mode::Job);
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    xlt::JobBytes j = xlt::splitJob(out);
    // The identifier is the client prefix, a dot, and the job id that the record also carries.
    EXPECT_EQ(lineOf(j, "@PJL COMMENT JOBCLIENTID="), "QOVACLIENT.0001");
    EXPECT_EQ(fake->callsOf("JbwExecJobwatch"), 1);
    expectAllEnded();

    // The record names the job as its header does.
    auto records = fake->records();
    ASSERT_EQ(records.size(), 1u);
    const Bytes& r = records[0].bytes;
    char port[260], printer[260], dest[80];
    CopyUnicode2Str(port, XlCom_GetPortName(job.ctx()), sizeof port);
    CopyUnicode2Str(printer, XlCom_GetPrinterName(job.ctx()), sizeof printer);
    XlGetDestName(job.ctx(), dest, sizeof dest);
    // Each field of the record is compared with the value the job context or the header gives for
    // it.
    EXPECT_EQ(textAt(r, 16, 260), port);
    EXPECT_EQ(textAt(r, 276, 256), printer);
    EXPECT_EQ(textAt(r, 532, 64), lineOf(j, "@PJL COMMENT UNAME="));
    EXPECT_EQ(textAt(r, 600 + 336, 260), "Report");
    EXPECT_EQ(textAt(r, 600 + 732, 80), dest);
    EXPECT_NE(std::string(printer), "");
}

// These are the three cases where at most one side asks: there is no header line and no call into
// the client at all.
TEST_F(Monitor, OnlyWhenThePrinterDataAndTheJobBothAskForIt) {
    for (auto [printerData, devmode] : {std::pair{1, 0}, {0, 1}, {0, 0}}) {
        SCOPED_TRACE(std::to_string(printerData) + "/" + std::to_string(devmode));
        xlt::Job job;
        install();
        job.setValue(DDMID_DOC_MONITOR, (DWORD)printerData);
        xlt::JobBytes j = xlt::splitJob(job.run(rendererJob(u"Report", devmode == 1)));
        EXPECT_TRUE(j.ok);
        EXPECT_EQ(lineOf(j, "@PJL COMMENT JOBCLIENTID="), "<none>");
        EXPECT_EQ(fake->calls(), "");
    }
}

// A 30-character client id and a 20-character job id are refused, and the job still prints with
// its UEL but runs no client.
TEST_F(Monitor, ARefusedIdentifierLeavesNoLineAndTheJobPrints) {
    xlt::Job job;
    install();
    fake->setClientId(std::string(30, 'C'));
    fake->setJobId(std::string(20, 'J'));
    job.setValue(DDMID_DOC_MONITOR, 1);
    Bytes out = job.run(rendererJob(u"Report", true));
    EXPECT_TRUE(job.alive());
    xlt::JobBytes j = xlt::splitJob(out);
    ASSERT_TRUE(j.ok);
    EXPECT_EQ(lineOf(j, "@PJL COMMENT JOBCLIENTID="), "<none>");
    EXPECT_EQ(j.tail, xlt::kUel);
    EXPECT_EQ(fake->callsOf("JbwExecJobwatch"), 0);
    expectAllEnded();
}

// The head of the stream is handed over alone, so that the header, and with it the session, exists
// before DrvSplAbort.
TEST_F(Monitor, AnAbortedJobNeverRunsTheClient) {
    xlt::Job job;
    install();
    job.setValue(DDMID_DOC_MONITOR, 1);
    // The session opens with the header, before the abort.
    Stream first = streamStart(u"Report", true), rest;
    DWORD w = 0;
    ASSERT_TRUE(DataAvail(job.ctx(), first.b.data(), (DWORD)first.b.size(), &w));
    ASSERT_TRUE(DrvSplAbort(job.ctx()));
    job.run(onePage(rest).b);
    // A record was written when the session opened, but the abort keeps the client from running.
    EXPECT_EQ(fake->records().size(), 1u);
    EXPECT_EQ(fake->callsOf("JbwExecJobwatch"), 0);
    expectAllEnded();
}

TEST_F(Monitor, AFailedJobEndsItsSessionWithoutRunningTheClient) {
    xlt::Job job;
    install();
    job.setValue(DDMID_DOC_MONITOR, 1);
    Stream s = streamStart(u"Report", true);
    // A zero byte at the start of a token stops the parser, so the page after it is never reached.
    s.b.push_back(0x00); // no token: the parser stops here
    onePage(s);
    job.run(s.b);
    EXPECT_FALSE(job.alive());
    EXPECT_EQ(fake->records().size(), 1u);
    EXPECT_EQ(fake->callsOf("JbwExecJobwatch"), 0);
    expectAllEnded();
}

// The second BeginSession ends the first session and opens a new one with its own job id; the
// client runs only once.
TEST_F(Monitor, ASecondSessionOfTheStreamStartsTheMonitorOver) {
    xlt::Job job;
    install();
    // numberJobIds gives each session a distinct job id, so the two records can be told apart.
    fake->numberJobIds();
    job.setValue(DDMID_DOC_MONITOR, 1);
    Stream s = streamStart(u"Report", true);
    onePage(s).beginSession().openDataSource();
    onePage(s);
    job.run(s.b);
    EXPECT_TRUE(job.alive());
    auto records = fake->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(textAt(records[0].bytes, 600 + 272, 64), textAt(records[1].bytes, 600 + 272, 64));
    // The first session was ended when the second opened; the client ran once,
    // for the second.
    const std::string calls = fake->calls();
    EXPECT_EQ(fake->callsOf("JbwExecJobwatch"), 1);
    // The client is run after the last record update, that is, for the second session.
    EXPECT_GT(calls.find("JbwExecJobwatch"), calls.rfind("JbwSetJbwDataEx"));
    expectAllEnded();
}

// Two jobs run in parallel with buffers of 97 and 89 bytes, so their buffers interleave; each must
// keep its own identifier and record.
TEST_F(Monitor, TwoJobsAtOnceEachHaveTheirOwnSession) {
    xlt::Job a, b;
    install();
    fake->numberJobIds();
    a.setValue(DDMID_DOC_MONITOR, 1);
    b.setValue(DDMID_DOC_MONITOR, 1);
    Bytes outA, outB;
    std::thread ta([&] { outA = a.run(rendererJob(u"First", true), 97); });
    std::thread tb([&] { outB = b.run(rendererJob(u"Second", true), 89); });
    ta.join();
    tb.join();
    const std::string idA = lineOf(xlt::splitJob(outA), "@PJL COMMENT JOBCLIENTID=");
    const std::string idB = lineOf(xlt::splitJob(outB), "@PJL COMMENT JOBCLIENTID=");
    ASSERT_EQ(idA.compare(0, 11, "QOVACLIENT."), 0) << idA;
    ASSERT_EQ(idB.compare(0, 11, "QOVACLIENT."), 0) << idB;
    EXPECT_NE(idA, idB);
    // Each job's record carries its own job id and document.
    std::map<std::string, std::string> docOf;
    for (const auto& r : fake->records())
        docOf[textAt(r.bytes, 600 + 272, 64)] = textAt(r.bytes, 600 + 336, 260);
    // substr(11) removes the 11-character prefix checked above, leaving the job id that keys the
    // record's document.
    EXPECT_EQ(docOf[idA.substr(11)], "First");
    EXPECT_EQ(docOf[idB.substr(11)], "Second");
    EXPECT_EQ(fake->callsOf("JbwExecJobwatch"), 2);
    expectAllEnded();
}

// Through the spooler hooks on a printer of its own, whose "UmThroughMode"
// chooses the mode.
struct Framing : ::testing::Test {
    qt::PrinterFixture fx;

    // Writes UmThroughMode through an all-access handle, then runs one document through the hooks
    // on a fresh handle and returns the bytes spooled for it; the printer job is aborted at the
    // end.
    Bytes print(DWORD mode, const Bytes& stream) {
        HANDLE admin = fx.open(PRINTER_ALL_ACCESS);
        EXPECT_EQ(
            SetPrinterDataW(admin, (LPWSTR)u"UmThroughMode", REG_DWORD, (LPBYTE)&mode, sizeof mode),
            (DWORD)ERROR_SUCCESS);
        ClosePrinter(admin);
        HANDLE printer = fx.open();
        DOC_INFO_1W info{(LPWSTR)u"port", nullptr, nullptr};
        DWORD doc = StartDocPrinterW(printer, 1, (LPBYTE)&info);
        HANDLE job = DrvSplStartDoc(printer, doc);
        EXPECT_NE(job, nullptr);
        DWORD w = 0;
        EXPECT_TRUE(
            DrvSplWritePrinter(job, const_cast<uint8_t*>(stream.data()), (DWORD)stream.size(), &w));
        EXPECT_TRUE(DrvSplEndDoc(job));
        DrvSplClose(job);
        DWORD needed = 0;
        // The first call passes no buffer and only learns the size; the second call fetches the
        // bytes when there are any.
        Standin_GetJobData(doc, STANDIN_JOB_SPOOLED, nullptr, 0, &needed);
        Bytes v(needed);
        if (needed) Standin_GetJobData(doc, STANDIN_JOB_SPOOLED, v.data(), needed, &needed);
        AbortPrinter(printer);
        ClosePrinter(printer);
        return v;
    }
};

// Modes 1, 3 and 5 wrap the stream in a fixed header and the 9-byte UEL; mode 0 and the unknown
// value 9 get the full job header once.
TEST_F(Framing, PassThroughModesHaveTheFixedHeaderAndFullProcessingTheJobHeader) {
    const std::string fixed = std::string(xlt::kUel) + "@PJL SET PAPER=A4\n" +
                              "@PJL ENTER LANGUAGE=PCLXL\n" + ") HP-PCL XL;2;0;\n";
    Stream plain;
    plain.beginSession().openDataSource().beginPage().endPage().closeDataSource().endSession();
    for (DWORD mode : {1u, 3u, 5u}) {
        SCOPED_TRACE(mode);
        Bytes out = print(mode, plain.b);
        Bytes want(fixed.begin(), fixed.end());
        want.insert(want.end(), plain.b.begin(), plain.b.end());
        want.insert(want.end(), xlt::kUel, xlt::kUel + 9);
        EXPECT_EQ(out, want);
    }
    // Full processing, and a value that selects no mode: the job header once.
    for (DWORD mode : {0u, 9u}) {
        SCOPED_TRACE(mode);
        Bytes out = print(mode, plain.b);
        xlt::JobBytes j = xlt::splitJob(out);
        ASSERT_TRUE(j.ok);
        EXPECT_EQ(j.lines().front(), "@PJL COMMENT Tovi Velmo KPR5 Driver for WindowsNT");
        EXPECT_EQ(j.stream, plain.b);
        EXPECT_EQ(j.tail, xlt::kUel);
        xld::Dump d = xld::parse(out, xld::Mode::Job);
        EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        EXPECT_EQ(d.uels, 2u);
    }
}

} // namespace
