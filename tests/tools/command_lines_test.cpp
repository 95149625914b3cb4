// The commands as a user runs them: --help and --version answer on
// standard output with status 0, bad usage is status 2 with the tool's name
// and a pointer to --help, an input that cannot be read is status 1.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

// The outcome of one run: the exit status, or -1 when the process did not exit normally, and
// everything the tool wrote to standard output and standard error.
struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs the built tool through the shell with standard input from /dev/null, so a tool that reads
// input sees end of file at once. Both streams go to files in `dir`, and each run overwrites them,
// so runs sharing a directory must follow one another. `args` reaches the shell as written and is
// split into words there.
Ran runTool(const std::string& tool, const std::string& args, const qt::TempDir& dir) {
    const std::string out = dir.file("out.txt"), err = dir.file("err.txt");
    int rc = std::system(
        (qt::buildDir() + "/bin/" + tool + " " + args + " >" + out + " 2>" + err + " </dev/null")
            .c_str());
    Ran r;
    // WEXITSTATUS holds only for a normal exit; a tool killed by a signal gives -1, which no test
    // expects, so such a run fails every status check.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    auto o = qt::readFile(out), e = qt::readFile(err);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
}

const char* const kTools[] = {"qovaprint", "qovaxldump", "qovadddc", "qovaprops"};

TEST(CommandLines, HelpAndVersionAnswerOnStandardOutput) {
    qt::TempDir dir;
    // A std::string copy, so that the + below builds strings rather than adding to a pointer.
    for (std::string tool : kTools) {
        SCOPED_TRACE(tool);
        for (const char* help : {"--help", "-h"}) {
            Ran r = runTool(tool, help, dir);
            EXPECT_EQ(r.status, 0);
            EXPECT_NE(r.out.find("Usage: " + tool + " [OPTIONS]"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
            EXPECT_EQ(r.err, "");
        }
        Ran v = runTool(tool, "--version", dir);
        EXPECT_EQ(v.status, 0);
        // rfind with position 0 can only match at the start, so this checks a prefix: the output
        // must open with, for example, "qovaprint (qova) ".
        EXPECT_EQ(v.out.rfind(tool + " (qova) ", 0), 0u) << v.out;
    }
}

TEST(CommandLines, BadUsageIsStatusTwo) {
    qt::TempDir dir;
    const std::string file = dir.file("some.file");
    // The file exists and holds one byte, so each failure below comes from the usage and not from
    // an input that cannot be read.
    qt::writeFile(file, {'x'});
    struct Case {
        const char* tool;
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        // An unknown option is never taken for a file name.
        {"qovaprint", "--bogus " + file, "unknown option --bogus"},
        {"qovaxldump", "--bogus " + file, "unknown option --bogus"},
        {"qovadddc", "--bogus " + file + " " + dir.path(), "unknown option --bogus"},
        {"qovaxldump", "-x " + file, "unknown option -x"},
        {"qovaprint", "--doc", "option --doc needs a value"},
        {"qovaxldump", file + " " + file, "unexpected argument " + file},
        {"qovaxldump", "--job --raw " + file, "--job excludes --raw"},
        {"qovadddc", file, "OUTDIR is required"},
        {"qovadddc", "", "MODEL.json is required"},
        {"qovaprops", "--bogus", "unknown option --bogus"},
        // The actions start at the first word that is no option: -3 is spin's.
        {"qovaprops", "spin 1002 -3 frob", "unknown action \"frob\""},
        {"qovaprops", "--root", "option --root needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        Ran r = runTool(c.tool, c.args, dir);
        EXPECT_EQ(r.status, 2);
        // The message must open standard error, after the tool's name and a colon. The pointer to
        // --help may follow anywhere, and standard output must stay empty.
        EXPECT_EQ(r.err.rfind(std::string(c.tool) + ": " + c.message, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(std::string("Try ") + c.tool + " --help."), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
}

TEST(CommandLines, AnInputThatCannotBeReadIsStatusOne) {
    qt::TempDir dir;
    // The name is only made and never written, so opening it fails.
    const std::string gone = dir.file("gone.bin");
    Ran d = runTool("qovaxldump", "--quiet " + gone, dir);
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.err, "qovaxldump: cannot open " + gone + "\n");
    Ran c = runTool("qovadddc", gone + " " + dir.path(), dir);
    EXPECT_EQ(c.status, 1);
    // Only the "qovadddc: " prefix is checked; the rest of this message is left open.
    EXPECT_EQ(c.err.rfind("qovadddc: ", 0), 0u) << c.err;
}

} // namespace
