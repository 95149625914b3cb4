// The document sheet through qovaprops on the fake interface's test sheet:
// the listing of each control kind, each action reaching its control, a
// child dialog and a message box driven by the following actions, refused
// actions, and how the sheet closed.
#include "qovaprops_run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using qt::PropsRun;
using qt::QovapropsRun;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Lists page 1, turns to page 2 and lists again; the star marks the current page in each listing.
// Because line() is empty for zero or several matches, each expected control line must occur
// exactly once over both listings, so a listing shows only the current page's controls.
TEST(QovapropsSheet, ListsEachKindOfControl) {
    QovapropsRun q;
    PropsRun r = q.run({"list", "page", "2", "list", "cancel"});
    ASSERT_EQ(r.status, qprops::kCancelled) << r.err;
    EXPECT_EQ(r.lines("sheet "), std::vector<std::string>(2, "sheet \"Fake document properties\""));
    EXPECT_EQ(r.lines("  page "),
              (std::vector<std::string>{"  page 1 \"Copies\" *", "  page 2 \"Lists\"",
                                        "  page 1 \"Copies\"", "  page 2 \"Lists\" *"}));
    for (const char* line : {
             "control 1000 Static visible enabled text \"&Copies:\"",
             "control 1001 Edit visible enabled focused text \"1\" limit 2",
             "control 1002 msctls_updown32 visible enabled pos 1 range 1 to 99",
             "control 1011 Button visible enabled (radio button) text \"Portrait\" checked",
             "control 1012 Button visible enabled (radio button) text \"Landscape\" unchecked",
             "control 1013 Button visible enabled (check box) text \"Collate\" unchecked",
             "control 1020 Button visible enabled (push button) text \"More...\"",
             "control 1030 Edit hidden enabled text \"secret\" limit 30000",
             "control 1031 Button visible disabled (push button) text \"Locked\"",
             "control 2001 ListBox visible enabled focused items 30 selection none",
             "control 2002 ComboBox visible enabled text \"A4\" items 3 selection 0",
             "control 2003 ScrollBar visible enabled pos 10 range 0 to 100 page 0",
             "control 2004 SysTreeView32 visible enabled",
         })
        EXPECT_EQ(r.line(line), line) << r.out;
    // A long list is cut after 20 items; the tree is indented by level.
    EXPECT_EQ(r.lines("  item ").size(), 20u + 3u);
    EXPECT_EQ(r.line("  item 19 "), "  item 19 \"Item 20\"");
    EXPECT_EQ(r.line("  ... "), "  ... 10 more");
    // A star after an item marks the selection, here the combo box's selection 0.
    EXPECT_EQ(r.line("  item 0 \"A4\""), "  item 0 \"A4\" *");
    // Children sit two spaces deeper than their parent node.
    EXPECT_EQ(r.lines("  node "),
              (std::vector<std::string>{"  node Trays [+]", "  node   Upper", "  node   Lower"}));
    // The controls come in template order.
    EXPECT_LT(r.out.find("control 1001 "), r.out.find("control 1002 "));
    EXPECT_LT(r.out.find("control 1013 "), r.out.find("control 1031 "));
    // A cancelled sheet prints no changed line at all, not even "changed nothing".
    EXPECT_EQ(r.line("closed: "), "closed: cancelled");
    EXPECT_TRUE(r.lines("changed").empty());
}

