// Watermarks in whole jobs: an application prints blank pages on a printer
// of the default model whose user interface is libqovaui.so; GDI calls its
// document events, the watermark is drawn at each end of page and reaches
// the renderer like any drawing, and the job that leaves the spool side is
// read back by the dumper as the printer would receive it.
#include "printer_fixture.h"
#include "wm_record.h"

#include "common/devmode.h"
#include "gdi/xlpdev.h"

#include "standin/ddihost.h"
#include "standin/gdi32.h"
#include "standin/gdi32_fontset.h"
#include "standin/win32k.h"
#include "standin/winspool.h"
#include "win/advapi32.h"
#include "win/gdi32.h"
#include "win/kernel32.h"
#include "win/winspool.h"

#include "xldump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

const char16_t* kPrinter = u"Qova XL";

// The operators of each page of a job.
struct Pages {
    xld::Dump dump;
    std::vector<std::vector<std::string>> pages;
    size_t count(size_t page, const std::string& name) const {
        size_t n = 0;
        for (const std::string& op : pages.at(page))
            n += op == name;
        return n;
    }
};

struct WatermarkJob : ::testing::Test {
    qt::PrinterFixture fx;
    void SetUp() override {
        ASSERT_TRUE(fx.addUiPrinter(kPrinter));
        ASSERT_TRUE(fx.sendThroughSpoolSide(kPrinter));
    }

    // `pages` blank pages printed with the printer's DEVMODE as `change`
    // leaves it; the job that reached the port, by page. `beforeEndPage`,
    // when given, runs before each EndPage; then EndPage and EndDoc may
    // fail, and their answers are returned in `ended`.
    Pages print(int pages, const std::function<void(VrmDevmode&)>& change,
                const std::function<void()>& beforeEndPage = {}, bool* ended = nullptr) {
        Pages out;
        HDC probe = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
        EXPECT_NE(probe, nullptr) << GetLastError();
        if (!probe) return out;
        VrmDevmode dm = ((XLPDEV*)Standin_DdiHostPdev(Standin_GdiHostDC(probe)))->devmode;
        DeleteDC(probe);
        change(dm);
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &dm.dm);
        EXPECT_NE(dc, nullptr);
        if (!dc) return out;
        DOCINFOW di{sizeof di, u"Watermark", nullptr, nullptr, 0};
        int job = StartDocW(dc, &di);
        EXPECT_GT(job, 0);
        bool whole = true;
        for (int i = 0; i < pages; ++i) {
            EXPECT_EQ(StartPage(dc), 1);
            if (beforeEndPage) beforeEndPage();
            int endPage = EndPage(dc);
            Standin_FailPoolAllocAfter(-1);
            if (ended)
                whole = whole && endPage > 0;
            else
                EXPECT_EQ(endPage, 1);
        }
        int endDoc = EndDoc(dc);
        if (ended)
            *ended = whole && endDoc > 0;
        else
            EXPECT_EQ(endDoc, 1);
        DeleteDC(dc);
        if (ended && !*ended) return out;
        STANDIN_JOB_RESULT result{};
        EXPECT_TRUE(Standin_GetJobResult((DWORD)job, &result));
        const std::vector<uint8_t> port = qt::jobData((DWORD)job, STANDIN_JOB_PORT);
        EXPECT_FALSE(port.empty());
        out.dump = xld::parse(port, xld::Mode::Job);
        EXPECT_TRUE(out.dump.ok()) << (out.dump.errors.empty() ? "" : out.dump.errors[0].message);
        for (const xld::Op& op : out.dump.ops) {
            if (op.name() == "BeginPage") out.pages.emplace_back();
            if (!out.pages.empty()) out.pages.back().push_back(op.name());
        }
        EXPECT_EQ(out.pages.size(), (size_t)pages);
        return out;
    }
};

