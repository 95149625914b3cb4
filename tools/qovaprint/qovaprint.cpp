#include "qovaprint.h"

#include "qp_input.h"
#include "qp_job.h"
#include "qp_options.h"
#include "qp_settings.h"

#include "qova_cli.h"
#include "wide_text.h"

#include "standin/kernel32.h"

#include <filesystem>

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
    std::string text;
    if (!listing && !readInput(options.input, text, error)) return usageError(err, error);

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
    if (listing) return showSettings(request, options.showSettings, out, err);
    request.output = absolutePath(options.output);
    request.doc = qinst::toWide(options.doc.empty() ? fs::path(options.input).filename().string()
                                                    : options.doc);
    request.pages = pageCount(text);
    request.progress = context.terminal;
    return printJob(request, err).status;
}

} // namespace qp
