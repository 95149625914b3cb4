// qovaprint run as a library on a fresh system root: its exit status, what it
// printed, and the job it wrote, read with the dumper.
#pragma once

#include "qovaprint.h"
#include "test_support.h"
#include "xldump.h"

#include "standin/kernel32.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace qt {

struct Printed {
    int status = -1;
    std::string out, err;
};

class QovaprintRun {
  public:
    ~QovaprintRun() { Standin_SetSystemRoot(nullptr); }

    std::string root() const { return dir_.file("root"); }
    std::string output() const { return dir_.file("job.prn"); }
    std::string input(const std::string& text, const std::string& name = "doc.txt") const {
        writeFile(dir_.file(name), std::vector<uint8_t>(text.begin(), text.end()));
        return dir_.file(name);
    }
    std::string letter() const { return sourceDir() + "/samples/letter.txt"; }

    // The arguments as given; `withRoot` puts --root and -o of this run first.
    Printed run(std::vector<std::string> args, bool withRoot = true, bool terminal = false) const {
        if (withRoot) args.insert(args.begin(), {"--root", root(), "-o", output()});
        std::ostringstream out, err;
        Printed p;
        p.status = qp::run(args, qp::Context{buildDir(), terminal}, out, err);
        p.out = out.str();
        p.err = err.str();
        return p;
    }
    xld::Dump job(xld::Mode mode = xld::Mode::Auto) const {
        return xld::parse(readFile(output()), mode);
    }

  private:
    TempDir dir_;
};

// TMPDIR set to a fresh folder of the test's own while it lives, so that the
// temporary job of a run to standard output is made there and nowhere else;
// the folder is watched, so that the test sees what was made in it.
class OwnTmpdir {
  public:
    OwnTmpdir() : watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (watch_ >= 0) ::inotify_add_watch(watch_, dir_.path().c_str(), IN_CREATE);
        if (const char* old = std::getenv("TMPDIR")) saved_ = old;
        ::setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    ~OwnTmpdir() {
        if (saved_)
            ::setenv("TMPDIR", saved_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        if (watch_ >= 0) ::close(watch_);
    }
    OwnTmpdir(const OwnTmpdir&) = delete;
    OwnTmpdir& operator=(const OwnTmpdir&) = delete;
    const std::string& path() const { return dir_.path(); }
    // The names made in the folder since the last call.
    std::vector<std::string> made() const {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while (watch_ >= 0 && (n = ::read(watch_, buffer, sizeof buffer)) > 0)
            for (const char* at = buffer; at < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(at);
                if (e->len) names.emplace_back(e->name);
                at += sizeof *e + e->len;
            }
        return names;
    }

  private:
    TempDir dir_;
    int watch_;
    std::optional<std::string> saved_;
};

} // namespace qt