// Worked results: spin +2 from 1 gives 3, and -5 stops at the range's low end 1; typing 427 into a
// 2-character edit keeps 42; 4\b7 types 4, deletes it, types 7; click then SPACE toggles Collate
// back off; END in 30 items selects 29; select takes an index or a text matched regardless of
// case, so letter finds Letter and 1 in the tree finds Upper, the node after Trays.
TEST(QovapropsSheet, EachActionReachesItsControl) {
    struct Case {
        std::vector<std::string> actions;
        std::vector<std::string> lines; // in the listing after them
    } cases[] = {
        // The up-down control takes no focus; its buddy shows the position.
        {{"spin", "1002", "+2"},
         {"control 1001 Edit visible enabled focused text \"3\" limit 2",
          "control 1002 msctls_updown32 visible enabled pos 3 range 1 to 99"}},
        {{"spin", "1002", "-5"},
         {"control 1002 msctls_updown32 visible enabled pos 1 range 1 to 99"}},
        // Typed over the edit's text, within its limit; the backspace deletes.
        {{"type", "1001", "427"},
         {"control 1001 Edit visible enabled focused text \"42\" limit 2"}},
        {{"type", "1001", "4\\b7"},
         {"control 1001 Edit visible enabled focused text \"7\" limit 2"}},
        {{"click", "1012"},
         {"control 1011 Button visible enabled (radio button) text \"Portrait\" unchecked",
          "control 1012 Button visible enabled focused (radio button) text \"Landscape\" checked"}},
        {{"key", "1011", "RIGHT"},
         {"control 1012 Button visible enabled focused (radio button) text \"Landscape\" checked"}},
        {{"click", "1013", "key", "1013", "SPACE"},
         {"control 1013 Button visible enabled focused (check box) text \"Collate\" unchecked"}},
        {{"click", "1013"},
         {"control 1013 Button visible enabled focused (check box) text \"Collate\" checked"}},
        {{"page", "Lists", "select", "2001", "3"},
         {"control 2001 ListBox visible enabled focused items 30 selection 3",
          "  item 3 \"Item 04\" *"}},
        {{"page", "2", "dblclick", "2001", "5"}, {"  item 5 \"Item 06\" *"}},
        {{"page", "2", "key", "2001", "END"},
         {"control 2001 ListBox visible enabled focused items 30 selection 29"}},
        {{"page", "2", "select", "2002", "letter"},
         {"control 2002 ComboBox visible enabled focused text \"Letter\" items 3 selection 1"}},
        {{"page", "2", "select", "2002", "2"},
         {"control 2002 ComboBox visible enabled focused text \"Legal\" items 3 selection 2"}},
        {{"page", "2", "scroll", "2003", "THUMBPOSITION", "55"},
         {"control 2003 ScrollBar visible enabled pos 55 range 0 to 100 page 0"}},
        {{"page", "2", "scroll", "2003", "PAGEDOWN", "scroll", "2003", "1"},
         {"control 2003 ScrollBar visible enabled pos 21 range 0 to 100 page 0"}},
        {{"page", "2", "select", "2004", "lower"}, {"  node   Lower *"}},
        {{"page", "2", "select", "2004", "1"}, {"  node   Upper *"}},
    };
    // For the scroll bar, from pos 10 a PAGEDOWN and then code 1, the numeric SB_LINEDOWN, end at
    // 21: a page of 10 and a line of 1 on the fake sheet's bar.
    QovapropsRun q;
    for (const Case& c : cases) {
        std::vector<std::string> args = c.actions;
        // The list comes before cancel so it shows the state the actions left; cancel keeps every
        // case at kCancelled.
        args.insert(args.end(), {"list", "cancel"});
        PropsRun r = q.run(args);
        ASSERT_EQ(r.status, qprops::kCancelled) << c.actions[0] << " " << c.actions[1] << r.err;
        for (const std::string& line : c.lines)
            EXPECT_EQ(r.line(line), line) << c.actions[0] << " " << c.actions[1] << "\n" << r.out;
    }
}

