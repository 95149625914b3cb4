// qovadddc: compiles a model description into its device-data file pair.
//   qovadddc [--summary] MODEL.json OUTDIR
#include "dddc.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    bool showSummary = false;
    const char* in = nullptr;
    const char* outDir = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--summary") == 0)
            showSummary = true;
        else if (!in)
            in = argv[i];
        else if (!outDir)
            outDir = argv[i];
        else
            in = nullptr, i = argc;
    }
    if (!in || !outDir) {
        std::fprintf(stderr, "usage: qovadddc [--summary] MODEL.json OUTDIR\n");
        return 2;
    }
    dddc::Output out;
    std::string error;
    if (!dddc::compileFile(in, out, error) || !dddc::writeFiles(out, outDir, error)) {
        std::fprintf(stderr, "qovadddc: %s\n", error.c_str());
        return 1;
    }
    if (showSummary) {
        std::ifstream f(in);
        std::stringstream ss;
        ss << f.rdbuf();
        std::fputs(dddc::summary(out, ss.str()).c_str(), stdout);
    }
    return 0;
}
