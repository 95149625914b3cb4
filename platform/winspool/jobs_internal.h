// The job path of the spooler stand-in: job records, the printers' port
// settings, the port writer and the hand-off to the user-mode driver.
#pragma once

#include "spool_internal.h"

#include "win/spooljob.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
    // The spooled data: a spool file that grows while the document is open.
    // spoolBytes counts what the application wrote, spoolFlushed what is in
    // the file (the rest waits in spoolPending). The despooler waits on
    // spoolMore for a whole chunk, the end of the document or a cancel.
    std::string spoolPath;
    int spoolFd = -1;
    std::vector<BYTE> spoolPending;
    ULONGLONG spoolBytes = 0;
    ULONGLONG spoolFlushed = 0;
    bool spoolEnded = false;
    std::condition_variable spoolMore;
    // Runs the printing while the application still writes ("print while
    // spooling"); joined when the document ends or is aborted.
    std::thread despooler;
    FaultState spoolFaults;
    DWORD status = JOB_STATUS_SPOOLING;
    bool printed = false; // the despooler has finished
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

// The job's spool file (spoolfile.cpp). Open makes a fresh file in the root's
// spool folder and sets the last error on failure; the others are called
// with the job's lock held, except readSpool, which takes it.
bool openSpoolFile(Job& job);
bool appendSpool(Job& job, const BYTE* bytes, size_t n, DWORD& error);
// No more data: what is gathered goes to the file and the despooler is told.
void endSpool(Job& job);
// Up to `chunk` bytes from `offset`, once a whole chunk is in the file or the
// document has ended; 0 at the end or after a cancel.
size_t readSpool(Job& job, ULONGLONG offset, BYTE* buffer, size_t chunk);
// The whole spooled data.
bool copySpool(Job& job, std::vector<BYTE>& out);
// The file's handle goes (the file stays, readable by name); closeSpoolFile
// also deletes the file.
void releaseSpoolHandle(Job& job);
void closeSpoolFile(Job& job);

// The port half of a printing job. Sets the last error on failure.
bool openPort(Job& job, const PortConfig& config);
bool portWrite(Job& job, const BYTE* bytes, DWORD n, DWORD* written);
// Writes what the file port still gathers (a failure fails the job) and
// closes the port.
void closePort(Job& job);

// Prints an ended job: through the user-mode driver or straight to the port.
void despool(const std::shared_ptr<Job>& job);

} // namespace spool
