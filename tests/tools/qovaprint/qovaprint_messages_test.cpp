// What qovaprint says when something stands in a job's way: the message
// boxes the system raises, with their answers, and the system's own reason
// for a failed job or an input it cannot read.
#include "qovaprint_run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(QovaprintMessages, AProfileThatCannotBeUsedIsToldWithItsAnswerAndTheFailure) {
    qt::QovaprintRun q;
    qt::Printed p = q.run({"--set", "Color Matching=ICC Profiles", "--set", "311=1", "--set",
                           "315=C:\\missing.icm", q.input("text")});
    EXPECT_EQ(p.status, 1);
    EXPECT_TRUE(has(p.err, "qovaprint: message \"Warning\": The selected ICC Profile cannot be "
                           "used. C:\\missing.icm Documents will be printed without color "
                           "correction. (answered Cancel)\n"))
        << p.err;
    EXPECT_TRUE(has(p.err, "qovaprint: printing the job failed: the driver cannot complete the "
                           "job (error 1003)"))
        << p.err;
    EXPECT_FALSE(fs::exists(q.output()));
}

TEST(QovaprintMessages, AnInputThatCannotBeReadSaysWhy) {
    qt::QovaprintRun q;
    const std::string missing = q.input("", "x") + ".gone";
    const fs::path folder = fs::path(q.output()).parent_path() / "folder";
    fs::create_directories(folder);
    const std::pair<std::string, std::string> cases[] = {
        {missing, "cannot read the input " + missing + ": No such file or directory"},
        {folder.string(), "cannot read the input " + folder.string() + ": Is a directory"},
    };
    for (const auto& [input, message] : cases) {
        qt::Printed p = q.run({input});
        EXPECT_EQ(p.status, 1) << input;
        EXPECT_TRUE(has(p.err, "qovaprint: " + message + "\n")) << p.err;
    }
}

} // namespace
