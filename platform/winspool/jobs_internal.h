// The job path of the spooler stand-in: job records, the printers' port
// settings, the port writer and the hand-off to the user-mode driver.
#pragma once

#include "spool_internal.h"

#include "win/spooljob.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "standin/winspool.h"

namespace spool {

struct Faults {
    LONG failCall = -1;
    LONG shortCall = -1;
    DWORD shortBytes = 0;
    DWORD maxPerCall = 0;
    DWORD error = ERROR_WRITE_FAULT;
};

// Decides, write by write, how much a faulty sink takes. Once a write has
// failed every later one fails with the same error.
class FaultState {
  public:
    FaultState() = default;
    explicit FaultState(const Faults& f) : f_(f) {}
    // False: this write fails with `error`. Else `take` bytes (at most n) go in.
    bool next(DWORD n, DWORD& take, DWORD& error);
    bool failed() const { return failed_; }

  private:
    Faults f_;
    LONG calls_ = 0;
    bool failed_ = false;
};

struct PortConfig {
    DWORD kind = STANDIN_PORT_MEMORY;
    std::u16string path;
    Faults port;
    Faults spool;
    // The pieces the despooler hands a user-mode driver: what a spooler
    // reads from its spool file at a time.
    DWORD chunk = 65536;
};
// The settings of a printer of the current root (defaults when none are set).
PortConfig portConfig(const std::u16string& printer);
// Held while a job prints to a file port, so that jobs to one file follow
// each other.
std::shared_ptr<std::mutex> filePortLock(const std::u16string& printer);

struct Job {
    DWORD id = 0;
    std::u16string printer;
    std::u16string document;
    std::u16string user;
    std::u16string machine;
    std::string root;
    SYSTEMTIME submitted{};

    std::mutex m; // everything below
    std::vector<BYTE> spooled;
    FaultState spoolFaults;
    DWORD status = JOB_STATUS_SPOOLING;
    DWORD error = 0;
    bool userMode = false;
    // The port while the job prints. A file port gathers small writes in
    // portBuffer and writes it whole; portBytes counts what reached the file
    // (or the memory port).
    FaultState portFaults;
    bool portOpen = false;
    int portFd = -1;
    std::vector<BYTE> portBuffer;
    std::vector<BYTE> portData;
    ULONGLONG portBytes = 0;

    std::atomic<bool> cancel{false};
};

std::shared_ptr<Job> findJob(DWORD id);

// The port half of a printing job. Sets the last error on failure.
bool openPort(Job& job, const PortConfig& config);
bool portWrite(Job& job, const BYTE* bytes, DWORD n, DWORD* written);
// Writes what the file port still gathers (a failure fails the job) and
// closes the port.
void closePort(Job& job);

// Prints an ended job: through the user-mode driver or straight to the port.
void despool(const std::shared_ptr<Job>& job);

} // namespace spool
