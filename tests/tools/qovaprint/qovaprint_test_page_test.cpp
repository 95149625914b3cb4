// The test page: one page whose job carries every kind of operator the
// renderer writes, which the dumper accepts as a printer job and the
// independent interpreter prints; the watermark of the job's settings on it.
#include "interpreter.h"
#include "qovaprint_run.h"

#include <gtest/gtest.h>

#include <set>

namespace {

std::set<std::string> names(const xld::Dump& d) {
    std::set<std::string> s;
    for (const xld::Op& op : d.ops)
        s.insert(op.name());
    return s;
}

// The first attribute's values of the operators of a name.
std::set<double> values(const xld::Dump& d, const std::string& op) {
    std::set<double> s;
    for (const xld::Op& o : d.ops)
        if (o.name() == op && !o.attrs.empty()) s.insert(o.attrs[0].value.at(0));
    return s;
}

TEST(QovaprintTestPage, EveryKindOfDrawingReachesThePrinter) {
    qt::QovaprintRun q;
    qt::Printed p = q.run({"--test-page"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_NE(p.err.find("(1 page on 1 sheet, 1 copy,"), std::string::npos) << p.err;
    xld::Dump d = q.job(xld::Mode::Job);
    ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    EXPECT_EQ(d.pages, 1u);
    EXPECT_EQ(d.privateCommands, 0u);
    const std::set<std::string> have = names(d);
    for (const char* op :
         {// paths: lines, curves, shapes, their pens and fills
          "NewPath", "LineRelPath", "BezierRelPath", "CloseSubPath", "PaintPath", "RectanglePath",
          "SetPenWidth", "SetLineDash", "SetLineCap", "SetLineJoin", "SetFillMode",
          // clips
          "SetClipReplace", "SetClipToPage",
          // brushes: solid, and the patterns of hatches and bitmaps
          "SetBrushSource", "SetPenSource", "BeginRastPattern", "ReadRastPattern",
          // raster operations and images
          "SetROP", "BeginImage", "ReadImage", "EndImage", "SetColorSpace",
          // downloaded fonts and text
          "BeginFontHeader", "ReadFontHeader", "BeginChar", "ReadChar", "SetFont", "Text",
          "SetCharAngle"})
        EXPECT_TRUE(have.count(op)) << op;
    // Several raster operations: copy, the inversions and the masks.
    const std::set<double> rops = values(d, "SetROP");
    for (double rop : {0x55, 0x5A, 0x66, 0xA0, 0xCC, 0xF0})
        EXPECT_TRUE(rops.count(rop)) << "ROP " << rop;
    // Both fill modes, and text turned a quarter.
    EXPECT_EQ(values(d, "SetFillMode").size(), 2u);
    EXPECT_TRUE(values(d, "SetCharAngle").count(90));
    // Several faces and styles downloaded.
    size_t faces = 0;
    for (const xld::Op& op : d.ops)
        faces += op.name() == "BeginFontHeader";
    EXPECT_GE(faces, 5u);

    if (qt::interpreter().empty()) return;
    const qt::Printout out = qt::printWithInterpreter(q.output(), q.output() + "-page", 20);
    EXPECT_TRUE(out.clean()) << out.said;
    const qt::Picture page = qt::readPpm(qt::readFile(q.output() + "-page1.ppm"));
    size_t marked = 0;
    for (size_t i = 0; i + 2 < page.rgb.size(); i += 3)
        marked += page.rgb[i] != 255 || page.rgb[i + 1] != 255 || page.rgb[i + 2] != 255;
    EXPECT_GT(marked, page.rgb.size() / 3 / 10) << "a tenth of the page or more is drawn";
}

// The driver's settings, the page's last lines, end inside the printable
// area in either shape: nothing but the frame is drawn in a band just inside
// its bottom and right edges, which a list running off the area crosses (its
// rows follow one another closer than the band is wide).
TEST(QovaprintTestPage, TheSettingsListStaysInsideThePrintableArea) {
    if (qt::interpreter().empty()) GTEST_SKIP() << "no interpreter beside the project";
    constexpr int kDpi = 100;
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        qt::QovaprintRun q;
        std::vector<std::string> args = {"--test-page"};
        if (landscape) args.insert(args.end(), {"--set", "dmOrientation=2"});
        qt::Printed p = q.run(args);
        ASSERT_EQ(p.status, 0) << p.err;
        const qt::Printout out = qt::printWithInterpreter(q.output(), q.output() + "-page", kDpi);
        ASSERT_TRUE(out.clean()) << out.said;
        const qt::Picture page = qt::readPpm(qt::readFile(q.output() + "-page1.ppm"));
        ASSERT_GT(page.width, 0);
        // The outermost ink is the frame; 2 mm inside its bottom and right
        // edges (the frame's own line left out) nothing is drawn.
        const qt::InkBox frame = qt::inkBox(page);
        const int line = 3, band = 2 * kDpi * 10 / 254;
        const qt::InkBox bottom{frame.left + line, frame.right - line, frame.bottom - band,
                                frame.bottom - line};
        const qt::InkBox right{frame.right - band, frame.right - line, frame.top + line,
                               frame.bottom - line};
        for (const qt::InkBox& b : {bottom, right}) {
            const qt::InkBox ink = qt::inkBox(page, &b);
            EXPECT_EQ(ink.left, -1)
                << "ink at " << ink.left << "," << ink.top << " in the band " << b.left << "-"
                << b.right << " x " << b.top << "-" << b.bottom;
        }
    }
}

TEST(QovaprintTestPage, AWatermarkThatIsSetIsDrawnOnIt) {
    qt::QovaprintRun q;
    ASSERT_EQ(q.run({"--test-page"}).status, 0);
    const size_t plain = q.job().ops.size();
    // The watermark's text, size (tenths of a point), face and angle.
    qt::Printed p = q.run({"--set", "358=DRAFT", "--set", "361=1200", "--set", "360=DejaVu Sans",
                           "--set", "363=30", "--test-page"});
    ASSERT_EQ(p.status, 0) << p.err;
    xld::Dump d = q.job(xld::Mode::Job);
    ASSERT_TRUE(d.ok());
    EXPECT_GT(d.ops.size(), plain);
}

} // namespace
