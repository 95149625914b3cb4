/*
 * Runs one qovaprint job. run turns an allocation failure into a failed job; runJob does the work.
 * runJob parses the options and each --set setting, reads an optional DEVMODE file, and opens the
 * document before the system root is touched, so input that cannot print fails without installing
 * anything. It then creates and selects the system root, fills a JobRequest and passes it to
 * printJob, or to showSettings when only listing. The exit status comes from parseOptions,
 * usageError, kPrinted or kJobFailed.
 */
#include "qovaprint.h"

#include "qp_devmode_file.h"
#include "qp_input.h"
#include "qp_job.h"
#include "qp_options.h"
#include "qp_picture_doc.h"
#include "qp_settings.h"
#include "qp_test_page.h"
#include "qp_text_doc.h"

#include "qova_cli.h"
#include "wide_text.h"

#include "standin/kernel32.h"

#include <filesystem>
#include <new>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace qp {
namespace {

int usageError(std::ostream& err, const std::string& message) {
    return qcli::usageError("qovaprint", message, err);
}

// An absolute path without "." or ".." components, as the port wants it.
std::string absolutePath(const std::string& path) {
    // When fs::absolute fails, the path as given is normalised instead. For example, "a/./b/../c"
    // becomes "a/c", prefixed with the working directory when absolute succeeds.
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return (ec ? fs::path(path) : p).lexically_normal().string();
}

// The document of the input, read and decoded whole before anything is
// installed or written; null with a message for input that cannot print.
// An input without a byte sets `empty` and gives no document.
std::unique_ptr<Document> openDocument(const Options& options, std::istream& in, std::ostream& err,
                                       bool& empty, std::string& error) {
    empty = false;
    // The test page needs no input, so nothing is read.
    if (options.testPage) return std::make_unique<TestPage>();
    Input input;
    if (!readInput(options.input, in, input, error)) return nullptr;
    std::string why;
    switch (input.kind) {
    case InputKind::kText: {
        auto text = std::make_unique<TextDocument>(options.input, qinst::toWide(options.font),
                                                   options.fontSize, err, std::move(input.bytes));
        // A failed check leaves its reason in `why` and breaks to the common message. An empty
        // text after a good check sets `empty` instead.
        if (text->check(why)) {
            if (!text->empty()) return text;
            empty = true;
            return nullptr;
        }
        break;
    }
    case InputKind::kPng: {
        Picture picture;
        if (decodePng(input.bytes, picture, why))
            return std::make_unique<PictureDocument>(std::move(picture), std::string(), err);
        break;
    }
    case InputKind::kJpeg: {
        Picture picture;
        // The JPEG's own bytes travel with the picture only under passJpeg; a PNG never carries
        // its bytes.
        if (decodeJpeg(input.bytes, picture, why))
            return std::make_unique<PictureDocument>(
                std::move(picture), options.passJpeg ? std::move(input.bytes) : std::string(), err);
        break;
    }
    }
    // Each failing case reaches this point with `why` set by the check or the decoder.
    error = options.input + ": " + why;
    return nullptr;
}

int runJob(const std::vector<std::string>& args, const Context& context, std::ostream& out,
           std::ostream& err) {
    Options options;
    // Anything but kGoOn, such as help shown or bad usage, ends the run at once with that status.
    if (int status = parseOptions(args, options, out, err); status != qcli::kGoOn) return status;
    std::string error;
    JobRequest request;
    for (const std::string& text : options.sets) {
        Setting s;
        if (!parseSetting(text, s, error)) return usageError(err, error);
        request.settings.push_back(std::move(s));
    }
    if (!options.devmode.empty() && !readDevmodeFile(options.devmode, request.devmode, error))
        return usageError(err, "--devmode: " + error);
    // Listing or showing settings prints no document, so no input is read.
    const bool listing = options.listSettings || options.showSettings;
    std::unique_ptr<Document> document;
    std::istringstream noInput;
    bool empty = false;
    // Without a context stream, the empty istringstream stands in, so the input "-" reads no
    // bytes.
    if (!listing && !(document = openDocument(options, context.in ? *context.in : noInput, err,
                                              empty, error))) {
        // A blank sheet wastes paper.
        if (empty) {
            err << "qovaprint: the input is empty: nothing to print\n";
            return kPrinted;
        }
        err << "qovaprint: " << error << "\n";
        return kJobFailed;
    }

    request.buildDir = context.buildDir;
    // The root comes from the options, or else from the current system root, and is made absolute
    // so that later paths do not depend on the working directory.
    request.root = absolutePath(options.root.empty() ? Standin_GetSystemRoot() : options.root);
    std::error_code ec;
    fs::create_directories(request.root, ec);
    if (ec) {
        err << "qovaprint: cannot create the system root " << request.root << "\n";
        return kJobFailed;
    }
    // The root is selected only after it exists, so later registry and file calls use it.
    Standin_SetSystemRoot(request.root.c_str());
    request.printer = qinst::toWide(options.printer);
    // Only the default printer name may be added to a root that lacks it.
    request.install = options.printer == kDefaultPrinter;
    if (listing) return showSettings(request, options.showSettings, out, err);
    const bool toStdout = options.output == kStandardStream;
    // "-" stays as it is and sends the job to `out`; any other output becomes an absolute path.
    request.output = toStdout ? options.output : absolutePath(options.output);
    request.stdOut = toStdout ? &out : nullptr;
    request.pages = options.pages;
    // The document name is --doc when given, else "Test page", else "Standard input", else the
    // input's file name. For example, "/tmp/notes.txt" gives "notes.txt".
    request.doc = qinst::toWide(!options.doc.empty() ? options.doc
                                : options.testPage   ? std::string("Test page")
                                : options.input == kStandardStream
                                    ? std::string("Standard input")
                                    : fs::path(options.input).filename().string());
    // The request only borrows the document; `document` owns it until printJob has returned.
    request.document = document.get();
    request.progress = context.terminal;
    return printJob(request, err).status;
}

} // namespace

int run(const std::vector<std::string>& args, const Context& context, std::ostream& out,
        std::ostream& err) {
    // Memory that cannot be had fails the job like any other failure.
    try {
        return runJob(args, context, out, err);
    } catch (const std::bad_alloc&) {
        err << "qovaprint: out of memory\n";
        return kJobFailed;
    }
}

} // namespace qp
