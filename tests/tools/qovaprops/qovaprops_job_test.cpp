// One job end to end on the default model: settings made through the
// controls of qovaui's own document sheet (pages per sheet, a binding margin
// set in the margins dialog, a watermark stamp) saved as a user setting, the
// setting applied on a later sheet, its DEVMODE printed by qovaprint and the
// job read by the dumper as a printer receives it. The actions are the
// example of qovaprops' manual, read from it, so the example stays true.
#include "interpreter.h"
#include "qovaprops_run.h"

#include "qovaprint.h"
#include "xldump.h"

#include "standin/user32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

using qt::PropsRun;
using qt::QovapropsRun;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<std::string> manualLines() {
    const std::vector<uint8_t> bytes = qt::readFile(qt::sourceDir() + "/tools/qovaprops/README.md");
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The manual's indented block that starts with `first`, without its indent.
std::vector<std::string> manualBlock(const std::string& first) {
    const std::vector<std::string> lines = manualLines();
    std::vector<std::string> block;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "    " + first) continue;
        for (size_t k = i; k < lines.size() && lines[k].rfind("    ", 0) == 0; ++k)
            block.push_back(lines[k].substr(4));
        break;
    }
    return block;
}

// A command line's words, a word in double quotes holding its blanks.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) out.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) out.push_back(word);
    return out;
}

struct Printed {
    int status;
    std::string err;
    xld::Dump dump;
};

Printed print(const QovapropsRun& q, std::vector<std::string> args,
              const std::string& name = "job.prn") {
    const std::string job = q.file(name);
    args.insert(args.begin(), {"--root", q.root(), "-o", job});
    std::ostringstream out, err;
    Printed p{qp::run(args, qp::Context{qt::buildDir(), false, nullptr}, out, err), err.str(), {}};
    if (p.status == 0) p.dump = xld::parse(qt::readFile(job), xld::Mode::Job);
    return p;
}

// The sheets of a job, each the origins and scales of its logical pages and
// the count of the paths it paints.
struct Cell {
    double x, y, scaleX, scaleY;
};
struct Sheet {
    std::vector<Cell> cells;
    size_t paints = 0, patterns = 0;
};
std::vector<Sheet> sheets(const xld::Dump& d) {
    std::vector<Sheet> out;
    for (const xld::Op& op : d.ops) {
        const std::string name = op.name();
        if (name == "BeginPage") out.emplace_back();
        if (out.empty()) continue;
        Sheet& s = out.back();
        if (name == "SetPageOrigin") {
            const xld::Attr* at = op.find(0x2A);
            s.cells.push_back({at ? at->value.at(0) : -1, at ? at->value.at(1) : -1, 0, 0});
        } else if (name == "SetPageScale" && !s.cells.empty()) {
            const xld::Attr* at = op.find(0x2B);
            s.cells.back().scaleX = at ? at->value.at(0) : 0;
            s.cells.back().scaleY = at ? at->value.at(1) : 0;
        }
        s.paints += name == "PaintPath";
        s.patterns += name == "BeginRastPattern";
    }
    return out;
}

// The operators and their attributes, but for the comments that carry times.
std::vector<std::string> drawing(const xld::Dump& d) {
    std::vector<std::string> out;
    for (const xld::Op& op : d.ops) {
        if (op.name() == "Comment") continue;
        std::ostringstream line;
        line << op.name();
        for (const xld::Attr& a : op.attrs)
            line << ' ' << a.id << '=' << xld::formatValue(a.value);
        line << ' ' << op.data.size();
        out.push_back(line.str());
    }
    return out;
}

// The new value of the one changed line of `setting`, "" without one.
std::string changedTo(const PropsRun& r, const std::string& setting) {
    const std::string line = r.line("changed " + setting + ": ");
    const size_t arrow = line.rfind(" -> ");
    return arrow == std::string::npos ? std::string() : line.substr(arrow + 4);
}

double resolution(const xld::Dump& d) {
    for (const xld::Op& op : d.ops)
        if (op.name() == "BeginSession")
            if (const xld::Attr* at = op.find(0x89)) return at->value.at(0);
    return 0;
}

