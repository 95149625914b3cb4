// The spooler hooks called directly: the job context and its handle checks,
// the hand-off between the spooler's thread and the parser thread, failure
// release, abort, output through the small-write buffer and the pass-through
// framing. The "port" here is a document started on the printer: what the
// hooks write with WritePrinter lands in that job's spooled data, with the
// spooler's write faults.
#include "printer_fixture.h"

#include "spl/xlcom.h"

#include "standin/kernel32.h"
#include "standin/winspool.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/spooljob.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

QOVA_API HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId);
QOVA_API BOOL DrvSplWritePrinter(HANDLE job, LPVOID buffer, DWORD bytes, LPDWORD written);
QOVA_API BOOL DrvSplStartPage(HANDLE job);
QOVA_API BOOL DrvSplEndPage(HANDLE job);
QOVA_API BOOL DrvSplEndDoc(HANDLE job);
QOVA_API BOOL DrvSplAbort(HANDLE job);
QOVA_API void DrvSplClose(HANDLE job);

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kHeader = std::string("\x1B%-12345X") + "@PJL SET PAPER=A4\n" +
                            "@PJL ENTER LANGUAGE=PCLXL\n" + ") HP-PCL XL;2;0;\n";
const std::string kUel = "\x1B%-12345X";

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes pattern(size_t n, unsigned seed = 1) {
    Bytes v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (uint8_t)(i * 31 + seed * 17 + i / 253);
    return v;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

bool startsWith(const Bytes& v, const Bytes& prefix) {
    return v.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), v.begin());
}

struct Handoff : ::testing::Test {
    qt::PrinterFixture fx;
    HANDLE printer = nullptr; // a handle with a document: the port of these tests
    DWORD doc = 0;

    void TearDown() override {
        if (printer) {
            AbortPrinter(printer);
            ClosePrinter(printer);
        }
        Standin_SetSpoolFaults(fx.printerName().c_str(), nullptr);
    }
    void setMode(const void* value, DWORD bytes, DWORD type = REG_DWORD) {
        HANDLE admin = fx.open(PRINTER_ALL_ACCESS);
        ASSERT_EQ(SetPrinterDataW(admin, (LPWSTR)u"UmThroughMode", type, (LPBYTE)value, bytes),
                  (DWORD)ERROR_SUCCESS);
        ClosePrinter(admin);
    }
    void setMode(DWORD mode) { setMode(&mode, sizeof mode); }
    void openPort(const STANDIN_WRITE_FAULTS* faults = nullptr) {
        ASSERT_TRUE(Standin_SetSpoolFaults(fx.printerName().c_str(), faults));
        printer = fx.open();
        ASSERT_NE(printer, nullptr);
        DOC_INFO_1W info{(LPWSTR)u"port", nullptr, nullptr};
        doc = StartDocPrinterW(printer, 1, (LPBYTE)&info);
        ASSERT_NE(doc, 0u);
    }
    Bytes port() {
        DWORD needed = 0;
        Standin_GetJobData(doc, STANDIN_JOB_SPOOLED, nullptr, 0, &needed);
        Bytes v(needed);
        if (needed) {
            EXPECT_TRUE(Standin_GetJobData(doc, STANDIN_JOB_SPOOLED, v.data(), needed, &needed));
        }
        return v;
    }
    static bool write(HANDLE job, const Bytes& b, DWORD* written = nullptr) {
        DWORD w = 0xDEADBEEF;
        BOOL ok = DrvSplWritePrinter(job, const_cast<uint8_t*>(b.data()), (DWORD)b.size(), &w);
        if (written) *written = w;
        return ok && w == b.size();
    }
};

