// qovaui's own sheets on a fresh printer of the default model, as a user
// meets them: the labels read as labels, the watermark page's boxes say what
// they set, a watermark typed there prints at the size the page shows, and
// the messages, the About dialog and the home page read as they should.
#include "qovaprops_run.h"

#include <gtest/gtest.h>

namespace {

using qt::PropsRun;
using qt::QovapropsRun;

TEST(QovapropsOwnPages, TheWatermarkPagesBoxesAndButtonsSetTheSettingsTheirCaptionsName) {
    QovapropsRun q;
    struct Case {
        const char* control;
        std::string caption, changed;
    } cases[] = {
        {"16125", "F&irst page only", "359/Watermark on First Page Only: 0 \"Off\" -> 1 \"On\""},
        {"16144", "&Transparent", "367/Transparent Watermark: 0 \"Off\" -> 1 \"On\""},
        {"16156", "Circle", "355/Watermark Frame: 0 \"None\" -> 1 \"Circle\""},
        {"16157", "Square", "355/Watermark Frame: 0 \"None\" -> 2 \"Square\""},
        {"16158", "Fo&ur corners", "404/Watermark in Corners: 0 \"Off\" -> 1 \"On\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        PropsRun r = q.run({"page", "Watermark", "click", c.control, "list", "ok"}, true);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string shown = r.line(std::string("control ") + c.control + " ");
        EXPECT_NE(shown.find("text \"" + c.caption + "\""), std::string::npos) << shown;
        const std::vector<std::string> changed = r.lines("changed " + c.changed.substr(0, 4));
        EXPECT_EQ(changed, std::vector<std::string>{"changed " + c.changed}) << r.out;
    }
    // The first of the frame buttons is no frame, named as the model names it.
    PropsRun r = q.run({"page", "Watermark", "list", "cancel"}, true);
    EXPECT_EQ(r.line("control 16155 "),
              "control 16155 Button visible enabled (radio button) text \"&None\" checked");
}

// The page opens on the user's own watermark, which a fresh DEVMODE holds
// empty: its size is the model's default, so the text typed there prints at
// the 72 points the page shows and the DEVMODE held.
TEST(QovapropsOwnPages, AWatermarkTypedOnAFreshPageKeepsTheDefaultSize) {
    QovapropsRun q;
    PropsRun r = q.run({"page", "Watermark", "type", "16106", "HELLO", "list", "ok"}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.line("control 16130 "), "control 16130 Edit visible enabled text \"72\" limit 3");
    EXPECT_EQ(r.lines("changed "),
              (std::vector<std::string>{"changed 358/Watermark: \"\" -> \"HELLO\"",
                                        "changed 372: \"\" -> \"HELLO\""}));
}

// A label names its control's setting once, with its mnemonic in the name:
// "D&uplex:", never the setting's name and the resource's label after it.
TEST(QovapropsOwnPages, EveryLabelNamesItsSettingOnce) {
    QovapropsRun q;
    struct Case {
        std::vector<std::string> open;
        std::vector<std::string> labels; // some of those shown
    } cases[] = {
        {{"page", "1"},
         {"control 1175 Static visible enabled text \"&Output Paper:\"",
          "control 1178 Static visible enabled text \"O&rientation:\"",
          "control 1179 Static visible enabled text \"D&uplex:\""}},
        {{"page", "2"}, {}},
        {{"page", "3"}, {}},
        {{"page", "4"}, {}},
        {{"page", "5"}, {}},
        {{"click", "1002"},
         {"control 1202 Static visible enabled text \"&Front Binding Margin:\"",
          "control 1203 Static visible enabled text \"&Back Binding Margin:\""}},
        {{"click", "1004", "click", "5002"},
         {"control 1371 Static visible enabled text \"&Columns:\"",
          "control 1372 Static visible enabled text \"Ro&ws:\""}},
        {{"--device"}, {"control 1298 Static visible enabled text \"Bann&er Page:\""}},
        {{"--device", "page", "2"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.open;
        args.push_back("list");
        SCOPED_TRACE(args[0] + " " + (args.size() > 2 ? args[1] : ""));
        PropsRun r = q.run(args, true);
        EXPECT_FALSE(r.lines("control ").empty()) << r.out << r.err;
        for (const std::string& line : r.lines("control "))
            EXPECT_EQ(line.find("::"), std::string::npos) << line;
        for (const std::string& label : c.labels)
            EXPECT_EQ(r.line(label.substr(0, label.find(" Static") + 1)), label) << r.out;
    }
}

// What the pages tell a user in words: a conflict says once what it is,
// the bypass tray's hint claims no change that was not made, the About
// dialog names the driver and its version, and the home page hands the
// shell an address, which qovaprops reports.
TEST(QovapropsOwnPages, MessagesAboutAndTheHomePageReadRight) {
    QovapropsRun q;
    auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    // Duplex with transparencies.
    PropsRun r = q.run(
        {"select", "1017", "Transparency", "select", "1012", "1", "answer", "OK", "cancel"}, true);
    const std::string box = r.line("message ");
    ASSERT_FALSE(box.empty()) << r.out << r.err;
    EXPECT_EQ(count(box, "onflict"), 1u) << box;
    EXPECT_NE(box.find("Duplex: Long Edge"), std::string::npos) << box;
    EXPECT_NE(box.find("Paper Type : Transparency"), std::string::npos) << box;
    // A standard size in the bypass tray: nothing else changed.
    r = q.run({"select", "1016", "Bypass Tray", "list", "cancel", "cancel"}, true);
    const std::string hint = r.line("control 1496 ");
    ASSERT_FALSE(hint.empty()) << r.out << r.err;
    EXPECT_EQ(hint.find("changed"), std::string::npos) << hint;
    // The About dialog.
    r = q.run({"click", "1000", "list", "cancel", "cancel"}, true);
    EXPECT_EQ(r.line("control 1214 "), "control 1214 Static visible enabled text \"1.0.1\"");
    EXPECT_NE(r.line("control 1218 ").find("printer driver"), std::string::npos) << r.out;
    // The home page.
    r = q.run({"click", "1840", "cancel"}, true);
    EXPECT_EQ(r.status, qprops::kCancelled) << r.err;
    EXPECT_EQ(r.line("shell "), "shell \"open\" \"https://qova.example.org/\" answered 42")
        << r.out;
}

} // namespace
