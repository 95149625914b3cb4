// qovaprint's command line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qp {

// The sizes --font-size takes, in points.
constexpr int kFontSizeLeast = 1, kFontSizeMost = 500;

// A range of --pages, counted from 1; `last` 0 runs to the end.
struct PageRange {
    unsigned first = 1, last = 0;
};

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
    std::string devmode;                   // a DEVMODE file: the job's input DEVMODE
    std::vector<std::string> sets;         // FIELD=VALUE, in the order given
    std::vector<PageRange> pages;          // empty: every page
    // Nothing is printed: the settings of the printer's defaults, or of the
    // job, are listed.
    bool listSettings = false, showSettings = false;
};

// A list of pages as "1-3,5,8-"; false with a message.
bool parsePages(const std::string& text, std::vector<PageRange>& ranges, std::string& error);
// The pages of a document of `count` pages that `ranges` name (all when
// empty), from 1, in the document's order and each once; false with a message
// naming the last page when a range runs past it.
bool selectPages(const std::vector<PageRange>& ranges, unsigned count, std::vector<unsigned>& pages,
                 std::string& error);

// The arguments without the program name. -1 when the job goes on; else the
// exit status after --help or --version (0, the text on `out`) or bad usage
// (2, the message on `err`).
int parseOptions(const std::vector<std::string>& args, Options& options, std::ostream& out,
                 std::ostream& err);

} // namespace qp
