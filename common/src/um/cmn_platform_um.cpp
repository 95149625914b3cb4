// User-mode build of the platform seam: global memory and file mapping.
#include "common/cmn_platform.h"

#include "win/kernel32.h"

// GPTR memory is fixed and zero-filled, so the returned handle is the pointer that cmn_Free takes
// back.
void* cmn_AllocZero(size_t bytes) {
    return (void*)GlobalAlloc(GPTR, bytes);
}

void cmn_Free(void* p) {
    if (p) GlobalFree((HGLOBAL)p);
}

int cmn_MbToWc(UINT codePage, const char* mb, int mbBytes, WCHAR* out, int outChars) {
    if (!mb || mbBytes <= 0) return 0;
    // A null out makes the call a size query: the converter gets zero space and returns the
    // characters needed.
    return MultiByteToWideChar(codePage, 0, mb, mbBytes, out, out ? outChars : 0);
}

int cmn_WcToMb(UINT codePage, const WCHAR* w, int wChars, char* out, int outBytes) {
    if (!w || wChars <= 0) return 0;
    return WideCharToMultiByte(codePage, 0, w, wChars, out, out ? outBytes : 0, nullptr, nullptr);
}

// On success *view holds the mapping handle and *base the read-only view, both released by
// UNMAPFILE. Empty files and files of 4 GiB or more are refused.
BOOL MAPFILE(const WCHAR* path, HANDLE* view, void** base, DWORD* size) {
    if (!path || !view || !base || !size) return FALSE;
    *view = nullptr;
    *base = nullptr;
    *size = 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    // INVALID_FILE_SIZE is also a valid low word, so only GetLastError can tell a failure apart.
    if ((low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0 || low == 0) {
        CloseHandle(file);
        return FALSE;
    }
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    // The mapping keeps the file open, so the file handle can be closed right away.
    CloseHandle(file);
    if (!mapping) return FALSE;
    void* p = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (!p) {
        CloseHandle(mapping);
        return FALSE;
    }
    *view = mapping;
    *base = p;
    *size = low;
    return TRUE;
}

void UNMAPFILE(HANDLE view, void* base) {
    if (base) UnmapViewOfFile(base);
    if (view) CloseHandle(view);
}

UINT cmn_GetDriverDirectory(WCHAR* out, UINT capacity) {
    static const char16_t kTail[] = u"\\spool\\drivers\\w32x86\\2";
    constexpr UINT kTailChars = sizeof kTail / sizeof kTail[0] - 1;
    if (!out || capacity == 0) return 0;
    out[0] = 0;
    UINT n = GetSystemDirectoryW(out, capacity);
    // When the buffer is short, GetSystemDirectoryW returns the size needed rather than a length,
    // hence the n >= capacity test. The tail plus its terminator needs more than kTailChars
    // characters left.
    if (n == 0 || n >= capacity || capacity - n <= kTailChars) {
        out[0] = 0;
        return 0;
    }
    // The loop copies the tail's terminator as well; the returned length excludes it.
    for (UINT i = 0; i <= kTailChars; ++i)
        out[n + i] = kTail[i];
    return n + kTailChars;
}
