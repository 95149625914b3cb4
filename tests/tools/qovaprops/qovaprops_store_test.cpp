// What the sheets store goes to the registry's file in one write for each
// OK: the printer sheet's settings of both its pages whole or not at all, an
// OK whose write failed at any step of it never said to be one; and a store
// that cannot be read is set aside and said so.
#include "qovaprops_run.h"

#include "standin/advapi32.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qt::PropsRun;
using qt::QovapropsRun;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The printer sheet's banner (page 1) and memory option (page 2) as a new
// sheet shows them from the store.
std::string shown(const QovapropsRun& q) {
    Standin_RegistryReload(); // as a new process reads the store
    PropsRun r = q.run({"--device", "list", "page", "2", "list", "cancel"}, true);
    EXPECT_EQ(r.status, 3) << r.err;
    // The second listing is page 2's, whose item 1 is the memory option.
    const std::vector<std::string> items = r.lines("  item 1 ");
    return r.line("control 1061 ComboBox") + "\n" + (items.empty() ? "" : items.back());
}

class QovapropsStore : public ::testing::Test {
  protected:
    void TearDown() override {
        Standin_FailRegistryFileStepAfter(-1, 0);
        Standin_RegistryReload();
    }
    QovapropsRun q;
};

TEST_F(QovapropsStore, ThePrinterSheetsOkIsOneWriteAndAFailedOneIsNoOk) {
    const std::string before = shown(q);
    ASSERT_TRUE(has(before, "text \"Off\"")) << before;
    ASSERT_TRUE(has(before, "Memory Expansion\\tNot Installed")) << before;
    const std::string store = q.root() + "/registry.dat";
    const std::vector<uint8_t> pristine = qt::readFile(store);
    const std::vector<std::string> args = {"--device", "select",   "1061", "1", "page",
                                           "2",        "dblclick", "1046", "1", "ok"};
    // Opening the sheet stores the probe of the user's right to change the
    // printer; OK stores the settings of both pages.
    long writes = Standin_RegistryStoreWrites();
    PropsRun clean = q.run(args, true);
    ASSERT_EQ(clean.status, 0) << clean.err << clean.out;
    EXPECT_EQ(Standin_RegistryStoreWrites() - writes, 2);
    const std::string after = shown(q);
    ASSERT_TRUE(has(after, "text \"At the Start\"")) << after;
    ASSERT_TRUE(has(after, "Memory Expansion\\tInstalled")) << after;

    bool failedAtOk = false;
    for (long step = 0;; ++step) {
        SCOPED_TRACE("the store's file failing after " + std::to_string(step) + " steps");
        qt::writeFile(store, pristine);
        Standin_RegistryReload();
        const int error = step % 2 ? ENOSPC : EIO;
        Standin_FailRegistryFileStepAfter(step, error);
        PropsRun r = q.run(args, true);
        Standin_FailRegistryFileStepAfter(-1, 0);
        const std::string now = shown(q);
        if (r.status == 0) {
            EXPECT_EQ(now, after);
            break;
        }
        EXPECT_EQ(now, before);
        EXPECT_FALSE(has(r.out, "closed: OK")) << r.out;
        // The probe failing opens a sheet that changes nothing; the lock
        // failing at the OK's first change fails the printer data's save
        // (which gives no reason); the one write failing fails the sheet
        // with the store's reason.
        if (has(r.out, "closed: failed (")) {
            EXPECT_EQ(r.status, 1);
        }
        if (has(r.out, error == ENOSPC ? "(error 112))" : "(error 29))")) failedAtOk = true;
        ASSERT_LT(step, 40) << "the run never got through";
    }
    EXPECT_TRUE(failedAtOk) << "no step failed the OK's one write";
}

TEST_F(QovapropsStore, ADamagedStoreIsSetAsideAndSaidSo) {
    PropsRun first = q.run({"cancel"}, true);
    ASSERT_EQ(first.status, 3) << first.err;
    EXPECT_FALSE(has(first.err, "stored settings")) << first.err;
    const std::string store = q.root() + "/registry.dat";
    const std::vector<uint8_t> good = qt::readFile(store);
    ASSERT_GT(good.size(), 64u);
    PropsRun sound = q.run({"cancel"}, true);
    EXPECT_EQ(sound.status, 3);
    EXPECT_FALSE(has(sound.err, "stored settings")) << sound.err;

    const std::string said = "qovaprops: the stored settings in " + store +
                             " could not be read and were reset; the damaged file is kept as " +
                             store + ".bad\n";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + (long)good.size() / 3)},
        {"garbage", std::vector<uint8_t>(500, 0xA5)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qt::writeFile(store, c.bytes);
        std::filesystem::remove(store + ".bad");
        Standin_RegistryReload();
        PropsRun r = q.run({"cancel"}, true);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_TRUE(has(r.err, said)) << r.err;
        EXPECT_TRUE(has(r.err, "installed the printer")) << r.err;
        EXPECT_EQ(qt::readFile(store + ".bad"), c.bytes);
        PropsRun next = q.run({"cancel"}, true);
        EXPECT_FALSE(has(next.err, "stored settings")) << next.err;
    }
}

} // namespace
