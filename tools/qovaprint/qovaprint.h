// qovaprint, the main job: plays the application and the spooler for one
// document on a printer of the default model. main.cpp and the tests run it
// through here.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace qp {

struct Context {
    std::string buildDir;       // the build tree that holds lib/ and models/
    bool terminal = false;      // stderr is a terminal: progress for each page
    std::istream* in = nullptr; // standard input, for the input "-"; null: none
};

// The arguments without the program name. The help text, and the job with
// "-o -", go to `out`, messages to `err`. The exit status: 0 printed, 1 the job failed, 2 bad
// usage.
int run(const std::vector<std::string>& args, const Context& context, std::ostream& out,
        std::ostream& err);

} // namespace qp
