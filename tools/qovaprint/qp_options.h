// qovaprint's command line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qp {

// The sizes --font-size takes, in points.
constexpr int kFontSizeLeast = 1, kFontSizeMost = 500;

// The printer qovaprint installs on a root that does not have it yet.
inline constexpr char kDefaultPrinter[] = "Qova XL";

struct Options {
    std::string input;
    std::string output = "qova-job.prn";
    std::string root; // empty: the stand-in's default root
    std::string printer = kDefaultPrinter;
    std::string doc;                       // empty: the input's file name
    std::string font = "DejaVu Sans Mono"; // the face of a text input
    double fontSize = 10;                  // points
    bool testPage = false;                 // the test page in place of an input
    bool passJpeg = false;                 // a JPEG input as it is, through the printer's escape
    std::vector<std::string> sets;         // FIELD=VALUE, in the order given
    // Nothing is printed: the settings of the printer's defaults, or of the
    // job, are listed.
    bool listSettings = false, showSettings = false;
};

// The arguments without the program name. -1 when the job goes on; else the
// exit status after --help or --version (0, the text on `out`) or bad usage
// (2, the message on `err`).
int parseOptions(const std::vector<std::string>& args, Options& options, std::ostream& out,
                 std::ostream& err);

} // namespace qp
