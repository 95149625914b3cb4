#include "qp_options.h"

namespace qp {

const char* usageText() {
    return "usage: qovaprint [OPTIONS] INPUT\n"
           "Prints INPUT, a plain text file whose pages are separated by form feeds, on a\n"
           "printer of the default model and writes the job the printer receives.\n"
           "\n"
           "  -o FILE            write the job to FILE (default qova-job.prn)\n"
           "  --root DIR         the system root (default $QOVA_ROOT, else ./qova-root);\n"
           "                     a printer is installed in it on first use\n"
           "  --printer NAME     the printer (default \"Qova XL\")\n"
           "  --doc NAME         the document name (default the input's file name)\n"
           "  --set FIELD=VALUE  a job setting; FIELD is a DEVMODE field name or DDMID\n"
           "                     number, VALUE a number (decimal or 0x hex) or a text;\n"
           "                     may be repeated\n"
           "  --help             show this text\n"
           "\n"
           "Exit status: 0 printed, 1 the job failed, 2 bad usage.\n";
}

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    options = Options{};
    bool haveInput = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            options.help = true;
            return true;
        }
        if (a == "-o") {
            if (!value(options.output)) return false;
        } else if (a == "--root") {
            if (!value(options.root)) return false;
            if (options.root.empty()) {
                error = "--root needs a directory";
                return false;
            }
        } else if (a == "--printer") {
            if (!value(options.printer)) return false;
        } else if (a == "--doc") {
            if (!value(options.doc)) return false;
        } else if (a == "--set") {
            std::string s;
            if (!value(s)) return false;
            options.sets.push_back(s);
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else if (haveInput) {
            error = "more than one input: " + options.input + " and " + a;
            return false;
        } else {
            options.input = a;
            haveInput = true;
        }
    }
    if (!haveInput) {
        error = "no input file given";
        return false;
    }
    if (options.output.empty() || options.printer.empty()) {
        error = "the output file and the printer need a name";
        return false;
    }
    return true;
}

} // namespace qp
