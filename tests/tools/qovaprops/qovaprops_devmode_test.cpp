// The DEVMODE qovaprops writes: only after OK, listing exactly the fields
// that changed, read back by qovaprops and by qovaprint --devmode, whose job
// carries the settings; DEVMODE files that are not one record are refused.
#include "qovaprops_run.h"

#include "qovaprint.h"
#include "xldump.h"

#include "common/devmode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using qt::PropsRun;
using qt::QovapropsRun;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The pointers point into d.ops and stay valid only while d lives.
std::vector<const xld::Op*> opsNamed(const xld::Dump& d, const std::string& name) {
    std::vector<const xld::Op*> out;
    for (const xld::Op& op : d.ops)
        if (op.name() == name) out.push_back(&op);
    return out;
}

// Only the status and stderr are kept; print discards what qovaprint writes to out.
struct Printed {
    int status;
    std::string err;
};

Printed print(const QovapropsRun& q, std::vector<std::string> args) {
    // Each call prints the test page to the same job.prn, so a caller reads the job before the
    // next print.
    args.insert(args.begin(), {"--root", q.root(), "-o", q.file("job.prn"), "--test-page"});
    std::ostringstream out, err;
    const int status = qp::run(args, qp::Context{qt::buildDir(), false, nullptr}, out, err);
    return {status, err.str()};
}

