// The version library's calls: a file's version block read from its version
// section (the module is never loaded), and the values of a block.
#include "paths_internal.h"

#include "win/kernel32.h"
#include "win/version.h"

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Closes the descriptor on every return path of readBlock; -1 means there is nothing to close.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Loops because pread may return fewer bytes than asked. A return of 0 (end of file first) or an
// error fails the whole read, so a short file never counts as filled.
bool readAt(int fd, uint64_t offset, void* out, size_t bytes) {
    auto* p = static_cast<char*>(out);
    while (bytes) {
        ssize_t n = ::pread(fd, p, bytes, (off_t)offset);
        if (n <= 0) return false;
        p += n;
        offset += (uint64_t)n;
        bytes -= (size_t)n;
    }
    return true;
}

// The version block of an ELF file, checked against the section that holds
// it. 0: the file could not be opened; 1: it has no version; 2: found.
int readBlock(LPCWSTR file, std::vector<BYTE>& out) {
    Fd f;
    std::string host = standin_mapPath(standin_narrow(file));
    f.fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (f.fd < 0) return 0;
    struct stat st;
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    // Every failure after the open answers 1, "no version", rather than 0.
    uint64_t fileSize = (uint64_t)st.st_size;
    Elf64_Ehdr eh;
    // The section table must lie inside the file; dividing avoids overflowing e_shnum * size.
    // Example: a 4096-byte file with e_shoff 4000 leaves 96 bytes, room for 96 / 64 = 1 entry, so
    // e_shnum 2 is refused.
    if (!readAt(f.fd, 0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB ||
        eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum ||
        eh.e_shoff > fileSize || (fileSize - eh.e_shoff) / sizeof(Elf64_Shdr) < eh.e_shnum)
        return 1;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (!readAt(f.fd, eh.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return 1;
    const Elf64_Shdr& names = sections[eh.e_shstrndx];
    // The section-name table must lie inside the file; subtracting avoids overflow of offset plus
    // size.
    if (names.sh_offset > fileSize || names.sh_size > fileSize - names.sh_offset) return 1;
    constexpr char kName[] = QOVA_VERSION_SECTION;
    for (const Elf64_Shdr& s : sections) {
        // The name offset must leave room for the whole name with its terminator. sizeof kName
        // counts the NUL, so the compare matches the exact name, not a prefix.
        if (s.sh_type != SHT_PROGBITS || s.sh_name >= names.sh_size ||
            names.sh_size - s.sh_name < sizeof kName)
            continue;
        char name[sizeof kName];
        if (!readAt(f.fd, names.sh_offset + s.sh_name, name, sizeof name) ||
            std::memcmp(name, kName, sizeof kName) != 0)
            continue;
        // The first section with the name decides; one too small or outside the file ends the
        // search with 1.
        if (s.sh_size < sizeof(QOVA_VERSION_IMAGE) || s.sh_offset > fileSize ||
            fileSize - s.sh_offset < sizeof(QOVA_VERSION_IMAGE))
            return 1;
        QOVA_VERSION_IMAGE image;
        if (!readAt(f.fd, s.sh_offset, &image, sizeof image)) return 1;
        // The block's own length must agree with the section's record.
        if (image.size < 6 || image.size > QOVA_VERSION_BLOCK_MAX ||
            (DWORD)(image.block[0] | image.block[1] << 8) != image.size)
            return 1;
        // Only image.size bytes are kept, as checked just above.
        out.assign(image.block, image.block + image.size);
        return 2;
    }
    return 1;
}

// A little-endian 16-bit value.
WORD word(const BYTE* p) {
    return (WORD)(p[0] | p[1] << 8);
}

// Rounds up to a multiple of four: 13 becomes 16, 16 stays 16.
DWORD align4(DWORD n) {
    return (n + 3) & ~3u;
}

// One node of a block, read inside [at, end).
struct Node {
    DWORD start = 0, end = 0; // the node's own bytes
    WORD valueLength = 0, type = 0;
    std::u16string key;
    DWORD value = 0;    // offset of the value
    DWORD children = 0; // offset of the first child
};

// A node is its length, value length and type words, a NUL-terminated UTF-16 key, then the value
// and the children, each at a 4-aligned offset. Every offset is checked against the node's end
// before it is read.
bool readNode(const BYTE* block, DWORD at, DWORD end, Node& n) {
    if (at + 6 > end) return false;
    DWORD length = word(block + at);
    if (length < 6 || length > end - at) return false;
    n.start = at;
    n.end = at + length;
    n.valueLength = word(block + at + 2);
    n.type = word(block + at + 4);
    n.key.clear();
    DWORD p = at + 6;
    // Fails when no terminator lies before the node's end.
    for (;; p += 2) {
        if (p + 2 > n.end) return false;
        WORD c = word(block + p);
        if (!c) break;
        n.key.push_back((char16_t)c);
    }
    // Example: a node at 0 with key "AB" has its characters at 6 and 8 and the NUL at 10, so p is
    // 10 and the value starts at align4(12) = 12.
    n.value = align4(p + 2);
    // A text's value length counts characters, any other's bytes.
    DWORD valueBytes = n.type == 1 ? (DWORD)n.valueLength * 2 : n.valueLength;
    if (n.value > n.end || valueBytes > n.end - n.value) return false;
    n.children = align4(n.value + valueBytes);
    return true;
}

// Folds ASCII letters only.
char16_t fold(char16_t c) {
    return (c >= u'a' && c <= u'z') ? (char16_t)(c - u'a' + u'A') : c;
}

bool sameKey(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

} // namespace

// The size is the block's own length, as found by readBlock; `handle` is always set to 0.
QOVA_API DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle) {
    if (handle) *handle = 0;
    if (!file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<BYTE> block;
    int found = readBlock(file, block);
    if (found != 2) {
        SetLastError(found == 0 ? ERROR_FILE_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return (DWORD)block.size();
}

QOVA_API BOOL GetFileVersionInfoW(LPCWSTR file, DWORD, DWORD bytes, LPVOID data) {
    if (!file || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<BYTE> block;
    int found = readBlock(file, block);
    if (found != 2) {
        SetLastError(found == 0 ? ERROR_FILE_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    // Copies min(bytes, block size).
    DWORD n = bytes < block.size() ? bytes : (DWORD)block.size();
    std::memcpy(data, block.data(), n);
    // A cut copy keeps its own length consistent, so reading it stays inside.
    if (n >= 2 && n < block.size()) {
        static_cast<BYTE*>(data)[0] = (BYTE)(n & 0xFF);
        static_cast<BYTE*>(data)[1] = (BYTE)(n >> 8);
    }
    return TRUE;
}

// The outputs are cleared first, so every failure leaves them null and 0.
QOVA_API BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* value, UINT* length) {
    if (value) *value = nullptr;
    if (length) *length = 0;
    if (!block || !subBlock || !value || !length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* b = static_cast<const BYTE*>(block);
    Node node;
    // The root's bounds come from the block's first word, which GetFileVersionInfoW keeps equal to
    // the bytes it copied.
    if (!readNode(b, 0, word(b), node)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    // Walk the path one name at a time.
    std::u16string path(subBlock);
    size_t at = 0;
    // Leading and repeated backslashes are skipped: "\\A\\\\B" looks up "A", then "B" inside it.
    // An empty path, or one of backslashes only, stays on the root.
    while (at < path.size()) {
        while (at < path.size() && path[at] == u'\\')
            ++at;
        if (at >= path.size()) break;
        size_t next = path.find(u'\\', at);
        // With no further backslash the name runs to the end of the path.
        std::u16string name = path.substr(at, next == std::u16string::npos ? next : next - at);
        at = next == std::u16string::npos ? path.size() : next;
        Node child;
        bool found = false;
        // Siblings follow one another at align4 of the previous sibling's end. A child that cannot
        // be read ends the scan as not found.
        for (DWORD c = node.children; c < node.end;) {
            if (!readNode(b, c, node.end, child)) break;
            if (sameKey(child.key, name)) {
                found = true;
                break;
            }
            c = align4(child.end);
        }
        if (!found) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return FALSE;
        }
        // The next name is looked up among this child's children.
        node = child;
    }
    // A node without a value fails even when it exists, the root too.
    if (node.valueLength == 0) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    *value = const_cast<BYTE*>(b + node.value);
    *length = node.valueLength;
    // The length is the node's value length: characters for a text node, bytes otherwise.
    return TRUE;
}
