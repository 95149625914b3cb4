// Whole jobs through the DDI host: where logical pages land on their sheets
// (two-up, repeat, poster, booklet), banner sheets and the replaying layouts.
#include "job_host_fixture.h"

using namespace jobhost;

namespace {

// The page transform written before a logical page's SetClipToPage: the
// origin summed over its SetPageOrigin steps, in pixels.
struct PageCtm {
    double x = 0, y = 0, scale = 0, angle = 0;
    size_t originSteps = 0;
};

std::vector<PageCtm> pageTransforms(const xld::Dump& d) {
    std::vector<PageCtm> out;
    for (size_t i = 0; i < d.ops.size(); ++i) {
        if (d.ops[i].name() != "SetPageDefaultCTM") continue;
        PageCtm t;
        size_t j = i + 1;
        for (; j < d.ops.size() && d.ops[j].name() == "SetPageOrigin"; ++j, ++t.originSteps) {
            t.x += d.ops[j].find(0x2A)->value.at(0);
            t.y += d.ops[j].find(0x2A)->value.at(1);
        }
        const std::vector<std::string> rest = {"SetPageScale", "SetPageRotation", "SetClipToPage"};
        for (size_t k = 0; k < rest.size(); ++k) {
            EXPECT_LT(j + k, d.ops.size());
            if (j + k < d.ops.size()) {
                EXPECT_EQ(d.ops[j + k].name(), rest[k]) << i;
            }
        }
        if (j + 1 < d.ops.size()) {
            const xld::Op& scale = d.ops[j];
            if (const xld::Attr* a = scale.find(0x2B)) {
                t.scale = a->value.at(0);
                EXPECT_EQ(a->value.at(1), t.scale);
            }
            if (const xld::Attr* a = d.ops[j + 1].find(0x29)) t.angle = a->value.at(0);
        }
        out.push_back(t);
    }
    return out;
}

void expectTransforms(const std::vector<uint8_t>& stream, const std::vector<PageCtm>& want,
                      const std::string& what) {
    xld::Dump d = xld::parse(stream, xld::Mode::Raw);
    ASSERT_TRUE(d.ok()) << what << ": " << (d.errors.empty() ? "" : d.errors[0].message);
    std::vector<PageCtm> got = pageTransforms(d);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1) << what << " page " << i + 1;
        EXPECT_NEAR(got[i].y, want[i].y, 1) << what << " page " << i + 1;
        EXPECT_NEAR(got[i].scale, want[i].scale, 1e-4) << what << " page " << i + 1;
        EXPECT_EQ(got[i].angle, want[i].angle) << what << " page " << i + 1;
        if (want[i].originSteps) {
            EXPECT_EQ(got[i].originSteps, want[i].originSteps) << what;
        }
    }
}

} // namespace