TEST_F(Handoff, HandlesWithoutTheTagAreRefusedAndNothingIsWritten) {
    setMode(1); // the job copies what it is given, whatever the bytes
    openPort();
    HANDLE job = DrvSplStartDoc(printer, doc);
    ASSERT_NE(job, nullptr);

    uint8_t onStack[sizeof(XlComContext)] = {'G', 'S', 'R', 'D'};
    HGLOBAL other = GlobalAlloc(GPTR, 64);
    std::memcpy(other, "GSRD", 4);
    HGLOBAL untagged = GlobalAlloc(GPTR, sizeof(XlComContext));
    HGLOBAL moveable = GlobalAlloc(GHND, sizeof(XlComContext));
    HANDLE closed = DrvSplStartDoc(printer, doc);
    ASSERT_NE(closed, nullptr);
    DrvSplClose(closed);

    struct Case {
        const char* what;
        HANDLE h;
    } cases[] = {{"null", nullptr},
                 {"not global memory", onStack},
                 {"block of another size", other},
                 {"block without the tag", untagged},
                 {"moveable block", moveable},
                 {"closed job", closed}};
    BYTE data[4] = {1, 2, 3, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DWORD written = 0xDEADBEEF;
        EXPECT_FALSE(DrvSplWritePrinter(c.h, data, sizeof data, &written));
        EXPECT_EQ(written, 0xDEADBEEFu);
        EXPECT_FALSE(DrvSplStartPage(c.h));
        EXPECT_FALSE(DrvSplEndPage(c.h));
        EXPECT_FALSE(DrvSplEndDoc(c.h));
        EXPECT_FALSE(DrvSplAbort(c.h));
        DrvSplClose(c.h); // refused without harm
    }
    GlobalFree(other);
    GlobalFree(untagged);
    GlobalFree(moveable);

    // The real job is untouched by all of it.
    EXPECT_TRUE(DrvSplStartPage(job));
    EXPECT_TRUE(DrvSplEndPage(job));
    Bytes none;
    DWORD written = 7;
    EXPECT_TRUE(DrvSplWritePrinter(job, nullptr, 0, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(DrvSplWritePrinter(job, data, sizeof data, nullptr)); // no count asked for
    EXPECT_TRUE(DrvSplEndDoc(job));
    DrvSplClose(job);
}

TEST_F(Handoff, ContextHoldsTheJobPrinterDataAndNames) {
    setMode(1);
    openPort();
    auto* c = static_cast<XlComContext*>(DrvSplStartDoc(printer, doc));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(XlCom_GetJobId(c), doc);
    EXPECT_EQ(XlCom_GetPrinterHandle(c), printer);
    EXPECT_EQ(qt::U8(XlCom_GetPortName(c)), "LPT1:");
    EXPECT_EQ(qt::U8(XlCom_GetPrinterName(c)), qt::U8(fx.printerName()));
    EXPECT_EQ(c->umThroughMode, 1u);
    EXPECT_EQ(c->objectType, 0xFF);
    EXPECT_NE(XlCom_GetHeapHandle(c), nullptr);
    EXPECT_EQ(XlCom_GetAbortFlag(c), 0u);
    // The printer-data block was read (its size word is set); the devmode
    // copy waits for the stream.
    EXPECT_EQ(XlCom_GetPrinterData(c)->size, VRM_PRINTERDATA_SIZE);
    EXPECT_EQ(XlCom_GetVrmDevmode(c)->dm.dmSize, 0);
    EXPECT_EQ(XlCom_GetDocName(c)[0], u'\0');
    EXPECT_EQ(XlCom_GetSHORT(c, 0xFFFF), 0); // no such field
    EXPECT_EQ(XlCom_GetBOOL(c, 0xFFFF), 0u);
    EXPECT_TRUE(DrvSplEndDoc(c));
    DrvSplClose(c);
}

// Modes 1 to 6 frame the job with the pass-through header and the UEL; full
// processing (0 and every other value) does not.
TEST_F(Handoff, PassThroughFramingByMode) {
    const Bytes data = pattern(3000);
    struct Case {
        DWORD mode;
        bool framed;
        bool sendData; // the modes that read the stream get an empty one
    } cases[] = {{0, false, false}, {1, true, true},   {2, true, true},
                 {3, true, false},  {4, true, false},  {5, true, false},
                 {6, true, false},  {7, false, false}, {0xFFFFFFFF, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE("mode " + std::to_string(k.mode));
        setMode(k.mode);
        openPort();
        HANDLE job = DrvSplStartDoc(printer, doc);
        ASSERT_NE(job, nullptr);
        if (k.sendData) {
            EXPECT_TRUE(write(job, Bytes(data.begin(), data.begin() + 1000)));
            EXPECT_TRUE(write(job, Bytes(data.begin() + 1000, data.end())));
        } else {
            EXPECT_TRUE(write(job, Bytes{}));
        }
        EXPECT_TRUE(DrvSplEndDoc(job));
        DrvSplClose(job);
        Bytes out = port();
        if (!k.framed) {
            EXPECT_TRUE(out.empty());
        } else {
            ASSERT_TRUE(startsWith(out, bytesOf(kHeader)));
            ASSERT_GE(out.size(), kHeader.size() + kUel.size());
            EXPECT_EQ(Bytes(out.end() - kUel.size(), out.end()), bytesOf(kUel));
            if (k.mode == 1) {
                EXPECT_EQ(out, cat({bytesOf(kHeader), data, bytesOf(kUel)}));
            }
            if (k.mode == 2) {
                EXPECT_EQ(out, cat({bytesOf(kHeader), bytesOf(kUel)}));
            }
        }
        AbortPrinter(printer);
        ClosePrinter(printer);
        printer = nullptr;
    }
}

TEST_F(Handoff, ModeIsZeroUnlessTheValueIsFourBytes) {
    const BYTE two[2] = {1, 0};
    setMode(two, sizeof two, REG_BINARY);
    openPort();
    HANDLE job = DrvSplStartDoc(printer, doc);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(static_cast<XlComContext*>(job)->umThroughMode, 0u);
    EXPECT_TRUE(DrvSplEndDoc(job));
    DrvSplClose(job);
    EXPECT_TRUE(port().empty());
}

// Mode 1 copies whatever sizes the spooler hands over, whatever the chunks
// the parser reads in: the small-write buffer, direct writes and the order.
TEST_F(Handoff, CopyModeWritesExactlyTheStream) {
    setMode(1);
    openPort();
    HANDLE job = DrvSplStartDoc(printer, doc);
    ASSERT_NE(job, nullptr);
    Bytes expected = bytesOf(kHeader);
    unsigned seed = 0;
    for (size_t n : {0, 1, 127, 128, 1, 1023, 1024, 0, 1025, 5000, 3, 126, 2, 129, 70000}) {
        Bytes b = pattern(n, ++seed);
        DWORD written = 0;
        EXPECT_TRUE(write(job, b, &written)) << n;
        EXPECT_EQ(written, n);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    EXPECT_TRUE(DrvSplEndDoc(job));
    DrvSplClose(job);
    expected.insert(expected.end(), kUel.begin(), kUel.end());
    EXPECT_EQ(port(), expected);
}

// The port takes part of a write, or fails it. Output once lost fails the
// job: every hook answers FALSE from then on, with the port's error.
TEST_F(Handoff, ShortAndFailedWritesAtThePort) {
    const Bytes data = pattern(9000, 5);
    const Bytes full = cat({bytesOf(kHeader), data, bytesOf(kUel)});
    struct Case {
        const char* what;
        STANDIN_WRITE_FAULTS faults;
        DWORD error; // 0: the job is complete
    } cases[] = {
        {"at most 5 bytes a call", {-1, -1, 0, 5, 0}, 0},
        {"one write takes 3 bytes", {-1, 1, 3, 0, 0}, 0},
        {"one write takes nothing", {-1, 1, 0, 0, 0}, ERROR_WRITE_FAULT},
        {"the third write fails", {2, -1, 0, 0, ERROR_DISK_FULL}, ERROR_DISK_FULL},
        {"the first write fails", {0, -1, 0, 0, 0}, ERROR_WRITE_FAULT},
    };
    setMode(1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        openPort(&k.faults);
        HANDLE job = DrvSplStartDoc(printer, doc);
        ASSERT_NE(job, nullptr);
        bool failed = false;
        for (size_t off = 0; off < data.size(); off += 1500) {
            DWORD written = 1;
            SetLastError(0);
            BOOL ok = write(job, Bytes(data.begin() + off, data.begin() + off + 1500), &written);
            // Once a write has failed, so does every later one, at once.
            if (failed) {
                EXPECT_FALSE(ok);
            }
            if (!ok) {
                failed = true;
                EXPECT_EQ(written, 0u);
                EXPECT_EQ(GetLastError(), k.error);
            }
        }
        SetLastError(0);
        BOOL ended = DrvSplEndDoc(job);
        EXPECT_EQ(ended != FALSE, k.error == 0);
        EXPECT_EQ(GetLastError(), k.error);
        EXPECT_EQ(XlCom_GetAbortFlag(static_cast<XlComContext*>(job)), k.error ? 1u : 0u);
        DrvSplClose(job);
        Bytes out = port();
        if (!k.error) {
            EXPECT_FALSE(failed);
            EXPECT_EQ(out, full);
        } else {
            EXPECT_LT(out.size(), full.size());
            EXPECT_TRUE(startsWith(full, out));
        }
        AbortPrinter(printer);
        ClosePrinter(printer);
        printer = nullptr;
    }
}

TEST_F(Handoff, AfterAnAbortInputIsConsumedAndNoByteReachesThePort) {
    setMode(1);
    openPort();
    HANDLE job = DrvSplStartDoc(printer, doc);
    ASSERT_NE(job, nullptr);
    const Bytes a = pattern(200, 1);
    EXPECT_TRUE(write(job, a));
    // The parser copies one buffer out before it takes the next one, so once
    // this write returns, `a` has gone to the port.
    EXPECT_TRUE(write(job, Bytes{9}));
    EXPECT_TRUE(DrvSplAbort(job));
    EXPECT_EQ(XlCom_GetAbortFlag(static_cast<XlComContext*>(job)), 1u);
    for (size_t n : {300, 5, 2000}) {
        DWORD written = 0;
        EXPECT_TRUE(write(job, pattern(n, 2), &written));
        EXPECT_EQ(written, n);
    }
    EXPECT_TRUE(DrvSplEndDoc(job)); // no UEL after an abort
    DrvSplClose(job);               // the gathered byte is dropped
    EXPECT_EQ(port(), cat({bytesOf(kHeader), a}));
}

// The abort case again under many thread timings: random yields on both
// sides, before the parser starts and between the writes, move where the
// parser is when each buffer is published. The rules hold in every run.
std::atomic<unsigned> g_parserYields{0};

void yieldSome(std::mt19937& rng) {
    switch (rng() % 4) {
    case 0:
        break;
    case 1:
        std::this_thread::yield();
        break;
    case 2:
        for (unsigned i = rng() % 8; i; --i)
            std::this_thread::yield();
        break;
    default:
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40));
    }
}

DWORD yieldingParser(XlComContext* c) {
    std::mt19937 rng(g_parserYields.load());
    yieldSome(rng);
    return Parser(c);
}

TEST_F(Handoff, AbortRulesHoldWhateverTheThreadTiming) {
    setMode(1);
    const Bytes a = pattern(200, 1);
    for (unsigned run = 0; run < 1000; ++run) {
        SCOPED_TRACE(::testing::Message() << "run " << run);
        std::mt19937 rng(run * 2654435761u);
        g_parserYields = rng();
        openPort();
        XlComContext* job = XlCom_StartDoc(printer, doc, yieldingParser);
        ASSERT_NE(job, nullptr);
        yieldSome(rng);
        ASSERT_TRUE(write(job, a));
        yieldSome(rng);
        ASSERT_TRUE(write(job, Bytes{9}));
        yieldSome(rng);
        ASSERT_TRUE(DrvSplAbort(job));
        for (size_t n : {300, 5, 2000}) {
            yieldSome(rng);
            ASSERT_TRUE(write(job, pattern(n, 2)));
        }
        EXPECT_TRUE(DrvSplEndDoc(job));
        DrvSplClose(job);
        ASSERT_EQ(port(), cat({bytesOf(kHeader), a}));
        AbortPrinter(printer);
        ClosePrinter(printer);
        printer = nullptr;
    }
}

// Procedures run on the job's thread in place of the parser, to drive the
// hand-off's parser half directly.
struct Reads {
    std::vector<DWORD> asks;
    std::vector<DWORD> got;
    Bytes bytes;
    int failAfter = -1; // clear alive after this many reads
    bool readAfterFailure = false;
};
Reads g_reads;

DWORD readingParser(XlComContext* c) {
    for (size_t i = 0; i < g_reads.asks.size(); ++i) {
        if ((int)i == g_reads.failAfter) {
            c->alive.store(0);
            if (!g_reads.readAfterFailure) return 0;
        }
        std::vector<BYTE> buf(g_reads.asks[i] + 1);
        DWORD n = GetData(c, buf.data(), g_reads.asks[i]);
        g_reads.got.push_back(n);
        g_reads.bytes.insert(g_reads.bytes.end(), buf.begin(), buf.begin() + n);
    }
    return 0;
}

TEST_F(Handoff, ReadsSpanBuffersAndEndAtTheEndOfInput) {
    openPort();
    g_reads = Reads{};
    g_reads.asks = {0, 1, 4, 2500, 3, 600, 50, 10, 0, 5};
    XlComContext* c = XlCom_StartDoc(printer, doc, readingParser);
    ASSERT_NE(c, nullptr);
    const Bytes a = pattern(1000, 1), b = pattern(2000, 2), d = pattern(100, 3);
    EXPECT_TRUE(write(c, a));
    EXPECT_TRUE(write(c, Bytes{})); // a zero-length write does not stall the reads
    EXPECT_TRUE(write(c, b));
    EXPECT_TRUE(write(c, d));
    XlCom_EndInput(c);
    XlCom_Close(c);
    // 3100 bytes: the 600-byte read ends short at the end of input, later
    // reads give nothing and return at once.
    EXPECT_EQ(g_reads.got, (std::vector<DWORD>{0, 1, 4, 2500, 3, 592, 0, 0, 0, 0}));
    EXPECT_EQ(g_reads.bytes, cat({a, b, d}));
}

// A failure on the parser thread lets a waiting writer go with FALSE and 0
// written, every later write fails at once, and so does the end of the
// document.
TEST_F(Handoff, ParserFailureReleasesTheWriter) {
    struct Case {
        const char* what;
        int failAfter;
        bool readAfterFailure;
    } cases[] = {
        {"fails and ends", 1, false},
        {"fails and reads on", 1, true},
        {"fails before reading", 0, false},
    };
    openPort();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        g_reads = Reads{};
        g_reads.asks = {10, 10, 10};
        g_reads.failAfter = k.failAfter;
        g_reads.readAfterFailure = k.readAfterFailure;
        XlComContext* c = XlCom_StartDoc(printer, doc, readingParser);
        ASSERT_NE(c, nullptr);
        DWORD written = 0xDEADBEEF;
        EXPECT_FALSE(write(c, pattern(100), &written));
        EXPECT_EQ(written, 0u);
        written = 0xDEADBEEF;
        EXPECT_FALSE(write(c, pattern(100), &written));
        EXPECT_EQ(written, 0u);
        // The failed job is no printed one.
        SetLastError(0);
        EXPECT_FALSE(DrvSplEndDoc(c));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_CAN_NOT_COMPLETE);
        DrvSplClose(c);
        if (k.readAfterFailure) {
            EXPECT_EQ(g_reads.got, (std::vector<DWORD>{10, 0, 0}));
        }
    }
}

