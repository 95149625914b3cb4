/*
 * Parses the options and actions, prepares the snapshot directory and the system root, readies the
 * printer and its user-interface module, then drives either the document sheet or the printer
 * sheet while a User carries out the actions inside the modal call. The document path asks the
 * interface for the record size and the starting DEVMODE, runs the sheet with a prompt, and prints
 * what changed between the start, the sheet's own conversion of the start and the result. With -o
 * it writes the result through a JobOutput that is created before the sheet opens and kept only
 * after the write. The printer path reads the printer data before and after the sheet and prints
 * the difference. Every path ends in an exit status from closing or fail, or in a usage error.
 */
#include "qovaprops.h"

#include "qpr_actions.h"
#include "qpr_changes.h"
#include "qpr_user.h"

#include "qp_choices.h"
#include "qp_devmode_file.h"
#include "qp_job.h"
#include "qp_options.h"
#include "qp_output.h"

#include "printer_setup.h"
#include "qova_cli.h"
#include "wide_text.h"

#include "common/cdm_apply.h"
#include "standin/kernel32.h"
#include "win/driverui.h"
#include "win/kernel32.h"
#include "win/user32.h"
#include "win/winspool.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>

namespace fs = std::filesystem;

namespace qprops {
namespace {

constexpr char kTool[] = "qovaprops";

// Filled by parseOptions, which rejects an option given with an empty value, so an empty string
// here always means the option was absent. actionWords holds everything splitArguments left after
// the options.
struct Options {
    std::string root;
    std::string printer = qp::kDefaultPrinter;
    bool device = false;
    std::string devmodeIn, output, script, snapshots;
    std::vector<std::string> actionWords;
};

// The help text. It states the listing and result formats and the snapshot naming that User and
// the change functions produce.
constexpr char kDescription[] =
    "Opens the printer's document properties (or, with --device, the printer's\n"
    "properties) as a user on this platform sees them, headless on a system\n"
    "root, acts on them as a user would and tells what they show and what\n"
    "changed. The printer is installed on first use, as qovaprint does.\n"
    "\n"
    "ACTIONS act on the innermost open window: the current page of the sheet, or\n"
    "a dialog or message box an earlier action opened, which takes the actions\n"
    "that follow until it closes. Windows left open when the actions end are\n"
    "declined (Cancel). An action the window refuses (a hidden or disabled\n"
    "control, an id the window does not have, a page that does not exist)\n"
    "stops the run: the sheet is cancelled, nothing is written, exit status 1.\n"
    "  page N|TITLE          the sheet's page N (from 1) or the page of that title\n"
    "  click ID              a click on control ID (ids decimal or 0x hex)\n"
    "  dblclick ID [INDEX]   a double click, on the item INDEX (from 0) of a list\n"
    "  select ID INDEX|TEXT  the item of a list, combo box, list view or tree\n"
    "  type ID TEXT          TEXT typed into the control, over an edit's whole text\n"
    "                        (as after tabbing to it); \\b types a backspace, \\n\n"
    "                        Enter, \\t a tab, \\\\ a backslash\n"
    "  key ID KEY            TAB RETURN ESCAPE SPACE LEFT RIGHT UP DOWN HOME END\n"
    "                        PAGEUP PAGEDOWN, each also as SHIFT+KEY\n"
    "  spin ID +N|-N         steps of an up-down control\n"
    "  scroll ID CODE [POS]  LINEUP LINEDOWN PAGEUP PAGEDOWN TOP BOTTOM ENDSCROLL,\n"
    "                        THUMBPOSITION POS, THUMBTRACK POS (or the codes 0-8)\n"
    "  answer BUTTON         OK CANCEL YES NO ABORT RETRY IGNORE TRYAGAIN CONTINUE:\n"
    "                        the open message box, colour or file dialog, else the\n"
    "                        next message box\n"
    "  list                  the window, as below\n"
    "  snap NAME             a PNG of the window (a sheet with its current page, a\n"
    "                        dialog, a message box) as NAME in the snapshot\n"
    "                        directory, NAME.png unless NAME ends in .png; NAME\n"
    "                        is a plain file name (no / or \\, not . or ..)\n"
    "                        (printed: snapshot \"NAME.png\" of WINDOW W x H)\n"
    "  ok, apply, cancel     the sheet's (or the dialog's) buttons; in a dialog\n"
    "                        without an OK or Cancel button of id 1 or 2, ok\n"
    "                        presses its default push button and cancel the\n"
    "                        Escape key\n"
    "A PNG that cannot be written stops the run as a refused action does.\n"
    "A script file holds one action a line; the text of page, select, type and\n"
    "snap runs to the end of the line; blank lines and lines starting with # are\n"
    "skipped. Its actions come before those of the command line.\n"
    "\n"
    "LISTING (list, and when the actions end with a window open), one a line:\n"
    "  sheet \"CAPTION\" and its pages \"  page N \\\"TITLE\\\"\", the current one\n"
    "  ending in \" *\"; or dialog \"CAPTION\" [template ID], message box \"CAPTION\",\n"
    "  colour dialog \"CAPTION\", file dialog \"CAPTION\"; then each control of the\n"
    "  page or window in template order:\n"
    "  control ID CLASS visible|hidden enabled|disabled [focused] DETAILS\n"
    "  DETAILS by class: Button (KIND) text \"T\" [checked|unchecked|indeterminate];\n"
    "  Edit text \"T\" limit N [read-only]; ListBox items N selection I|none;\n"
    "  ComboBox text \"T\" items N selection I|none; ScrollBar pos P range A to B\n"
    "  page N; msctls_updown32 pos P range A to B; others text \"T\". Items follow\n"
    "  as \"  item I \\\"T\\\"\" (selected ones ending in \" *\", more than 20 cut to\n"
    "  \"  ... N more\"), tree items as \"  node TEXT\" indented two spaces a\n"
    "  level, list-view rows as \"  row CELL|CELL\". Texts are quoted with \\\" \\\\\n"
    "  \\n \\r \\t \\xHH escapes. Each message box shown is a line:\n"
    "  message \"CAPTION\" \"TEXT\" buttons B... answered BUTTON\n"
    "  and each address or file handed to the shell (nothing is opened):\n"
    "  shell \"VERB\" \"FILE\" [parameters \"P\"] [directory \"D\"] answered N\n"
    "\n"
    "RESULTS, when the sheet has closed: \"closed: OK\", \"closed: cancelled\" or\n"
    "\"closed: failed (REASON)\"; after OK each setting that changed from the\n"
    "DEVMODE the sheet started from (or, with --device, of the printer's data):\n"
    "  changed NAME[/TITLE]: OLD -> NEW\n"
    "NAME as qovaprint --set takes it, TITLE the model's option name, a choice's\n"
    "value followed by its name in quotes; \"changed nothing\" when none did.\n"
    "A document setting the sheet's own Apply sets from the others (the default\n"
    "source from the paper source) comes first, as\n"
    "  set by the sheet: NAME[/TITLE]: OLD -> NEW\n"
    "\n"
    "SNAPSHOTS: the snapshot directory is --snapshots DIR, else the current\n"
    "directory. With --snapshots, 000-open.png is the sheet as it opened and\n"
    "NNN-VERB.png the innermost open window after action NNN: the actions are\n"
    "numbered from 001 in the order they run (the script's, then the command\n"
    "line's), in as many digits as the last number needs (at least three),\n"
    "VERB as written (002-click.png). An action that opens a dialog has the\n"
    "dialog's picture; one that closes the last window has none. A file of\n"
    "the same name is replaced.";

// Each usage failure goes through here, so the message carries the tool's name and the status is
// the one qcli gives for bad usage.
int usageError(const std::string& message, std::ostream& err) {
    return qcli::usageError(kTool, message, err);
}

// When fs::absolute fails, the path is normalised as given. lexically_normal folds "." and ".."
// without touching the filesystem, so "out/../a.bin" becomes "<cwd>/a.bin". A trailing slash
// survives it, which is why runTool trims the snapshot directory afterwards.
std::string absolutePath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return (ec ? fs::path(path) : p).lexically_normal().string();
}

// The options end at the first word that is neither an option nor an
// option's value; the actions are the rest (so that "spin 1002 -3" is not
// read as an option). "--" ends the options too.
void splitArguments(const std::vector<std::string>& args, std::vector<std::string>& options,
                    std::vector<std::string>& actions) {
    // These options consume the next word even when it does not start with '-'. In "--root /tmp/r
    // page 2", "/tmp/r" is the root and "page 2" are the actions.
    static const char* const kValued[] = {"--root", "--printer", "--devmode",
                                          "-o",     "--script",  "--snapshots"};
    // i outlives the loop, so the actions begin exactly where the options stopped.
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The "--" itself reaches neither list.
        if (a == "--") {
            ++i;
            break;
        }
        // A lone "-" or any word without a leading '-' ends the options. In "spin 1002 -3", "spin"
        // ends them, so "-3" stays an operand.
        if (a.size() < 2 || a[0] != '-') break;
        options.push_back(a);
        // A valued option that is the last word gets no value here; the parser then sees it bare.
        for (const char* v : kValued)
            if (a == v && i + 1 < args.size()) options.push_back(args[++i]);
    }
    actions.assign(args.begin() + (long)i, args.end());
}

