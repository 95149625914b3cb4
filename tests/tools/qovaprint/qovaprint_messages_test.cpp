// What qovaprint says when something stands in a job's way: the message
// boxes the system raises, with their answers, and the system's own reason
// for a failed job or an input it cannot read.
#include "qovaprint_run.h"
#include "qp_job.h"

#include "common/ddmid.h"

#include "standin/winspool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {

// True when part occurs anywhere in text, so a check passes whatever else stands before or after
// the expected message.
bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(QovaprintMessages, AProfileThatCannotBeUsedIsToldWithItsAnswerAndTheFailure) {
    qt::QovaprintRun q;
    // Turns on ICC profile colour matching with a profile path that does not exist, so the driver
    // raises its profile warning.
    qt::Printed p = q.run({"--set", "Color Matching=ICC Profiles", "--set", "311=1", "--set",
                           "315=C:\\missing.icm", q.input("text")});
    // Status 1 is a failed job, unlike the status 2 of bad usage.
    EXPECT_EQ(p.status, 1);
    // The message box's title, its text with the path, and the answer given to it all appear on
    // one line.
    EXPECT_TRUE(has(p.err, "qovaprint: message \"Warning\": The selected ICC Profile cannot be "
                           "used. C:\\missing.icm Documents will be printed without color "
                           "correction. (answered Cancel)\n"))
        << p.err;
    EXPECT_TRUE(has(p.err, "qovaprint: printing the job failed: the driver cannot complete the "
                           "job (error 1003)"))
        << p.err;
    // A cancelled job leaves no output file behind.
    EXPECT_FALSE(fs::exists(q.output()));
}

TEST(QovaprintMessages, AnInputThatCannotBeReadSaysWhy) {
    qt::QovaprintRun q;
    // A file name that is never created, so reading it fails with the system's "No such file"
    // reason.
    const std::string missing = q.input("", "x") + ".gone";
    const fs::path folder = fs::path(q.output()).parent_path() / "folder";
    fs::create_directories(folder);
    // Each input is paired with the message that carries the system's own reason after the path.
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

TEST(QovaprintMessages, ADirectoryGivenAsTheOutputIsNamedSo) {
    qt::QovaprintRun q;
    const fs::path folder = fs::path(q.output()).parent_path() / "out";
    fs::create_directories(folder);
    // The directory is given both with and without a trailing slash; each form must be named as
    // given.
    for (const std::string& output : {folder.string(), folder.string() + "/"}) {
        qt::Printed p = q.run({"--root", q.root(), "-o", output, q.letter()}, false);
        EXPECT_EQ(p.status, 1) << output;
        EXPECT_TRUE(has(p.err, "qovaprint: " + output + " is a directory\n")) << p.err;
        // The folder stays empty, so nothing was written into the directory before the refusal.
        EXPECT_TRUE(fs::is_empty(folder)) << output;
    }
}

// A reason the system gives as a number is said in words, the number after
// them, whether or not the old messages knew it.
TEST(QovaprintMessages, EveryFailureReasonIsInWords) {
    qt::QovaprintRun q;
    // A plain run must succeed first, so later failures come only from the port faults.
    ASSERT_EQ(q.run({q.letter()}).status, 0);
    // Captures the number after the words, so the test can check it is the code the port reported.
    const std::regex words("printing the job failed: [a-z][a-z' ]+[a-z] \\(error ([0-9]+)\\)");
    // 4999 is a code with no known message, which must still be said in words.
    for (DWORD code : {DWORD(ERROR_CANCELLED), DWORD(ERROR_INVALID_FUNCTION),
                       DWORD(ERROR_DISK_FULL), DWORD(4999)}) {
        // Only the last field carries the code; the test reads nothing from the others.
        const STANDIN_WRITE_FAULTS faults{0, -1, 0, 0, code};
        ASSERT_TRUE(Standin_SetPortFaults(u"Qova XL", &faults));
        qt::Printed p = q.run({q.letter()});
        EXPECT_EQ(p.status, 1);
        std::smatch m;
        EXPECT_TRUE(std::regex_search(p.err, m, words) && m[1] == std::to_string(code)) << p.err;
    }
    // Puts the port back without that code, so later tests print normally.
    const STANDIN_WRITE_FAULTS none{-1, -1, 0, 0, 0};
    ASSERT_TRUE(Standin_SetPortFaults(u"Qova XL", &none));
    // The errors of the stand-in's GDI calls and the driver's document
    // events that can fail a page.
    for (DWORD code : {DWORD(ERROR_CANCELLED), DWORD(ERROR_INVALID_PARAMETER),
                       DWORD(ERROR_NOT_ENOUGH_MEMORY), DWORD(ERROR_SUCCESS)})
        EXPECT_TRUE(std::regex_match(qp::errorText(code),
                                     std::regex("[a-z][a-z' ]+[a-z] \\(error [0-9]+\\)")))
            << qp::errorText(code);
}

// The closing line counts the banner sheet, which prints once a job.
TEST(QovaprintMessages, TheClosingLineCountsTheBannerSheet) {
    qt::QovaprintRun q;
    // Counts the pages of the last job by its BeginPage operations.
    const auto beginPages = [&] {
        const xld::Dump d = q.job();
        return std::count_if(d.ops.begin(), d.ops.end(),
                             [](const xld::Op& op) { return op.name() == "BeginPage"; });
    };
    const std::string position = std::to_string(DDMID_BANNER_POSITION);
    for (const char* at : {"1", "2"}) {
        qt::Printed p = q.run({"--set", position + "=" + at, "--set", "dmCopies=2", q.letter()});
        ASSERT_EQ(p.status, 0) << p.err;
        // Two copies still count a single banner sheet for the job.
        EXPECT_TRUE(has(p.err, "(2 pages on 2 sheets, 2 copies, a banner sheet, ")) << p.err;
        // With dmCopies=2 the stream holds one banner and two pages, so copies are not repeated as
        // pages here.
        EXPECT_EQ(beginPages(), 3) << "the banner and two pages";
    }
    // Position 0 prints no banner, so the closing line must not mention one and only the two pages
    // begin.
    qt::Printed p = q.run({"--set", position + "=0", q.letter()});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.err, "(2 pages on 2 sheets, 1 copy, ")) << p.err;
    EXPECT_FALSE(has(p.err, "banner")) << p.err;
    EXPECT_EQ(beginPages(), 2);
}

} // namespace
