// qovaxldump: prints a PCL XL job or renderer stream one operator a line and
// exits non-zero when its structure is broken.
#include "xldump.h"

#include "qova_cli.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    // Resolves the reading mode from three exclusive flags, reads all of FILE or standard input
    // into memory, parses it, and prints either the full listing or only the errors; the exit
    // status follows the footer's scheme.
    CLI::App app("Reads a printer job or a raw renderer stream (standard input for -), prints\n"
                 "it one operator a line and checks its structure.",
                 "qovaxldump");
    qcli::setup(app);
    app.footer("Exit status: 0 the stream is well formed, 1 it is broken or cannot be read, 2 "
               "bad usage.");
    bool job = false, raw = false, fragment = false, quiet = false;
    std::string path = "-";
    auto* jobFlag = app.add_flag("--job", job, "read a printer job: private extensions are errors");
    auto* rawFlag = app.add_flag("--raw", raw, "read the renderer's stream");
    auto* fragmentFlag =
        app.add_flag("--fragment", fragment, "read a run of operators without session structure");
    // At most one of --job, --raw and --fragment may be given; with none of them the mode is Auto,
    // and the reader picks job or raw from the first bytes.
    jobFlag->excludes(rawFlag, fragmentFlag);
    rawFlag->excludes(fragmentFlag);
    app.add_flag("--quiet", quiet, "print only the errors");
    app.add_option("FILE", path, "the stream (default -, standard input)")->capture_default_str();
    // Any result other than kGoOn, such as after help or a usage error, becomes the exit status
    // directly.
    if (int status = qcli::parse(app, argc, argv, std::cout, std::cerr); status != qcli::kGoOn)
        return status;

    const xld::Mode mode = job        ? xld::Mode::Job
                           : raw      ? xld::Mode::Raw
                           : fragment ? xld::Mode::Fragment
                                      : xld::Mode::Auto;
    // The whole input is held in memory, because the reader checks array and data lengths against
    // the bytes that remain and needs the total size.
    std::vector<uint8_t> bytes;
    if (path == "-") {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::cerr << "qovaxldump: cannot open " << path << "\n";
            return 1;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // With --quiet the dump keeps only errors, so no operators are stored or printed; the errors
    // go to stderr in the same offset format that print uses.
    xld::Dump d = xld::parse(bytes, mode, quiet ? xld::Keep::ErrorsOnly : xld::Keep::Everything);
    if (quiet) {
        for (const auto& e : d.errors)
            std::fprintf(stderr, "error at offset %zu (0x%zx): %s\n", e.offset, e.offset,
                         e.message.c_str());
    } else {
        xld::print(d, std::cout);
    }
    // An unopenable file has already returned 1; otherwise d.ok() alone sets the status.
    return d.ok() ? 0 : 1;
}