// Only the option words reach the CLI parser. The result is qcli::kGoOn to go on, else the exit
// status to return (help shown, or a usage error).
int parseOptions(const std::vector<std::string>& args, Options& o, std::ostream& out,
                 std::ostream& err) {
    std::vector<std::string> words;
    splitArguments(args, words, o.actionWords);
    CLI::App app(kDescription, kTool);
    qcli::setup(app);
    app.footer("Exit status: 0 closed with OK, 1 the sheet failed, an action was refused or\n"
               "a PNG could not be written, 2 bad usage, 3 cancelled (nothing written).");
    app.add_option("--root", o.root,
                   "the system root (default $QOVA_ROOT, else ./qova-root);\n"
                   "a printer is installed in it on first use")
        ->type_name("DIR");
    app.add_option("--printer", o.printer, "the printer (default \"Qova XL\")")->type_name("NAME");
    app.add_flag("--device", o.device,
                 "the printer's properties (the printer sheet) in place of the\n"
                 "document properties");
    app.add_option("--devmode", o.devmodeIn,
                   "the DEVMODE the document sheet starts from, as an application's\n"
                   "(one record, as -o writes it)")
        ->type_name("IN");
    app.add_option("-o", o.output,
                   "write the document sheet's DEVMODE to OUT when it closed with OK")
        ->type_name("OUT");
    app.add_option("--script", o.script, "actions from FILE, one a line")->type_name("FILE");
    app.add_option("--snapshots", o.snapshots,
                   "the snapshot directory (made when missing), and a PNG of\n"
                   "the window after each action into it (see SNAPSHOTS)")
        ->type_name("DIR");
    std::vector<std::string> actions;
    app.add_option("ACTION", actions, "what the user does (see above)")->type_name("");
    if (int status = qcli::parse(app, words, out, err); status != qcli::kGoOn) return status;
    // count() tells an option given with an empty value from an absent one. The rest of the run
    // treats an empty string as absent, so an empty value must be refused here.
    if (app.count("--root") && o.root.empty()) return usageError("--root needs a directory", err);
    if (o.printer.empty()) return usageError("the printer needs a name", err);
    if (app.count("--devmode") && o.devmodeIn.empty())
        return usageError("--devmode needs a file", err);
    if (app.count("-o") && o.output.empty()) return usageError("-o needs a file", err);
    if (app.count("--script") && o.script.empty()) return usageError("--script needs a file", err);
    if (app.count("--snapshots") && o.snapshots.empty())
        return usageError("--snapshots needs a directory", err);
    // The printer sheet stores its settings with the printer, so there is no DEVMODE to start from
    // or write.
    if (o.device && (!o.devmodeIn.empty() || !o.output.empty()))
        return usageError("--device opens the printer sheet, which keeps its settings with the "
                          "printer: it takes no --devmode or -o",
                          err);
    return qcli::kGoOn;
}

