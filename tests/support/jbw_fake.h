// The fake document-monitor clients of the suites (built from
// tests/common/fakes/): the test's own hold on one, so that what it recorded
// outlives the loader's loads and frees, its controls, and its registration
// on the stand-in machine.
#pragma once

#include "win/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qt {

// The build's fake client library of that name ("jbwfake", "jbwfake_v3",
// "jbwfake_min", "jbwfake_nodest").
std::string jbwFakePath(const char* name);

class JbwFake {
  public:
    // Loads the library and resets it.
    explicit JbwFake(const char* name = "jbwfake");
    ~JbwFake();
    JbwFake(const JbwFake&) = delete;
    JbwFake& operator=(const JbwFake&) = delete;

    HMODULE module() const { return module_; }
    void reset() const;
    // The entry point of that name answers 0 (null) from now on.
    void failAt(const char* entry) const;
    void setClientId(const std::string& id) const;
    void setJobId(const std::string& id) const;
    // Job ids are the number of the session.
    void numberJobIds() const;
    // Sessions opened and not yet ended.
    int live() const;
    // The calls so far, "name;name;...".
    std::string calls() const;
    // How often the call log holds `entry`.
    int callsOf(const std::string& entry) const;
    // The job records handed over, in order; `kind` 4 for the version-4
    // record, 3 for the older one.
    struct Record {
        int kind = 0;
        std::vector<uint8_t> bytes;
    };
    std::vector<Record> records() const;

  private:
    HMODULE module_;
};

// Registers a client library and the monitor program, and makes the
// monitor program's file.
void jbwInstall(const std::string& library,
                const std::u16string& monitor = u"C:\\WINDOWS\\jobwatch.exe");
// Sets a REG_SZ value of the client's key (null: its default value).
void jbwSetValue(const char16_t* name, const std::u16string& value);
// Removes the client's key.
void jbwUninstall();

} // namespace qt
