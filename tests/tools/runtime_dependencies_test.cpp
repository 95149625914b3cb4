// Building a tool alone builds what it installs into a system root and
// loads from there (the driver's libraries, the helper engines, the socket
// and property-sheet libraries, the compiled model): ninja, asked for the
// commands that building the tool runs, lists the command that makes each
// of the installer's files.
#include "driver_install.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

#ifdef QOVA_NINJA
// The command lines that building `target` of the build runs, in order.
std::vector<std::string> commands(const std::string& target, int& status) {
    const std::string line = std::string("'") + QOVA_NINJA + "' -C '" + qt::buildDir() +
                             "' -t commands '" + target + "'";
    std::vector<std::string> out;
    FILE* p = ::popen(line.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    std::string text;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        text.append(buf, n);
    status = ::pclose(p);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}
#endif

TEST(RuntimeDependencies, BuildingAToolAloneBuildsEverythingItInstalls) {
#ifndef QOVA_NINJA
    GTEST_SKIP() << "the build is not made by ninja, which this asks";
#else
    const std::vector<std::string> files = qinst::filesFromBuild();
    ASSERT_GE(files.size(), 10u);
    // The command that makes each file: the last of those building it runs.
    std::vector<std::string> makes;
    int status = 0;
    for (const std::string& file : files) {
        std::vector<std::string> making = commands(file, status);
        ASSERT_EQ(status, 0) << "the build makes no " << file;
        ASSERT_FALSE(making.empty()) << file;
        makes.push_back(making.back());
    }
    for (const char* tool : {"qovaprint", "qovaprops"}) {
        SCOPED_TRACE(tool);
        const std::vector<std::string> list = commands(tool, status);
        ASSERT_EQ(status, 0) << "ninja cannot tell what building " << tool << " runs";
        const std::set<std::string> runs(list.begin(), list.end());
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_TRUE(runs.count(makes[i]))
                << "building " << tool << " alone does not make " << files[i];
    }
#endif
}

} // namespace
