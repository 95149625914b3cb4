#include "qova_cli.h"

#include <algorithm>

namespace qcli {
namespace {

bool looksLikeOption(const std::string& a) {
    return a.size() > 1 && a[0] == '-';
}

// CLI11's own texts name its internals; the tools speak of options and
// arguments as their usage lines do.
std::string describe(const CLI::App& app, const std::vector<std::string>& args,
                     const CLI::ParseError& e) {
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
        std::vector<std::string> extra = app.remaining();
        for (const std::string& a : extra)
            if (looksLikeOption(a)) return "unknown option " + a;
        if (!extra.empty()) return "unexpected argument " + extra.front();
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        // The option whose value is missing: the last one given, followed by
        // nothing or by another option.
        for (size_t i = args.size(); i-- > 0;) {
            const CLI::Option* o = app.get_option_no_throw(args[i]);
            if (o && o->get_type_size() > 0 &&
                (i + 1 == args.size() || looksLikeOption(args[i + 1])))
                return "option " + args[i] + " needs a value";
        }
    }
    return e.what();
}

// Each positional of the tools takes one value; one that has a default may
// be left out. (qovaprint collects its inputs in a list only to name a
// second one as such.)
class Formatter : public CLI::Formatter {
  public:
    std::string make_option_usage(const CLI::Option* opt) const override {
        std::string name = make_option_name(opt, true);
        return opt->get_default_str().empty() ? name : "[" + name + "]";
    }
};

} // namespace

void setup(CLI::App& app) {
    app.formatter(std::make_shared<Formatter>());
    app.set_help_flag("-h,--help", "show this text and exit");
    app.set_version_flag("--version", app.get_name() + " (qova) " QOVA_VERSION,
                         "show the version and exit");
    app.allow_extras(false);
}

int usageError(const std::string& tool, const std::string& message, std::ostream& err) {
    err << tool << ": " << message << "\n"
        << "Try " << tool << " --help.\n";
    return kBadUsage;
}

int parse(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
          std::ostream& err) {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        return usageError(app, describe(app, args, e), err);
    }
    return kGoOn;
}

int parse(CLI::App& app, int argc, char** argv, std::ostream& out, std::ostream& err) {
    return parse(app, std::vector<std::string>(argv + std::min(argc, 1), argv + argc), out, err);
}

} // namespace qcli
