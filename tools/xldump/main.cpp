// qovaxldump: prints a PCL XL job or renderer stream one operator a line and
// exits non-zero when its structure is broken.
#include "xldump.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

static int usage() {
    std::fprintf(stderr, "usage: qovaxldump [--job|--raw|--fragment] [--quiet] [FILE|-]\n"
                         "  reads a printer job or a raw renderer stream (standard input for -)\n");
    return 2;
}

int main(int argc, char** argv) {
    xld::Mode mode = xld::Mode::Auto;
    bool quiet = false;
    const char* path = "-";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--job"))
            mode = xld::Mode::Job;
        else if (!std::strcmp(argv[i], "--raw"))
            mode = xld::Mode::Raw;
        else if (!std::strcmp(argv[i], "--fragment"))
            mode = xld::Mode::Fragment;
        else if (!std::strcmp(argv[i], "--quiet"))
            quiet = true;
        else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            return usage();
        else if (argv[i][0] == '-' && argv[i][1])
            return usage();
        else
            path = argv[i];
    }
    std::vector<uint8_t> bytes;
    if (!std::strcmp(path, "-")) {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "qovaxldump: cannot open %s\n", path);
            return 2;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    xld::Dump d = xld::parse(bytes, mode);
    if (quiet) {
        for (const auto& e : d.errors)
            std::fprintf(stderr, "error at offset %zu (0x%zx): %s\n", e.offset, e.offset,
                         e.message.c_str());
    } else {
        xld::print(d, std::cout);
    }
    return d.ok() ? 0 : 1;
}
