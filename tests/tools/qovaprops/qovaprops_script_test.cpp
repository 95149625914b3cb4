// qovaprops' command line and scripts: actions from a file, one a line,
// checked whole before anything is opened; bad ones are bad usage with the
// line; the printer sheet through --device.
#include "qovaprops_run.h"

#include "qpr_actions.h"

#include <gtest/gtest.h>

namespace {

using qt::PropsRun;
using qt::QovapropsRun;

// True when part occurs anywhere in text; the error checks match fragments of stderr rather than
// whole messages.
bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The script's actions run first, then the command line's list, click 1012 and ok; the comment
// line, the blank line, the leading spaces, the doubled and trailing blanks and the CRLF ending
// are all taken without complaint.
TEST(QovapropsScript, AScriptDrivesTheSheetBeforeTheCommandLinesActions) {
    QovapropsRun q;
    const std::string script = q.script("# copies and orientation\n"
                                        "\n"
                                        "   spin 1002 +1\r\n"
                                        "page  Lists \n"
                                        "select 2002 Legal\n"
                                        "page 1\n"
                                        "type 1001 1 2\n");
    const std::string dm = q.file("dm.bin");
    // The list comes after the script's closing page 1, so the listing is of the page that holds
    // control 1001.
    PropsRun r = q.run({"--script", script, "-o", dm, "list", "click", "1012", "ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The text runs to the end of the line: "1 2" typed, the blank refused by the number edit.
    EXPECT_EQ(r.line("control 1001 "),
              "control 1001 Edit visible enabled focused text \"12\" limit 2");
    // Spin +1 made the copies 2, then the typing replaced them, so Copies goes 1 -> 12; the Legal
    // chosen on the Lists page adds no changed line.
    EXPECT_EQ(r.lines("changed "),
              (std::vector<std::string>{
                  "changed dmOrientation/Orientation: 1 \"Portrait\" -> 2 \"Landscape\"",
                  "changed dmCopies/Copies: 1 -> 12"}));
}

// A bad script is refused whole, with status 2 and nothing on stdout, even when its bad action
// follows valid ones, as frobnicate does on the script's third line.
TEST(QovapropsScript, BadActionsAreBadUsageWithTheirLine) {
    struct Case {
        std::string script;
        // A fragment of the stderr message: some cases give the full "line N (text): ..." form,
        // others only the part naming the bad word or number.
        std::string why;
    } cases[] = {
        {"click 1001\nlist\nfrobnicate 3\n", "line 3: unknown action \"frobnicate\""},
        {"click\n", "line 1 (click): usage: click ID"},
        {"click 1001 1002\n", "line 1 (click 1001 1002): usage: click ID"},
        {"click abc\n", "click needs a control id (0 to 65535), not \"abc\""},
        {"click 70000\n", "not \"70000\""},
        {"type 1001\n", "line 1 (type 1001): usage: type ID TEXT"},
        {"key 1001 F13\n", "unknown key \"F13\""},
        {"spin 1002 0\n", "spin takes the steps as +N or -N (1 to 10000), not \"0\""},
        {"scroll 2003 THUMBTRACK\n", "scroll THUMBTRACK needs the position"},
        {"scroll 2003 LINEUP 4\n", "scroll LINEUP takes no position"},
        {"scroll 2003 SIDEWAYS\n", "unknown scroll code \"SIDEWAYS\""},
        {"answer MAYBE\n", "unknown answer \"MAYBE\""},
        {"snap ../up\n", "snap takes a plain file name (no directory), not \"../up\""},
        {"snap a/b\n", "snap takes a plain file name"},
        {"ok now\n", "line 1 (ok now): usage: ok"},
        {"list\n" + std::string(qprops::kScriptLineMost + 1, 'x') + "\n",
         "line 2 is longer than 4096 bytes"},
        {std::string("list\ncli\0ck 1\n", 13), "line 2 holds a NUL byte"},
    };
    // The long-line case builds a line of kScriptLineMost + 1 bytes while its expected text names
    // 4096, so the two must agree; the NUL case passes an explicit length so the bytes after the
    // NUL stay in the string.
    QovapropsRun q;
    for (const Case& c : cases) {
        // Each case overwrites the same actions.txt, so one QovapropsRun serves them all.
        const std::string script = q.script(c.script);
        PropsRun r = q.run({"--script", script});
        EXPECT_EQ(r.status, 2) << c.why;
        EXPECT_TRUE(has(r.err, "qovaprops: " + script + ": ") && has(r.err, c.why)) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // The same checks on the command line, by the action's place.
    PropsRun r = q.run({"spin", "1002", "-3", "dblclick", "2001", "list", "frobnicate"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "qovaprops: unknown action \"frobnicate\"")) << r.err;
    // Command-line actions are numbered by place from 1: list is action 1, so the scroll is action
    // 2, echoed in parentheses; x is no number, so THUMBPOSITION lacks its position.
    r = q.run({"list", "scroll", "2003", "THUMBPOSITION", "x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "action 2 (scroll 2003 THUMBPOSITION x): scroll takes a position"))
        << r.err;
    // A script that cannot be read is bad usage too, status 2, like a bad action.
    r = q.run({"--script", q.file("missing.txt")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "missing.txt cannot be read")) << r.err;
}

TEST(QovapropsScript, UsageErrorsAndHelp) {
    QovapropsRun q;
    struct Case {
        std::vector<std::string> args;
        std::string why;
    } cases[] = {
        {{"--device", "-o", "dm.bin"}, "--device opens the printer sheet"},
        {{"--device", "--devmode", "dm.bin"}, "it takes no --devmode or -o"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"-o"}, "-o needs a value"},
    };
    for (const Case& c : cases) {
        PropsRun r = q.run(c.args);
        EXPECT_EQ(r.status, 2) << c.why;
        EXPECT_TRUE(has(r.err, c.why)) << r.err;
    }
    // --help succeeds with status 0 on stdout, and its text must describe the listing's line
    // forms, the exit codes and the snapshot file names.
    PropsRun r = q.run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* part : {"Usage: qovaprops", "control ID CLASS visible|hidden", "closed: OK",
                             "changed NAME[/TITLE]: OLD -> NEW", "3 cancelled", "snap NAME",
                             "000-open.png", "NNN-VERB.png"})
        EXPECT_TRUE(has(r.out, part)) << part;
}

// All runs of one QovapropsRun share its root, so the printer data the first run's OK stores is
// what the second run opens.
TEST(QovapropsScript, ThePrinterSheetChangesThePrintersData) {
    QovapropsRun q;
    PropsRun r = q.run({"--device", "list", "type", "4001", "45", "ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.line("sheet "), "sheet \"Fake printer properties\"");
    // Listed before the typing, so only the line's start is checked, not the old text.
    const std::string before = r.line("control 4001 ");
    EXPECT_TRUE(has(before, "control 4001 Edit visible enabled")) << r.out;
    EXPECT_EQ(r.line("closed: "), "closed: OK");
    std::vector<std::string> changed = r.lines("changed ");
    ASSERT_EQ(changed.size(), 1u) << r.out;
    EXPECT_TRUE(has(changed[0], "changed 1063") && has(changed[0], " -> 45")) << changed[0];
    // Stored with the printer: the next sheet starts from it.
    r = q.run({"--device", "list", "cancel"});
    EXPECT_EQ(r.status, qprops::kCancelled) << r.err;
    EXPECT_EQ(r.line("control 4001 "),
              "control 4001 Edit visible enabled focused text \"45\" limit 30000");
    EXPECT_TRUE(r.lines("changed").empty());
    // qovaui's own printer sheet: its pages, and OK stores the data unchanged.
    r = q.run({"--device", "list", "ok"}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "  page 1 \"Initial Settings\" *")) << r.out;
    EXPECT_TRUE(has(r.out, "  page 2 \"Options\"")) << r.out;
    EXPECT_EQ(r.line("closed: "), "closed: OK");
    EXPECT_EQ(r.line("changed "), "changed nothing") << r.out;
}

} // namespace