// Reads at most one byte more than kScriptBytesMost, so parseScript can tell a file over the limit
// from one exactly at it. With a limit of N, a file of N+5 bytes arrives as N+1 bytes and is
// rejected there.
bool readScript(const std::string& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "--script: " + path + " cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    text.resize(kScriptBytesMost + 1);
    in.read(text.data(), (std::streamsize)text.size());
    // A short read sets eof and fail, which is the normal end of a file; only bad() means the read
    // itself failed.
    if (in.bad()) {
        error = "--script: " + path + " cannot be read";
        return false;
    }
    // gcount is the number of bytes actually read, so the text shrinks to the file's size.
    text.resize((size_t)in.gcount());
    return true;
}

// Owns a printer handle and closes it on scope exit, so each early return in Run releases it.
struct Printer {
    HANDLE handle = nullptr;
    ~Printer() {
        if (handle) ClosePrinter(handle);
    }
    // With the most access the stand-in's user has: everything for an
    // administrator, else use.
    bool open(const std::u16string& name, bool all) {
        // OpenPrinterW takes a non-const name pointer, hence the copy.
        std::u16string n = name;
        PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
        PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
        // Asks for full access only when `all` is set and falls back to use access when that is
        // refused. openChoices and documentSheet ask for use only.
        if (all && OpenPrinterW(n.data(), &handle, &full)) return true;
        return OpenPrinterW(n.data(), &handle, &use);
    }
};

