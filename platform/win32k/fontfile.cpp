// Font files of the engine: a TrueType file or collection read whole into
// the engine's copy, shared by every font realised from it while one lives.
// The file is outside input, and drivers walk its table directory
// themselves, so a directory that reaches past the file, lists a table
// twice or claims more entries than it holds refuses the whole file.
#include "fonts.h"

#include "win/kernel32.h"
#include "standin/kernel32.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr ULONG kPoolTag = 0x66747446;    // "Fttf"
constexpr ULONG kCollection = 0x74746366; // "ttcf"

ULONG be32(const BYTE* p) {
    return (ULONG)p[0] << 24 | (ULONG)p[1] << 16 | (ULONG)p[2] << 8 | p[3];
}
USHORT be16(const BYTE* p) {
    return (USHORT)(p[0] << 8 | p[1]);
}

// One font's offset table and directory at `off`: TrueType outlines only.
bool fontDirectoryOk(const BYTE* data, size_t size, size_t off) {
    if (off > size || size - off < 12) return false;
    ULONG version = be32(data + off);
    if (version != 0x00010000u && version != 0x74727565u /* "true" */) return false;
    size_t n = be16(data + off + 4);
    if (n == 0 || (size - off - 12) / 16 < n) return false;
    std::set<ULONG> tags;
    for (size_t i = 0; i < n; ++i) {
        const BYTE* e = data + off + 12 + 16 * i;
        uint64_t start = be32(e + 8), length = be32(e + 12);
        if (!tags.insert(be32(e)).second || start + length > size) return false;
    }
    return true;
}

// Every member of a collection is checked: drivers look a face up by name
// through all of them.
bool fileOk(const BYTE* data, size_t size, ULONG member) {
    if (size < 12) return false;
    if (be32(data) != kCollection) return member == 0 && fontDirectoryOk(data, size, 0);
    ULONG count = be32(data + 8);
    if (count == 0 || member >= count || (size - 12) / 4 < count) return false;
    for (ULONG i = 0; i < count; ++i)
        if (!fontDirectoryOk(data, size, be32(data + 12 + 4 * i))) return false;
    return true;
}

// The file read straight into a pool block of its size, in one pass: a
// file that changes size while it is read is not taken.
BYTE* readWhole(const char* host, ULONG& size, DWORD& error) {
    error = ERROR_FILE_NOT_FOUND;
    int fd = ::open(host, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    BYTE* data = nullptr;
    // A file image is addressed in 32 bits.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        (uint64_t)st.st_size <= 0xFFFFFFFFu) {
        size = (ULONG)st.st_size;
        data = static_cast<BYTE*>(EngAllocMem(0, size, kPoolTag));
        if (!data) error = ERROR_NOT_ENOUGH_MEMORY;
        size_t got = 0;
        while (data && got < size) {
            ssize_t n = ::read(fd, data + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += (size_t)n;
        }
        char extra;
        if (data && (got != size || ::read(fd, &extra, 1) != 0)) {
            EngFreeMem(data);
            data = nullptr;
        }
    }
    ::close(fd);
    return data;
}

std::mutex g_lock;
std::vector<eng::FontFile*>& files() {
    static auto* v = new std::vector<eng::FontFile*>;
    return *v;
}
ULONG_PTR g_nextId = 1;

} // namespace

namespace eng {

FontFile* openFontFile(LPCWSTR path, ULONG member) {
    char host[4096];
    if (!path || !*path || !Standin_MapPath(path, host, sizeof host)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> g(g_lock);
        // The copy that is open answers for the file: a member it lacks is
        // refused without reading the file again.
        for (FontFile* f : files())
            if (f->host == host) {
                if (!fileOk(f->data, f->size, member)) {
                    SetLastError(ERROR_INVALID_DATA);
                    return nullptr;
                }
                ++f->refs;
                return f;
            }
    }
    ULONG size = 0;
    DWORD error = 0;
    BYTE* data = readWhole(host, size, error);
    if (!data) {
        SetLastError(error);
        return nullptr;
    }
    if (!fileOk(data, size, member)) {
        EngFreeMem(data);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto* f = new (std::nothrow) FontFile;
    if (!f) {
        EngFreeMem(data);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    f->host = host;
    f->data = data;
    f->size = size;
    f->refs = 1;
    std::lock_guard<std::mutex> g(g_lock);
    f->id = g_nextId++;
    files().push_back(f);
    return f;
}

void releaseFontFile(FontFile* f) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (--f->refs > 0) return;
        auto& v = files();
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] == f) {
                v.erase(v.begin() + (long)i);
                break;
            }
    }
    EngFreeMem(f->data);
    delete f;
}

} // namespace eng
