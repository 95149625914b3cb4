// Printers and their drivers, kept in the registry as Windows keeps them:
// Print\Printers\<name> (driver, port, attributes, default DEVMODE, the
// users' rights) and Print\Environments\...\Drivers\Version-2\<driver>.
#include "jobs_internal.h"

#include "standin_names.h"
#include "standin_wstr.h"

#include "standin/kernel32.h"
#include "standin/winspool.h"
#include "win/kernel32.h"

#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace spool {
namespace {

// Per-handle state in g_handles, keyed by the handle's numeric value. `portJob` is zero for
// handles from OpenPrinterW and holds the job id for handles from openSpoolerHandle; the handle
// functions below tell the two kinds apart by it.
struct OpenPrinter {
    std::u16string name;
    ACCESS_MASK granted = 0;
    std::string root; // handles do not survive a change of system root
    DWORD portJob = 0;
    // The open document of an application's handle, or the job that a
    // spooler's handle prints: WritePrinter's target, resolved once.
    std::shared_ptr<Job> job;
};

// Guards g_handles and g_next. lookup copies what it needs out under the lock and opens registry
// keys after releasing it.
std::mutex g_lock;
std::unordered_map<uintptr_t, OpenPrinter> g_handles;
// Handle values start here and step by 8, so the first handle is nonzero and each new one differs
// from those handed out before it.
uintptr_t g_next = 0x50000;

// The name is read into a fixed buffer of 257 characters. The result is empty when GetUserNameW
// fails.
std::u16string currentUser() {
    WCHAR buf[257];
    DWORD n = 257;
    if (!GetUserNameW(buf, &n)) return {};
    return std::u16string(buf);
}

// Builds the builtin Administrators group SID and asks whether the caller's token is a member. The
// SID is freed on every path after it is allocated.
bool userIsAdministrator() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                  0, 0, 0, 0, 0, &admins))
        return false;
    BOOL member = FALSE;
    BOOL ok = CheckTokenMembership(nullptr, admins, &member);
    FreeSid(admins);
    return ok && member;
}

// The rights the current user holds on a printer.
ACCESS_MASK userRights(const std::u16string& printer) {
    // An entry written by Standin_SetPrinterAccess, a DWORD under the printer's Access subkey
    // named for the current user, wins over the defaults below.
    Key access;
    if (access.open(printerPath(printer) + u"\\Access", false) == ERROR_SUCCESS) {
        if (auto r = readDword(access.get(), currentUser().c_str())) return *r;
    }
    // With no such entry, administrators get every printer right and other users get PRINTER_READ.
    return userIsAdministrator() ? PRINTER_ALL_ACCESS : PRINTER_READ;
}

// Generic bits are cleared and replaced by their printer-specific sets; all other bits,
// MAXIMUM_ALLOWED included, pass through. Example: GENERIC_READ | PRINTER_ACCESS_ADMINISTER gives
// PRINTER_READ | PRINTER_ACCESS_ADMINISTER.
ACCESS_MASK mapGeneric(ACCESS_MASK a) {
    ACCESS_MASK r = a & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (a & GENERIC_READ) r |= PRINTER_READ;
    if (a & GENERIC_WRITE) r |= PRINTER_WRITE;
    if (a & GENERIC_EXECUTE) r |= PRINTER_EXECUTE;
    if (a & GENERIC_ALL) r |= PRINTER_ALL_ACCESS;
    return r;
}

bool validPrinterName(std::u16string_view n) {
    // Names run from 1 to 220 characters. A backslash would add a level to the registry path built
    // by printerPath.
    if (n.empty() || n.size() > 220) return false;
    return n.find_first_of(u"\\,!") == n.npos;
}

// A driver file: a bare name lies in the driver directory's version folder.
constexpr char16_t kColorProfiles[] = u"Color Profiles";

std::optional<std::u16string> driverFilePath(const std::optional<std::u16string>& file) {
    // A missing or empty file name yields nullopt, so Pieces::string leaves the record's field
    // null.
    if (!file || file->empty()) return std::nullopt;
    // A name with a separator or drive colon is returned as given. A bare name such as "X.DLL"
    // becomes kDriverDirectory + "\2\X.DLL".
    if (file->find_first_of(u"\\/:") != std::u16string::npos) return file;
    return std::u16string(kDriverDirectory) + u"\\2\\" + *file;
}

