// The tools' command lines: CLI11 apps that answer --help and --version on
// the output stream with status 0 and report bad usage as
// "TOOL: message" and a pointer to --help with status 2. An unknown option
// is bad usage, never taken for a file name.
#pragma once

#include <CLI/CLI.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace qcli {

constexpr int kBadUsage = 2;
constexpr int kGoOn = -1;

// An app named `tool` with --help, -h and --version.
void setup(CLI::App& app);

// Parses the arguments (without the program name). kGoOn when the tool goes
// on; else the exit status, after writing the help or version text to `out`
// or the usage error to `err`.
int parse(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
          std::ostream& err);
int parse(CLI::App& app, int argc, char** argv, std::ostream& out, std::ostream& err);

// Bad usage found by the tool itself, reported the same way.
int usageError(const std::string& tool, const std::string& message, std::ostream& err);
inline int usageError(const CLI::App& app, const std::string& message, std::ostream& err) {
    return usageError(app.get_name(), message, err);
}

} // namespace qcli