// State shared by the two sheet paths. runTool sets root, printer, ui and snapshots before calling
// either method. ui may be swapped for the library named in context.interfaceLibrary.
struct Run {
    const Options& o;
    const Context& context;
    std::ostream& out;
    std::ostream& err;
    std::string root;
    std::u16string printer;
    std::unique_ptr<qinst::UiModule> ui;
    Snapshots snapshots;

    // Returns kJobFailed, so callers can write `return fail(...)`.
    int fail(const std::string& message) {
        err << kTool << ": " << message << "\n";
        return qp::kJobFailed;
    }

    // The printer's device data and data, with the resources beside its
    // interface for the option names.
    bool openChoices(qp::PrinterChoices& choices, std::string& error) {
        Printer p;
        std::u16string uiPath;
        // Short-circuit: GetLastError reports whichever of the two calls failed.
        if (!p.open(printer, false) || !qinst::interfacePath(p.handle, uiPath)) {
            error = "cannot open the printer (" + qp::errorText(GetLastError()) + ")";
            return false;
        }
        return choices.open(p.handle, qinst::resourcesBeside(uiPath), error);
    }

    // Maps the sheet's answer and the User's state to a line and a status. IDOK with no refused
    // action gives "closed: OK" and kPrinted. IDCANCEL, or IDOK after an action was refused, gives
    // "closed: cancelled": status 1 when stopped, else kCancelled (3). Anything else, such as the
    // -1 printerSheet uses when the sheet did not run, is "failed" with the reason. user.finish()
    // runs before any line is printed.
    int closing(User& user, int answer, const std::string& failure) {
        user.finish();
        if (answer == IDOK && !user.stopped()) {
            out << "closed: OK\n";
            return qp::kPrinted;
        }
        if (answer == IDCANCEL || (answer == IDOK && user.stopped())) {
            out << "closed: cancelled\n";
            return user.stopped() ? qp::kJobFailed : kCancelled;
        }
        out << "closed: failed (" << failure << ")\n";
        return qp::kJobFailed;
    }

    void printChanges(const std::vector<std::string>& lines) {
        if (lines.empty()) out << "changed nothing\n";
        for (const std::string& line : lines)
            out << "changed " << line << "\n";
    }

