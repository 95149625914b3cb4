// Installation on a system root is one process at a time: runs that start
// together on a fresh root install once, and each then finds the printer the
// first one made.
#pragma once

#include <string>

namespace qinst {

// Holds the root's lock file (flock) while it lives. Taking it waits for the
// run that holds it; the registry is then read afresh, as that run left it.
class InstallLock {
  public:
    InstallLock() = default;
    ~InstallLock();
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

    // False with a message when the lock file cannot be made or locked.
    bool take(const std::string& root, std::string& error);

  private:
    int fd_ = -1;
};

} // namespace qinst
