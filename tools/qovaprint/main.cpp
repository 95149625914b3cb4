// qovaprint: prints a text file on a printer of the default model and writes
// the job the printer receives. The build tree is found from the executable,
// which lives in its bin/ folder.
#include "qovaprint.h"
#include "qp_output.h"

#include <filesystem>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // A run ended by a signal leaves no temporary job behind.
    qp::removeTemporaryOnSignals();
    qp::Context context;
    context.buildDir = ec ? std::string(".") : self.parent_path().parent_path().string();
    context.terminal = ::isatty(STDERR_FILENO) == 1;
    context.in = &std::cin;
    return qp::run(std::vector<std::string>(argv + 1, argv + argc), context, std::cout, std::cerr);
}