// The actions after click 1020 go to the child dialog until its ok, then back to the sheet. The
// first list shows the dialog before the typing, so 3001 still reads 1; the second shows the page,
// where 1001 holds 5 and is no longer focused.
TEST(QovapropsSheet, AChildDialogTakesTheFollowingActions) {
    QovapropsRun q;
    PropsRun r = q.run({"click", "1020", "list", "type", "3001", "5", "ok", "list", "ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.line("dialog "), "dialog \"More copies\"");
    EXPECT_EQ(r.line("control 3001 "),
              "control 3001 Edit visible enabled focused text \"1\" limit 30000");
    // Back on the page, which the dialog's OK changed.
    EXPECT_EQ(r.line("control 1001 "), "control 1001 Edit visible enabled text \"5\" limit 2");
    EXPECT_EQ(r.line("closed: "), "closed: OK");
    // The sheet's OK ends with status 0 and one changed line, for the copies the dialog set.
    EXPECT_EQ(r.lines("changed "), std::vector<std::string>{"changed dmCopies/Copies: 1 -> 5"});
}

TEST(QovapropsSheet, WindowsLeftOpenAreDeclinedAndSaidSo) {
    QovapropsRun q;
    // The actions end in the child dialog: it is shown and declined, then the sheet.
    PropsRun r = q.run({"click", "1020", "type", "3001", "7"});
    ASSERT_EQ(r.status, qprops::kCancelled) << r.err;
    EXPECT_EQ(r.line("control 3001 "),
              "control 3001 Edit visible enabled focused text \"7\" limit 30000");
    EXPECT_TRUE(
        has(r.err, "the actions ended with the dialog \"More copies\" open; it is declined"))
        << r.err;
    EXPECT_TRUE(has(r.err, "the actions ended with the sheet \"Fake document properties\" open"))
        << r.err;
    EXPECT_EQ(r.line("closed: "), "closed: cancelled");
    // Without actions the sheet is listed and declined.
    r = q.run({});
    ASSERT_EQ(r.status, qprops::kCancelled) << r.err;
    // 11 matches the controls the other tests reach on the first page, hidden 1030 and disabled
    // 1031 included.
    EXPECT_EQ(r.lines("control ").size(), 11u) << r.out;
}

// The cases cover an answer given while the box is open, one given earlier and held for the next
// box, and none, where the box is declined as Esc would; control 1022 reports the outcome the page
// shows afterwards.
TEST(QovapropsSheet, MessageBoxesAreAnsweredAndShown) {
    struct Case {
        std::vector<std::string> actions;
        std::string message, shown;
    } cases[] = {
        // The box open: the answer clicks its button.
        {{"click", "1021", "answer", "YES", "list", "cancel"},
         "message \"Fake sheet\" \"Keep these copies?\" buttons Yes No answered Yes",
         "kept"},
        // Given before the box comes: kept for it.
        {{"answer", "no", "click", "1021", "list", "cancel"},
         "message \"Fake sheet\" \"Keep these copies?\" buttons Yes No answered No",
         "not kept"},
        // Left open: listed, then declined as with Esc, which is No for a Yes/No box.
        {{"click", "1021"},
         "message \"Fake sheet\" \"Keep these copies?\" buttons Yes No answered No",
         ""},
    };
    QovapropsRun q;
    for (const Case& c : cases) {
        PropsRun r = q.run(c.actions);
        ASSERT_EQ(r.status, qprops::kCancelled) << r.err;
        EXPECT_EQ(r.line("message \""), c.message) << r.out;
        if (c.shown.empty()) {
            // Left open, the box itself is listed; 6 is IDYES, the Yes button's id, focused as the
            // default.
            EXPECT_EQ(r.line("message box "), "message box \"Fake sheet\"") << r.out;
            EXPECT_EQ(
                r.line("control 6 "),
                "control 6 Button visible enabled focused (default push button) text \"&Yes\"");
        } else {
            EXPECT_EQ(r.line("control 1022 "),
                      "control 1022 Static visible enabled text \"" + c.shown + "\"")
                << r.out;
        }
    }
    // An answer the box has no button for is a refusal, status 1, not bad usage.
    PropsRun r = q.run({"click", "1021", "answer", "OK"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "refused: the message box \"Fake sheet\" has no such button")) << r.err;
    // An answer no box ever took is only reported on stderr; the run still ends as its cancel
    // says.
    r = q.run({"answer", "YES", "cancel"});
    EXPECT_EQ(r.status, qprops::kCancelled);
    EXPECT_TRUE(has(r.err, "1 answer found no message box")) << r.err;
}

// select 2001 30 is one past the last index of the 30-item list; A3 is none of the combo box's 3
// texts; the child dialog refuses page and apply because only a property sheet takes them.
TEST(QovapropsSheet, ARefusedActionStopsTheRunAndWritesNothing) {
    struct Case {
        std::vector<std::string> actions;
        std::string why;
    } cases[] = {
        {{"click", "1030"}, "action \"click 1030\" refused: control 1030 is hidden"},
        {{"type", "1031", "x"}, "action \"type 1031 x\" refused: control 1031 is disabled"},
        {{"click", "4242"},
         "action \"click 4242\" refused: there is no control 4242 in the current page of the sheet "
         "\"Fake document properties\""},
        {{"page", "3"}, "refused: the sheet \"Fake document properties\" has no page 3"},
        {{"page", "Finishing"},
         "refused: the sheet \"Fake document properties\" has no page \"Finishing\""},
        {{"apply"}, "action \"apply\" refused: the button is disabled"},
        {{"spin", "1001", "+1"}, "refused: control 1001: not an up-down control"},
        {{"page", "2", "select", "2001", "30"}, "refused: control 2001: no such item"},
        {{"page", "2", "select", "2002", "A3"}, "refused: control 2002: no item with that text"},
        {{"page", "2", "select", "2004", "Middle"}, "refused: control 2004 has no item \"Middle\""},
        {{"click", "1020", "page", "1"},
         "refused: the dialog \"More copies\" is not a property sheet"},
        {{"click", "1020", "apply"}, "refused: the dialog \"More copies\" is not a property sheet"},
    };
    QovapropsRun q;
    const std::string out = q.file("dm.bin");
    // The same dm.bin path serves every case; it stays absent because no refused run writes it.
    for (const Case& c : cases) {
        // A change that enables no Apply, and that no refusal lets through.
        std::vector<std::string> args = {"-o", out, "click", "1013"};
        args.insert(args.end(), c.actions.begin(), c.actions.end());
        args.push_back("ok");
        PropsRun r = q.run(args);
        // A refusal stops the run with status 1: the queued ok is never performed and the sheet
        // closes as cancelled.
        EXPECT_EQ(r.status, 1) << c.why;
        EXPECT_TRUE(has(r.err, c.why)) << r.err;
        EXPECT_TRUE(has(r.err, "nothing is written")) << r.err;
        EXPECT_EQ(r.line("closed: "), "closed: cancelled") << c.why;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.why;
    }
}

TEST(QovapropsSheet, APageThatKeepsTheSheetIsShownAsItIs) {
    QovapropsRun q;
    // No copies: the page does not let the user leave it, for another page or for OK.
    PropsRun r = q.run({"type", "1001", "\\b", "page", "2", "list", "ok"});
    // Being kept on a page is no refusal: the run goes on and ends as cancelled because the sheet
    // stays open.
    ASSERT_EQ(r.status, qprops::kCancelled) << r.err;
    EXPECT_TRUE(has(r.err, "action \"page 2\": the page \"Copies\" kept the sheet on itself"))
        << r.err;
    EXPECT_EQ(r.lines("  page 1 "), std::vector<std::string>(2, "  page 1 \"Copies\" *"));
    EXPECT_TRUE(has(r.err, "the actions ended with the sheet \"Fake document properties\" open"));
}

TEST(QovapropsSheet, TheInterfacesOwnDocumentSheetOpensAndCloses) {
    QovapropsRun q;
    const std::string out = q.file("dm.bin");
    // Cancel writes nothing.
    PropsRun r = q.run({"-o", out, "cancel"}, true);
    EXPECT_EQ(r.status, qprops::kCancelled) << r.err;
    EXPECT_EQ(r.line("closed: "), "closed: cancelled") << r.out;
    EXPECT_FALSE(std::filesystem::exists(out));
    // OK hands back the DEVMODE.
    r = q.run({"-o", out, "list", "ok"}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "  page 1 \"Paper\" *")) << r.out;
    EXPECT_EQ(r.line("closed: "), "closed: OK") << r.out;
    // Nothing was touched: OK's one-time conversions name the paper source
    // that the input tray stands for, which is the sheet's doing.
    EXPECT_EQ(r.lines("changed "), std::vector<std::string>{"changed nothing"}) << r.out;
    // "set by the sheet" lines are kept apart from "changed" ones, so an OK with no user change
    // still prints "changed nothing".
    EXPECT_EQ(r.lines("set by the sheet: "),
              std::vector<std::string>{"set by the sheet: dmDefaultSource: 0 -> 7"})
        << r.out;
    // The written file's size is pinned, so any change in the size of the DEVMODE the sheet hands
    // back fails here.
    EXPECT_EQ(std::filesystem::file_size(out), 2072u);
}

} // namespace
