// A damaged application DEVMODE given with --devmode prints as the document
// sheet repairs it: a setting of the driver's part whose value is none of
// its choices, and a document-type block whose resolution is none of the
// printer's, take their defaults, and every value the merge replaced (these
// and the public fields its check puts right) is named on standard error.
#include "qovaprint_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using qt::Printed;

// Each test gets its own run, a temporary folder and, from SetUp, the record the property sheet
// writes; every damaged record is a copy of that record with a few bytes overwritten.
struct QovaprintDevmodeRepair : ::testing::Test {
    qt::QovaprintRun q;
    qt::TempDir dir;
    std::vector<uint8_t> record; // the sheet's own DEVMODE

    // The record comes from qovaprops writing to a file under the run's own root, and the test is
    // skipped if the tool is not built. The size check holds every patch offset below (78, 86,
    // 300, 1101) inside the record.
    void SetUp() override {
        const std::string tool = qt::buildDir() + "/bin/qovaprops";
        if (!fs::exists(tool)) GTEST_SKIP() << "qovaprops is not built";
        const std::string file = dir.file("sheet.dm");
        const std::string command =
            "'" + tool + "' --root '" + q.root() + "' -o '" + file + "' ok >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        record = qt::readFile(file);
        ASSERT_EQ(record.size(), 2072u);
    }

    // Overwrites the copy from `at` on with `bytes`, which must end within the record's 2072
    // bytes. With no bytes, the file is an unchanged copy.
    std::string damaged(const std::string& name, size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> r = record;
        std::copy(bytes.begin(), bytes.end(), r.begin() + (long)at);
        qt::writeFile(dir.file(name), r);
        return dir.file(name);
    }

    // The job without the stream's comments and with the PJL date and time
    // blanked, so that two runs compare byte for byte.
    std::vector<uint8_t> print(const std::string& devmode, Printed& p) {
        const std::string out = dir.file("job.prn");
        // EXTRA_NO_XL_COMMENT=1 leaves out the stream's time-stamp comments, so the only bytes
        // that vary between runs are the PJL date and time.
        p = q.run({"--root", q.root(), "-o", out, "--set", "EXTRA_NO_XL_COMMENT=1", "--devmode",
                   devmode, q.input("Damaged records print.\n")},
                  false);
        std::vector<uint8_t> job = qt::readFile(out);
        for (const std::string key : {"@PJL COMMENT DATE=", "@PJL COMMENT TIME="}) {
            auto at = std::search(job.begin(), job.end(), key.begin(), key.end());
            // If the key is missing, `at` stays at the end and nothing is blanked. Otherwise it
            // skips the key and turns the rest of that line into '#', for the first match only.
            for (at += at == job.end() ? 0 : (long)key.size(); at != job.end() && *at != '\n'; ++at)
                *at = '#';
        }
        // The job file is removed so that the next call reads only the job its own run wrote.
        fs::remove(out);
        return job;
    }
};

std::vector<uint8_t> le16(int v) {
    return {(uint8_t)(v & 0xFF), (uint8_t)((v >> 8) & 0xFF)};
}

// The intact record's job is the reference. Each damaged record must print exactly those bytes, so
// a repair has to land on the sheet's own defaults.
TEST_F(QovaprintDevmodeRepair, DamagedValuesTakeTheirDefaultsAndAreNamed) {
    Printed whole;
    // Patching no bytes gives the intact record.
    const std::vector<uint8_t> expected = print(damaged("whole.dm", 0, {}), whole);
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.err.find("--devmode:"), std::string::npos) << whole.err;

    struct Case {
        const char* what;
        std::vector<std::pair<size_t, std::vector<uint8_t>>> patches;
        std::vector<std::string> said;
    };
    const std::string outputPaper = "qovaprint: --devmode: Output Paper=";
    const std::string sameAsPaper = " is none of its choices: replaced by Same as Paper Size\n";
    // The offset 300 takes a 16-bit little-endian value; 0, 12, 66 and 65535 are all expected to
    // be rejected. At 1101 only one byte is written: the message's 21848 is 0x5558, so that byte
    // is the high byte of a little-endian value. The last case damages two fields at once, and
    // both must be named.
    const Case cases[] = {
        {"output paper 66", {{300, le16(66)}}, {outputPaper + "66" + sameAsPaper}},
        {"output paper 0", {{300, le16(0)}}, {outputPaper + "0" + sameAsPaper}},
        {"output paper 12", {{300, le16(12)}}, {outputPaper + "12" + sameAsPaper}},
        {"output paper 65535", {{300, le16(65535)}}, {outputPaper + "65535" + sameAsPaper}},
        {"the document type's resolution",
         {{1101, {0x55}}},
         {"qovaprint: --devmode: Resolution=21848 dpi of the document type is none of its "
          "choices: replaced by 600 dpi\n"}},
        {"the public fields",
         {{78, le16(-5)}, {86, le16(9999)}},
         {"qovaprint: --devmode: dmPaperSize=-5 is not one the printer takes: replaced by A4\n",
          "qovaprint: --devmode: dmCopies=9999 is not one the printer takes: replaced by 1\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case patches a fresh copy of the record, so damage from one case never carries into
        // the next.
        std::vector<uint8_t> r = record;
        for (const auto& [at, bytes] : c.patches)
            std::copy(bytes.begin(), bytes.end(), r.begin() + (long)at);
        qt::writeFile(dir.file("damaged.dm"), r);
        Printed p;
        const std::vector<uint8_t> job = print(dir.file("damaged.dm"), p);
        ASSERT_EQ(p.status, 0) << p.err;
        for (const std::string& line : c.said)
            EXPECT_NE(p.err.find(line), std::string::npos) << p.err;
        // EXPECT_TRUE is used here rather than EXPECT_EQ, so a failure does not dump two whole
        // jobs.
        EXPECT_TRUE(job == expected) << "the repaired record prints otherwise than the sheet's";
    }
}

// --show-settings lists the settings on standard output. The listing must show the replacement
// value rather than 66, and standard error must still name the repair.
TEST_F(QovaprintDevmodeRepair, TheSettingsShowTheRepairedRecord) {
    const Printed p =
        q.run({"--root", q.root(), "--devmode", damaged("66.dm", 300, le16(66)), "--show-settings"},
              false);
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_NE(p.out.find("261/Output Paper = 267"), std::string::npos) << p.out;
    EXPECT_NE(p.err.find("Output Paper=66 is none of its choices"), std::string::npos) << p.err;
}

} // namespace
