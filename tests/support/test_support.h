// Helpers shared by the test suites: temporary system roots, wide strings,
// fixture files compiled from model descriptions.
#pragma once

#include "win/types.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace qt {

// UTF-8 <-> UTF-16 for assertions and arguments.
std::u16string W(const std::string& utf8);
std::string U8(const std::u16string& wide);
std::string U8(const WCHAR* wide);

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);

// The stand-in's machine on a fresh, empty system root whose registry is read
// from there, for as long as the object lives; then the default root again.
class FreshMachine {
  public:
    FreshMachine();
    ~FreshMachine();
    FreshMachine(const FreshMachine&) = delete;
    FreshMachine& operator=(const FreshMachine&) = delete;
    const TempDir& root() const { return dir_; }

  private:
    TempDir dir_;
};

// The stand-in's clock fixed at a local time (UTC bias 0) and tick count
// for as long as the object lives.
class FixedClock {
  public:
    FixedClock(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second,
               DWORD tick = 0);
    ~FixedClock();
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

// The source tree and the build tree (for the compiled default model).
std::string sourceDir();
std::string buildDir();

// A TrueType substitution table from its strings, the final empty string
// added.
inline std::u16string substTable(std::initializer_list<std::u16string> strings) {
    std::u16string t;
    for (const auto& s : strings) {
        t += s;
        t.push_back(0);
    }
    t.push_back(0);
    return t;
}

} // namespace qt