LONG setString(HKEY k, const char16_t* name, LPCWSTR value) {
    std::u16string v = standin::fromW(value);
    // The stored size includes the terminator: "abc" is stored as 8 bytes.
    return RegSetValueExW(k, name, 0, REG_SZ, (const BYTE*)v.c_str(),
                          (DWORD)((v.size() + 1) * sizeof(WCHAR)));
}

LONG setDword(HKEY k, const char16_t* name, DWORD v) {
    return RegSetValueExW(k, name, 0, REG_DWORD, (const BYTE*)&v, sizeof v);
}

// The stored default DEVMODE, when it is whole: dmSize plus dmDriverExtra
// bytes and at least the fields up to dmFields.
std::optional<std::vector<BYTE>> defaultDevmode(HKEY k) {
    auto b = readBinary(k, u"Default DevMode");
    // The data must reach at least the end of the 4-byte dmFields before the two size fields are
    // read from it.
    if (!b || b->size() < offsetof(DEVMODEW, dmFields) + 4) return std::nullopt;
    WORD size, extra;
    std::memcpy(&size, b->data() + offsetof(DEVMODEW, dmSize), 2);
    std::memcpy(&extra, b->data() + offsetof(DEVMODEW, dmDriverExtra), 2);
    // The header's dmSize plus dmDriverExtra must equal the stored length exactly; otherwise
    // GetPrinterW leaves pDevMode null.
    if ((size_t)size + extra != b->size() || size < offsetof(DEVMODEW, dmFields) + 4)
        return std::nullopt;
    return b;
}

// The key of a printer the caller names; false with ERROR_INVALID_PRINTER_NAME
// when there is no such printer.
bool openNamedPrinter(const std::u16string& name, Key& k) {
    // On success the key stays open in `k` for the caller.
    if (k.open(printerPath(name), false) == ERROR_SUCCESS) return true;
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return false;
}

// The start of the printer's info calls: the printer and its key, for a
// handle that may use it, and a place to tell the size needed.
bool infoLookup(HANDLE h, LPDWORD needed, Printer& p, Key& k) {
    // The handle is checked first, so a bad handle reports ERROR_INVALID_HANDLE even when `needed`
    // is also null.
    if (!lookup(h, PRINTER_ACCESS_USE, p, k)) return false;
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

} // namespace

