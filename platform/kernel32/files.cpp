// Files over POSIX descriptors; file mapping is a whole-file read, which is
// all the system asks of it (read-only views of files it does not change).
#include "handles.h"
#include "paths_internal.h"

#include "win/kernel32.h"

#include "standin/file_controls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Owns one POSIX descriptor, which is closed when the handle registry deletes the object. The
// temporary flag is read by pastTemporaryLimit, so the temporary-file limit applies only to files
// created with FILE_ATTRIBUTE_TEMPORARY.
struct FileObject : KObject {
    int fd = -1;
    bool temporary = false; // made with FILE_ATTRIBUTE_TEMPORARY
    ~FileObject() override {
        if (fd >= 0) ::close(fd);
    }
};

// Reads through its own descriptor with pread at absolute offsets. Closing the file handle
// therefore leaves views working, and the file's current offset is never moved.
struct MappingObject : KObject {
    int fd = -1; // own duplicate: the mapping outlives the file handle
    ~MappingObject() override {
        if (fd >= 0) ::close(fd);
    }
};

// Guards views(), which maps each malloc'd view address to its byte count. UnmapViewOfFile uses
// that table to accept only addresses MapViewOfFile returned; the table is allocated once and
// never deleted.
std::mutex g_viewLock;
std::unordered_map<const void*, size_t>& views() {
    static auto* v = new std::unordered_map<const void*, size_t>;
    return *v;
}

// Anything not listed becomes ERROR_INVALID_FUNCTION; for example EISDIR or EBADF come back that
// way.
DWORD errnoToWin(int e) {
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

// Narrows the wide path and passes it through standin_mapPath, so every path-taking call here
// works on the same host spelling.
std::string hostPath(LPCWSTR path) {
    return standin_mapPath(standin_narrow(path));
}

// The hook and its context are read and written together under this lock, so a caller never pairs
// one registration's hook with another's context.
std::mutex g_hookLock;
STANDIN_FILE_CREATED_HOOK g_hook = nullptr;
void* g_hookContext = nullptr;
// Both limits treat 0 as off. They are atomics so tests can set them from any thread without a
// lock.
std::atomic<DWORD> g_temporaryLimit{0};
std::atomic<DWORD> g_fileLimit{0};

// The injected full disk: a write that would carry a temporary file past
// the limit.
bool pastTemporaryLimit(const FileObject* f, DWORD toWrite) {
    // With a limit of 100, an offset of 90 and a 20-byte write, 90 + 20 = 110 > 100, so the whole
    // write is refused. A failed lseek also counts as past the limit.
    DWORD limit = g_temporaryLimit.load();
    if (!limit || !f->temporary) return false;
    off_t at = ::lseek(f->fd, 0, SEEK_CUR);
    return at < 0 || (uint64_t)at + toWrite > limit;
}

// The injected full disk under any file: how much of a write still fits.
DWORD roomBeforeFileLimit(const FileObject* f, DWORD toWrite) {
    // Unlike the temporary limit, this one shortens the write. With a limit of 100, an offset of
    // 90 and a 20-byte write it returns 10; at an offset of 100 or beyond it returns 0.
    DWORD limit = g_fileLimit.load();
    if (!limit) return toWrite;
    off_t at = ::lseek(f->fd, 0, SEEK_CUR);
    if (at < 0 || (uint64_t)at >= limit) return 0;
    return (DWORD)std::min<uint64_t>(toWrite, limit - (uint64_t)at);
}

// Empties a just-opened file as its disposition asks: CREATE_ALWAYS
// whatever the access, TRUNCATE_EXISTING only with write access, as on
// Windows. 0, else the errno.
int emptyOnOpen(int fd, const std::string& hostPath, bool writable, DWORD disposition) {
    // OPEN_EXISTING, OPEN_ALWAYS and CREATE_NEW keep whatever bytes the file has.
    if (disposition != CREATE_ALWAYS && disposition != TRUNCATE_EXISTING) return 0;
    if (writable) return ::ftruncate(fd, 0) == 0 ? 0 : errno;
    // Without write access, TRUNCATE_EXISTING is refused; errnoToWin turns this into
    // ERROR_ACCESS_DENIED.
    if (disposition == TRUNCATE_EXISTING) return EACCES;
    // CREATE_ALWAYS on a read-only handle truncates by path, because ftruncate needs a descriptor
    // opened for writing.
    return ::truncate(hostPath.c_str(), 0) == 0 ? 0 : errno;
}

} // namespace