// A4 at 600 dpi with 4.2 mm margins: the imageable area starts 99 pixels in.
TEST_F(Job, EachLogicalPageIsPlacedByItsLayoutBeforeItsClip) {
    struct Case {
        const char* what;
        int pages;
        std::function<void(XLPDEV*)> setup;
        short orientation;
        std::vector<PageCtm> want;
    } cases[] = {
        {"plain", 1, plain, 1, {{99, 99, 1, 0, 1}}},
        // Turned pages stacked and fitted by their width into half a sheet.
        {"2-up",
         3,
         [](XLPDEV* p) {
             plain(p);
             p->devmode.nupCode = 2;
         },
         1,
         {{99, 3467, 0.698546, 90}, {99, 6876, 0.698546, 90}, {99, 3467, 0.698546, 90}}},
        {"4-up",
         4,
         [](XLPDEV* p) {
             plain(p);
             p->devmode.nupCode = 3;
         },
         1,
         {{99, 99, 0.5, 0}, {2480, 99, 0.5, 0}, {99, 3508, 0.5, 0}, {2480, 3508, 0.5, 0}}},
        // Two columns of half-size pages, centred in the sheet's height.
        {"custom 2 x 1",
         2,
         [](XLPDEV* p) {
             plain(p);
             p->devmode.layoutKind = 1;
             p->devmode.layoutColumns = 2;
             p->devmode.layoutRows = 1;
             p->devmode.layoutOrientation = 1;
         },
         1,
         {{99, 1804, 0.5, 0}, {2480, 1804, 0.5, 0}}},
        {"landscape", 1, plain, 2, {{99, 6917, 1, 90}}},
        {"landscape turned",
         1,
         [](XLPDEV* p) {
             plain(p);
             p->devmode.landscapeTurned = 1;
         },
         2,
         {{4861, 99, 1, 270}}},
        // A 2 m binding shift puts the page 47244 pixels right: more than
        // one SetPageOrigin carries.
        {"far binding shift",
         1,
         [](XLPDEV* p) {
             plain(p);
             p->devmode.marginShiftSide = 1;
             p->devmode.frontMarginShift = 20000;
         },
         1,
         {{47244, 99, 1, 0, 2}}},
    };
    for (const Case& c : cases) {
        DEVMODEW* dm = nullptr;
        VrmDevmode merged{};
        if (c.orientation == 2) {
            STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
            ASSERT_NE(dc, nullptr);
            merged = ((XLPDEV*)Standin_DdiHostPdev(dc))->devmode;
            Standin_DdiHostDeleteDC(dc);
            merged.dm.dmFields |= DM_ORIENTATION;
            merged.dm.dmOrientation = 2;
            dm = &merged.dm;
        }
        expectTransforms(print(c.pages, c.setup, u"Doc", dm), c.want, c.what);
    }
}

