// qovaprint's command line.
#pragma once

#include <string>
#include <vector>

namespace qp {

struct Options {
    std::string input;
    std::string output = "qova-job.prn";
    std::string root; // empty: the stand-in's default root
    std::string printer = "Qova XL";
    std::string doc;               // empty: the input's file name
    std::vector<std::string> sets; // FIELD=VALUE, in the order given
    bool help = false;
};

// False with a message for an unknown option, a missing value or input.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

const char* usageText();

} // namespace qp
