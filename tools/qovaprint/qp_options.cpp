/*
 * Turns qovaprint's arguments into Options and checks how they combine. It also holds the --pages
 * syntax: parsePages reads the list into ranges, and selectPages later resolves them against a
 * document's page count. parseOptions resets the options and declares each option through CLI11
 * and the qcli helpers. After parsing, it rejects conflicting modes, stray or missing inputs and
 * empty or out-of-range values with a usage error. It returns qcli::kGoOn only when every check
 * passes.
 */
#include "qp_options.h"

#include "qova_cli.h"

#include <algorithm>
#include <set>

namespace qp {
namespace {

// A page number at `at`: digits only, from 1.
bool pageNumber(const std::string& text, size_t& at, unsigned& out) {
    const size_t from = at;
    unsigned long long n = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        n = n * 10 + (unsigned)(text[at++] - '0');
        // Checked on each digit, so the value never nears the limits of unsigned; a number over
        // 1000000000 fails the whole list.
        if (n > 1000000000ull) return false;
    }
    out = (unsigned)n;
    // Reading no digits fails, and so does 0. Either way `at` is left where reading stopped.
    return at > from && n > 0;
}

} // namespace

bool parsePages(const std::string& text, std::vector<PageRange>& ranges, std::string& error) {
    // On failure, ranges keeps the items read before the bad one.
    ranges.clear();
    size_t at = 0;
    while (true) {
        PageRange r;
        bool ok = pageNumber(text, at, r.first);
        r.last = r.first;
        if (ok && at < text.size() && text[at] == '-') {
            ++at;
            // A dash at the end or before a comma leaves last at 0, an open range. So "8-" gives
            // {8, 0}, while "1-3" gives {1, 3}.
            if (at == text.size() || text[at] == ',')
                r.last = 0;
            else
                ok = pageNumber(text, at, r.last) && r.last >= r.first;
        }
        // Anything other than a comma or the end after an item fails. So does an empty item: "",
        // "1,," and ",2" all fail because pageNumber reads no digits there.
        if (!ok || (at < text.size() && text[at] != ',')) {
            error = "--pages takes pages and ranges from 1 as in 1-3,5,8- (not \"" + text + "\")";
            return false;
        }
        ranges.push_back(r);
        // A trailing comma, as in "1,", steps past the end and then fails on the empty item.
        if (at == text.size()) return true;
        ++at; // the comma
    }
}

bool selectPages(const std::vector<PageRange>& ranges, unsigned count, std::vector<unsigned>& pages,
                 std::string& error) {
    pages.clear();
    if (ranges.empty()) {
        // With no ranges every page is chosen; a count of 0 chooses none and still succeeds.
        for (unsigned p = 1; p <= count; ++p)
            pages.push_back(p);
        return true;
    }
    // The set merges overlapping ranges and sorts them: "5,1-3,2" gives 1, 2, 3, 5.
    std::set<unsigned> chosen;
    for (const PageRange& r : ranges) {
        // An open range runs to count. The max keeps a start past the end as the page reported, so
        // "8-" on a five-page document fails naming page 8 rather than choosing nothing.
        const unsigned last = r.last ? r.last : std::max(r.first, count);
        // A closed range past the end fails the same way, naming its last page.
        if (last > count) {
            error = "--pages: the document ends at page " + std::to_string(count) +
                    " (asked for page " + std::to_string(last) + ")";
            return false;
        }
        for (unsigned p = r.first; p <= last; ++p)
            chosen.insert(p);
    }
    pages.assign(chosen.begin(), chosen.end());
    return true;
}