TEST_F(Job, AResetDcBetweenPagesKeepsThePageTransform) {
    auto twoUp = [](XLPDEV* p) {
        plain(p);
        p->devmode.nupCode = 2;
    };
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    twoUp((XLPDEV*)Standin_DdiHostPdev(dc));
    DWORD job = Standin_DdiHostStartDoc(dc, u"Doc");
    ASSERT_NE(job, 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    const XLPAGECTM kept = ((XLPDEV*)Standin_DdiHostPdev(dc))->curPageCtm;
    ASSERT_TRUE(Standin_DdiHostResetDC(dc, nullptr));
    const XLPAGECTM& now = ((XLPDEV*)Standin_DdiHostPdev(dc))->curPageCtm;
    EXPECT_EQ(FLOATOBJ_GetFloat(&now.originX), FLOATOBJ_GetFloat(&kept.originX));
    EXPECT_EQ(FLOATOBJ_GetFloat(&now.originY), FLOATOBJ_GetFloat(&kept.originY));
    EXPECT_EQ(FLOATOBJ_GetFloat(&now.scaleX), FLOATOBJ_GetFloat(&kept.scaleX));
    EXPECT_EQ(now.angle, 90u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
    // The second page takes the second cell, as without the reset.
    expectTransforms(spooled(job), {{99, 3467, 0.698546, 90}, {99, 6876, 0.698546, 90}},
                     "reset between the pages");
}

TEST_F(Job, ATwoUpJobReachesThePortAsAPrinterJob) {
    ASSERT_TRUE(throughSpoolSide());
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    auto* p = (XLPDEV*)Standin_DdiHostPdev(dc);
    plain(p);
    p->devmode.nupCode = 2;
    DWORD job = Standin_DdiHostStartDoc(dc, u"Doc");
    ASSERT_NE(job, 0u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Standin_DdiHostStartPage(dc));
        ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    }
    ASSERT_TRUE(Standin_DdiHostEndDoc(dc));
    Standin_DdiHostDeleteDC(dc);
    std::vector<uint8_t> port = portData(job);
    ASSERT_FALSE(port.empty());
    xld::Dump d = xld::parse(port, xld::Mode::Job);
    ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    EXPECT_EQ(d.sessions, 1u);
    EXPECT_EQ(d.pages, 2u);
    EXPECT_EQ(d.privateCommands, 0u);
    EXPECT_EQ(opsNamed(d, "SetPageRotation").size(), 3u);
    for (const xld::Op* r : opsNamed(d, "SetPageRotation"))
        EXPECT_EQ(r->find(0x29)->value.at(0), 90);
}

namespace {

// The private command's first data byte (an area or a sheet side), as names() shows it.
std::string area(unsigned code, int n) {
    return std::string(xld::commandName(code)) + " " + std::to_string(n);
}

struct Origin {
    double x = 0, y = 0, scale = 0;
};

// The transform that starts at op i (SetPageDefaultCTM), its origin summed
// over its steps.
Origin transformAt(const xld::Dump& d, size_t i) {
    Origin o;
    for (++i; i < d.ops.size() && d.ops[i].name() == "SetPageOrigin"; ++i) {
        o.x += d.ops[i].find(0x2A)->value.at(0);
        o.y += d.ops[i].find(0x2A)->value.at(1);
    }
    if (i < d.ops.size() && d.ops[i].name() == "SetPageScale")
        o.scale = d.ops[i].find(0x2B)->value.at(0);
    return o;
}

// A4 at `dpi`: millimetres from the paper's corner in pixels, rounded.
double px(double mm, int dpi) {
    return std::floor(mm / 25.4 * dpi + 0.5);
}

// The operators of each sheet side, BeginPage to EndPage, of a spooled stream.
std::vector<std::vector<size_t>> sides(const xld::Dump& d) {
    std::vector<std::vector<size_t>> out;
    bool in = false;
    for (size_t i = 0; i < d.ops.size(); ++i) {
        if (d.ops[i].name() == "BeginPage") {
            out.emplace_back();
            in = true;
        }
        if (in) out.back().push_back(i);
        if (d.ops[i].name() == "EndPage") in = false;
    }
    return out;
}

} // namespace

TEST_F(Job, RepeatPrintsThePageInEveryCellOfOneSide) {
    // A count below 1 prints as 1 x 1: the page is never dropped.
    for (int count : {0, 1, 2, 3}) {
        SCOPED_TRACE(count);
        const int n = std::max(count, 1);
        auto bytes = print(1, [count](XLPDEV* p) {
            plain(p);
            p->devmode.layoutKind = 2;
            p->devmode.repeatCount = (SHORT)count;
        });
        xld::Dump d = xld::parse(bytes, xld::Mode::Fragment);
        ASSERT_TRUE(d.ok());
        std::vector<std::string> got = names(d);
        auto start = std::find(got.begin(), got.end(), std::string(xld::commandName(11)));
        ASSERT_NE(start, got.end());
        std::vector<std::string> tail(start, got.end());
        std::vector<std::string> want = {xld::commandName(11), area(15, 0), "timestamp BeginPage",
                                         "BeginPage", xld::commandName(14)};
        const std::vector<std::string> group = {
            "PushGS",          "SetPageDefaultCTM", "SetPageOrigin", "SetPageScale",
            "SetPageRotation", area(12, 0),         "PopGS"};
        for (int i = 0; i < n * n; ++i)
            want.insert(want.end(), group.begin(), group.end());
        const std::vector<std::string> end = {"timestamp EndPage",    "EndPage",
                                              xld::commandName(13),   "CloseDataSource",
                                              "timestamp EndSession", "EndSession"};
        want.insert(want.end(), end.begin(), end.end());
        EXPECT_EQ(tail, want);
        // Cell i, row by row from the top left, each 1/n of the page.
        size_t cell = 0;
        for (size_t i = 0; i < d.ops.size(); ++i) {
            if (d.ops[i].name() != "SetPageDefaultCTM") continue;
            Origin o = transformAt(d, i);
            const int col = (int)cell % n, row = (int)cell / n;
            EXPECT_NEAR(o.x, px(4.2 + col * 201.6 / n, 600), 1) << cell;
            EXPECT_NEAR(o.y, px(4.2 + row * 288.6 / n, 600), 1) << cell;
            EXPECT_NEAR(o.scale, 1.0 / n, 1e-4) << cell;
            ++cell;
        }
        EXPECT_EQ(cell, (size_t)(n * n));
    }
}

namespace {

// One dashed mark as the stream draws it: where it starts and which way.
struct Mark {
    long x, y, dx, dy;
    bool operator<(const Mark& o) const {
        return std::tie(x, y, dx, dy) < std::tie(o.x, o.y, o.dx, o.dy);
    }
    bool operator==(const Mark& o) const { return !(*this < o) && !(o < *this); }
};

// The twelve marks of a sheet whose imageable area is w x h pixels.
std::vector<Mark> marksFor(long w, long h, long dpi) {
    const long m = 100 * dpi / 254, f = dpi > 300 ? 1 : 0, r = w - f - 1, b = h - f - 1;
    std::vector<Mark> v = {{f, f, 1, 0},           {f, f, 0, 1},           {r, f, -1, 0},
                           {r, f, 0, 1},           {f, b, 1, 0},           {f, b, 0, -1},
                           {r, b, -1, 0},          {r, b, 0, -1},          {f, (h - m) / 2, 0, 1},
                           {r, (h - m) / 2, 0, 1}, {(w - m) / 2, f, 1, 0}, {(w - m) / 2, b, 1, 0}};
    std::sort(v.begin(), v.end());
    return v;
}

// The marks of one sheet side: paths of five dashes of 1.6 mm, 0.5 mm apart.
std::vector<Mark> marksOf(const xld::Dump& d, const std::vector<size_t>& side, long dpi) {
    const long dash = 16 * dpi / 254, step = dash + 5 * dpi / 254;
    std::vector<Mark> out;
    for (size_t k = 0; k < side.size(); ++k) {
        if (d.ops[side[k]].name() != "NewPath") continue;
        std::vector<std::pair<double, double>> cursor, end;
        for (++k; k < side.size() && d.ops[side[k]].name() != "PaintPath"; ++k) {
            const xld::Op& op = d.ops[side[k]];
            if (op.name() == "SetCursor")
                cursor.push_back({op.find(0x4C)->value.at(0), op.find(0x4C)->value.at(1)});
            if (op.name() == "LinePath")
                end.push_back({op.find(0x45)->value.at(0), op.find(0x45)->value.at(1)});
        }
        EXPECT_EQ(cursor.size(), 5u);
        EXPECT_EQ(end.size(), 5u);
        if (cursor.size() != 5 || end.size() != 5) continue;
        Mark mk{(long)cursor[0].first, (long)cursor[0].second,
                (long)((end[0].first - cursor[0].first) / dash),
                (long)((end[0].second - cursor[0].second) / dash)};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(cursor[i].first, mk.x + mk.dx * step * (long)i);
            EXPECT_EQ(cursor[i].second, mk.y + mk.dy * step * (long)i);
            EXPECT_EQ(end[i].first, cursor[i].first + mk.dx * dash);
            EXPECT_EQ(end[i].second, cursor[i].second + mk.dy * dash);
        }
        out.push_back(mk);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST_F(Job, PosterPrintsEveryTileOnItsOwnSideWithItsMarks) {
    struct Case {
        int n, dpi;
        bool marks, landscape;
    } cases[] = {
        {2, 600, true, false},  {2, 300, true, false}, {3, 600, true, true},
        {2, 600, false, false}, {2, 300, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " x " << c.n << " at " << c.dpi << " marks "
                                        << c.marks << " landscape " << c.landscape);
        STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
        ASSERT_NE(dc, nullptr);
        VrmDevmode dm = ((XLPDEV*)Standin_DdiHostPdev(dc))->devmode;
        Standin_DdiHostDeleteDC(dc);
        dm.colorMode = 1;
        dm.layoutKind = 3;
        dm.posterSize = (SHORT)c.n;
        dm.posterMarks = c.marks;
        if (c.landscape) {
            dm.dm.dmFields |= DM_ORIENTATION;
            dm.dm.dmOrientation = 2;
        }
        const int dpi = c.dpi;
        auto resolution = [dpi](XLPDEV* p) {
            p->devmode.dm.dmPrintQuality = (SHORT)dpi;
            p->devmode.dm.dmYResolution = (SHORT)dpi;
        };
        xld::Dump d = xld::parse(print(1, resolution, u"Doc", &dm.dm), xld::Mode::Fragment);
        ASSERT_TRUE(d.ok());
        std::vector<std::vector<size_t>> s = sides(d);
        ASSERT_EQ(s.size(), (size_t)(c.n * c.n));
        // The imageable area of A4 in pixels, turned with the page.
        long w = (long)(201.6 / 25.4 * c.dpi), h = (long)(288.6 / 25.4 * c.dpi);
        if (c.landscape) std::swap(w, h);
        for (size_t t = 0; t < s.size(); ++t) {
            SCOPED_TRACE(t);
            std::vector<std::string> n;
            for (size_t i : s[t])
                n.push_back(names(d)[i]);
            // Its own start, the page replayed, and the end of the side.
            EXPECT_EQ(names(d)[s[t][0] - 2], area(15, 0));
            ASSERT_GE(n.size(), 10u);
            EXPECT_EQ(std::vector<std::string>(n.begin(), n.begin() + 3),
                      (std::vector<std::string>{"BeginPage", xld::commandName(14), "PushGS"}));
            EXPECT_EQ(n[7], area(12, 0));
            EXPECT_EQ(n[8], "PopGS");
            EXPECT_EQ(transformAt(d, s[t][3]).scale, c.n);
            EXPECT_EQ(n.back(), "EndPage");
            std::vector<Mark> got = marksOf(d, s[t], c.dpi);
            if (!c.marks) {
                EXPECT_TRUE(got.empty());
                EXPECT_EQ(std::count(n.begin(), n.end(), "SetClipToPage"), 0);
                continue;
            }
            EXPECT_TRUE(got == marksFor(w, h, c.dpi));
            // The marks on the whole sheet at zoom 1, clipped to the page.
            EXPECT_EQ(n[9], xld::commandName(14));
            EXPECT_EQ(transformAt(d, s[t][10]).scale, 1);
            EXPECT_EQ(std::count(n.begin(), n.end(), "SetClipToPage"), 1);
        }
    }
}

TEST_F(Job, BookletSidesComeInBookletOrder) {
    struct Case {
        const char* what;
        int pages, sheetsPerBooklet;
        // Per side: the back side flag and the recorded pages it replays.
        std::vector<std::pair<int, std::vector<int>>> want;
    } cases[] = {
        {"8 pages", 8, 0, {{0, {4, 3}}, {1, {5, 2}}, {0, {6, 1}}, {1, {7, 0}}}},
        {"5 pages", 5, 0, {{0, {4, 3}}, {1, {2}}, {0, {1}}, {1, {0}}}},
        {"4 pages", 4, 0, {{0, {2, 1}}, {1, {3, 0}}}},
        {"1 page", 1, 0, {{1, {0}}}},
        // Sub-booklets of two sheets: eight pages, then the last two.
        {"10 pages in booklets of 2 sheets",
         10,
         2,
         {{0, {4, 3}}, {1, {5, 2}}, {0, {6, 1}}, {1, {7, 0}}, {0, {1}}, {1, {0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = print(c.pages, [&c](XLPDEV* p) {
            p->devmode.layoutKind = 4;
            p->devmode.subBooklets = c.sheetsPerBooklet != 0;
            p->devmode.sheetsPerSubBooklet = (WORD)c.sheetsPerBooklet;
        });
        xld::Dump d = xld::parse(bytes, xld::Mode::Fragment);
        ASSERT_TRUE(d.ok());
        std::vector<std::string> n = names(d);
        std::vector<std::vector<size_t>> s = sides(d);
        ASSERT_EQ(s.size(), c.want.size());
        for (size_t k = 0; k < s.size(); ++k) {
            SCOPED_TRACE(k);
            const int back = c.want[k].first;
            ASSERT_GE(s[k][0], 3u);
            EXPECT_EQ(n[s[k][0] - 3], area(15, back));
            EXPECT_EQ(n[s[k][0] - 2], "timestamp BeginPage(Booklet)");
            // Blank pages judged monochrome: the side carries code 1.
            ASSERT_EQ(n[s[k][0] - 1], "Comment");
            EXPECT_EQ(d.ops[s[k][0] - 1].find(0x81)->value.text(), "JVPC=01");
            EXPECT_EQ(d.ops[s[k][0]].find(0x36)->value.at(0), back); // DuplexPageSide
            std::vector<int> replayed;
            for (size_t i : s[k])
                if (n[i].rfind(xld::commandName(12), 0) == 0) replayed.push_back(d.ops[i].data[0]);
            EXPECT_EQ(replayed, c.want[k].second);
        }
    }
}

TEST_F(Job, BannerSheetsAtTheStartOrTheEndOfTheJob) {
    for (WORD position : {1, 2}) {
        SCOPED_TRACE(position);
        auto bytes = print(
            2,
            [position](XLPDEV* p) {
                plain(p);
                p->printerData->bannerPosition = position;
            },
            u"Letter");
        xld::Dump d = xld::parse(bytes, xld::Mode::Raw);
        ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        std::vector<std::string> n = names(d);
        std::vector<std::vector<size_t>> s = sides(d);
        ASSERT_EQ(s.size(), 3u);
        const size_t banner = position == 1 ? 0 : 2;
        EXPECT_EQ(n[s[banner][0] - 2], "timestamp BeginPage(Banner)");
        std::u16string last;
        for (size_t i : s[banner])
            if (d.ops[i].name() == "Text") {
                last.clear();
                for (double ch : d.ops[i].find(0xAB)->value.v)
                    last += (char16_t)ch;
            }
        EXPECT_TRUE(last == u"Letter");
        EXPECT_EQ(n[s[banner].back() - 1], "timestamp EndPage(Banner)");
    }
}

// Repeat, poster, booklet and banner jobs through the spool side, which
// replays the recorded areas: complete printer jobs with their sheet sides.
TEST_F(Job, ReplayedLayoutsReachThePortAsPrinterJobs) {
    ASSERT_TRUE(throughSpoolSide());
    struct Case {
        const char* what;
        int pages;
        std::function<void(XLPDEV*)> setup;
        size_t sides;
        std::function<bool(size_t)> inked;
    } cases[] = {
        {"repeat 2 x 2", 2,
         [](XLPDEV* p) {
             plain(p);
             p->devmode.layoutKind = 2;
             p->devmode.repeatCount = 2;
         },
         2, [](size_t) { return false; }},
        {"poster 2 x 2 with marks", 1,
         [](XLPDEV* p) {
             plain(p);
             p->devmode.layoutKind = 3;
             p->devmode.posterSize = 2;
             p->devmode.posterMarks = 1;
         },
         4, [](size_t) { return true; }},
        {"booklet of 5", 5, [](XLPDEV* p) { p->devmode.layoutKind = 4; }, 4,
         [](size_t) { return false; }},
        {"banner first", 1,
         [](XLPDEV* p) {
             plain(p);
             p->printerData->bannerPosition = 1;
         },
         2, [](size_t page) { return page == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DWORD job = printBlank(c.pages, c.setup);
        ASSERT_NE(job, 0u);
        std::vector<uint8_t> port = portData(job);
        ASSERT_FALSE(port.empty());
        xld::Dump d = xld::parse(port, xld::Mode::Job);
        ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        EXPECT_EQ(d.sessions, 1u);
        EXPECT_EQ(d.pages, c.sides);
        EXPECT_EQ(d.privateCommands, 0u);

        // The printer prints every side: the blank pages stay blank, the
        // marks and the banner's text put ink on theirs.
        const std::string gpcl6 = qt::interpreter();
        if (gpcl6.empty()) continue;
        const std::string stem = fx.root() + "/layout";
        const std::string said = printJob(port, stem);
        for (size_t page = 1; page <= c.sides; ++page) {
            const std::string ppm = stem + std::to_string(page) + ".ppm";
            ASSERT_TRUE(std::filesystem::exists(ppm)) << page << "\n" << said;
            EXPECT_EQ(inkOf(qt::readFile(ppm)).marked > 0, c.inked(page)) << page;
            std::filesystem::remove(ppm);
        }
        EXPECT_FALSE(std::filesystem::exists(stem + std::to_string(c.sides + 1) + ".ppm"));
    }
}

// Text in downloaded fonts, as outlines and as bitmaps (with simulated
// bold, and mirrored: the engine's bitmaps are mirrored already, so the
// printer must not mirror them again): one header a font, each glyph once
// (a composite with its components), a second run of the same glyphs
// downloading nothing, the fonts removed at the sheet's end; through the
// spool side the port gets a printer job the interpreter prints with ink.