DWORD quitParser(XlComContext*) {
    return 0;
}

// A parser that ends without failing has taken nothing: the writer is told so.
TEST_F(Handoff, WritesFailOnceTheParserHasEndedOrTheInputIsOver) {
    openPort();
    XlComContext* c = XlCom_StartDoc(printer, doc, quitParser);
    ASSERT_NE(c, nullptr);
    DWORD written = 0xDEADBEEF;
    EXPECT_FALSE(write(c, pattern(10), &written));
    EXPECT_EQ(written, 0u);
    XlCom_Close(c);

    setMode(1);
    HANDLE job = DrvSplStartDoc(printer, doc);
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(DrvSplEndDoc(job));
    EXPECT_FALSE(write(job, pattern(10), &written));
    EXPECT_EQ(written, 0u);
    DrvSplClose(job);
}

TEST_F(Handoff, StartFailsCleanlyWithoutMemoryOrDeviceData) {
    openPort();
    long before = Standin_GlobalLiveBlocks();
    HANDLE job = nullptr;
    for (long n = 0; !job && n < 20000; ++n) {
        Standin_FailGlobalAllocAfter(n);
        job = DrvSplStartDoc(printer, doc);
        Standin_FailGlobalAllocAfter(-1);
        if (!job) {
            EXPECT_EQ(Standin_GlobalLiveBlocks(), before) << n;
        }
    }
    ASSERT_NE(job, nullptr);
    DrvSplClose(job);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), before);

    // A printer whose device-data file is gone gets no job.
    std::filesystem::remove(fx.driverDir() + "/" + fx.model().mainName);
    EXPECT_EQ(DrvSplStartDoc(printer, doc), nullptr);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), before);
}

} // namespace
