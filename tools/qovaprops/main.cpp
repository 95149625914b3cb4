// qovaprops: the printer's property sheets from the command line. The build
// tree is found from the executable, which lives in its bin/ folder.
#include "qovaprops.h"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    qprops::Context context;
    context.buildDir = ec ? std::string(".") : self.parent_path().parent_path().string();
    return qprops::run(std::vector<std::string>(argv + 1, argv + argc), context, std::cout,
                       std::cerr);
}
