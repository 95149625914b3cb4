// qovadddc: compiles a model description into its device-data file pair.
//   qovadddc [--summary] MODEL.json OUTDIR
#include "dddc.h"

#include "qova_cli.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

// qcli::parse returns kGoOn to continue; any other status is the exit code. Compiling and writing
// share one error string, and either failure prints it and exits with 1.
int main(int argc, char** argv) {
    CLI::App app("Compiles a model description (JSON) into its device-data file pair in OUTDIR.",
                 "qovadddc");
    qcli::setup(app);
    app.footer("Exit status: 0 compiled, 1 the model could not be compiled or written, 2 bad "
               "usage.");
    bool showSummary = false;
    std::string in, outDir;
    app.add_flag("--summary", showSummary, "print a summary of what was compiled");
    app.add_option("MODEL.json", in, "the model description")->required();
    app.add_option("OUTDIR", outDir, "where the device-data files go")->required();
    if (int status = qcli::parse(app, argc, argv, std::cout, std::cerr); status != qcli::kGoOn)
        return status;

    dddc::Output out;
    std::string error;
    if (!dddc::compileFile(in, out, error) || !dddc::writeFiles(out, outDir, error)) {
        std::cerr << "qovadddc: " << error << "\n";
        return 1;
    }
    // The summary needs the JSON text, which compileFile does not keep, so the file is read again.
    if (showSummary) {
        std::ifstream f(in);
        std::stringstream ss;
        ss << f.rdbuf();
        std::cout << dddc::summary(out, ss.str());
    }
    return 0;
}
