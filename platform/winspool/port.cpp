// The printers' ports: where a printing job's bytes go, and the faults a test
// sets on them. A port file is never named by the spooled data or the
// registry, only by the stand-in control, and never climbs out with "..".
#include "jobs_internal.h"

#include "standin_names.h"
#include "standin_wstr.h"

#include "standin/kernel32.h"
#include "standin/winspool.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/uio.h>
#include <unistd.h>

namespace spool {
namespace {

struct Settings {
    PortConfig config;
    std::shared_ptr<std::mutex> fileLock = std::make_shared<std::mutex>();
};

std::mutex g_lock;
std::map<std::pair<std::string, std::u16string>, Settings>& settings() {
    static auto* m = new std::map<std::pair<std::string, std::u16string>, Settings>;
    return *m;
}

std::pair<std::string, std::u16string> keyOf(const std::u16string& printer) {
    return {Standin_GetSystemRoot(), standin::fold(printer)};
}

// The printer must exist; its settings are made on first use.
Settings* settingsFor(LPCWSTR printerName) {
    if (!printerName || standin::boundedLength(printerName, 220) > 220) return nullptr;
    Key k;
    if (k.open(printerPath(printerName), false) != ERROR_SUCCESS) return nullptr;
    return &settings()[keyOf(printerName)];
}

bool validPortPath(std::u16string_view p) {
    if (p.empty() || p.size() >= MAX_PATH) return false;
    bool host = p[0] == u'/';
    bool drive = p.size() >= 3 && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/') &&
                 ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z'));
    if (!host && !drive) return false;
    size_t pos = 0;
    while (pos <= p.size()) {
        size_t end = p.find_first_of(u"\\/", pos);
        if (end == p.npos) end = p.size();
        if (p.substr(pos, end - pos) == u"..") return false;
        pos = end + 1;
    }
    return p.back() != u'\\' && p.back() != u'/';
}

Faults faultsFrom(const STANDIN_WRITE_FAULTS* f) {
    Faults out;
    if (!f) return out;
    out.failCall = f->FailCall < 0 ? -1 : f->FailCall;
    out.shortCall = f->ShortCall < 0 ? -1 : f->ShortCall;
    out.shortBytes = f->ShortBytes;
    out.maxPerCall = f->MaxBytesPerCall;
    out.error = f->Error ? f->Error : (DWORD)ERROR_WRITE_FAULT;
    return out;
}

// A file port writes in pieces of this size; writes of at least half of it
// go straight on once what was gathered before them is out, uncopied.
constexpr size_t kFileBuffer = 65536;
constexpr size_t kFileDirect = kFileBuffer / 2;

// Writes what was gathered and then n more bytes in as few calls as the file
// takes; false with the error once the file takes no more, `done` the bytes
// of both that reached it.
bool writeFileAfter(int fd, const std::vector<BYTE>& gathered, const BYTE* bytes, size_t n,
                    size_t& done, DWORD& error) {
    const size_t first = gathered.size(), total = first + n;
    done = 0;
    while (done < total) {
        iovec parts[2];
        int count = 0;
        if (done < first) parts[count++] = {(void*)(gathered.data() + done), first - done};
        const size_t into = done < first ? 0 : done - first;
        if (into < n) parts[count++] = {(void*)(bytes + into), n - into};
        ssize_t w = ::writev(fd, parts, count);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            error = w < 0 && errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
            return false;
        }
        done += (size_t)w;
    }
    return true;
}

// The job's lock is held. A device that failed once takes nothing more from
// this job; the first error is the job's.
void fileFailed(Job& job, DWORD error) {
    if (!job.error) job.error = error;
    job.portFaults = FaultState(Faults{0, -1, 0, 0, error});
}

// Writes out what the file port gathered; the job's lock is held.
bool flushFile(Job& job, DWORD& error) {
    size_t done = 0;
    bool ok = writeFileAfter(job.portFd, job.portBuffer, nullptr, 0, done, error);
    job.portBytes += done;
    job.portBuffer.clear();
    if (!ok) fileFailed(job, error);
    return ok;
}

} // namespace

bool FaultState::next(DWORD n, DWORD& take, DWORD& error) {
    LONG index = calls_++;
    if (failed_ || (f_.failCall >= 0 && index >= f_.failCall)) {
        failed_ = true;
        error = f_.error;
        return false;
    }
    take = n;
    if (f_.maxPerCall && take > f_.maxPerCall) take = f_.maxPerCall;
    if (index == f_.shortCall && f_.shortBytes < take) take = f_.shortBytes;
    return true;
}

PortConfig portConfig(const std::u16string& printer) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = settings().find(keyOf(printer));
    return it == settings().end() ? PortConfig{} : it->second.config;
}

