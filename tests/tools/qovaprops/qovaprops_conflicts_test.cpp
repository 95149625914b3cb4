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
const char* const kSource = "1016";

const char* const kTransparency = "changed 267/Paper Type: 0 \"Plain Paper\" -> 3 \"Transparency\"";
const char* const kBypass =
    "changed 264/Paper Source: 7 \"Automatically Select\" -> 4 \"Bypass Tray\"";

// Each pair chosen in both orders, with the answers the sheet asks for in
// that order: the second choice of a pair either brings up the conflict
// dialog (closed with its OK, which applies its solution) or is refused by a
// message box; choosing the bypass tray opens its feed dialog first.
TEST(QovapropsConflicts, EachPairInEitherOrderEndsWithoutTheForbiddenPair) {
    struct Case {
        const char* what;
        std::vector<std::string> actions;
        const char* kept;      // a "changed" line the result holds
        const char* forbidden; // a "changed" line it must not hold
    } cases[] = {
        {"duplex, then transparencies",
         {"select", kDuplex, "Long Edge", "select", kPaperType, "Transparency", "ok", "ok"},
         kTransparency,
         "changed 16/"},
        {"transparencies, then duplex",
         {"select", kPaperType, "Transparency", "select", kDuplex, "Long Edge", "answer", "OK",
          "ok"},
         kTransparency,
         "changed 16/"},
        {"duplex, then the bypass tray",
         {"select", kDuplex, "Short Edge", "select", kSource, "Bypass Tray", "ok", "ok", "ok"},
         kBypass,
         "changed 16/"},
        {"the bypass tray, then duplex",
         {"select", kSource, "Bypass Tray", "ok", "select", kDuplex, "Short Edge", "answer", "OK",
          "ok"},
         kBypass,
         "changed 16/"},
        {"transparencies, then the face-down tray",
         {"select", kPaperType, "Transparency", "select", kOutputTray, "Face Down Tray", "answer",
          "OK", "ok"},
         kTransparency,
         "-> 1 \"Face Down Tray\""},
        {"the face-down tray, then transparencies",
         {"select", kOutputTray, "Face Down Tray", "select", kPaperType, "Transparency", "ok"},
         kTransparency,
         "-> 1 \"Face Down Tray\""},
    };
    for (const Case& c : cases) {
        QovapropsRun q;
        std::vector<std::string> args = {"-o", q.file("dm.bin")};
        args.insert(args.end(), c.actions.begin(), c.actions.end());
        PropsRun r = q.run(args, true);
        ASSERT_EQ(r.line("closed:"), "closed: OK") << c.what << "\n" << r.out;
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out;
        EXPECT_TRUE(std::filesystem::exists(q.file("dm.bin"))) << c.what;
        EXPECT_TRUE(has(r.out, c.kept)) << c.what << "\n" << r.out;
        EXPECT_FALSE(has(r.out, c.forbidden)) << c.what << "\n" << r.out;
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
