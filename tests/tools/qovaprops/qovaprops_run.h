// qovaprops run as a library on a fresh system root, on the fake interface
// library's test sheets (or on the printer's own interface): its exit
// status, what it printed, and the DEVMODE it wrote.
#pragma once

#include "qovaprops.h"
#include "test_support.h"

#include "standin/kernel32.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace qt {

struct PropsRun {
    int status = -1;
    std::string out, err;
    // The lines of `out` that start with `prefix`.
    std::vector<std::string> lines(const std::string& prefix) const {
        std::vector<std::string> found;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }
    // The one line that starts with `prefix`, or "" (none or more than one).
    std::string line(const std::string& prefix) const {
        std::vector<std::string> found = lines(prefix);
        return found.size() == 1 ? found[0] : std::string();
    }
};

class QovapropsRun {
  public:
    ~QovapropsRun() { Standin_SetSystemRoot(nullptr); }

    std::string root() const { return dir_.file("root"); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    std::string fakeInterface() const { return build_ + "/lib/libqova_fake_ui.so"; }

    // The arguments after --root; on the fake sheets unless `own`.
    PropsRun run(std::vector<std::string> args, bool own = false) const {
        args.insert(args.begin(), {"--root", root()});
        std::ostringstream out, err;
        PropsRun r;
        r.status = qprops::run(args, qprops::Context{build_, own ? "" : fakeInterface()}, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    std::string script(const std::string& text, const std::string& name = "actions.txt") const {
        writeFile(dir_.file(name), std::vector<uint8_t>(text.begin(), text.end()));
        return dir_.file(name);
    }

  private:
    TempDir dir_;
    // As the test started, for runs in another current directory.
    std::string build_ =
        std::filesystem::weakly_canonical(std::filesystem::absolute(buildDir())).string();
};

} // namespace qt
