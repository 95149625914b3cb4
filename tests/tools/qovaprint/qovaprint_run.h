// qovaprint run as a library on a fresh system root: its exit status, what it
// printed, and the job it wrote, read with the dumper.
#pragma once

#include "qovaprint.h"
#include "test_support.h"
#include "xldump.h"

#include "standin/kernel32.h"

#include <sstream>
#include <string>
#include <vector>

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

} // namespace qt
