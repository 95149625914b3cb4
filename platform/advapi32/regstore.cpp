// The registry file shared by processes: readers open whichever file the
// store's name holds (a new store only ever arrives by rename, so a reader
// sees one store whole); writers hold the lock file while they read the
// store again, change it and rename a new one into place.
#include "regstore.h"

#include "win/advapi32.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace reg {
namespace {

std::atomic<long> g_stepsLeft{-1};
std::atomic<int> g_stepError{EIO};

// True when this step of a write is the one to fail (errno is set).
bool failStep() {
    long n = g_stepsLeft.load();
    while (n >= 0) {
        if (n == 0) {
            errno = g_stepError.load();
            return true;
        }
        if (g_stepsLeft.compare_exchange_weak(n, n - 1)) return false;
    }
    return false;
}

int64_t mtimeOf(const struct stat& st) {
    return (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
}

bool writeAll(int fd, const BYTE* p, size_t n) {
    while (n > 0) {
        if (failStep()) {
            // A short write, then the failure: the temporary file is torn.
            int e = errno;
            if (n > 1 && ::write(fd, p, n / 2) < 0) e = errno;
            errno = e;
            return false;
        }
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        p += w;
        n -= (size_t)w;
    }
    return true;
}

} // namespace

LONG writeError(int error) {
    return error == ENOSPC || error == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
}

void failFileStepAfter(long successes, int error) {
    g_stepError.store(error);
    g_stepsLeft.store(successes);
}

StoreFile::StoreFile(std::string root) : root_(std::move(root)) {}

StoreFile::~StoreFile() {
    if (fd_ >= 0) ::close(fd_);
}

void StoreFile::keep(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    present_ = false;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        return;
    }
    fd_ = fd;
    present_ = true;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    size_ = st.st_size;
    mtimeNs_ = mtimeOf(st);
}

bool StoreFile::changed() const {
    struct stat st {};
    if (::stat(path().c_str(), &st) != 0) return present_ || errno != ENOENT;
    // The size and time too: a file written in place by hand keeps its inode.
    return !present_ || st.st_dev != dev_ || st.st_ino != ino_ || st.st_size != size_ ||
           mtimeOf(st) != mtimeNs_;
}

bool StoreFile::read(std::vector<BYTE>& image, bool& missing) {
    missing = false;
    image.clear();
    int fd = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        keep(-1);
        return false;
    }
    BYTE buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            keep(fd);
            return false;
        }
        if (n == 0) break;
        image.insert(image.end(), buf, buf + n);
    }
    keep(fd);
    return true;
}

LONG StoreFile::write(const std::vector<BYTE>& image, bool setAside) {
    const std::string target = path();
    movedAside_ = false;
    if (setAside) {
        if (failStep()) return writeError(errno);
        if (::rename(target.c_str(), (target + ".bad").c_str()) == 0)
            movedAside_ = true;
        else if (errno != ENOENT)
            return writeError(errno);
    }
    std::string tmp = target + ".XXXXXX";
    int fd = failStep() ? -1 : ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return writeError(errno);
    const auto fail = [&] {
        int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return writeError(e);
    };
    if (::fchmod(fd, 0644) != 0 || !writeAll(fd, image.data(), image.size())) return fail();
    if (failStep() || ::fsync(fd) != 0) return fail();
    // The rename is the write: until it a reader finds the old store whole.
    if (failStep() || ::rename(tmp.c_str(), target.c_str()) != 0) return fail();
    keep(fd);
    return ERROR_SUCCESS;
}

StoreLock::~StoreLock() {
    release();
}

void StoreLock::release() {
    if (fd_ >= 0) ::close(fd_); // closing gives the lock up
    fd_ = -1;
}

LONG StoreLock::take(const std::string& root) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    // A lock file of its own, opened for each change: a descriptor shared
    // with a forked child would share the lock too.
    const std::string path = root + "/registry.dat.lock";
    int fd =
        failStep() ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return writeError(errno);
    int rc = 0;
    if (failStep())
        rc = -1;
    else
        do {
            rc = ::flock(fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int e = errno;
        ::close(fd);
        return writeError(e);
    }
    fd_ = fd;
    return ERROR_SUCCESS;
}

} // namespace reg