    // Makes three calls into the interface: one with no buffers for the size, one for the starting
    // record, and one that shows the sheet. The size must equal sizeof(VrmDevmode), because start
    // and result are VrmDevmode buffers that the later calls fill.
    int documentSheet(std::vector<Action> actions, std::vector<BYTE> input) {
        Printer p;
        if (!p.open(printer, false))
            return fail("cannot open the printer (" + qp::errorText(GetLastError()) + ")");
        std::u16string name = printer;
        const LONG size =
            ui->DrvDocumentProperties(nullptr, p.handle, name.data(), nullptr, nullptr, 0);
        if (size != (LONG)sizeof(VrmDevmode))
            return fail("the document properties give a DEVMODE of " + std::to_string(size) +
                        " bytes");
        // With no --devmode, no input buffer is passed, so the interface starts from the printer's
        // defaults.
        DEVMODEW* in = input.empty() ? nullptr : (DEVMODEW*)input.data();
        const DWORD inFlag = in ? DM_IN_BUFFER : 0;
        // What the sheet starts from: the application's DEVMODE as the
        // interface merges and checks it, or the printer's defaults.
        VrmDevmode start{};
        if (ui->DrvDocumentProperties(nullptr, p.handle, name.data(), (DEVMODEW*)&start, in,
                                      DM_OUT_BUFFER | inFlag) != IDOK)
            return fail(std::string(in ? "the document properties refused the DEVMODE of --devmode"
                                       : "the document properties gave no DEVMODE") +
                        " (" + qp::errorText(GetLastError()) + ")");
        // Created before the sheet opens, so an output path that cannot be made fails before any
        // action runs. keep is called only after the record is written.
        qp::JobOutput file;
        std::string error;
        if (!o.output.empty() && !file.create(absolutePath(o.output), error)) return fail(error);

        VrmDevmode result{};
        User user(std::move(actions), snapshots, out, err);
        user.start();
        // Cleared so that `why` reflects only what the sheet call set. errorText of 0 then
        // describes a failure that set no error.
        SetLastError(0);
        const LONG answer =
            ui->DrvDocumentProperties(nullptr, p.handle, name.data(), (DEVMODEW*)&result, in,
                                      DM_IN_PROMPT | DM_OUT_BUFFER | inFlag);
        const DWORD why = GetLastError();
        const int status = closing(user, answer, qp::errorText(why));
        // A cancel or failure stops here: nothing is compared and nothing is written.
        if (status != qp::kPrinted) {
            if (user.stopped()) err << kTool << ": nothing is written\n";
            return status;
        }
        qp::PrinterChoices choices;
        if (!openChoices(choices, error)) return fail(error);
        // What the sheet's Apply makes of the record it started from is the
        // sheet's own doing, not the user's.
        VrmDevmode ruled = start;
        PrinterDataBlock data = choices.printerData();
        if (!cdmApplyConversions(choices.handle(), p.handle, &ruled, &data)) ruled = start;
        const SheetChanges changes = devmodeChanges(choices, start, ruled, result);
        for (const std::string& line : changes.bySheet)
            out << "set by the sheet: " << line << "\n";
        printChanges(changes.byUser);
        if (o.output.empty()) return qp::kPrinted;
        // Writes the raw record and replaces any existing file. The stream is checked after close,
        // so a failed write or close counts. When keep left no message, a generic one is used.
        std::ofstream f(file.path(), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(&result), sizeof result);
        f.close();
        if (!f || !file.keep(error))
            return fail(error.empty() ? o.output + " could not be written" : error);
        err << kTool << ": the DEVMODE is written to " << o.output << "\n";
        return qp::kPrinted;
    }

    // The printer data is read first, in a scope, so its PrinterChoices is destroyed before the
    // sheet opens. The printer is then opened with full access where the user has it.
    int printerSheet(std::vector<Action> actions) {
        std::string error;
        PrinterDataBlock before{};
        {
            qp::PrinterChoices choices;
            if (!openChoices(choices, error)) return fail(error);
            before = choices.printerData();
        }
        Printer p;
        if (!p.open(printer, true))
            return fail("cannot open the printer (" + qp::errorText(GetLastError()) + ")");
        User user(std::move(actions), snapshots, out, err);
        user.start();
        SetLastError(0);
        const BOOL shown = ui->PrinterProperties(nullptr, p.handle);
        const DWORD why = GetLastError();
        // The entry answers whether the sheet ran; how it closed is what
        // the user did.
        const int answer = !shown ? -1
                           : user.closed() == Closed::kOk || user.closed() == Closed::kByInterface
                               ? IDOK
                               : IDCANCEL;
        const int status = closing(user, answer, qp::errorText(why));
        if (status != qp::kPrinted) return status;
        qp::PrinterChoices choices;
        if (!openChoices(choices, error)) return fail(error);
        // The same printer's data after the sheet, compared with `before`.
        printChanges(printerDataChanges(choices, before, choices.printerData()));
        return qp::kPrinted;
    }
};