std::optional<std::u16string> readString(HKEY key, const char16_t* name) {
    DWORD type = 0, size = 0;
    // Only the three string types are accepted; any other type yields nullopt.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_MULTI_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // `size` is in bytes. The buffer gets size/2 characters plus one spare so it always has a
    // terminator after the data.
    std::u16string s(size / 2 + 1, u'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, (LPBYTE)s.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // Trims to the characters actually read. For example, "ab" stored with its terminator is 6
    // bytes: the buffer starts at 4 characters, is cut to 3 here, and then to 2 by the line below.
    s.resize(size / 2);
    // Stored data need not end in a terminator; a REG_SZ ends at its first.
    if (type != REG_MULTI_SZ) s.resize(std::char_traits<char16_t>::length(s.c_str()));
    return s;
}

std::optional<DWORD> readDword(HKEY key, const char16_t* name) {
    DWORD type = 0, v = 0, size = sizeof v;
    // The read goes straight into `v`. A value of another type or size yields nullopt, and a
    // larger value fails the query itself.
    if (RegQueryValueExW(key, name, nullptr, &type, (LPBYTE)&v, &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof v)
        return std::nullopt;
    return v;
}

std::optional<std::vector<BYTE>> readBinary(HKEY key, const char16_t* name) {
    DWORD type = 0, size = 0;
    // Any value type is accepted; only the bytes are returned.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<BYTE> b(size);
    // If the value's size changes between the two queries, the result is nullopt rather than a
    // partial copy.
    if (RegQueryValueExW(key, name, nullptr, &type, b.data(), &size) != ERROR_SUCCESS ||
        size != b.size())
        return std::nullopt;
    return b;
}

bool lookup(HANDLE h, ACCESS_MASK need, Printer& out) {
    Key key;
    // The printer's key is opened for the checks and closed again on return.
    return lookup(h, need, out, key);
}

bool lookup(HANDLE h, ACCESS_MASK need, Printer& out, Key& key) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_handles.find((uintptr_t)h);
        // A handle made under a different system root is treated as unknown.
        if (it == g_handles.end() || it->second.root != Standin_GetSystemRoot()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        out.name = it->second.name;
        out.granted = it->second.granted;
        out.portJob = it->second.portJob;
    }
    // The key is opened outside the lock. A printer deleted since the handle was opened makes its
    // handles invalid.
    if (key.open(printerPath(out.name), false) != ERROR_SUCCESS) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The rights check comes after the existence check, so a deleted printer reports
    // ERROR_INVALID_HANDLE rather than ERROR_ACCESS_DENIED.
    if ((out.granted & need) != need) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

HANDLE openSpoolerHandle(const std::shared_ptr<Job>& job) {
    std::lock_guard<std::mutex> g(g_lock);
    uintptr_t id = g_next;
    g_next += 8;
    // The handle gets every printer right, `portJob` set to the job's id, and the job itself as
    // its write target.
    g_handles[id] = {job->printer, PRINTER_ALL_ACCESS, Standin_GetSystemRoot(), job->id, job};
    return (HANDLE)id;
}

// Works from g_handles alone, without the registry or a rights check. `port` tells the caller
// which kind of handle this is.
bool writeTarget(HANDLE h, std::shared_ptr<Job>& job, bool& port) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_handles.find((uintptr_t)h);
    if (it == g_handles.end() || it->second.root != Standin_GetSystemRoot()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    job = it->second.job;
    port = it->second.portJob != 0;
    return true;
}

std::shared_ptr<Job> handleDocument(HANDLE h, bool take) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_handles.find((uintptr_t)h);
    // Spooler handles and unknown handles have no document, so they give null.
    if (it == g_handles.end() || it->second.portJob) return nullptr;
    if (!take) return it->second.job;
    // Moving the pointer out leaves the handle empty, so attachDocument can open another document
    // on it.
    return std::move(it->second.job);
}

bool attachDocument(HANDLE h, const std::shared_ptr<Job>& job) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_handles.find((uintptr_t)h);
    // Refuses unknown handles, spooler handles, and handles that already hold a document.
    if (it == g_handles.end() || it->second.portJob || it->second.job) return false;
    it->second.job = job;
    return true;
}

bool fits(size_t size, LPBYTE buffer, DWORD bytes, LPDWORD needed) {
    *needed = (DWORD)size;
    // A null buffer counts as too small.
    if (!buffer || bytes < size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    return true;
}

bool sameEnvironment(LPCWSTR environment) {
    // A null or empty environment means this one; otherwise the name must match kEnvironment
    // ignoring case.
    return !environment || !*environment || standin::equalNoCase(environment, kEnvironment);
}

} // namespace spool

using namespace spool;

