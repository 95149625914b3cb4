// Temporary files of the job recording and the disk-full warning that a
// failed write shows until the user gives up.
#include "spl/xl_record.h"

#include "win/kernel32.h"
#include "win/kernel32_runtime.h"
#include "win/spooljob.h"
#include "win/user32.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Names tried per file before giving up: every number a name can carry.
constexpr UINT kTempNames = 0xFFFF;

} // namespace

TempFile* TempFile_Open() {
    auto* t = new (std::nothrow) TempFile{};
    if (!t) return nullptr;
    t->file = INVALID_HANDLE_VALUE;
    WCHAR dir[XLREC_PATH_CHARS] = {};
    DWORD n = GetTempPathW(XLREC_PATH_CHARS, dir);
    if (n == 0 || n >= XLREC_PATH_CHARS) {
        delete t;
        return nullptr;
    }
    // The file is made under a fresh name and used through the handle that
    // made it, never opened again by name: nobody can put another file in
    // its place between the two. A name that is taken is passed over.
    static std::atomic<UINT> next{GetTickCount()};
    UINT start = next.fetch_add(1);
    for (UINT i = 0; i < kTempNames; i++) {
        UINT unique = (start + i) % kTempNames + 1;
        if (GetTempFileNameW(dir, u"~JV", unique, t->path) == 0) break;
        t->file = CreateFileW(t->path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (t->file != INVALID_HANDLE_VALUE && t->file) return t;
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    delete t;
    return nullptr;
}

int TempFile_Close(TempFile* t) {
    if (!t) return 0;
    // What is still gathered goes with the file.
    delete[] t->pending;
    BOOL closed = CloseHandle(t->file);
    BOOL deleted = DeleteFileW(t->path);
    delete t;
    return closed && deleted ? 1 : 0;
}

namespace {

// One write at an absolute offset, asked again for as long as the disk is
// full and the user makes room and says so. -1 sets the last error:
// ERROR_PRINT_CANCELLED when the user gave up.
LONG writeAt(TempFile* t, DWORD offset, const void* bytes, DWORD n) {
    for (;;) {
        LONG high = 0;
        if (SetFilePointer(t->file, (LONG)offset, &high, FILE_BEGIN) != offset || high != 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return -1;
        }
        DWORD put = 0;
        if (WriteFile(t->file, bytes, n, &put, nullptr) && put == n) return (LONG)n;
        // The same write again at the same place.
        WCHAR drive[3] = {t->path[0], t->path[0] ? t->path[1] : u'\0', u'\0'};
        if (Ummb_DiskFull(drive) != IDOK) {
            SetLastError(ERROR_PRINT_CANCELLED);
            return -1;
        }
    }
}

} // namespace

int TempFile_Flush(TempFile* t) {
    if (!t) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (t->pendingBytes == 0) return 1;
    const DWORD n = t->pendingBytes;
    t->pendingBytes = 0; // written or given up: never written twice
    return writeAt(t, t->pendingAt, t->pending, n) < 0 ? -1 : 1;
}

LONG TempFile_Read(TempFile* t, DWORD offset, void* buffer, DWORD n) {
    if (!t || n > 0x7FFFFFFF) return -1;
    if (TempFile_Flush(t) < 0) return -1;
    LONG high = 0;
    if (SetFilePointer(t->file, (LONG)offset, &high, FILE_BEGIN) != offset || high != 0) return -1;
    DWORD got = 0;
    if (!ReadFile(t->file, buffer, n, &got, nullptr)) return -1;
    return (LONG)got;
}

// -1 sets the last error: ERROR_PRINT_CANCELLED when the user gave up.
LONG TempFile_Write(TempFile* t, DWORD offset, const void* bytes, DWORD n) {
    if (!t || n > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // A write elsewhere than after the gathered bytes, or one they cannot
    // take, sends them first.
    const uint64_t next = uint64_t(t->pendingAt) + t->pendingBytes;
    if (t->pendingBytes && (offset != next || uint64_t(t->pendingBytes) + n > XLREC_WRITE_BEHIND) &&
        TempFile_Flush(t) < 0)
        return -1;
    if (!t->pending && n < XLREC_WRITE_BEHIND)
        t->pending = new (std::nothrow) BYTE[XLREC_WRITE_BEHIND];
    // A write as large as the buffer, or without one, goes straight out.
    if (!t->pending || n >= XLREC_WRITE_BEHIND) return writeAt(t, offset, bytes, n);
    if (t->pendingBytes == 0) t->pendingAt = offset;
    if (n) std::memcpy(t->pending + t->pendingBytes, bytes, n);
    t->pendingBytes += n;
    return (LONG)n;
}

int Ummb_DiskFull(const WCHAR* drive) {
    static const char16_t kText[] =
        u"Unable to write to print file. \nCheck that you have sufficient disk space in the %s "
        u"drive. \n\nClick OK to try again \n or Cancel to stop printing.";
    WCHAR text[sizeof kText / sizeof kText[0] + 8];
    size_t o = 0;
    for (const char16_t* p = kText; *p; p++) {
        if (p[0] == u'%' && p[1] == u's') {
            for (size_t i = 0; drive && drive[i] && i < 2; i++)
                text[o++] = drive[i];
            p++;
        } else {
            text[o++] = *p;
        }
    }
    text[o] = 0;
    return MessageBoxW(nullptr, text, u"Warning",
                       MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND);
}
