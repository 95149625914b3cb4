// Shared helpers of the spooler stand-in. Printers, drivers, printer data and
// forms live in the registry, where Windows keeps them; the spooler reaches
// them with its own (system) access, whatever the user may do there.
#pragma once

#include "win/advapi32.h"
#include "win/winspool.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "standin/advapi32.h"

namespace spool {

inline constexpr char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
inline constexpr char16_t kDriversKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-2";
inline constexpr char16_t kEnvironment[] = u"Windows NT x86";
inline constexpr char16_t kDriverDirectory[] = u"C:\\WINDOWS\\system32\\spool\\DRIVERS\\W32X86";

class Key {
  public:
    Key() = default;
    ~Key() { reset(); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    LONG open(const std::u16string& path, bool create) {
        reset();
        return Standin_RegOpenKeySystem(HKEY_LOCAL_MACHINE, (LPCWSTR)path.c_str(), create, &h_);
    }
    HKEY get() const { return h_; }
    void reset() {
        if (h_) RegCloseKey(h_);
        h_ = nullptr;
    }

  private:
    HKEY h_ = nullptr;
};

std::optional<std::u16string> readString(HKEY key, const char16_t* name);
std::optional<DWORD> readDword(HKEY key, const char16_t* name);
std::optional<std::vector<BYTE>> readBinary(HKEY key, const char16_t* name);

struct Job;

// What a printer handle stands for.
struct Printer {
    std::u16string name; // the printer's key name
    ACCESS_MASK granted = 0;
    DWORD portJob = 0; // the spooler's own handle for printing this job
};
// FALSE with ERROR_INVALID_HANDLE for an unknown handle or a printer that is
// gone; with ERROR_ACCESS_DENIED when the handle lacks `need`.
bool lookup(HANDLE h, ACCESS_MASK need, Printer& out);
// The same, leaving the printer's key open in `key` for the caller to read.
bool lookup(HANDLE h, ACCESS_MASK need, Printer& out, Key& key);
// A handle of the spooler's own on the job's printer, with all rights,
// through which a user-mode driver prints the job; ClosePrinter ends it.
HANDLE openSpoolerHandle(const std::shared_ptr<Job>& job);
// The job a handle writes to, found without the registry: the document open
// on an application's handle (null when there is none), or the job a
// spooler's handle prints (`port` true). FALSE with ERROR_INVALID_HANDLE for
// an unknown handle or one of an earlier system root.
bool writeTarget(HANDLE h, std::shared_ptr<Job>& job, bool& port);
// The document open on an application's handle; `take` also ends the
// handle's hold on it. Null when there is none.
std::shared_ptr<Job> handleDocument(HANDLE h, bool take);
// Opens `job` as the handle's document; FALSE when one is open already.
bool attachDocument(HANDLE h, const std::shared_ptr<Job>& job);
// Called by ClosePrinter before the handle goes (jobs.cpp).
void handleClosing(HANDLE h);
inline std::u16string printerPath(const std::u16string& name) {
    return std::u16string(kPrintersKey) + u"\\" + name;
}

// Lays out a record and the strings and blobs it points to in the caller's
// buffer: the record first, then each piece, pointer-aligned, at increasing
// offsets; the record's pointer fields point at the pieces.
class Pieces {
  public:
    explicit Pieces(size_t recordBytes) : size_(align(recordBytes)) {}
    void string(size_t field, const std::optional<std::u16string>& s) {
        if (!s) return;
        std::vector<BYTE> b((s->size() + 1) * sizeof(char16_t), 0);
        std::memcpy(b.data(), s->data(), s->size() * sizeof(char16_t));
        blob(field, std::move(b));
    }
    void blob(size_t field, std::vector<BYTE> bytes) {
        size_t at = size_;
        size_ = align(size_ + bytes.size());
        items_.push_back({field, at, std::move(bytes)});
    }
    size_t size() const { return size_; }
    // `record` holds the record with null pointer fields.
    void write(LPBYTE buffer, const void* record, size_t recordBytes) const {
        std::memcpy(buffer, record, recordBytes);
        for (const Item& it : items_) {
            std::memcpy(buffer + it.at, it.bytes.data(), it.bytes.size());
            void* p = buffer + it.at;
            std::memcpy(buffer + it.field, &p, sizeof p);
        }
    }
    static size_t align(size_t n) { return (n + sizeof(void*) - 1) & ~(sizeof(void*) - 1); }

  private:
    struct Item {
        size_t field;
        size_t at;
        std::vector<BYTE> bytes;
    };
    size_t size_;
    std::vector<Item> items_;
};

// Checks the size protocol: FALSE with ERROR_INSUFFICIENT_BUFFER (and the
// size in `needed`) when the buffer cannot hold `size` bytes.
bool fits(size_t size, LPBYTE buffer, DWORD bytes, LPDWORD needed);

bool sameEnvironment(LPCWSTR environment);

} // namespace spool