TEST(QovapropsJob, TheManualsSettingsMadeOnTheSheetSavedAndAppliedReachTheJob) {
    const std::vector<std::string> script =
        manualBlock("# four pages a sheet, a 15 mm margin on the left edge, the DRAFT stamp,");
    ASSERT_FALSE(script.empty()) << "the manual's handout.txt is gone";
    const std::vector<std::string> commands = manualBlock("qovaprops --script handout.txt");
    ASSERT_EQ(commands.size(), 3u) << "the manual's three command lines are gone";
    const std::vector<std::string> apply = words(commands[1]);
    ASSERT_EQ(words(commands[2]),
              (std::vector<std::string>{"qovaprint", "--devmode", "dm.bin", "samples/letter.txt"}));

    QovapropsRun q;
    std::string text;
    for (const std::string& line : script)
        text += line + "\n";
    // The settings made on the sheet, through its controls and the margins
    // and new-setting dialogs, are saved as "Handout".
    PropsRun made =
        q.run({"-o", q.file("made.bin"), "--script", q.script(text, "handout.txt")}, true);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.line("closed: "), "closed: OK");
    const std::vector<std::string> changed = made.lines("changed ");
    // Each setting as the sheet changed it, from whatever the model's default is.
    for (const auto& [setting, to] : std::vector<std::pair<std::string, std::string>>{
             {"263/Pages per Sheet", "3 \"4 Pages, Left to Right, Top to Bottom\""},
             {"268/Binding Margin", "1 \"Left Edge\""},
             {"269/Front Binding Margin", "150"},
             {"358/Watermark", "\"DRAFT\""},
             {"367/Transparent Watermark", "1 \"On\""}})
        EXPECT_EQ(changedTo(made, setting), to) << setting << "\n" << made.out;

    // A later sheet, from the printer's defaults, applies the saved setting:
    // its DEVMODE is the one the settings were made in.
    ASSERT_EQ(apply.at(0), "qovaprops");
    std::vector<std::string> args(apply.begin() + 1, apply.end());
    for (std::string& a : args)
        if (a == "dm.bin") a = q.file("dm.bin");
    PropsRun applied = q.run(args, true);
    // The list holds the saved setting: selecting it by name is not refused.
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_TRUE(has(applied.out, "message \"Qova Color XL 2000\" \"Use the setting \\\"Handout\\\" "
                                 "now?\" buttons Yes No answered Yes"))
        << applied.out;
    EXPECT_EQ(applied.lines("changed "), changed);
    EXPECT_EQ(qt::readFile(q.file("dm.bin")), qt::readFile(q.file("made.bin")));

    // Printed: four pages a sheet, each shifted right by the 15 mm margin,
    // each under the transparent watermark's pattern and filled outline.
    Printed p = print(q, {"--devmode", q.file("dm.bin"), qt::sourceDir() + "/samples/letter.txt"});
    ASSERT_EQ(p.status, 0) << p.err;
    ASSERT_TRUE(p.dump.ok()) << p.dump.errors[0].message;
    EXPECT_NE(std::find(p.dump.pjl.begin(), p.dump.pjl.end(), "@PJL SET NUP=UP4"),
              p.dump.pjl.end());
    const double dpi = resolution(p.dump);
    ASSERT_GT(dpi, 0);
    std::vector<Sheet> got = sheets(p.dump);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].cells.size(), 2u);
    EXPECT_EQ(got[0].cells[0].x, std::round(150 * dpi / 254));
    // The second page beside the first, in the same row, half the size.
    EXPECT_GT(got[0].cells[1].x, got[0].cells[0].x);
    EXPECT_EQ(got[0].cells[1].y, got[0].cells[0].y);
    for (const Cell& c : got[0].cells) {
        EXPECT_NEAR(c.scaleX, 0.5, 1e-3);
        EXPECT_NEAR(c.scaleY, 0.5, 1e-3);
    }
    EXPECT_EQ(got[0].paints, 2u);
    EXPECT_EQ(got[0].patterns, 2u);

    // Five pages make two sheets of four and one; without the margin every
    // page moves back left by the same amount.
    const std::string five = q.file("five.txt");
    const std::string pages = "one\ftwo\fthree\ffour\ffive\n";
    qt::writeFile(five, std::vector<uint8_t>(pages.begin(), pages.end()));
    p = print(q, {"--devmode", q.file("dm.bin"), five}, "handout.prn");
    ASSERT_EQ(p.status, 0) << p.err;
    ASSERT_TRUE(p.dump.ok()) << p.dump.errors[0].message;
    const std::vector<Sheet> shifted = sheets(p.dump);
    Printed plain = print(q, {"--devmode", q.file("dm.bin"), "--set", "268=0", five});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<Sheet> unshifted = sheets(plain.dump);
    ASSERT_EQ(shifted.size(), 2u);
    ASSERT_EQ(unshifted.size(), 2u);
    ASSERT_EQ(shifted[0].cells.size(), 4u);
    ASSERT_EQ(shifted[1].cells.size(), 1u);
    const double dx = shifted[0].cells[0].x - unshifted[0].cells[0].x;
    EXPECT_GT(dx, 0);
    for (size_t s = 0; s < 2; ++s) {
        ASSERT_EQ(unshifted[s].cells.size(), shifted[s].cells.size());
        EXPECT_EQ(shifted[s].paints, shifted[s].cells.size()) << s;
        for (size_t c = 0; c < shifted[s].cells.size(); ++c) {
            EXPECT_EQ(shifted[s].cells[c].x - unshifted[s].cells[c].x, dx) << s << " " << c;
            EXPECT_EQ(shifted[s].cells[c].y, unshifted[s].cells[c].y) << s << " " << c;
        }
    }

    // The watermark is the stamp's: the same job as the printer's defaults
    // with the stamp's text, face, size, style, angle, shade, transparency and
    // centring, and the layout and margins, set by name.
    Printed named =
        print(q, {"--set", "263=3",   "--set", "268=1",       "--set", "269=150",
                  "--set", "270=100", "--set", "358=DRAFT",   "--set", "360=Times New Roman",
                  "--set", "361=960", "--set", "362=1",       "--set", "363=45",
                  "--set", "367=1",   "--set", "369=8421504", "--set", "400=Gray",
                  "--set", "371=1",   five});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(drawing(p.dump), drawing(named.dump));
    Printed bare = print(q, {"--devmode", q.file("dm.bin"), "--set", "358=", five});
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(sheets(bare.dump).at(0).paints, 0u);

    // The independent interpreter prints the job without complaint.
    if (qt::interpreter().empty()) return;
    const qt::Printout out = qt::printWithInterpreter(q.file("handout.prn"), q.file("page"), 20);
    EXPECT_TRUE(out.clean()) << out.said;
}

// qovaui's dialogs have OK and Cancel buttons of ids of their own: ok presses
// the default push button, cancel is the Escape key, as on the margins dialog.
TEST(QovapropsJob, OkAndCancelCloseTheInterfacesOwnDialogs) {
    QovapropsRun q;
    struct Case {
        const char* close;
        std::string front, exact; // the margin's new values, "" for none
    } cases[] = {{"ok", "120", "12000"}, {"cancel", "", ""}};
    for (const Case& c : cases) {
        Standin_ResetDlgItemMisses();
        PropsRun r = q.run({"click", "1002", "type", "1204", "12", c.close, "ok"}, true);
        // Looking for buttons 1 and 2 is no miss of the interface's.
        EXPECT_EQ(Standin_DlgItemMissCount(), 0u) << c.close;
        ASSERT_EQ(r.status, 0) << c.close << "\n" << r.err;
        EXPECT_EQ(r.line("closed: "), "closed: OK") << c.close;
        EXPECT_EQ(changedTo(r, "269/Front Binding Margin"), c.front) << c.close << "\n" << r.out;
        EXPECT_EQ(changedTo(r, "398"), c.exact) << c.close << "\n" << r.out;
    }
}

} // namespace
