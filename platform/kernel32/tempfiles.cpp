// Temporary files in the spooler's temporary directory. A generated name is
// claimed by creating the file with O_EXCL, so two callers (or a file planted
// in advance) can never end up sharing one.
#include "paths_internal.h"

#include "win/kernel32.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char16_t kTempPath[] = u"C:\\WINDOWS\\temp\\";

DWORD createError(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_BUFFER_OVERFLOW;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

std::u16string hex(UINT n) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string s;
    do {
        s.insert(s.begin(), digits[n & 15]);
        n >>= 4;
    } while (n);
    return s;
}

bool isSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

UINT randomStart() {
    std::random_device rd;
    return rd() & 0xFFFF;
}

} // namespace

QOVA_API DWORD GetTempPathW(DWORD bufferChars, LPWSTR buffer) {
    // The root is made fresh by tests and tools; the directory appears on demand.
    std::string host = standin_mapPath(standin_narrow(kTempPath));
    if (!host.empty() && host.back() == '/') host.pop_back();
    ::mkdir(host.c_str(), 0700);
    DWORD n = (DWORD)(sizeof kTempPath / sizeof kTempPath[0]) - 1;
    if (!buffer || bufferChars <= n) return n + 1;
    std::char_traits<char16_t>::copy(buffer, kTempPath, n + 1);
    return n;
}

QOVA_API UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefix, UINT unique, LPWSTR buffer) {
    if (!pathName || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string dir(pathName);
    if (dir.size() > MAX_PATH - 14) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    std::u16string pre;
    for (size_t i = 0; prefix && prefix[i] && i < 3; i++) {
        // A separator would place the file outside the directory asked for.
        if (isSeparator(prefix[i]) || prefix[i] == u':') {
            SetLastError(ERROR_INVALID_NAME);
            return 0;
        }
        pre += prefix[i];
    }
    if (!dir.empty() && !isSeparator(dir.back())) dir += u'\\';

    std::string hostDir = standin_mapPath(standin_narrow(dir.c_str()));
    struct stat st;
    if (::stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }

    auto finish = [&](UINT n) {
        std::u16string name = dir + pre + hex(n & 0xFFFF) + u".TMP";
        std::char_traits<char16_t>::copy(buffer, name.c_str(), name.size() + 1);
    };
    if (unique != 0) {
        // A number given by the caller only names the file; it is not created.
        finish(unique);
        return unique;
    }
    UINT start = randomStart();
    for (UINT i = 0; i < 0x10000; i++) {
        UINT n = (start + i) & 0xFFFF;
        if (n == 0) continue;
        // Mapped as a whole so that a file differing only in case counts as taken.
        std::u16string full = dir + pre + hex(n) + u".TMP";
        std::string host = standin_mapPath(standin_narrow(full.c_str()));
        int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            standin_fileCreated(host);
            finish(n);
            return n;
        }
        if (errno != EEXIST) {
            SetLastError(createError(errno));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
