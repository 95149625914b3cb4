// The spool side's dither-pattern reader: the same fixtures as the
// renderer's, read through the job's printer handle; the cache lives in the
// job context and goes with the job.
#include "dither_fixture.h"
#include "printer_fixture.h"
#include "xl_job.h"

#include "gdi/dither.h"

#include "spl/xlcom.h"

#include "common/ddmid.h"

#include "standin/kernel32.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The reader on a bare job context whose printer has the given model.
struct SplSide {
    std::unique_ptr<qt::PrinterFixture> printer;
    xlt::BareContext ctx;
    ~SplSide() {
        FreeDitherPattern(ctx);
        close();
    }
    void close() {
        if (ctx->printer) ClosePrinter(ctx->printer);
        ctx->printer = nullptr;
        printer.reset();
    }
    void use(const std::string& json) {
        FreeDitherPattern(ctx);
        close();
        printer = std::make_unique<qt::PrinterFixture>(json);
        ctx->printer = printer->open();
        ASSERT_NE(ctx->printer, nullptr);
    }
    VrmDevmode& devmode() { return ctx->devmode; }
    const BYTE* get(WORD* w, WORD* h, const BYTE** tone) {
        return GetDitherPattern(ctx, w, h, tone);
    }
    DitherCache& cache() { return ctx->dither; }
    long liveBlocks() { return Standin_GlobalLiveBlocks(); }
};

struct Seen {
    const BYTE* matrix = nullptr;
    BYTE* block = nullptr;
} g_seen;

// A job's parser that has received its DEVMODE and asked for the pattern.
DWORD halftoningParser(XlComContext* c) {
    qt::setDitherKey(c->devmode, 600, 3, 2);
    g_seen.matrix = GetDitherPattern(c, nullptr, nullptr, nullptr);
    g_seen.block = c->dither.block;
    return 0;
}

} // namespace

TEST(SplDitherPatterns, EveryKeyFindsItsPattern) {
    SplSide side;
    qt::expectPatternForEveryKey(side);
}

TEST(SplDitherPatterns, BrokenItemsGiveNoPatternAndLeaveNothing) {
    SplSide side;
    qt::expectBrokenItemsRefused(side);
}

TEST(SplDitherPatterns, AnotherKeyRereadsTheItem) {
    SplSide side;
    qt::expectKeyChangeRereads(side);
}

TEST(SplDitherPatterns, TheHalftoneTestIsTheRenderersOwn) {
    VrmDevmode dm{};
    qt::setDevmodeNumber(dm, DDMID_SCALE_PERCENT, 100);
    EXPECT_EQ(CheckDitherConvert(&dm), 1u);
    qt::setDevmodeNumber(dm, DDMID_NUP, 1);
    EXPECT_EQ(CheckDitherConvert(&dm), 0u);
}

TEST(SplDitherPatterns, TheJobsCleanUpFreesTheCache) {
    qt::PrinterFixture fixture; // the default model and its pattern set
    HANDLE printer = fixture.open();
    ASSERT_NE(printer, nullptr);
    g_seen = Seen{};
    const long before = Standin_GlobalLiveBlocks();
    XlComContext* c = XlCom_StartDoc(printer, 1, halftoningParser);
    ASSERT_NE(c, nullptr);
    XlCom_Close(c);
    EXPECT_NE(g_seen.matrix, nullptr);
    EXPECT_NE(g_seen.block, nullptr);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), before);
    ClosePrinter(printer);
}
