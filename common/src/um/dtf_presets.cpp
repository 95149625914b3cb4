// Document-type preset files of the driver directory: the search, the order
// and the checked load of each file.
#include "common/dtf_presets.h"

#include "common/textconv.h"
#include "win/kernel32.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Room for a directory plus a file name, used for both the search pattern and each file's full
// path.
constexpr size_t kPathChars = 2 * MAX_PATH;

struct FoundName {
    WCHAR name[DTF_FILE_NAME_CHARS];
};

bool isDigit(WCHAR c) {
    return c >= u'0' && c <= u'9';
}

// Six characters that stay inside the directory and match literally.
bool plainPrefix(const WCHAR* prefix) {
    if (!prefix) return false;
    for (int i = 0; i < DTF_PREFIX_CHARS; ++i) {
        WCHAR c = prefix[i];
        if (!c || c == u'\\' || c == u'/' || c == u'*' || c == u'?' || c == u':' || c == u'.')
            return false;
    }
    // The prefix must be exactly DTF_PREFIX_CHARS long; a longer string fails because its next
    // character is not the terminator.
    return prefix[DTF_PREFIX_CHARS] == 0;
}

// An 8.3 name of the prefix: two digits in places 7 and 8, extension dtf or dtx.
bool acceptedName(const WCHAR* name) {
    // Index 11 is the last character only for a 12-character name such as "ABCDEF01.dtf", so the
    // search is re-checked here rather than trusting the wildcard match alone.
    if (cmn_WcsLen(name, MAX_PATH) != DTF_FILE_NAME_CHARS - 1) return false;
    WCHAR kind = name[11];
    return isDigit(name[6]) && isDigit(name[7]) &&
           (kind == u'F' || kind == u'f' || kind == u'X' || kind == u'x');
}

// "<directory>\<name>" into out; false when it does not fit.
bool joinPath(WCHAR* out, size_t room, const WCHAR* directory, const WCHAR* name) {
    size_t d = cmn_WcsLen(directory, room), n = cmn_WcsLen(name, room);
    // The space needed is the directory, the separator, the name and the terminator; for example,
    // 10 + 1 + 12 + 1 = 24 characters.
    if (d + 1 + n + 1 > room) return false;
    std::memcpy(out, directory, d * sizeof(WCHAR));
    out[d] = u'\\';
    std::memcpy(out + d + 1, name, n * sizeof(WCHAR));
    out[d + 1 + n] = 0;
    return true;
}

bool findNames(const WCHAR* directory, const WCHAR* prefix, std::vector<FoundName>& names) {
    WCHAR pattern[kPathChars];
    WCHAR stem[DTF_PREFIX_CHARS + 7];
    std::memcpy(stem, prefix, DTF_PREFIX_CHARS * sizeof(WCHAR));
    std::memcpy(stem + DTF_PREFIX_CHARS, u"??.dt?", 7 * sizeof(WCHAR));
    if (!joinPath(pattern, kPathChars, directory, stem)) return false;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern, &data);
    // No match, or a missing directory, counts as success with an empty list.
    if (search == INVALID_HANDLE_VALUE) return true;
    bool ok = true;
    do {
        // Forces termination, so the length check in acceptedName stays within the buffer.
        data.cFileName[MAX_PATH - 1] = 0;
        if (!acceptedName(data.cFileName)) continue;
        FoundName f;
        CopyStringW(f.name, data.cFileName, DTF_FILE_NAME_CHARS);
        try {
            names.push_back(f);
        } catch (const std::bad_alloc&) {
            ok = false;
            break;
        }
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return ok;
}

} // namespace

int LoadDocTypeFileV3(const WCHAR* path, DocTypeFileW* out) {
    if (!out) return 0;
    // The record is cleared before any other check, so every failure leaves it zeroed.
    std::memset(out, 0, sizeof *out);
    if (!path) return 0;
    // Share mode 0 opens the file exclusively, so a file another process holds open fails to load.
    HANDLE file =
        CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    // Reading past 460 tells a longer file from a good one.
    BYTE image[DTF_READ_LIMIT];
    DWORD total = 0;
    while (total < DTF_READ_LIMIT) {
        DWORD got = 0;
        // The loop ends at end of file (got == 0), on a read error, or once the limit is reached.
        if (!ReadFile(file, image + total, DTF_READ_LIMIT - total, &got, nullptr) || got == 0)
            break;
        total += got;
    }
    CloseHandle(file);
    if (total != DTF_FILE_SIZE) return 0;
    Decrypt(image);
    DocTypeFileA a;
    // Copying the header out of the byte image avoids reading it in place at an unaligned address.
    std::memcpy(&a, image, sizeof a);
    if (a.crc != CalcCRC(image) || std::memcmp(a.signature, DTF_SIGNATURE, 4) != 0 ||
        a.length != DTF_FILE_SIZE)
        return 0;
    return ConvertDocTypeFileA2W(out, image) ? 1 : 0;
}

int LoadDocTypeListV3(const WCHAR* directory, const WCHAR* prefix, DocTypeFileW* records,
                      int slots) {
    if (!directory || !plainPrefix(prefix)) return 0;
    std::vector<FoundName> names;
    if (!findNames(directory, prefix, names)) return 0;
    // With no records buffer, the call only counts the accepted names.
    if (!records) return (int)names.size();
    if (names.empty()) return 0;
    // Too many files for the slots, or a negative count, returns -1 and loads nothing.
    if (slots < 0 || names.size() > (size_t)slots) return -1;
    // Sorting by name fixes the order in which files fill the records.
    std::sort(names.begin(), names.end(), [](const FoundName& a, const FoundName& b) {
        return compareFileName(a.name, b.name) < 0;
    });
    int loaded = 0;
    WCHAR path[kPathChars];
    for (const FoundName& f : names) {
        if (!joinPath(path, kPathChars, directory, f.name)) continue;
        // A failed load does not advance loaded, so the next file reuses that slot and the results
        // stay contiguous.
        if (LoadDocTypeFileV3(path, &records[loaded])) ++loaded;
    }
    return loaded;
}
