// File search over one directory. The matching names are read and sorted
// when the search starts (case-insensitively, the order an NTFS volume
// gives), so a search handle never holds the directory open.
#include "standin_names.h"
#include "paths_internal.h"

#include "win/kernel32.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace {

// Holds the sorted snapshot of matches, with next as the index FindNextFileW hands out next.
// FindFirstFileW returns found[0] itself and sets next to 1.
struct Search {
    std::vector<WIN32_FIND_DATAW> found;
    size_t next = 0;
};

// Owns every open search, keyed by the number handed out as its HANDLE. The lock guards both
// lookup and removal.
struct SearchTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::unique_ptr<Search>> byHandle;
};

// Allocated once and never deleted, so the table stays usable during static destruction.
SearchTable& searches() {
    static auto* t = new SearchTable;
    return *t;
}

// Each search takes a key 16 above the last one, so a closed key is not handed out again.
std::atomic<uintptr_t> g_nextSearch{0x50000};

// '*' matches any run, '?' exactly one character.
bool matchPlain(const std::u16string& pat, const std::u16string& name) {
    // Matches case-insensitively, backtracking to the last star. star remembers that star's
    // position and resume where it began absorbing. "a*c" against "abcbc" first matches the c at
    // index 2 and then fails on the b at index 3; it retries with the star taking more until c
    // matches index 4 and the name ends.
    size_t p = 0, n = 0, star = std::u16string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == u'*') {
            star = p++;
            resume = n;
        } else if (p < pat.size() &&
                   (pat[p] == u'?' || standin::upcase(pat[p]) == standin::upcase(name[n]))) {
            p++;
            n++;
        } else if (star != std::u16string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name, so "ab*" matches "ab".
    while (p < pat.size() && pat[p] == u'*')
        p++;
    return p == pat.size();
}

// A trailing ".*" also matches a name without an extension, so "*.*" finds
// every file as on Windows.
bool matches(const std::u16string& pat, const std::u16string& name) {
    // "*.*" fails plainly on "README", since there is no dot, but then "*" matches it; likewise
    // "a.*" matches "a".
    if (matchPlain(pat, name)) return true;
    size_t k = pat.size();
    return k >= 2 && pat[k - 2] == u'.' && pat[k - 1] == u'*' &&
           matchPlain(pat.substr(0, k - 2), name);
}

// Host names are UTF-8; one that is not has no Windows spelling and is skipped.
std::u16string widen(const char* utf8) {
    // Decodes strict UTF-8 into UTF-16 and returns an empty string on any malformed sequence.
    // windowsName then rejects that empty string. U+1F600 becomes the pair D83D DE00.
    std::u16string out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        char32_t c = *s;
        int more = c < 0x80             ? 0
                   : (c & 0xE0) == 0xC0 ? 1
                   : (c & 0xF0) == 0xE0 ? 2
                   : (c & 0xF8) == 0xF0 ? 3
                                        : -1;
        if (more < 0) return {};
        // Keeps the payload bits of the lead byte: 0x3F >> more gives 0x1F, 0x0F or 0x07 for
        // sequences of two, three or four bytes.
        c &= more == 0 ? 0x7F : (0x3F >> more);
        s++;
        for (int i = 0; i < more; i++, s++) {
            if ((*s & 0xC0) != 0x80) return {};
            c = (c << 6) | (*s & 0x3F);
        }
        // The smallest code point each length may encode; anything below it is an overlong form.
        static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
        if (c >= 0x10000) {
            out += (char16_t)(0xD800 + ((c - 0x10000) >> 10));
            out += (char16_t)(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += (char16_t)c;
        }
    }
    return out;
}

// A host name Windows could not hold (a separator, a wildcard, a control
// character) is left out rather than handed to a caller that builds paths.
bool windowsName(const std::u16string& name) {
    // Also rejects the empty result of a failed widen. Names of MAX_PATH or longer are rejected
    // too, since cFileName could not hold them with a terminator.
    if (name.empty() || name.size() >= MAX_PATH) return false;
    for (char16_t c : name)
        if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos)
            return false;
    return true;
}

