// What the user types on the interface's own sheets: a value the sheet
// refuses keeps the sheet or dialog open on the field with the stored value
// shown, and a valid value typed after it is taken; the watermark size, an
// edit that commits on every change, takes sizes whose first digit is short
// of its range.
#include "interpreter.h"
#include "qovaprint.h"
#include "qovaprops.h"
#include "qovaprops_run.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using qt::PropsRun;
using qt::QovapropsRun;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct Refused {
    std::vector<std::string> before; // the actions up to the refused OK
    std::string field;               // the refused field's listing
    std::vector<std::string> after;  // a valid value, then OK
    std::string taken;               // the change it makes
};

TEST(QovapropsTyped, ARefusedValueKeepsTheWindowOnTheField) {
    QovapropsRun q;
    const Refused cases[] = {
        {{"type", "1011", "0"},
         "control 1011 Edit visible enabled focused text \"1\"",
         {"type", "1011", "3", "ok"},
         "changed dmCopies/Copies: 1 -> 3"},
        {{"click", "1184", "type", "1010", "10"},
         "control 1010 Edit visible enabled focused text \"100\"",
         {"type", "1010", "50", "ok"},
         "changed 332/Zoom: 100 -> 50"},
        {{"--device", "click", "1065", "type", "1010", "50"},
         "control 1010 Edit visible enabled focused text \"210.0\"",
         {"type", "1010", "100", "ok", "ok"},
         "changed 1033/User Defined Size 1 Width: 2100 -> 1000"},
    };
    for (const Refused& c : cases) {
        const std::string name = c.before.back();
        std::vector<std::string> args = c.before;
        for (const char* a : {"answer", "OK", "ok", "list"})
            args.push_back(a);
        PropsRun r = q.run(args, true);
        // The warning was shown and answered; the window stayed open and
        // says so; nothing was written.
        EXPECT_EQ(r.status, qprops::kCancelled) << name << "\n" << r.err;
        EXPECT_EQ(r.lines("message ").size(), 1u) << name << "\n" << r.out;
        EXPECT_TRUE(has(r.line("control " + c.field.substr(8, 5)), c.field)) << name << "\n"
                                                                             << r.out;
        EXPECT_TRUE(has(r.err, "the actions ended with")) << name << "\n" << r.err;
        EXPECT_EQ(r.line("closed: "), "closed: cancelled") << name;
        // A valid value after the refused one is taken.
        args = c.before;
        for (const char* a : {"answer", "OK", "ok"})
            args.push_back(a);
        args.insert(args.end(), c.after.begin(), c.after.end());
        r = q.run(args, true);
        EXPECT_EQ(r.status, 0) << name << "\n" << r.err;
        EXPECT_EQ(r.line("closed: "), "closed: OK") << name << "\n" << r.out;
        const std::vector<std::string> changed = r.lines("changed ");
        EXPECT_NE(std::find(changed.begin(), changed.end(), c.taken), changed.end()) << name << "\n"
                                                                                     << r.out;
    }
}

TEST(QovapropsTyped, TheWatermarkSizeTakesWhatIsTyped) {
    QovapropsRun q;
    const struct {
        const char* typed;
        const char* shown;
        const char* stored;
    } sizes[] = {{"40", "40", "400"},
                 {"48", "48", "480"},
                 {"100", "100", "1000"},
                 {"200", "200", "2000"},
                 {"048", "48", "480"}};
    for (const auto& s : sizes) {
        PropsRun r = q.run(
            {"page", "3", "type", "16130", s.typed, "list", "key", "16130", "TAB", "list", "ok"},
            true);
        ASSERT_EQ(r.status, 0) << s.typed << "\n" << r.err;
        const std::vector<std::string> shown = r.lines("control 16130 ");
        ASSERT_EQ(shown.size(), 2u) << r.out;
        // As typed while the field has the focus, as stored once left.
        EXPECT_TRUE(has(shown[0], std::string("text \"") + s.typed + "\"")) << shown[0];
        EXPECT_TRUE(has(shown[1], std::string("text \"") + s.shown + "\"")) << shown[1];
        EXPECT_TRUE(r.lines("message ").empty()) << r.out;
        EXPECT_EQ(r.line("changed 361"),
                  std::string("changed 361/Watermark Size: 720 -> ") + s.stored)
            << r.out;
    }
    // Too small: no word while typing; the warning once it is left, and the
    // stored size back.
    PropsRun r = q.run({"page", "3", "type", "16130", "5", "list", "answer", "OK", "key", "16130",
                        "TAB", "list", "ok"},
                       true);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> shown = r.lines("control 16130 ");
    ASSERT_EQ(shown.size(), 2u) << r.out;
    EXPECT_TRUE(has(shown[0], "text \"5\"")) << shown[0];
    EXPECT_TRUE(has(shown[1], "text \"72\"")) << shown[1];
    EXPECT_EQ(r.lines("message "),
              std::vector<std::string>{"message \"Printer Driver Warning\" \"Watermark Size must "
                                       "lie between 6 and 300.\" buttons OK answered OK"})
        << r.out;
    EXPECT_EQ(r.lines("changed "), std::vector<std::string>{"changed nothing"}) << r.out;
}

// A size typed on the sheet is the size the printer prints: the stamp typed
// at 100 points stands about five times as tall on the page as at 20.
TEST(QovapropsTyped, ATypedWatermarkSizePrintsAtThatSize) {
    if (qt::interpreter().empty()) GTEST_SKIP() << "no PCL XL interpreter on this machine";
    QovapropsRun q;
    const std::string text = q.file("dot.txt");
    std::ofstream(text) << ".\n";
    int heights[2] = {};
    const char* sizes[2] = {"20", "100"};
    for (int i = 0; i < 2; ++i) {
        const std::string dm = q.file(std::string("dm") + sizes[i] + ".bin");
        PropsRun r =
            q.run({"-o", dm, "page", "3", "select", "16103", "COPY", "select", "16108", "Black",
                   "click", "16144", "type", "16130", sizes[i], "key", "16130", "TAB", "ok"},
                  true);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string job = q.file(std::string("job") + sizes[i] + ".prn");
        std::ostringstream out, err;
        ASSERT_EQ(qp::run({"--root", q.root(), "--devmode", dm, "-o", job, text},
                          qp::Context{qt::buildDir(), false, nullptr}, out, err),
                  0)
            << err.str();
        const std::string stem = q.file(std::string("page") + sizes[i] + "-");
        const qt::Printout printed = qt::printWithInterpreter(job, stem, 30);
        ASSERT_TRUE(printed.clean()) << printed.said;
        const qt::Picture page = qt::readPpm(qt::readFile(stem + "1.ppm"));
        ASSERT_GT(page.height, 0);
        // Below the text's one line: the stamp alone.
        const qt::InkBox below{0, page.width - 1, page.height / 5, page.height - 1};
        const qt::InkBox ink = qt::inkBox(page, &below);
        ASSERT_GE(ink.top, 0) << sizes[i];
        heights[i] = ink.bottom - ink.top + 1;
    }
    const double ratio = (double)heights[1] / heights[0];
    EXPECT_GT(ratio, 3.5) << heights[0] << " " << heights[1];
    EXPECT_LT(ratio, 6.5) << heights[0] << " " << heights[1];
}

} // namespace
