// Spool files: a job's spooled data in the root's spool folder, appended by
// the application's writes through a write-behind buffer and read by the
// despooler while it grows. As with "keep printed documents", the file stays
// while the process knows the job, readable by name once its printing is over,
// and goes when the process ends.
#include "jobs_internal.h"

#include "standin/kernel32.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace spool {
namespace {

constexpr char16_t kSpoolFolder[] = u"C:\\WINDOWS\\system32\\spool\\PRINTERS";
// Small writes are gathered up to this size: a despooler is handed whole
// chunks, so it never waits for less.
constexpr size_t kSpoolBuffer = 65536;

// The spool files this process made and has not deleted yet: gone with it.
struct Leftovers {
    std::mutex m;
    std::set<std::string> paths;
    ~Leftovers() {
        for (const std::string& p : paths)
            ::unlink(p.c_str());
    }
};
Leftovers& leftovers() {
    static Leftovers l;
    return l;
}

DWORD errorOf(int e) {
    return e == ENOSPC ? (DWORD)ERROR_DISK_FULL : (DWORD)ERROR_WRITE_FAULT;
}

bool writeAll(int fd, const BYTE* bytes, size_t n, DWORD& error) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, bytes + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            error = errorOf(w < 0 ? errno : ENOSPC);
            return false;
        }
        done += (size_t)w;
    }
    return true;
}

// The job's lock is held.
bool flushSpool(Job& job, DWORD& error) {
    if (job.spoolPending.empty()) return true;
    bool ok = writeAll(job.spoolFd, job.spoolPending.data(), job.spoolPending.size(), error);
    if (ok) job.spoolFlushed += job.spoolPending.size();
    job.spoolPending.clear();
    return ok;
}

} // namespace

bool openSpoolFile(Job& job) {
    char folder[4096];
    if (!Standin_MapPath(kSpoolFolder, folder, sizeof folder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::string dir(folder);
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    // The folder is made on demand, as the temporary folder is.
    for (size_t at = 1; at <= dir.size(); ++at)
        if (at == dir.size() || dir[at] == '/') ::mkdir(dir.substr(0, at).c_str(), 0755);
    char name[64];
    std::snprintf(name, sizeof name, "/%05u-XXXXXX.SPL", (unsigned)job.id);
    std::string path = dir + name;
    // A fresh name that nobody else can hold: several processes may share a
    // root, each numbering its own jobs.
    int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) {
        SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
        return false;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    {
        std::lock_guard<std::mutex> g(leftovers().m);
        leftovers().paths.insert(path);
    }
    job.spoolPath = path;
    job.spoolFd = fd;
    job.spoolPending.reserve(kSpoolBuffer);
    return true;
}

bool appendSpool(Job& job, const BYTE* bytes, size_t n, DWORD& error) {
    if (job.spoolFd < 0) {
        error = ERROR_WRITE_FAULT;
        return false;
    }
    const ULONGLONG flushed = job.spoolFlushed;
    if (job.spoolPending.size() + n > kSpoolBuffer && !flushSpool(job, error)) return false;
    if (n >= kSpoolBuffer) {
        if (!writeAll(job.spoolFd, bytes, n, error)) return false;
        job.spoolFlushed += n;
    } else {
        job.spoolPending.insert(job.spoolPending.end(), bytes, bytes + n);
    }
    job.spoolBytes += n;
    if (job.spoolPending.size() == kSpoolBuffer && !flushSpool(job, error)) return false;
    // A despooler waits for a whole chunk in the file, or for the end:
    // only bytes that reached the file can wake it.
    if (job.spoolFlushed != flushed) job.spoolMore.notify_all();
    return true;
}

void endSpool(Job& job) {
    DWORD error = 0;
    if (job.spoolFd >= 0 && !flushSpool(job, error) && !job.error) job.error = error;
    job.spoolEnded = true;
    job.spoolMore.notify_all();
}

size_t readSpool(Job& job, ULONGLONG offset, BYTE* buffer, size_t chunk) {
    std::unique_lock<std::mutex> l(job.m);
    job.spoolMore.wait(l, [&] {
        return job.cancel.load() || job.spoolEnded || job.spoolFlushed - offset >= chunk;
    });
    if (job.cancel.load() || job.spoolFd < 0 || offset >= job.spoolFlushed) return 0;
    const size_t n = (size_t)std::min<ULONGLONG>(chunk, job.spoolFlushed - offset);
    const int fd = job.spoolFd;
    l.unlock();
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, buffer + done, n - done, (off_t)(offset + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += (size_t)r;
    }
    return done;
}

bool copySpool(Job& job, std::vector<BYTE>& out) {
    DWORD error = 0;
    out.clear();
    if (job.spoolPath.empty()) return true;
    if (job.spoolFd >= 0 && !flushSpool(job, error)) return false;
    // A printed job's file is read by name: its handle went with the printing.
    const int fd = job.spoolFd >= 0 ? job.spoolFd : ::open(job.spoolPath.c_str(), O_RDONLY);
    if (fd < 0) return false;
    out.resize((size_t)job.spoolFlushed);
    size_t done = 0;
    while (done < out.size()) {
        ssize_t r = ::pread(fd, out.data() + done, out.size() - done, (off_t)done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += (size_t)r;
    }
    if (fd != job.spoolFd) ::close(fd);
    return done == out.size();
}

void releaseSpoolHandle(Job& job) {
    DWORD error = 0;
    if (job.spoolFd >= 0 && !flushSpool(job, error) && !job.error) job.error = error;
    if (job.spoolFd >= 0) ::close(job.spoolFd);
    job.spoolFd = -1;
    job.spoolPending = std::vector<BYTE>();
}

void closeSpoolFile(Job& job) {
    releaseSpoolHandle(job);
    if (job.spoolPath.empty()) return;
    ::unlink(job.spoolPath.c_str());
    std::lock_guard<std::mutex> g(leftovers().m);
    leftovers().paths.erase(job.spoolPath);
    job.spoolPath.clear();
}

} // namespace spool
