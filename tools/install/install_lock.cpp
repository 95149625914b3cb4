#include "install_lock.h"

#include "standin/advapi32.h"
#include "win/advapi32.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qinst {

namespace {

constexpr char kLockName[] = "/qovaprint.lock";

} // namespace

InstallLock::~InstallLock() {
    if (fd_ >= 0) ::close(fd_); // closing the file gives the lock up
}

bool InstallLock::take(const std::string& root, std::string& error) {
    const std::string path = root + kLockName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = "cannot make the lock file " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        error = "cannot lock " + path + " (" + std::strerror(errno) + ")";
        ::close(fd);
        return false;
    }
    fd_ = fd;
    // What this process read of the registry before may be older than what
    // the run that held the lock wrote.
    Standin_RegistryReload();
    return true;
}

} // namespace qinst
