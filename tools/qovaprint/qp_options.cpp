#include "qp_options.h"

#include "qova_cli.h"

namespace qp {

int parseOptions(const std::vector<std::string>& args, Options& options, std::ostream& out,
                 std::ostream& err) {
    options = Options{};
    CLI::App app("Prints INPUT, a plain text file whose pages are separated by form feeds, on a\n"
                 "printer of the default model and writes the job the printer receives.",
                 "qovaprint");
    qcli::setup(app);
    app.footer("Exit status: 0 printed, 1 the job failed, 2 bad usage.");
    app.add_option("-o", options.output, "write the job to FILE (default qova-job.prn)")
        ->type_name("FILE");
    app.add_option("--root", options.root,
                   "the system root (default $QOVA_ROOT, else ./qova-root);\n"
                   "a printer is installed in it on first use")
        ->type_name("DIR");
    app.add_option("--printer", options.printer, "the printer (default \"Qova XL\")")
        ->type_name("NAME");
    app.add_option("--doc", options.doc, "the document name (default the input's file name)")
        ->type_name("NAME");
    app.add_option("--set", options.sets,
                   "a job setting; FIELD is a DEVMODE field name, engine switch or\n"
                   "DDMID number, VALUE a number (decimal or 0x hex), a text, or the\n"
                   "name of one of the field's choices; may be repeated")
        ->type_name("FIELD=VALUE")
        ->allow_extra_args(false);
    CLI::Option* list =
        app.add_flag("--list-settings", options.listSettings,
                     "list the printer's settings, their choices and defaults (marked *),\n"
                     "and print nothing");
    app.add_flag("--show-settings", options.showSettings,
                 "list the settings of the job as it would print, after --set and the\n"
                 "driver's checks, and print nothing")
        ->excludes(list);
    // Inputs are counted here so that a second one is named as such.
    std::vector<std::string> inputs;
    app.add_option("INPUT", inputs, "the text to print")->type_name("");
    if (int status = qcli::parse(app, args, out, err); status != qcli::kGoOn) return status;

    if (options.listSettings || options.showSettings) {
        const char* option = options.listSettings ? "--list-settings" : "--show-settings";
        if (!inputs.empty())
            return qcli::usageError(app, std::string(option) + " takes no input file", err);
        if (options.listSettings && !options.sets.empty())
            return qcli::usageError(
                app, "--list-settings shows the printer's defaults and takes no --set", err);
    } else if (inputs.empty()) {
        return qcli::usageError(app, "no input file given", err);
    } else if (inputs.size() > 1) {
        return qcli::usageError(app, "more than one input: " + inputs[0] + " and " + inputs[1],
                                err);
    } else {
        options.input = inputs[0];
    }
    if (options.root.empty() && app.count("--root"))
        return qcli::usageError(app, "--root needs a directory", err);
    if (options.output.empty() || options.printer.empty())
        return qcli::usageError(app, "the output file and the printer need a name", err);
    return qcli::kGoOn;
}

} // namespace qp