std::shared_ptr<std::mutex> filePortLock(const std::u16string& printer) {
    std::lock_guard<std::mutex> g(g_lock);
    return settings()[keyOf(printer)].fileLock;
}

bool openPort(Job& job, const PortConfig& config) {
    std::lock_guard<std::mutex> l(job.m);
    job.portFaults = FaultState(config.port);
    job.portData.clear();
    job.portBytes = 0;
    if (config.kind == STANDIN_PORT_FILE) {
        char host[4096];
        if (!Standin_MapPath((LPCWSTR)config.path.c_str(), host, sizeof host)) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        int fd = ::open(host, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
            return false;
        }
        job.portFd = fd;
        job.portBuffer.clear();
        job.portBuffer.reserve(kFileBuffer);
    }
    job.portOpen = true;
    return true;
}

bool portWrite(Job& job, const BYTE* bytes, DWORD n, DWORD* written) {
    *written = 0;
    std::lock_guard<std::mutex> l(job.m);
    // After a cancel nothing more reaches the printer.
    if (job.cancel.load()) {
        SetLastError(ERROR_PRINT_CANCELLED);
        return false;
    }
    if (!job.portOpen) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    DWORD take = 0, error = 0;
    if (!job.portFaults.next(n, take, error)) {
        if (!job.error) job.error = error;
        SetLastError(error);
        return false;
    }
    if (job.portFd < 0) {
        job.portData.insert(job.portData.end(), bytes, bytes + take);
        job.portBytes += take;
        *written = take;
        return true;
    }
    // Gathered until the buffer is full; a large write goes straight to the
    // file behind what was gathered, in the same call.
    if (take < kFileDirect) {
        if (job.portBuffer.size() + take > kFileBuffer && !flushFile(job, error)) {
            SetLastError(error);
            return false;
        }
        job.portBuffer.insert(job.portBuffer.end(), bytes, bytes + take);
        *written = take;
        return true;
    }
    const size_t gathered = job.portBuffer.size();
    size_t done = 0;
    bool ok = writeFileAfter(job.portFd, job.portBuffer, bytes, take, done, error);
    job.portBuffer.clear();
    job.portBytes += done;
    *written = done > gathered ? DWORD(done - gathered) : 0;
    if (!ok) {
        // What was gathered failed with the write: it is that write's error.
        fileFailed(job, error);
        SetLastError(error);
        return false;
    }
    return true;
}

void closePort(Job& job) {
    std::lock_guard<std::mutex> l(job.m);
    DWORD error = 0;
    if (job.portFd >= 0 && !job.portBuffer.empty()) flushFile(job, error);
    job.portBuffer = std::vector<BYTE>();
    if (job.portFd >= 0) ::close(job.portFd);
    job.portFd = -1;
    job.portOpen = false;
}

} // namespace spool

using namespace spool;

QOVA_API BOOL Standin_SetPortSink(LPCWSTR printerName, const STANDIN_PORT_SINK* sink) {
    PortConfig c;
    if (sink) {
        if (sink->Kind == STANDIN_PORT_FILE) {
            if (!sink->pPath || standin::boundedLength(sink->pPath, MAX_PATH) >= MAX_PATH ||
                !validPortPath(sink->pPath)) {
                SetLastError(ERROR_INVALID_NAME);
                return FALSE;
            }
            c.path = sink->pPath;
        } else if (sink->Kind != STANDIN_PORT_MEMORY) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        c.kind = sink->Kind;
    }
    std::lock_guard<std::mutex> g(g_lock);
    Settings* s = settingsFor(printerName);
    if (!s) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    s->config.kind = c.kind;
    s->config.path = c.path;
    return TRUE;
}

QOVA_API BOOL Standin_SetPortFaults(LPCWSTR printerName, const STANDIN_WRITE_FAULTS* faults) {
    std::lock_guard<std::mutex> g(g_lock);
    Settings* s = settingsFor(printerName);
    if (!s) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    s->config.port = faultsFrom(faults);
    return TRUE;
}

QOVA_API BOOL Standin_SetSpoolFaults(LPCWSTR printerName, const STANDIN_WRITE_FAULTS* faults) {
    std::lock_guard<std::mutex> g(g_lock);
    Settings* s = settingsFor(printerName);
    if (!s) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    s->config.spool = faultsFrom(faults);
    return TRUE;
}

QOVA_API BOOL Standin_SetDespoolChunk(LPCWSTR printerName, DWORD bytes) {
    if (bytes == 0 || bytes > (1u << 24)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(g_lock);
    Settings* s = settingsFor(printerName);
    if (!s) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    s->config.chunk = bytes;
    return TRUE;
}
