// The registry file of a system root as several processes share it: a lock
// file beside it that every writer holds from reading the store to renaming
// the new one into place, the identity of the file a process read last, and
// the writing of a new store under a name of its own.
#pragma once

#include "win/types.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace reg {

// Which file a process read or wrote last. The file itself is kept open, so
// that its inode number cannot be taken by another file while it is compared.
class StoreFile {
  public:
    explicit StoreFile(std::string root);
    ~StoreFile();
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    const std::string& root() const { return root_; }
    std::string path() const { return root_ + "/registry.dat"; }

    // True when the store's path no longer names the file read or written
    // last (another process replaced it, or it came or went).
    bool changed() const;
    // Reads the file whole and takes it as the one read last. False when it
    // cannot be read; `missing` tells an absent file from an unreadable one.
    bool read(std::vector<BYTE>& image, bool& missing);
    // Writes `image` under a new name in the root and renames it over the
    // store; `setAside` first moves a damaged store to registry.dat.bad.
    // Nothing is renamed unless the whole image was written and synced.
    LONG write(const std::vector<BYTE>& image, bool setAside);
    // True when the last write moved a damaged store to registry.dat.bad.
    bool movedAside() const { return movedAside_; }

  private:
    void keep(int fd); // fd is the file read or written last
    std::string root_;
    int fd_ = -1;
    bool movedAside_ = false;
    bool present_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    off_t size_ = 0;
    int64_t mtimeNs_ = 0;
};

// The writers' lock of a root: registry.dat.lock, held with flock from
// before the store is read again until the new one is in place.
class StoreLock {
  public:
    StoreLock() = default;
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    // ERROR_SUCCESS, or the reason the lock could not be had.
    LONG take(const std::string& root);
    bool held() const { return fd_ >= 0; }
    void release();

  private:
    int fd_ = -1;
};

// A host error as the registry reports a write that failed.
LONG writeError(int error);

// Test control: after `successes` more steps of writing the store, every
// further step fails with `error` until reset with -1.
void failFileStepAfter(long successes, int error);

} // namespace reg