QOVA_API BOOL OpenPrinterW(LPWSTR printerName, PHANDLE printer, LPPRINTER_DEFAULTSW defaults) {
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *printer = nullptr;
    if (!printerName || !validPrinterName(printerName)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    Key k;
    if (!openNamedPrinter(printerName, k)) return FALSE;
    ACCESS_MASK rights = userRights(printerName);
    // Generic rights are mapped first. MAXIMUM_ALLOWED then takes every right the user holds, and
    // a request for nothing becomes PRINTER_ACCESS_USE.
    ACCESS_MASK want = defaults ? mapGeneric(defaults->DesiredAccess) : 0;
    if (want & MAXIMUM_ALLOWED) want = rights;
    if (want == 0) want = PRINTER_ACCESS_USE;
    // A single requested right the user lacks fails the whole open; no reduced handle is given.
    if (want & ~rights) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The lock is taken only to allocate and record the handle; the registry checks above run
    // without it.
    std::lock_guard<std::mutex> g(g_lock);
    uintptr_t id = g_next;
    g_next += 8;
    g_handles[id] = {std::u16string(printerName), want, Standin_GetSystemRoot(), 0, nullptr};
    *printer = (HANDLE)id;
    return TRUE;
}

QOVA_API BOOL ClosePrinter(HANDLE printer) {
    // handleClosing runs before the entry goes and outside g_lock, even for a handle that turns
    // out to be unknown.
    handleClosing(printer);
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_handles.erase((uintptr_t)printer)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

QOVA_API BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed) {
    Printer p;
    Key k;
    if (!infoLookup(printer, needed, p, k)) return FALSE;
    // Only level 2 is served.
    if (level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    PRINTER_INFO_2W info{};
    Pieces pieces(sizeof info);
    pieces.string(offsetof(PRINTER_INFO_2W, pPrinterName),
                  readString(k.get(), u"Name").value_or(p.name));
    auto share = readString(k.get(), u"Share Name");
    // pShareName stays null unless a non-empty share name is stored.
    if (share && !share->empty()) pieces.string(offsetof(PRINTER_INFO_2W, pShareName), share);
    pieces.string(offsetof(PRINTER_INFO_2W, pPortName), readString(k.get(), u"Port").value_or(u""));
    pieces.string(offsetof(PRINTER_INFO_2W, pDriverName),
                  readString(k.get(), u"Printer Driver").value_or(u""));
    pieces.string(offsetof(PRINTER_INFO_2W, pComment),
                  readString(k.get(), u"Description").value_or(u""));
    pieces.string(offsetof(PRINTER_INFO_2W, pLocation),
                  readString(k.get(), u"Location").value_or(u""));
    if (auto dm = defaultDevmode(k.get())) pieces.blob(offsetof(PRINTER_INFO_2W, pDevMode), *dm);
    // The separator file and parameters are always empty strings, not null pointers.
    pieces.string(offsetof(PRINTER_INFO_2W, pSepFile), std::u16string());
    pieces.string(offsetof(PRINTER_INFO_2W, pPrintProcessor),
                  readString(k.get(), u"Print Processor").value_or(u"WinPrint"));
    pieces.string(offsetof(PRINTER_INFO_2W, pDatatype),
                  readString(k.get(), u"Datatype").value_or(u"RAW"));
    pieces.string(offsetof(PRINTER_INFO_2W, pParameters), std::u16string());
    // The defaults cover printers whose key lacks these values.
    info.Attributes = readDword(k.get(), u"Attributes").value_or(PRINTER_ATTRIBUTE_LOCAL);
    info.Priority = readDword(k.get(), u"Priority").value_or(1);
    info.DefaultPriority = readDword(k.get(), u"Default Priority").value_or(0);
    // The full size, including every string, is known before anything is written, and on failure
    // the buffer is left untouched.
    if (!fits(pieces.size(), buffer, bytes, needed)) return FALSE;
    // `info` holds only the scalar fields; write fills in the pointer fields as it places each
    // piece.
    pieces.write(buffer, &info, sizeof info);
    return TRUE;
}

QOVA_API BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer,
                                DWORD bytes, LPDWORD needed) {
    Printer p;
    Key k;
    if (!infoLookup(printer, needed, p, k)) return FALSE;
    if (!sameEnvironment(environment)) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    if (level < 1 || level > 3) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::optional<std::u16string> driver = readString(k.get(), u"Printer Driver");
    Key d;
    if (!driver || driver->empty() ||
        d.open(std::u16string(kDriversKey) + u"\\" + *driver, false) != ERROR_SUCCESS) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return FALSE;
    }
    DRIVER_INFO_3W info{};
    // Matches the Version-2 drivers key the driver is read from.
    info.cVersion = 2;
    // The record size follows the level, so the pieces start right after the smaller record.
    size_t recordBytes = level == 1   ? sizeof(DRIVER_INFO_1W)
                         : level == 2 ? sizeof(DRIVER_INFO_2W)
                                      : sizeof(DRIVER_INFO_3W);
    Pieces pieces(recordBytes);
    if (level == 1) {
        pieces.string(offsetof(DRIVER_INFO_1W, pName), driver);
    } else {
        // DRIVER_INFO_2W's fields are the leading fields of DRIVER_INFO_3W, so these offsets serve
        // level 2 as well.
        pieces.string(offsetof(DRIVER_INFO_3W, pName), driver);
        pieces.string(offsetof(DRIVER_INFO_3W, pEnvironment), std::u16string(kEnvironment));
        pieces.string(offsetof(DRIVER_INFO_3W, pDriverPath),
                      driverFilePath(readString(d.get(), u"Driver")));
        pieces.string(offsetof(DRIVER_INFO_3W, pDataFile),
                      driverFilePath(readString(d.get(), u"Data File")));
        pieces.string(offsetof(DRIVER_INFO_3W, pConfigFile),
                      driverFilePath(readString(d.get(), u"Configuration File")));
    }
    if (level == 3) {
        pieces.string(offsetof(DRIVER_INFO_3W, pHelpFile),
                      driverFilePath(readString(d.get(), u"Help File")));
        // The stored list is a multi-string. Each non-empty entry is resolved through
        // driverFilePath, and empty entries from consecutive terminators are skipped.
        if (auto deps = readString(d.get(), u"Dependent Files")) {
            std::u16string list;
            size_t pos = 0;
            while (pos < deps->size()) {
                size_t end = deps->find(u'\0', pos);
                if (end == std::u16string::npos) end = deps->size();
                if (end > pos) {
                    // The entry is non-empty here, so driverFilePath always returns a value.
                    list += *driverFilePath(deps->substr(pos, end - pos));
                    list.push_back(u'\0');
                }
                pos = end + 1;
            }
            // Pieces::string appends one more terminator, which ends the list with two. Example:
            // "a.dll\0\0" becomes "<dir>\2\a.dll\0\0".
            if (!list.empty()) pieces.string(offsetof(DRIVER_INFO_3W, pDependentFiles), list);
        }
    }
    if (!fits(pieces.size(), buffer, bytes, needed)) return FALSE;
    // Only `recordBytes` of `info` are copied, so a level 1 or 2 caller gets its own record size.
    pieces.write(buffer, &info, recordBytes);
    return TRUE;
}

