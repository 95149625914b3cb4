#include "qovaprint.h"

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
#include <memory>

namespace fs = std::filesystem;

namespace qp {
namespace {

int usageError(std::ostream& err, const std::string& message) {
    return qcli::usageError("qovaprint", message, err);
}

// An absolute path without "." or ".." components, as the port wants it.
std::string absolutePath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return (ec ? fs::path(path) : p).lexically_normal().string();
}

// The document of the input, read and decoded whole before anything is
// installed or written; null with a message for input that cannot print.
std::unique_ptr<Document> openDocument(const Options& options, std::ostream& err,
                                       std::string& error) {
    if (options.testPage) return std::make_unique<TestPage>();
    Input input;
    if (!readInput(options.input, input, error)) return nullptr;
    std::string why;
    switch (input.kind) {
    case InputKind::kText: {
        TextSource source;
        if (decodeText(input.bytes, source, why))
            return std::make_unique<TextDocument>(std::move(source), qinst::toWide(options.font),
                                                  options.fontSize);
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
        if (decodeJpeg(input.bytes, picture, why))
            return std::make_unique<PictureDocument>(
                std::move(picture), options.passJpeg ? std::move(input.bytes) : std::string(), err);
        break;
    }
    }
    error = options.input + ": " + why;
    return nullptr;
}

} // namespace

int run(const std::vector<std::string>& args, const Context& context, std::ostream& out,
        std::ostream& err) {
    Options options;
    if (int status = parseOptions(args, options, out, err); status != qcli::kGoOn) return status;
    std::string error;
    JobRequest request;
    for (const std::string& text : options.sets) {
        Setting s;
        if (!parseSetting(text, s, error)) return usageError(err, error);
        request.settings.push_back(std::move(s));
    }
    const bool listing = options.listSettings || options.showSettings;
    std::unique_ptr<Document> document;
    if (!listing && !(document = openDocument(options, err, error))) {
        err << "qovaprint: " << error << "\n";
        return kJobFailed;
    }

    request.buildDir = context.buildDir;
    request.root = absolutePath(options.root.empty() ? Standin_GetSystemRoot() : options.root);
    std::error_code ec;
    fs::create_directories(request.root, ec);
    if (ec) {
        err << "qovaprint: cannot create the system root " << request.root << "\n";
        return kJobFailed;
    }
    Standin_SetSystemRoot(request.root.c_str());
    request.printer = qinst::toWide(options.printer);
    request.install = options.printer == kDefaultPrinter;
    if (listing) return showSettings(request, options.showSettings, out, err);
    request.output = absolutePath(options.output);
    request.doc = qinst::toWide(!options.doc.empty() ? options.doc
                                : options.testPage   ? std::string("Test page")
                                                     : fs::path(options.input).filename().string());
    request.document = document.get();
    request.progress = context.terminal;
    return printJob(request, err).status;
}

} // namespace qp