// Every usage error (options, script, action words, --devmode file) is found before anything on
// disk is touched.
int runTool(const std::vector<std::string>& args, const Context& context, std::ostream& out,
            std::ostream& err) {
    Options o;
    if (int status = parseOptions(args, o, out, err); status != qcli::kGoOn) return status;
    std::string error;
    std::vector<Action> actions;
    if (!o.script.empty()) {
        std::string text;
        if (!readScript(o.script, text, error)) return usageError(error, err);
        // parseScript's message gets the script's path in front; readScript's already names it.
        if (!parseScript(text, actions, error)) return usageError(o.script + ": " + error, err);
    }
    // parseWords appends, so the script's actions run before those of the command line.
    if (!parseWords(o.actionWords, actions, error)) return usageError(error, err);
    std::vector<BYTE> input;
    if (!o.devmodeIn.empty() && !qp::readDevmodeFile(o.devmodeIn, input, error))
        return usageError("--devmode: " + error, err);

    // The snapshot directory is set up here; root, printer and ui are filled below.
    Run run{o, context, out, err, {}, {}, {}, {}};
    // The snapshot directory, made when missing, before anything is opened.
    run.snapshots.each = !o.snapshots.empty();
    run.snapshots.dir = absolutePath(o.snapshots.empty() ? "." : o.snapshots);
    // Trims trailing slashes but keeps a lone "/": "/tmp/s/" becomes "/tmp/s".
    while (run.snapshots.dir.size() > 1 && run.snapshots.dir.back() == '/')
        run.snapshots.dir.pop_back();
    if (run.snapshots.each) {
        std::error_code made;
        fs::create_directories(run.snapshots.dir, made);
        // is_directory also catches an existing file of that name.
        if (made || !fs::is_directory(run.snapshots.dir, made))
            return run.fail("--snapshots: cannot make the directory " + run.snapshots.dir +
                            (made ? " (" + made.message() + ")" : std::string()));
    }
    // The root is set before readyPrinter, so installation and loading happen inside it.
    run.root = absolutePath(o.root.empty() ? Standin_GetSystemRoot() : o.root);
    std::error_code ec;
    fs::create_directories(run.root, ec);
    if (ec) return run.fail("cannot create the system root " + run.root);
    Standin_SetSystemRoot(run.root.c_str());
    run.printer = qinst::toWide(o.printer);
    bool installed = false;
    run.ui = qinst::readyPrinter(qinst::PrinterSetup{context.buildDir, run.root, run.printer,
                                                     o.printer == qp::kDefaultPrinter},
                                 installed, error);
    // The reset report is printed even when readyPrinter failed, ahead of that failure's message.
    if (const std::string reset = qinst::storeResetReport(); !reset.empty())
        err << kTool << ": " << reset << "\n";
    if (!run.ui) return run.fail(error);
    if (installed)
        err << kTool << ": installed the printer \"" << o.printer << "\" in " << run.root << "\n";
    // The printer is readied through its own interface first; only the module used for the sheets
    // is replaced.
    if (!context.interfaceLibrary.empty()) {
        run.ui = std::make_unique<qinst::UiModule>(qinst::toWide(context.interfaceLibrary));
        if (!run.ui->ready())
            return run.fail(run.ui->missing()
                                ? std::string("the user interface does not export ") +
                                      run.ui->missing()
                                : "cannot load the user interface " + context.interfaceLibrary);
    }
    const int status = o.device ? run.printerSheet(std::move(actions))
                                : run.documentSheet(std::move(actions), std::move(input));
    // The module is released before the status returns.
    run.ui.reset();
    return status;
}

} // namespace

// Only allocation failure is caught and turned into kJobFailed; any other exception propagates to
// the caller.
int run(const std::vector<std::string>& args, const Context& context, std::ostream& out,
        std::ostream& err) {
    try {
        return runTool(args, context, out, err);
    } catch (const std::bad_alloc&) {
        err << kTool << ": out of memory\n";
        return qp::kJobFailed;
    }
}

} // namespace qprops