QOVA_API BOOL GetPrinterDriverDirectoryW(LPWSTR server, LPWSTR environment, DWORD level,
                                         LPBYTE buffer, DWORD bytes, LPDWORD needed) {
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the local machine is served: any non-empty server name is refused.
    if (server && *server) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    if (!sameEnvironment(environment)) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::u16string dir(kDriverDirectory);
    // The size includes the terminator.
    size_t size = (dir.size() + 1) * sizeof(WCHAR);
    if (!fits(size, buffer, bytes, needed)) return FALSE;
    std::memcpy(buffer, dir.c_str(), size);
    return TRUE;
}

QOVA_API BOOL Standin_AddPrinterEx(const STANDIN_PRINTER_SETUP* s) {
    // A driver name and data file are required. The driver name is limited to 220 characters with
    // no backslash, because it becomes a single subkey under kDriversKey.
    if (!s || !s->pDriverName || !*s->pDriverName || !s->pDataFile || !*s->pDataFile ||
        standin::boundedLength(s->pDriverName, 220) > 220 ||
        std::u16string_view(s->pDriverName).find(u'\\') != std::u16string_view::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!s->pPrinterName || standin::boundedLength(s->pPrinterName, 220) > 220 ||
        !validPrinterName(s->pPrinterName)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    std::vector<BYTE> devmode;
    if (const DEVMODEW* dm = s->pDevMode) {
        // A supplied DEVMODE must reach the end of dmFields. dmSize plus dmDriverExtra bytes are
        // then copied from the caller's structure.
        if (dm->dmSize < offsetof(DEVMODEW, dmFields) + 4) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const BYTE* b = (const BYTE*)dm;
        devmode.assign(b, b + dm->dmSize + dm->dmDriverExtra);
    }
    std::u16string path = printerPath(s->pPrinterName);
    {
        Key existing;
        // An existing printer is refused. The driver key is not checked, so adding a printer
        // overwrites an existing driver's values.
        if (existing.open(path, false) == ERROR_SUCCESS) {
            SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
            return FALSE;
        }
    }
    Key d, k;
    LONG rc = d.open(std::u16string(kDriversKey) + u"\\" + s->pDriverName, true);
    // Skips null values and every write after the first failure, so `rc` carries the first error
    // code.
    auto set = [&](HKEY key, const char16_t* name, LPCWSTR v) {
        if (rc == ERROR_SUCCESS && v) rc = setString(key, name, v);
    };
    set(d.get(), u"Data File", s->pDataFile);
    set(d.get(), u"Driver", s->pDriverPath);
    set(d.get(), u"Configuration File", s->pConfigFile);
    set(d.get(), u"Help File", s->pHelpFile);
    if (rc == ERROR_SUCCESS && s->pDependentFiles) {
        size_t n = 0;
        // Scans to the double terminator. For "a\0b\0\0", n stops at 3 and n + 2 = 5 characters
        // are stored, both terminators included.
        while (s->pDependentFiles[n] || s->pDependentFiles[n + 1])
            ++n;
        rc = RegSetValueExW(d.get(), u"Dependent Files", 0, REG_MULTI_SZ,
                            (const BYTE*)s->pDependentFiles, (DWORD)((n + 2) * sizeof(WCHAR)));
    }
    if (rc == ERROR_SUCCESS) rc = setDword(d.get(), u"Version", 2);
    // The printer's key is created only once every driver value has been written.
    if (rc == ERROR_SUCCESS) rc = k.open(path, true);
    set(k.get(), u"Name", s->pPrinterName);
    set(k.get(), u"Printer Driver", s->pDriverName);
    set(k.get(), u"Port", s->pPortName ? s->pPortName : u"");
    if (rc == ERROR_SUCCESS)
        rc = setDword(k.get(), u"Attributes",
                      s->Attributes ? s->Attributes : PRINTER_ATTRIBUTE_LOCAL);
    if (rc == ERROR_SUCCESS && !devmode.empty())
        rc = RegSetValueExW(k.get(), u"Default DevMode", 0, REG_BINARY, devmode.data(),
                            (DWORD)devmode.size());
    if (rc != ERROR_SUCCESS) {
        SetLastError((DWORD)rc);
        return FALSE;
    }
    return TRUE;
}

QOVA_API BOOL Standin_AddPrinter(LPCWSTR printerName, LPCWSTR driverName, LPCWSTR dataFile,
                                 LPCWSTR portName) {
    // Every other field stays zero, so the driver gets no driver, configuration or help file, and
    // the printer gets local attributes and no DEVMODE.
    STANDIN_PRINTER_SETUP s{};
    s.pPrinterName = printerName;
    s.pDriverName = driverName;
    s.pDataFile = dataFile;
    s.pPortName = portName;
    return Standin_AddPrinterEx(&s);
}

QOVA_API BOOL Standin_SetPrinterAccess(LPCWSTR printerName, LPCWSTR userName, ACCESS_MASK rights) {
    // `rights` is stored as given, without generic mapping. userRights later reads it back under
    // the current user's name.
    if (!printerName || !userName || !*userName || !validPrinterName(printerName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Key k;
    if (!openNamedPrinter(printerName, k)) return FALSE;
    Key a;
    LONG rc = a.open(printerPath(printerName) + u"\\Access", true);
    if (rc == ERROR_SUCCESS) rc = setDword(a.get(), userName, rights);
    if (rc != ERROR_SUCCESS) {
        SetLastError((DWORD)rc);
        return FALSE;
    }
    return TRUE;
}

// The colour profiles associated with a printer, kept as a list in its key
// in the order they were associated, as the colour system keeps them.
QOVA_API BOOL Standin_AssociateColorProfile(LPCWSTR printerName, LPCWSTR profile) {
    if (!printerName || !validPrinterName(printerName) || !profile || !*profile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Key k;
    if (!openNamedPrinter(printerName, k)) return FALSE;
    std::u16string list = readString(k.get(), kColorProfiles).value_or(u"");
    // Trailing terminators are trimmed and one separator is added. Example: a stored "a\0\0" plus
    // "b" becomes "a\0b\0\0". The same profile associated twice is listed twice.
    while (!list.empty() && list.back() == 0)
        list.pop_back();
    if (!list.empty()) list.push_back(0);
    list += profile;
    list.push_back(0);
    list.push_back(0);
    LONG rc = RegSetValueExW(k.get(), kColorProfiles, 0, REG_MULTI_SZ, (const BYTE*)list.data(),
                             (DWORD)(list.size() * sizeof(char16_t)));
    if (rc != ERROR_SUCCESS) {
        SetLastError((DWORD)rc);
        return FALSE;
    }
    return TRUE;
}

QOVA_API BOOL Standin_GetColorProfiles(HANDLE printer, LPWSTR buffer, DWORD chars, LPDWORD needed) {
    Printer p;
    Key k;
    // No particular right is needed on the handle.
    if (!lookup(printer, 0, p, k)) return FALSE;
    std::u16string list = readString(k.get(), kColorProfiles).value_or(u"");
    while (!list.empty() && list.back() == 0)
        list.pop_back();
    list.push_back(0);
    list.push_back(0);
    // Counts characters, not bytes, and here `needed` may be null. An empty list still gives two
    // terminators, so *needed is 2.
    if (needed) *needed = (DWORD)list.size();
    if (!buffer || chars < list.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    list.copy(buffer, list.size());
    return TRUE;
}