int parseOptions(const std::vector<std::string>& args, Options& options, std::ostream& out,
                 std::ostream& err) {
    // Reset first, so that no value from an earlier call survives.
    options = Options{};
    CLI::App app("Prints INPUT on a printer of the default model and writes the job the printer\n"
                 "receives. INPUT is a UTF-8 text file, laid out in pages (a form feed starts a\n"
                 "new one), or a PNG or JPEG picture, printed on one page as large as fits.\n"
                 "Text in any script is set as an editor prints it: right-to-left lines from\n"
                 "the right margin, shaped, wrapped at line break opportunities, and\n"
                 "characters the font lacks drawn in an installed face that has them.\n"
                 "An empty input prints nothing. "
                 "A damaged picture is refused, also one that the decoder would only warn of\n"
                 "(a damaged ancillary PNG chunk among them), and so is a JPEG of more than\n"
                 "100 scans.",
                 "qovaprint");
    qcli::setup(app);
    app.footer("Exit status: 0 printed, 1 the job failed, 2 bad usage.");
    app.add_option("-o", options.output,
                   "write the job to FILE (default qova-job.prn); - writes it to\n"
                   "standard output")
        ->type_name("FILE");
    app.add_option("--root", options.root,
                   "the system root (default $QOVA_ROOT, else ./qova-root);\n"
                   "a printer is installed in it on first use")
        ->type_name("DIR");
    app.add_option("--printer", options.printer, "the printer (default \"Qova XL\")")
        ->type_name("NAME");
    app.add_option("--doc", options.doc,
                   "the document name (default the input's file name, or \"Test page\")")
        ->type_name("NAME");
    app.add_option("--font", options.font,
                   "the TrueType face of a text input (default \"DejaVu Sans Mono\");\n"
                   "characters it lacks come from the faces fontconfig names")
        ->type_name("FACE");
    app.add_option("--font-size", options.fontSize,
                   "the size of a text input's font in points, " + std::to_string(kFontSizeLeast) +
                       " to " + std::to_string(kFontSizeMost) + " (default 10)")
        ->type_name("PT");
    // Collected as text here and only parsed by parsePages once CLI11 has accepted the whole
    // command line.
    std::string pages;
    app.add_option("--pages", pages,
                   "print only these pages of the input, counted from 1, as 1-3,5,8-\n"
                   "(8- runs to the end)")
        ->type_name("LIST");
    app.add_flag("--pass-jpeg", options.passJpeg,
                 "send a JPEG input to the printer as it is, through the renderer's\n"
                 "pass-through escape, where the printer offers it");
    CLI::Option* test =
        app.add_flag("--test-page", options.testPage,
                     "print the printer's test page: every kind of drawing, text in\n"
                     "several fonts, and the printer's name, resolution, paper and\n"
                     "settings");
    app.add_option("--devmode", options.devmode,
                   "the job's input DEVMODE, from FILE (one record, as qovaprops -o\n"
                   "writes it), handed to the driver as an application's; --set\n"
                   "applies after it")
        ->type_name("FILE");
    // With allow_extra_args(false) each --set takes one FIELD=VALUE, so a word after it is left
    // for INPUT; several settings need the option repeated.
    app.add_option("--set", options.sets,
                   "a job setting; FIELD is a DEVMODE field name, engine switch,\n"
                   "DDMID number or the setting's display name (any case), VALUE a\n"
                   "number (decimal or 0x hex), a text, or the display name of one\n"
                   "of its choices; a number for a list is the value of a choice as\n"
                   "--list-settings shows it, not its position or its name's number\n"
                   "(\"Pages per Sheet=3\" is 4 Pages, Left to Right, Top to Bottom);\n"
                   "a setting that does nothing without another is named; settings\n"
                   "of the printer's data (installed options, user name, host name,\n"
                   "banner and device settings, user-defined sizes: those after the\n"
                   "job's in --list-settings, 769 on) are stored with the printer\n"
                   "and stay for later jobs, each named when stored; may be repeated")
        ->type_name("FIELD=VALUE")
        ->allow_extra_args(false);
    CLI::Option* list =
        app.add_flag("--list-settings", options.listSettings,
                     "list the printer's settings and print nothing, one a line:\n"
                     "FIELD/DISPLAY NAME = VALUE[: CHOICES], CHOICES being\n"
                     "VALUE \"NAME\", ... (the default marked *), \"range LOW to HIGH\n"
                     "UNIT\" or \"text of up to N characters\"; then, after a line\n"
                     "starting with --, the fields without a display name (the\n"
                     "record's own, the driver's, derived, engine switches)");
    CLI::Option* show =
        app.add_flag("--show-settings", options.showSettings,
                     "list the settings of the job as it would print, after --set and the\n"
                     "driver's checks, and print nothing")
            ->excludes(list);
    // With the excludes above, --test-page, --list-settings and --show-settings each exclude the
    // others, and CLI11 reports any two of them given together as a parse error.
    test->excludes(list)->excludes(show);
    // Inputs are counted here so that a second one is named as such.
    std::vector<std::string> inputs;
    app.add_option("INPUT", inputs, "the text file or picture to print; - reads standard input")
        ->type_name("");
    // Help, version and parse errors end here with the status qcli::parse returns.
    if (int status = qcli::parse(app, args, out, err); status != qcli::kGoOn) return status;

    // The test page and both listing modes take no input. Otherwise exactly one input is needed,
    // and when there are more the first two are named.
    if (options.testPage) {
        if (!inputs.empty()) return qcli::usageError(app, "--test-page takes no input file", err);
    } else if (options.listSettings || options.showSettings) {
        const char* option = options.listSettings ? "--list-settings" : "--show-settings";
        if (!inputs.empty())
            return qcli::usageError(app, std::string(option) + " takes no input file", err);
        // The option's presence is counted, not its value, so an explicit --devmode "" is refused
        // here as well.
        if (options.listSettings && (!options.sets.empty() || app.count("--devmode")))
            return qcli::usageError(
                app, "--list-settings shows the printer's defaults and takes no --set or --devmode",
                err);
    } else if (inputs.empty()) {
        return qcli::usageError(app, "no input file given", err);
    } else if (inputs.size() > 1) {
        return qcli::usageError(app, "more than one input: " + inputs[0] + " and " + inputs[1],
                                err);
    } else {
        options.input = inputs[0];
    }
    // Not giving --devmode or --root leaves them empty, which is allowed; giving one with an empty
    // value is a usage error.
    if (options.devmode.empty() && app.count("--devmode"))
        return qcli::usageError(app, "--devmode needs a file", err);
    if (options.root.empty() && app.count("--root"))
        return qcli::usageError(app, "--root needs a directory", err);
    // Written as a negated range so that a NaN size, which fails every comparison, is refused too.
    if (!(options.fontSize >= kFontSizeLeast && options.fontSize <= kFontSizeMost))
        return qcli::usageError(app,
                                "--font-size takes " + std::to_string(kFontSizeLeast) + " to " +
                                    std::to_string(kFontSizeMost) + " points",
                                err);
    std::string error;
    // Parsed only when the option was given; otherwise options.pages stays empty, meaning every
    // page.
    if (app.count("--pages") && !parsePages(pages, options.pages, error))
        return qcli::usageError(app, error, err);
    if (options.font.empty()) return qcli::usageError(app, "--font needs a face name", err);
    // Their defaults are not empty, so this refuses only an empty value given on the command line;
    // "-" is a valid output.
    if (options.output.empty() || options.printer.empty())
        return qcli::usageError(app, "the output file and the printer need a name", err);
    return qcli::kGoOn;
}

} // namespace qp
