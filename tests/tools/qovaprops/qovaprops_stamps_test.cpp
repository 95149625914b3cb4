// The watermark page's stamps through qovaprops on qovaui's own document
// sheet, with a registry write failing at each point of a run, as a full
// disk or a store that cannot be written fails it: the next sheet lists the
// stamps as they were before the run or as the run made them, never a part,
// and a run that did not store its stamps does not close with OK.
#include "qovaprops_run.h"

#include "standin/advapi32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>

namespace {

using qt::PropsRun;
using qt::QovapropsRun;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The stamps the watermark list of a new sheet shows, in its order.
std::vector<std::string> listed(const QovapropsRun& q) {
    Standin_RegistryReload(); // as a new process reads the store
    PropsRun r = q.run({"page", "Watermark", "list", "cancel"}, true);
    EXPECT_EQ(r.status, 3) << r.err;
    std::vector<std::string> items;
    std::istringstream in(r.out);
    bool inList = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("control ", 0) == 0) inList = line.rfind("control 16103 ListBox", 0) == 0;
        if (!inList) continue;
        EXPECT_FALSE(has(line, "  ... ")) << "the list is cut: " << line;
        const size_t open = line.find('"'), close = line.rfind('"');
        if (line.rfind("  item ", 0) == 0 && open < close)
            items.push_back(line.substr(open + 1, close - open - 1));
    }
    // Entries 0 and 1 are the new watermark and the user's own.
    EXPECT_GE(items.size(), 2u) << r.out;
    if (items.size() >= 2) items.erase(items.begin(), items.begin() + 2);
    return items;
}

// The README's handout script, as it stands there.
std::string handout() {
    const std::vector<uint8_t> bytes = qt::readFile(qt::sourceDir() + "/tools/qovaprops/README.md");
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string text, line;
    bool inBlock = false;
    while (std::getline(in, line)) {
        if (line == "    # four pages a sheet, a 15 mm margin on the left edge, the DRAFT stamp,")
            inBlock = true;
        if (inBlock && line.rfind("    ", 0) != 0) break;
        if (inBlock) text += line.substr(4) + "\n";
    }
    return text;
}

class QovapropsStamps : public ::testing::Test {
  protected:
    void TearDown() override {
        Standin_FailRegistryWriteAfter(-1);
        Standin_FailRegistryFileStepAfter(-1, 0);
    }

    // A root whose stamps are ten of the defaults and one of the user's own
    // (the list then shows every one), kept aside to start each run from.
    void prepare() {
        std::string setup = "page Watermark\n";
        for (int i = 0; i < 10; ++i)
            setup += "select 16103 12\nclick 16153\n"; // the last ten defaults
        setup += "select 16103 1\ntype 16106 MINE\nclick 16152\nok\n";
        PropsRun made = q.run({"--script", q.script(setup, "setup.txt")}, true);
        ASSERT_EQ(made.status, 0) << made.err << made.out;
        std::filesystem::copy(q.root(), q.file("prepared"),
                              std::filesystem::copy_options::recursive);
        before = listed(q);
        ASSERT_EQ(before.size(), 11u);
        ASSERT_NE(std::find(before.begin(), before.end(), "MINE"), before.end());
    }
    void restore() {
        std::filesystem::remove_all(q.root());
        std::filesystem::copy(q.file("prepared"), q.root(),
                              std::filesystem::copy_options::recursive);
        Standin_RegistryReload();
    }
    // The run from the prepared root with the registry's writes failing
    // after `point` of them (-1: none fails).
    PropsRun runAt(long point, const std::vector<std::string>& args) {
        restore();
        Standin_FailRegistryWriteAfter(point);
        PropsRun r = q.run(args, true);
        Standin_FailRegistryWriteAfter(-1);
        return r;
    }

    QovapropsRun q;
    std::vector<std::string> before;
};