FILETIME fileTime(const struct timespec& ts) {
    // 100-ns intervals since 1601-01-01.
    const int64_t epochDiff = 116444736000000000LL;
    // A tv_sec of 0 gives exactly epochDiff. Times before 1601 come out negative and are clamped
    // to 0.
    int64_t t = epochDiff + (int64_t)ts.tv_sec * 10000000LL + ts.tv_nsec / 100;
    if (t < 0) t = 0;
    return FILETIME{(DWORD)(uint64_t)t, (DWORD)((uint64_t)t >> 32)};
}

bool fill(WIN32_FIND_DATAW& d, const std::u16string& name, const struct stat& st) {
    if (name.empty() || name.size() >= MAX_PATH) return false;
    // Zeroing first leaves cFileName terminated after the copied characters, since the name is
    // shorter than MAX_PATH.
    std::memset(&d, 0, sizeof d);
    d.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    d.ftCreationTime = fileTime(st.st_mtim); // the host keeps no birth time
    d.ftLastAccessTime = fileTime(st.st_atim);
    d.ftLastWriteTime = fileTime(st.st_mtim);
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : (uint64_t)st.st_size;
    d.nFileSizeHigh = (DWORD)(size >> 32);
    d.nFileSizeLow = (DWORD)size;
    std::memcpy(d.cFileName, name.data(), name.size() * sizeof(WCHAR));
    // No short names: the alternate name stays empty, as on a volume without them.
    return true;
}

// Case-insensitive ordering, so "b.txt" sorts between "A.txt" and "C.txt".
bool byName(const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
    return standin::lessNoCase(a.cFileName, b.cFileName);
}

} // namespace

// Splits the pattern at the last separator: "dir\*.txt" searches "dir\" for "*.txt", while a
// pattern with no separator searches ".".
QOVA_API HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!pattern || !*pattern) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string whole(pattern);
    size_t cut = whole.find_last_of(u"\\/");
    std::u16string dir = cut == std::u16string::npos ? u"." : whole.substr(0, cut + 1);
    std::u16string leaf = cut == std::u16string::npos ? whole : whole.substr(cut + 1);
    // A pattern ending in a separator names no file and finds nothing.
    if (leaf.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (dir.find_first_of(u"*?") != std::u16string::npos) {
        SetLastError(ERROR_INVALID_NAME); // wildcards only in the last component
        return INVALID_HANDLE_VALUE;
    }
    std::string hostDir = standin_mapPath(standin_narrow(dir.c_str()));
    try {
        auto search = std::make_unique<Search>();
        DIR* d = ::opendir(hostDir.c_str());
        if (!d) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        // Closes the directory on every exit, including a bad_alloc thrown while collecting.
        std::unique_ptr<DIR, int (*)(DIR*)> closer(d, ::closedir);
        int dfd = ::dirfd(d);
        // "." and ".." pass windowsName, so a pattern such as "*" lists them along with the rest.
        while (dirent* e = ::readdir(d)) {
            std::u16string name = widen(e->d_name);
            if (!windowsName(name) || !matches(leaf, name)) continue;
            struct stat st;
            // fstatat follows symbolic links; an entry whose stat fails, such as a dangling link,
            // is skipped.
            if (::fstatat(dfd, e->d_name, &st, 0) != 0) continue;
            WIN32_FIND_DATAW fd;
            if (fill(fd, name, st)) search->found.push_back(fd);
        }
        // No match yields no handle at all, so nothing is left for the caller to close.
        if (search->found.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        std::sort(search->found.begin(), search->found.end(), byName);
        *data = search->found[0];
        search->next = 1;
        // A key is taken only once the search has succeeded.
        uintptr_t key = g_nextSearch.fetch_add(16);
        SearchTable& t = searches();
        std::lock_guard<std::mutex> g(t.lock);
        t.byHandle[key] = std::move(search);
        return (HANDLE)key;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
}

// Holds the table lock across lookup and copy, so a concurrent FindClose cannot free the search
// mid-read.
QOVA_API BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data) {
    SearchTable& t = searches();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.byHandle.find((uintptr_t)search);
    if (it == t.byHandle.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Search& s = *it->second;
    if (s.next >= s.found.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = s.found[s.next++];
    return TRUE;
}

QOVA_API BOOL FindClose(HANDLE search) {
    // Declared before the lock guard, so the search is destroyed only after the lock is released.
    std::unique_ptr<Search> gone;
    SearchTable& t = searches();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.byHandle.find((uintptr_t)search);
    if (it == t.byHandle.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    gone = std::move(it->second);
    t.byHandle.erase(it);
    return TRUE;
}
