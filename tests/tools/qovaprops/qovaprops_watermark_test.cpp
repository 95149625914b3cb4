// The watermark page of qovaui's document sheet on a fresh printer of the
// default model, as a user meets it: its boxes say what they set, and a
// watermark typed there prints at the size the page shows.
#include "qovaprops_run.h"

#include <gtest/gtest.h>

namespace {

using qt::PropsRun;
using qt::QovapropsRun;

TEST(QovapropsWatermark, EachBoxAndButtonSetsTheSettingItsCaptionNames) {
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
    // The first of the frame buttons is no frame.
    PropsRun r = q.run({"page", "Watermark", "list", "cancel"}, true);
    EXPECT_EQ(r.line("control 16155 "),
              "control 16155 Button visible enabled (radio button) text \"No frame\" checked");
}

// The page opens on the user's own watermark, which a fresh DEVMODE holds
// empty: its size is the model's default, so the text typed there prints at
// the 72 points the page shows and the DEVMODE held.
TEST(QovapropsWatermark, ATextTypedOnAFreshPageKeepsTheDefaultSize) {
    QovapropsRun q;
    PropsRun r = q.run({"page", "Watermark", "type", "16106", "HELLO", "list", "ok"}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.line("control 16130 "), "control 16130 Edit visible enabled text \"72\" limit 3");
    EXPECT_EQ(r.lines("changed "),
              (std::vector<std::string>{"changed dmDefaultSource: 0 -> 7",
                                        "changed 358/Watermark: \"\" -> \"HELLO\"",
                                        "changed 372: \"\" -> \"HELLO\""}));
}

} // namespace