TEST(QovapropsDevmode, OkWritesTheDevmodeWithExactlyTheChangedFields) {
    QovapropsRun q;
    const std::string dm = q.file("dm.bin");
    // spin +2 takes copies from 1 to 3 and 1012 chooses landscape. The selection on page 2 adds no
    // changed line, so only fields that differ from the starting record are listed.
    PropsRun r = q.run({"-o", dm, "spin", "1002", "+2", "click", "1012", "page", "2", "select",
                        "2001", "4", "ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.line("closed: "), "closed: OK");
    EXPECT_EQ(r.lines("changed "),
              (std::vector<std::string>{
                  "changed dmOrientation/Orientation: 1 \"Portrait\" -> 2 \"Landscape\"",
                  "changed dmCopies/Copies: 1 -> 3"}));
    const std::vector<uint8_t> bytes = qt::readFile(dm);
    ASSERT_EQ(bytes.size(), sizeof(VrmDevmode));
    VrmDevmode written{};
    std::memcpy(&written, bytes.data(), sizeof written);
    EXPECT_EQ(written.dm.dmCopies, 3);
    EXPECT_EQ(written.dm.dmOrientation, 2);
    // The header's dmSize plus dmDriverExtra must equal the bytes written, the check --devmode
    // applies when reading.
    EXPECT_EQ(written.dm.dmSize + written.dm.dmDriverExtra, sizeof(VrmDevmode));

    // Read back, the sheet starts from it: nothing has changed until the user changes it.
    r = q.run({"--devmode", dm, "list", "ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Copies read from the file show as "3" in edit 1001.
    EXPECT_EQ(r.line("control 1001 "),
              "control 1001 Edit visible enabled focused text \"3\" limit 2");
    EXPECT_EQ(r.lines("changed"), std::vector<std::string>{"changed nothing"});
    // Changes are measured against the loaded record, so turning back to portrait is reported as 2
    // -> 1.
    r = q.run({"--devmode", dm, "click", "1011", "ok"});
    EXPECT_EQ(r.lines("changed "),
              std::vector<std::string>{
                  "changed dmOrientation/Orientation: 2 \"Landscape\" -> 1 \"Portrait\""});
}

TEST(QovapropsDevmode, CancelWritesNothing) {
    QovapropsRun q;
    const std::string dm = q.file("dm.bin");
    // An earlier file at the name stays as it was.
    qt::writeFile(dm, {1, 2, 3});
    for (const std::vector<std::string>& actions :
         {std::vector<std::string>{"spin", "1002", "+2", "cancel"},
          std::vector<std::string>{"spin", "1002", "+2"}}) {
        std::vector<std::string> args = {"-o", dm};
        args.insert(args.end(), actions.begin(), actions.end());
        PropsRun r = q.run(args);
        EXPECT_EQ(r.status, qprops::kCancelled) << r.err;
        EXPECT_EQ(r.line("closed: "), "closed: cancelled");
        EXPECT_TRUE(r.lines("changed").empty());
        EXPECT_EQ(qt::readFile(dm), (std::vector<uint8_t>{1, 2, 3}));
    }
    // No temporary file is left beside it.
    size_t files = 0;
    // q.file("") names the test directory; one regular file means only dm.bin is there.
    for (const auto& e : std::filesystem::directory_iterator(q.file("")))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST(QovapropsDevmode, QovaprintPrintsTheSheetsSettings) {
    QovapropsRun q;
    const std::string dm = q.file("dm.bin");
    ASSERT_EQ(q.run({"-o", dm, "spin", "1002", "+2", "click", "1012", "ok"}).status, 0);
    // Landscape is a portrait sheet whose page is turned a quarter.
    const uint16_t kPageAngle = 0x29, kPageCopies = 0x31;
    struct Case {
        std::vector<std::string> args;
        int copies, angle;
    } cases[] = {
        {{}, 1, 0},
        {{"--devmode", dm}, 3, 90},
        // --set applies after the file.
        {{"--devmode", dm, "--set", "dmCopies=2"}, 2, 90},
        {{"--devmode", dm, "--set", "dmOrientation=1"}, 3, 0},
    };
    for (const Case& c : cases) {
        Printed p = print(q, c.args);
        ASSERT_EQ(p.status, 0) << p.err;
        xld::Dump d = xld::parse(qt::readFile(q.file("job.prn")), xld::Mode::Job);
        ASSERT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
        auto turn = opsNamed(d, "SetPageRotation");
        auto end = opsNamed(d, "EndPage");
        ASSERT_FALSE(turn.empty());
        ASSERT_FALSE(end.empty());
        ASSERT_NE(turn[0]->find(kPageAngle), nullptr);
        // c.args.size() identifies the failing case, since every case has a different argument
        // count.
        EXPECT_EQ(turn[0]->find(kPageAngle)->value.at(0), c.angle) << c.args.size();
        EXPECT_EQ(end[0]->find(kPageCopies)->value.at(0), c.copies) << c.args.size();
    }
}

TEST(QovapropsDevmode, AFileThatIsNotOneRecordIsBadUsage) {
    QovapropsRun q;
    const std::string good = q.file("dm.bin");
    ASSERT_EQ(q.run({"-o", good, "ok"}).status, 0);
    const std::vector<uint8_t> record = qt::readFile(good);
    ASSERT_EQ(record.size(), 2072u);
    // Writes a little-endian 16-bit value at offset at; the messages show that 68 holds dmSize and
    // 70 dmDriverExtra.
    const auto with = [&](size_t at, uint16_t value) {
        std::vector<uint8_t> b = record;
        b[at] = (uint8_t)value;
        b[at + 1] = (uint8_t)(value >> 8);
        return b;
    };
    std::vector<uint8_t> longer = record;
    longer.push_back(0);
    struct Case {
        std::vector<uint8_t> bytes;
        std::string why;
    } cases[] = {
        {{}, "holds 0 bytes, too few for a DEVMODE's header (72)"},
        {std::vector<uint8_t>(record.begin(), record.begin() + 71), "holds 71 bytes, too few"},
        {std::vector<uint8_t>(record.begin(), record.end() - 1),
         "dmSize 220 and dmDriverExtra 1852 make 2072 bytes, the file holds 2071"},
        {longer, "make 2072 bytes, the file holds 2073"},
        {with(68, 60), "has a dmSize of 60, less than the 76 bytes up to dmFields"},
        {with(70, 0), "dmSize 220 and dmDriverExtra 0 make 220 bytes, the file holds 2072"},
    };
    const std::string bad = q.file("bad.bin");
    for (const Case& c : cases) {
        qt::writeFile(bad, c.bytes);
        PropsRun r = q.run({"--devmode", bad, "ok"});
        EXPECT_EQ(r.status, 2) << c.why;
        // qovaprops and qovaprint must both give status 2 and the same reason, each under its own
        // prefix.
        EXPECT_TRUE(has(r.err, "qovaprops: --devmode: " + bad + " ") && has(r.err, c.why)) << r.err;
        Printed p = print(q, {"--devmode", bad});
        EXPECT_EQ(p.status, 2) << c.why;
        EXPECT_TRUE(has(p.err, "qovaprint: --devmode: " + bad + " ") && has(p.err, c.why)) << p.err;
    }
    PropsRun r = q.run({"--devmode", q.file("none.bin")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "none.bin cannot be read")) << r.err;
    // A record of another size that adds up is an application's, which the
    // interface merges as it merges any: the public part alone.
    std::vector<uint8_t> publicPart = with(70, 0);
    publicPart.resize(220);
    qt::writeFile(bad, publicPart);
    r = q.run({"--devmode", bad, "list", "ok"});
    EXPECT_EQ(r.status, 0) << r.err;
}

} // namespace