TEST_F(QovapropsStamps, AStampRemovedAndOneAddedAreStoredWholeOrTheRunSaysTheyWereNot) {
    prepare();
    // The second stamp removed, "NEW" registered in its id, OK.
    const std::vector<std::string> args = {
        "--script", q.script("page Watermark\nselect 16103 3\nclick 16153\nselect 16103 1\n"
                             "type 16106 NEW\nclick 16152\nok\n",
                             "change.txt")};
    PropsRun clean = runAt(-1, args);
    ASSERT_EQ(clean.status, 0) << clean.out;
    const std::vector<std::string> after = listed(q);
    ASSERT_EQ(after.size(), 11u);
    ASSERT_NE(std::find(after.begin(), after.end(), "NEW"), after.end());
    ASSERT_EQ(std::find(after.begin(), after.end(), before[1]), after.end());

    // The run writes only when it applies: the eleven stamps and their
    // count, then the old list removed; the points go past them all.
    bool refused = false;
    for (long point = 0; point <= 30; ++point) {
        PropsRun r = runAt(point, args);
        const std::vector<std::string> now = listed(q);
        if (now == after) continue;
        EXPECT_EQ(now, before) << "at point " << point;
        EXPECT_NE(r.status, 0) << "at point " << point << "\n" << r.out;
        EXPECT_FALSE(has(r.out, "closed: OK")) << "at point " << point;
        // The stamps' own save failing: the sheet says so and is left open.
        if (has(r.out, "The settings could not be stored.")) {
            EXPECT_EQ(r.status, 3) << point;
            refused = true;
        }
    }
    EXPECT_TRUE(refused) << "no point failed the stamps' save";
}

// The OK's saves reach the store's file in one write; a file that fails at
// any step of it keeps the stamps as they were, and the run does not close
// with OK.
TEST_F(QovapropsStamps, AnOkIsOneWriteOfTheStoreAndAFailedWriteIsNoOk) {
    prepare();
    const std::vector<std::string> args = {
        "--script", q.script("page Watermark\nselect 16103 3\nclick 16153\nselect 16103 1\n"
                             "type 16106 NEW\nclick 16152\nok\n",
                             "change.txt")};
    restore();
    const long writes = Standin_RegistryStoreWrites();
    PropsRun clean = q.run(args, true);
    ASSERT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(Standin_RegistryStoreWrites() - writes, 1);
    const std::vector<std::string> after = listed(q);
    ASSERT_NE(after, before);

    bool failedAtOk = false;
    for (long step = 0;; ++step) {
        SCOPED_TRACE("the store's file failing after " + std::to_string(step) + " steps");
        restore();
        const int error = step % 2 ? ENOSPC : EIO;
        Standin_FailRegistryFileStepAfter(step, error);
        PropsRun r = q.run(args, true);
        Standin_FailRegistryFileStepAfter(-1, 0);
        const std::vector<std::string> now = listed(q);
        if (r.status == 0) {
            EXPECT_EQ(now, after);
            break;
        }
        EXPECT_EQ(now, before);
        EXPECT_FALSE(has(r.out, "closed: OK")) << r.out;
        // The lock failing at the first change fails the stamps' own save
        // (the sheet stays open); the one write failing fails the sheet.
        if (has(r.out, "closed: failed (")) {
            failedAtOk = true;
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(has(r.out, error == ENOSPC ? "(error 112))" : "(error 29))")) << r.out;
        }
        ASSERT_LT(step, 40) << "the run never got through";
    }
    EXPECT_TRUE(failedAtOk) << "no step failed the OK's one write";
}

TEST_F(QovapropsStamps, TheHandoutScriptLeavesTheStampsWholeAtEveryPoint) {
    prepare();
    const std::string script = handout();
    ASSERT_TRUE(has(script, "select 16103 DRAFT")) << "the README's handout script is gone";
    const std::vector<std::string> args = {"--script", q.script(script, "handout.txt")};
    PropsRun clean = runAt(-1, args);
    ASSERT_EQ(clean.status, 0) << clean.out;
    ASSERT_EQ(listed(q), before);
    // The setting saved, then the Apply, which leaves the stamps as stored;
    // the points go past both.
    for (long point = 0; point <= 30; ++point) {
        runAt(point, args);
        EXPECT_EQ(listed(q), before) << "at point " << point;
    }
}

} // namespace