// Copies the hook under the lock and calls it after the lock is released. The hook may therefore
// call Standin_SetFileCreatedHook itself without deadlocking.
void standin_fileCreated(const std::string& hostPath) {
    STANDIN_FILE_CREATED_HOOK hook;
    void* context;
    {
        std::lock_guard<std::mutex> g(g_hookLock);
        hook = g_hook;
        context = g_hookContext;
    }
    if (hook) hook(hostPath.c_str(), context);
}

QOVA_API void Standin_SetTemporaryFileLimit(DWORD bytes) {
    g_temporaryLimit.store(bytes);
}

QOVA_API void Standin_SetFileWriteLimit(DWORD bytes) {
    g_fileLimit.store(bytes);
}

// Passing a null hook turns notification off.
QOVA_API void Standin_SetFileCreatedHook(STANDIN_FILE_CREATED_HOOK hook, void* context) {
    std::lock_guard<std::mutex> g(g_hookLock);
    g_hook = hook;
    g_hookContext = context;
}

QOVA_API HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, void* security,
                            DWORD disposition, DWORD attributes, HANDLE templateFile) {
    (void)security;
    (void)templateFile;
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int flags = 0;
    // Asking for neither GENERIC_READ nor GENERIC_WRITE still opens the file read-only.
    bool rd = access & GENERIC_READ, wr = access & GENERIC_WRITE;
    flags = rd && wr ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
    // CREATE_NEW uses O_EXCL, so an existing file fails with EEXIST, reported as
    // ERROR_FILE_EXISTS. Emptying for CREATE_ALWAYS and TRUNCATE_EXISTING is left to emptyOnOpen,
    // after the lock is taken.
    switch (disposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string hp = hostPath(path);
    struct stat st;
    // A directory is refused as access denied before any open. If stat fails, the code falls
    // through and lets open report the real error.
    if (::stat(hp.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // A temporary file is private to the user who makes it.
    mode_t mode = (attributes & FILE_ATTRIBUTE_TEMPORARY) ? 0600 : 0644;
    // Opening for reading never waits for the writer of a FIFO, as opening a
    // pipe does not on Windows; reads block as usual afterwards.
    const int wait = rd && !wr ? O_NONBLOCK : 0;
    // O_CLOEXEC keeps the descriptor from leaking into child processes started with exec.
    int fd = ::open(hp.c_str(), flags | O_CLOEXEC | wait, mode);
    if (fd < 0) {
        SetLastError(errnoToWin(errno));
        return INVALID_HANDLE_VALUE;
    }
    // Puts the descriptor back into blocking mode once the open has returned.
    if (wait) {
        int fl = ::fcntl(fd, F_GETFL);
        if (fl != -1) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    }
    // Share modes as the system uses them: every handle holds a shared lock
    // on the open file, a handle without sharing an exclusive one. The file
    // is emptied only once the lock is held, so a refused open leaves a
    // held file's bytes alone.
    if (::flock(fd, (share ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        // errno is saved first because close may overwrite it.
        int e = errno;
        ::close(fd);
        SetLastError(e == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : errnoToWin(e));
        return INVALID_HANDLE_VALUE;
    }
    int e = emptyOnOpen(fd, hp, wr, disposition);
    if (e) {
        ::close(fd);
        SetLastError(errnoToWin(e));
        return INVALID_HANDLE_VALUE;
    }
    // The descriptor now belongs to the object, and registering it is what lets standin_handleAs
    // find the object later.
    auto* f = new FileObject;
    f->fd = fd;
    f->temporary = (attributes & FILE_ATTRIBUTE_TEMPORARY) != 0;
    // Only CREATE_NEW reports to the hook; with O_EXCL, success proves this call made the file.
    if (disposition == CREATE_NEW) standin_fileCreated(hp);
    // Callers get NO_ERROR after a successful open, whatever an earlier call left in the last
    // error.
    SetLastError(NO_ERROR);
    return standin_registerHandle(f);
}

// Loops until toRead bytes arrive or end of file, retrying EINTR. With 10 bytes left and 100
// asked, it stores 10 and returns TRUE; the next call stores 0 and still returns TRUE.
QOVA_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped) {
    (void)overlapped;
    if (read) *read = 0;
    auto* f = standin_handleAs<FileObject>(file);
    // A null buffer is allowed only for a zero-byte read.
    if (!f || (!buffer && toRead)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    size_t done = 0;
    while (done < toRead) {
        ssize_t n = ::read(f->fd, (char*)buffer + done, toRead - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastError(errnoToWin(errno));
            return FALSE;
        }
        if (n == 0) break;
        done += (size_t)n;
    }
    if (read) *read = (DWORD)done;
    return TRUE;
}

// The temporary limit refuses the whole write, while the file limit writes what fits and then
// fails. Either way *written holds the bytes actually written.
QOVA_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
                        void* overlapped) {
    (void)overlapped;
    if (written) *written = 0;
    auto* f = standin_handleAs<FileObject>(file);
    if (!f || (!buffer && toWrite)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (pastTemporaryLimit(f, toWrite)) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    DWORD room = roomBeforeFileLimit(f, toWrite);
    size_t done = 0;
    while (done < room) {
        ssize_t n = ::write(f->fd, (const char*)buffer + done, room - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // On a real write error, the caller still learns how much reached the file.
            if (written) *written = (DWORD)done;
            SetLastError(errnoToWin(errno));
            return FALSE;
        }
        done += (size_t)n;
    }
    if (written) *written = (DWORD)done;
    // If 10 of 20 bytes fit, *written is 10 and the call returns FALSE with ERROR_DISK_FULL.
    if (room < toWrite) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return TRUE;
}

// Returns the low 32 bits and stores the high ones only when asked; without high, sizes of 4 GiB
// or more lose their upper bits. NO_ERROR lets a size whose low half equals INVALID_FILE_SIZE be
// told apart from failure.
QOVA_API DWORD GetFileSize(HANDLE file, LPDWORD high) {
    auto* f = standin_handleAs<FileObject>(file);
    struct stat st;
    if (!f || ::fstat(f->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (high) *high = (DWORD)((uint64_t)st.st_size >> 32);
    SetLastError(NO_ERROR);
    return (DWORD)st.st_size;
}

QOVA_API DWORD GetFileType(HANDLE file) {
    auto* f = standin_handleAs<FileObject>(file);
    struct stat st;
    if (!f || ::fstat(f->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(NO_ERROR);
    if (S_ISREG(st.st_mode)) return FILE_TYPE_DISK;
    if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

// With high, the offset is 64-bit: high = 1 and distance = 0 give 0x100000000. Without high,
// distance is sign-extended. Any method other than FILE_CURRENT or FILE_END seeks from the start.
QOVA_API DWORD SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method) {
    auto* f = standin_handleAs<FileObject>(file);
    if (!f) return INVALID_SET_FILE_POINTER;
    int64_t off = high ? (((int64_t)*high) << 32) | (uint32_t)distance : distance;
    int whence = method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : SEEK_SET;
    off_t r = ::lseek(f->fd, (off_t)off, whence);
    if (r < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (high) *high = (LONG)((uint64_t)r >> 32);
    SetLastError(NO_ERROR);
    return (DWORD)r;
}

// Cuts or extends the file to the current offset. EBADF or EINVAL from ftruncate, as a descriptor
// opened without write access gives, is reported as access denied.
QOVA_API BOOL SetEndOfFile(HANDLE file) {
    auto* f = standin_handleAs<FileObject>(file);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    off_t at = ::lseek(f->fd, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(f->fd, at) != 0) {
        SetLastError(errno == EBADF || errno == EINVAL ? ERROR_ACCESS_DENIED : errnoToWin(errno));
        return FALSE;
    }
    return TRUE;
}

QOVA_API BOOL DeleteFileW(LPCWSTR path) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (::unlink(hostPath(path).c_str()) != 0) {
        SetLastError(errnoToWin(errno));
        return FALSE;
    }
    return TRUE;
}

// Only tells a directory from everything else, and any stat failure reads as file not found.
QOVA_API DWORD GetFileAttributesW(LPCWSTR path) {
    struct stat st;
    if (!path || ::stat(hostPath(path).c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

QOVA_API BOOL CreateDirectoryW(LPCWSTR path, void* security) {
    (void)security;
    // EEXIST is reported as ERROR_ALREADY_EXISTS here rather than errnoToWin's ERROR_FILE_EXISTS.
    if (!path || ::mkdir(hostPath(path).c_str(), 0755) != 0) {
        SetLastError(path ? (errno == EEXIST ? ERROR_ALREADY_EXISTS : errnoToWin(errno))
                          : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

QOVA_API HANDLE CreateFileMappingW(HANDLE file, void* security, DWORD protect, DWORD sizeHigh,
                                   DWORD sizeLow, LPCWSTR name) {
    (void)security;
    (void)sizeHigh;
    (void)sizeLow;
    (void)name;
    // Only PAGE_READONLY mappings are made, and the requested size and name have no effect.
    auto* f = standin_handleAs<FileObject>(file);
    if (!f || protect != PAGE_READONLY) {
        SetLastError(f ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The duplicate keeps the mapping usable after the file handle is closed.
    int fd = ::dup(f->fd);
    if (fd < 0) {
        SetLastError(errnoToWin(errno));
        return nullptr;
    }
    auto* m = new MappingObject;
    m->fd = fd;
    return standin_registerHandle(m);
}

// Only FILE_MAP_READ from offset 0 is accepted. The view is a private malloc'd copy, so later
// changes to the file do not show in it.
QOVA_API LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow,
                              SIZE_T bytes) {
    auto* m = standin_handleAs<MappingObject>(mapping);
    if (!m || access != FILE_MAP_READ || offsetHigh || offsetLow) {
        SetLastError(m ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    struct stat st;
    if (::fstat(m->fd, &st) != 0) {
        SetLastError(errnoToWin(errno));
        return nullptr;
    }
    // A bytes value of 0 means the whole file: for a 4096-byte file, 0 gives 4096, while 5000 is
    // refused as invalid.
    size_t size = bytes ? bytes : (size_t)st.st_size;
    if (size > (size_t)st.st_size || size == 0) {
        // An empty file cannot be mapped on Windows either.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    char* view = (char*)std::malloc(size);
    if (!view) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(m->fd, view + done, size - done, (off_t)done);
        // A read of 0 before the view is full means the file shrank since fstat, which is reported
        // as ERROR_HANDLE_EOF.
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            std::free(view);
            SetLastError(n < 0 ? errnoToWin(errno) : ERROR_HANDLE_EOF);
            return nullptr;
        }
        done += (size_t)n;
    }
    std::lock_guard<std::mutex> g(g_viewLock);
    // Registered so that UnmapViewOfFile can later recognise and free this view.
    views()[view] = size;
    return view;
}

// Only the exact address MapViewOfFile returned is accepted. An address inside a view, or one
// already unmapped, is refused.
QOVA_API BOOL UnmapViewOfFile(LPCVOID base) {
    std::lock_guard<std::mutex> g(g_viewLock);
    auto it = views().find(base);
    if (it == views().end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    views().erase(it);
    std::free(const_cast<void*>(base));
    return TRUE;
}
