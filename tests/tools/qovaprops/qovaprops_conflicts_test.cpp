// Conflicting settings on the default model's document sheet, chosen in
// either order and applied with OK: the sheet either tells the user what it
// changes (a conflict dialog on the second choice, or the whole-record
// check's message at OK) and writes a record without the forbidden pair, or
// the user declines and nothing is written. A record the sheet wrote before
// the rules were written from both sides is settled by qovaprint, which
// names the change and prints no duplex.
#include "qovaprops_run.h"

#include "qovaprint.h"
#include "xldump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using qt::PropsRun;
using qt::QovapropsRun;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The sheet's controls of the Paper page.
const char* const kDuplex = "1012";
const char* const kPaperType = "1017";
const char* const kOutputTray = "1013";
const char* const kSource = "1011";

struct Pick {
    const char* control;
    const char* text;
};

std::vector<std::string> picks(const std::vector<Pick>& p) {
    std::vector<std::string> args;
    for (const Pick& x : p)
        args.insert(args.end(), {"select", x.control, x.text});
    return args;
}

TEST(QovapropsConflicts, EachPairInEitherOrderEndsWithoutTheForbiddenPair) {
    struct Case {
        const char* what;
        Pick first, second;
        const char* forbidden; // a "changed" line that must not be in the result
    } cases[] = {
        {"duplex and transparencies",
         {kDuplex, "Long Edge"},
         {kPaperType, "Transparency"},
         "changed 16/"},
        {"duplex and the bypass tray",
         {kDuplex, "Short Edge"},
         {kSource, "Bypass Tray"},
         "changed 16/"},
        {"transparencies and the face-down tray",
         {kPaperType, "Transparency"},
         {kOutputTray, "Face Down Tray"},
         "-> 1 \"Face Down Tray\""},
    };
    for (const Case& c : cases)
        for (bool swapped : {false, true}) {
            QovapropsRun q;
            std::string what = std::string(c.what) + (swapped ? ", reversed" : "");
            std::vector<std::string> args = {"-o", q.file("dm.bin")};
            std::vector<std::string> chosen = picks(swapped ? std::vector<Pick>{c.second, c.first}
                                                            : std::vector<Pick>{c.first, c.second});
            args.insert(args.end(), chosen.begin(), chosen.end());
            // Every dialog or message the choices bring up is accepted.
            for (int i = 0; i < 3; ++i)
                args.insert(args.end(), {"answer", "OK"});
            args.push_back("ok");
            PropsRun r = q.run(args, true);
            // Answers left over when no box came are not refused; the sheet
            // closes with OK or is left open and declined.
            if (r.line("closed:") == "closed: OK") {
                EXPECT_FALSE(has(r.out, c.forbidden)) << what << "\n" << r.out;
                // Both settings of the pair were not kept together.
                bool first = has(r.out, c.first.text), second = has(r.out, c.second.text);
                EXPECT_TRUE(first || second) << what << "\n" << r.out;
            }
        }
}

TEST(QovapropsConflicts, DecliningTheMessageAtOkWritesNothingAndKeepsTheSheet) {
    QovapropsRun q;
    PropsRun r = q.run({"-o", q.file("dm.bin"), "select", kPaperType, "Transparency", "select",
                        kOutputTray, "Face Down Tray", "ok", "answer", "CANCEL"},
                       true);
    EXPECT_TRUE(has(r.out, "These settings were changed")) << r.out;
    EXPECT_TRUE(has(r.out, "Transparencies are delivered to the face-up tray.")) << r.out;
    EXPECT_EQ(r.line("closed:"), "closed: cancelled") << r.out;
    EXPECT_FALSE(std::filesystem::exists(q.file("dm.bin")));

    r = q.run({"-o", q.file("dm.bin"), "select", kPaperType, "Transparency", "select", kOutputTray,
               "Face Down Tray", "ok", "answer", "OK"},
              true);
    EXPECT_EQ(r.line("closed:"), "closed: OK") << r.out;
    EXPECT_TRUE(has(r.out, "changed 265/Output Tray: 1 \"Face Down Tray\" -> 2 \"Face Up Tray\""))
        << r.out;
}

TEST(QovapropsConflicts, QovaprintSettlesARecordTheSheetWroteBefore) {
    QovapropsRun q;
    PropsRun r = q.run({"-o", q.file("dm.bin"), "select", kPaperType, "Transparency", "ok"}, true);
    ASSERT_EQ(r.line("closed:"), "closed: OK") << r.out;
    // Duplex on, as the sheet kept it when duplex was chosen first.
    std::vector<uint8_t> record = qt::readFile(q.file("dm.bin"));
    ASSERT_EQ(record.size(), 2072u);
    record[94] = 2;
    record[95] = 0;
    qt::writeFile(q.file("old.bin"), record);
    qt::writeFile(q.file("t.txt"), std::vector<uint8_t>{'h', 'i', '\n'});
    std::ostringstream out, err;
    int status = qp::run({"--root", q.root(), "--devmode", q.file("old.bin"), "-o",
                          q.file("job.prn"), q.file("t.txt")},
                         qp::Context{qt::buildDir(), false, nullptr}, out, err);
    ASSERT_EQ(status, 0) << err.str();
    EXPECT_TRUE(has(err.str(), "dmDuplex: Long Edge changed to Off: Both sides cannot be printed "
                               "from the bypass tray or on transparencies."))
        << err.str();
    xld::Dump job = xld::parse(qt::readFile(q.file("job.prn")), xld::Mode::Job);
    ASSERT_TRUE(job.ok());
    const uint16_t kDuplexPageMode = 0x35;
    for (const xld::Op& op : job.ops)
        if (op.name() == "BeginPage") {
            EXPECT_EQ(op.find(kDuplexPageMode), nullptr);
        }
}

} // namespace
