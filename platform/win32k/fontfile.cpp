// Font files of the engine: a TrueType file or collection, its directories
// checked when a font of it is realised and its bytes read whole into the
// engine's copy when a driver first asks for them, shared by every font
// realised from it while one lives.
// The file is outside input, and drivers walk its table directory
// themselves, so a directory that reaches past the file, lists a table
// twice or claims more entries than it holds refuses the whole file.
#include "fonts.h"

#include "win/kernel32.h"
#include "standin/kernel32.h"

#include <cerrno>
#include <cstring>
#include <ctime>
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

// Bytes of a file image, from memory or read from the file as asked.
struct Image {
    const BYTE* data = nullptr; // the whole image, or null: read from `fd`
    int fd = -1;
    size_t size = 0;
    std::vector<BYTE> buf;
    // `len` bytes at `off`, null when they are not all there.
    const BYTE* at(size_t off, size_t len) {
        if (off > size || size - off < len) return nullptr;
        if (data) return data + off;
        buf.resize(len);
        size_t got = 0;
        while (got < len) {
            ssize_t n = ::pread(fd, buf.data() + got, len - got, (off_t)(off + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return nullptr;
            got += (size_t)n;
        }
        return buf.data();
    }
};

// One font's offset table and directory at `off`: TrueType outlines only.
bool fontDirectoryOk(Image& img, size_t off) {
    const BYTE* head = img.at(off, 12);
    if (!head) return false;
    ULONG version = be32(head);
    if (version != 0x00010000u && version != 0x74727565u /* "true" */) return false;
    size_t n = be16(head + 4);
    const BYTE* dir = n ? img.at(off + 12, 16 * n) : nullptr;
    if (!dir) return false;
    std::set<ULONG> tags;
    for (size_t i = 0; i < n; ++i) {
        const BYTE* e = dir + 16 * i;
        uint64_t start = be32(e + 8), length = be32(e + 12);
        if (!tags.insert(be32(e)).second || start + length > img.size) return false;
    }
    return true;
}

// Every member of a collection is checked: drivers look a face up by name
// through all of them.
bool fileOk(Image& img, ULONG member) {
    const BYTE* head = img.at(0, 12);
    if (!head) return false;
    if (be32(head) != kCollection) return member == 0 && fontDirectoryOk(img, 0);
    ULONG count = be32(head + 8);
    if (count == 0 || member >= count) return false;
    const BYTE* offsets = img.at(12, 4 * (size_t)count);
    if (!offsets) return false;
    std::vector<ULONG> at(count);
    for (ULONG i = 0; i < count; ++i)
        at[i] = be32(offsets + 4 * i);
    for (ULONG off : at)
        if (!fontDirectoryOk(img, off)) return false;
    return true;
}

bool fileOk(const BYTE* data, size_t size, ULONG member) {
    Image img;
    img.data = data;
    img.size = size;
    return fileOk(img, member);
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

long long changeTime(const struct stat& st) {
    return (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

// How long before its check a file must have last changed for a change
// after the check to show in its change time: file systems stamp changes
// from a clock that moves in ticks of some milliseconds.
constexpr long long kSettledNs = 2000000000LL;

bool settledAt(long long mtimeNs) {
    struct timespec now {};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec - mtimeNs > kSettledNs;
}

std::mutex g_lock;
std::vector<eng::FontFile*>& files() {
    static auto* v = new std::vector<eng::FontFile*>;
    return *v;
}
ULONG_PTR g_nextId = 1;

// Under g_lock: the open copy's member, from its bytes once read.
bool memberOk(const eng::FontFile& f, ULONG member) {
    if (f.data) return fileOk(f.data, f.size, member);
    Image img;
    img.fd = ::open(f.host.c_str(), O_RDONLY | O_CLOEXEC);
    img.size = f.size;
    bool ok = img.fd >= 0 && fileOk(img, member);
    if (img.fd >= 0) ::close(img.fd);
    return ok;
}

} // namespace

namespace eng {

const BYTE* fontFileData(FontFile* f) {
    std::lock_guard<std::mutex> g(g_lock);
    if (f->data || f->unreadable) return f->data;
    ULONG size = 0;
    DWORD error = 0;
    BYTE* data = readWhole(f->host.c_str(), size, error);
    // The file must still be the one whose directories were checked.
    if (data && (size != f->size || !fileOk(data, size, 0))) {
        EngFreeMem(data);
        data = nullptr;
    }
    f->data = data;
    f->unreadable = !data && error != ERROR_NOT_ENOUGH_MEMORY;
    return data;
}

FontFile* openFontFile(LPCWSTR path, ULONG member) {
    char host[4096];
    if (!path || !*path || !Standin_MapPath(path, host, sizeof host)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> g(g_lock);
        // The copy that a live font holds answers for the file, as does
        // one that only kept fonts hold while the file is surely the same:
        // a member it lacks is refused without reading the file again.
        for (FontFile* f : files())
            if (f->host == host && (f->refs > f->keptRefs || fontFileUnchanged(f))) {
                if (!memberOk(*f, member)) {
                    SetLastError(ERROR_INVALID_DATA);
                    return nullptr;
                }
                ++f->refs;
                return f;
            }
    }
    // Only the directories are read now; the file's bytes when a driver
    // first asks for them (fontFileData).
    int fd = ::open(host, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    struct stat st;
    Image img;
    img.fd = fd;
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                   (uint64_t)st.st_size <= 0xFFFFFFFFu; // addressed in 32 bits
    if (regular) img.size = (size_t)st.st_size;
    bool ok = regular && fileOk(img, member);
    ::close(fd);
    if (!ok) {
        SetLastError(regular ? ERROR_INVALID_DATA : ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto* f = new (std::nothrow) FontFile;
    if (!f) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    f->host = host;
    f->size = (ULONG)img.size;
    f->mtimeNs = changeTime(st);
    f->settled = settledAt(f->mtimeNs);
    f->refs = 1;
    std::lock_guard<std::mutex> g(g_lock);
    f->id = g_nextId++;
    files().push_back(f);
    return f;
}

bool fontFileUnchanged(const FontFile* f) {
    struct stat st;
    return f->settled && ::stat(f->host.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (uint64_t)st.st_size == f->size && changeTime(st) == f->mtimeNs;
}

void fontFileKept(FontFile* f, bool kept) {
    std::lock_guard<std::mutex> g(g_lock);
    f->keptRefs += kept ? 1 : -1;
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
