// The handle layer in user mode: the data file comes from the spooler's
// driver information for the printer.
#include "common/cddd.h"

#include "../cddd_open.h"
#include "common/textconv.h"
#include "win/kernel32.h"
#include "win/winspool.h"

#include <cstring>

namespace {

using InfoCall = BOOL (*)(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed);

BOOL driverInfo(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed) {
    return GetPrinterDriverW(printer, nullptr, level, buffer, bytes, needed);
}

// The spooler's two-call protocol: the size first, then the record.
void* askSpooler(InfoCall call, HANDLE printer, DWORD level) {
    // The first call, with no buffer, must fail with ERROR_INSUFFICIENT_BUFFER and report a
    // nonzero size; any other outcome gives null.
    if (!printer) return nullptr;
    DWORD needed = 0;
    if (call(printer, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        needed == 0)
        return nullptr;
    // GPTR memory is zero-filled; the caller frees the record with GlobalFree.
    auto* block = (LPBYTE)GlobalAlloc(GPTR, needed);
    if (!block) return nullptr;
    DWORD got = 0;
    if (!call(printer, level, block, needed, &got)) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

} // namespace

void* MyGetPrinterDriver(HANDLE printer, DWORD level) {
    return askSpooler(driverInfo, printer, level);
}

void* MyGetPrinter(HANDLE printer, DWORD level) {
    return askSpooler(GetPrinterW, printer, level);
}

WCHAR* cdddGetFileName(HANDLE printer) {
    // Level 2 driver information carries the data file path.
    auto* info = (DRIVER_INFO_2W*)MyGetPrinterDriver(printer, 2);
    if (!info) return nullptr;
    WCHAR* copy = nullptr;
    if (info->pDataFile) {
        size_t n = cmn_WcsLen(info->pDataFile);
        // Only n characters are copied; the zero-filled block supplies the terminator. A record
        // without a data file gives null.
        copy = (WCHAR*)GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR));
        if (copy) std::memcpy(copy, info->pDataFile, n * sizeof(WCHAR));
    }
    GlobalFree(info);
    return copy;
}

DddHandle* cddd_Open(HANDLE printer, WORD* error) {
    WCHAR* path = cdddGetFileName(printer);
    if (!path) {
        if (error) *error = CDDD_ERR_FAILED;
        return nullptr;
    }
    // Only a missing path sets error here; otherwise cdddOpenPath reports it. The path is freed as
    // soon as the open returns.
    DddHandle* h = cdddOpenPath(path, error);
    GlobalFree(path);
    return h;
}
