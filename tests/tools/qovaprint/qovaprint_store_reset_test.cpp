// A registry store that cannot be read (cut short, not a store at all,
// empty) is set aside and the printer installed again, and qovaprint says
// so, naming the file kept: the user's stored settings are gone from the
// store until the file is restored. A sound store, or none yet, says nothing.
#include "qovaprint_run.h"

#include "standin/advapi32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(QovaprintStoreReset, ADamagedStoreIsSetAsideAndSaidSo) {
    qt::QovaprintRun q;
    const std::string doc = q.input("stored settings");
    const std::string store = q.root() + "/registry.dat";
    qt::Printed first = q.run({doc});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err.find("stored settings"), std::string::npos) << first.err;
    const std::vector<uint8_t> good = qt::readFile(store);
    ASSERT_GT(good.size(), 64u);
    qt::Printed again = q.run({doc});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.find("stored settings"), std::string::npos) << again.err;

    const std::string said = "qovaprint: the stored settings in " + store +
                             " could not be read and were reset; the damaged file is kept as " +
                             store + ".bad\n";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + (long)good.size() / 2)},
        {"garbage", std::vector<uint8_t>(300, 'x')},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qt::writeFile(store, c.bytes);
        std::filesystem::remove(store + ".bad");
        Standin_RegistryReload();
        qt::Printed p = q.run({doc});
        EXPECT_EQ(p.status, 0) << p.err;
        EXPECT_NE(p.err.find(said), std::string::npos) << p.err;
        EXPECT_NE(p.err.find("installed the printer"), std::string::npos) << p.err;
        EXPECT_EQ(qt::readFile(store + ".bad"), c.bytes);
        // The store made anew is sound: the next run says nothing more.
        qt::Printed next = q.run({doc});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(next.err.find("stored settings"), std::string::npos) << next.err;
    }
}

} // namespace