bool haveDejaVu() {
    return std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

TEST_F(WatermarkJob, EveryPageOrTheFirstOnlyCarriesTheFilledTextOutline) {
    if (!haveDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed";
    // Without a watermark the blank pages paint nothing.
    Pages none = print(2, [](VrmDevmode&) {});
    ASSERT_EQ(none.pages.size(), 2u);
    EXPECT_EQ(none.count(0, "PaintPath"), 0u);

    struct Case {
        DWORD firstPage;
        size_t secondPagePaints;
    } cases[] = {{0, 1}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstPage);
        Pages job = print(3, [&](VrmDevmode& dm) {
            qt::WmRecord().color(RGB(200, 0, 0)).frame(2).firstPage(c.firstPage).writeTo(&dm);
        });
        ASSERT_EQ(job.pages.size(), 3u);
        // The text's outline is one filled path of curves; the square frame,
        // upright, is stroked as a rectangle.
        EXPECT_EQ(job.count(0, "PaintPath"), 1u);
        EXPECT_GE(job.count(0, "BezierRelPath"), 1u);
        EXPECT_EQ(job.count(0, "Rectangle"), 1u);
        for (size_t page = 1; page < 3; ++page)
            EXPECT_EQ(job.count(page, "PaintPath"), c.secondPagePaints) << page;
        // An opaque watermark is painted in its colour, with no pattern.
        EXPECT_EQ(job.count(0, "BeginRastPattern"), 0u);
    }
}

TEST_F(WatermarkJob, ATransparentWatermarkIsTheStampPatternUnlessTheMaskBitIsSet) {
    if (!haveDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed";
    struct Case {
        bool maskBit;
        bool pattern;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maskBit);
        Pages job = print(2, [&](VrmDevmode& dm) {
            qt::WmRecord().transparent(1).color(RGB(0, 0, 200)).writeTo(&dm);
            if (c.maskBit)
                dm.ExtraField |= 0x80000000u;
            else
                dm.ExtraField &= ~0x80000000u;
        });
        ASSERT_EQ(job.pages.size(), 2u);
        for (size_t page = 0; page < 2; ++page) {
            EXPECT_GE(job.count(page, "PaintPath"), 1u) << page;
            EXPECT_EQ(job.count(page, "BeginRastPattern") > 0, c.pattern) << page;
        }
    }
}

// A page whose watermark could not be drawn whole is never printed as if
// it carried it: with pool allocations failing from each point of the end of
// page on, either EndPage fails or the page holds the whole watermark.
TEST_F(WatermarkJob, AWatermarkCutShortFailsThePage) {
    if (!haveDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed";
    auto circled = [](VrmDevmode& dm) {
        qt::WmRecord().color(RGB(0, 120, 0)).frame(1).writeTo(&dm);
    };
    const Pages whole = print(1, circled);
    ASSERT_EQ(whole.pages.size(), 1u);
    ASSERT_GE(whole.count(0, "PaintPath"), 1u);
    size_t failed = 0, printed = 0;
    for (long at = 0; at < 120; ++at) {
        SCOPED_TRACE(at);
        bool ended = false;
        Pages job = print(
            1, circled, [at] { Standin_FailPoolAllocAfter(at); }, &ended);
        if (!ended) {
            ++failed;
            continue;
        }
        ++printed;
        ASSERT_EQ(job.pages.size(), 1u);
        EXPECT_EQ(job.pages[0], whole.pages[0]);
    }
    // Both roads were taken: early failures fail the page, late ones come
    // after the watermark's allocations.
    EXPECT_GT(failed, 0u);
    EXPECT_GT(printed, 0u);
}

// With no face at all to be had the watermark cannot be drawn: the page
// fails, where it used to print bare.
TEST_F(WatermarkJob, AWatermarkWithoutAnyFaceFailsThePage) {
    const STANDIN_ENUM_FACE none{};
    Standin_GdiSetEnumFontSet(&none, 0);
    bool ended = true;
    print(
        1, [](VrmDevmode& dm) { qt::WmRecord().writeTo(&dm); }, {}, &ended);
    EXPECT_FALSE(ended);
    // Without a watermark the same printer prints.
    ended = false;
    print(
        1, [](VrmDevmode& dm) { qt::WmRecord().text(u"").writeTo(&dm); }, {}, &ended);
    EXPECT_TRUE(ended);
    Standin_GdiSetEnumFontSet(nullptr, 0);
}

} // namespace
