// Writing printer data: chunked blobs, the PrinterDataBlock, and the value
// that names the spool-side module, with the check the user interface runs
// when a property sheet opens.
#include "common/pd_printerdata.h"

#include "common/cddd.h"
#include "common/cmn_user.h"
#include "common/cmn_platform.h"
#include "common/ddd_query.h"
#include "common/textconv.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/user32.h"
#include "win/winspool.h"

#include <cstring>

const WCHAR kSplUserModeValue[] = u"SPLUserModePrinterDriver";

namespace {

constexpr WORD kSplNameMessage = 3501;
// Resource strings of the warning boxes.
constexpr UINT kWarningCaption = 265;
constexpr UINT kMissingUser = 397, kMissingUserHint = 398;
constexpr UINT kMissingAdmin = 399, kMissingAdminHint = 400;

void warn(HINSTANCE resources, const WCHAR* caption, UINT text) {
    WCHAR buffer[512];
    LoadStringW(resources, text, buffer, (int)(sizeof buffer / sizeof buffer[0]));
    MessageBoxW(nullptr, buffer, caption, MB_OK | MB_ICONWARNING);
}

} // namespace

HANDLE pd_OpenPrinterForWriting(HANDLE printer) {
    if (!printer) return nullptr;
    auto* info = (PRINTER_INFO_2W*)MyGetPrinter(printer, 2);
    if (!info) return nullptr;
    HANDLE writer = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!info->pPrinterName || !OpenPrinterW(info->pPrinterName, &writer, &defaults))
        writer = nullptr;
    GlobalFree(info);
    return writer;
}

namespace {

// The generation of the blob stored now, or -1 when there is none to keep.
int currentGeneration(HANDLE writer, DWORD index) {
    DWORD type = 0, needed = 0, size = 0;
    if (GetPrinterDataW(writer, (LPWSTR)printerRegInfo[index].sizeName, &type, (LPBYTE)&size,
                        sizeof size, &needed) != ERROR_SUCCESS ||
        needed != sizeof size)
        return -1;
    DWORD length = size & ~PD_SIZE_GENERATION;
    if (length == 0 || length > PD_MAX_BLOB_BYTES) return -1;
    return (size & PD_SIZE_GENERATION) ? 1 : 0;
}

// Removes chunks `from`.. of a generation; what the store refuses stays,
// unread, until a later save removes it.
void removeChunks(HANDLE writer, DWORD index, DWORD generation, DWORD from) {
    WCHAR name[PD_CHUNK_NAME_CHARS];
    for (DWORD n = from; n <= PD_MAX_CHUNKS; ++n) {
        pd_ChunkName(name, index, generation, n);
        DeletePrinterDataW(writer, name);
    }
}

} // namespace

BOOL jvSavePrinterDataToRegistry(HANDLE printer, const void* data, DWORD length, DWORD index,
                                 DWORD flag) {
    (void)flag;
    if (index >= PD_REG_COUNT || !printer || !data || length == 0 || length > PD_MAX_BLOB_BYTES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HANDLE writer = pd_OpenPrinterForWriting(printer);
    if (!writer) return FALSE;
    // The new blob goes beside the stored one, which stays whole until the
    // size value names the new chunks.
    const int old = currentGeneration(writer, index);
    const DWORD generation = old == 0 ? 1 : 0;
    const BYTE* bytes = (const BYTE*)data;
    WCHAR name[PD_CHUNK_NAME_CHARS];
    DWORD rc = ERROR_SUCCESS, chunks = 0;
    for (DWORD done = 0; rc == ERROR_SUCCESS && done < length; done += PD_CHUNK_BYTES) {
        DWORD part = length - done < PD_CHUNK_BYTES ? length - done : PD_CHUNK_BYTES;
        pd_ChunkName(name, index, generation, ++chunks);
        rc = SetPrinterDataW(writer, name, REG_BINARY, (LPBYTE)(bytes + done), part);
    }
    DWORD size = length | (generation ? PD_SIZE_GENERATION : 0);
    if (rc == ERROR_SUCCESS)
        rc = SetPrinterDataW(writer, (LPWSTR)printerRegInfo[index].sizeName, REG_DWORD,
                             (LPBYTE)&size, sizeof size);
    // The generation written is never the one a reader is sent to until the
    // size value is: on a failure its chunks go again, after the switch the
    // other generation's and those of an earlier, longer blob.
    if (rc != ERROR_SUCCESS) {
        removeChunks(writer, index, generation, 1);
    } else {
        removeChunks(writer, index, generation, chunks + 1);
        removeChunks(writer, index, 1 - generation, 1);
    }
    ClosePrinter(writer);
    if (rc != ERROR_SUCCESS) SetLastError(rc);
    return rc == ERROR_SUCCESS;
}

int pd_SetPrinterData(HANDLE printer, const PrinterDataBlock* block) {
    if (!printer || !block) return 0;
    SetSPLUMName(printer);
    return jvSavePrinterDataToRegistry(printer, block, sizeof *block, PD_REG_PRINTERDATA, 0) ? 1
                                                                                             : 0;
}

WCHAR* MakeUMDllName(HANDLE printer) {
    DddHandle* ddd = cddd_Open(printer, nullptr);
    if (!ddd) return nullptr;
    // The reader's text is already a new terminated block of global memory.
    WCHAR* message = nullptr;
    if (ddd_GetMessage(ddd->main, ddd->linked, kSplNameMessage, &message) != DDD_OK)
        message = nullptr;
    cddd_Close(ddd);
    return message;
}

BOOL SetSPLUMName(HANDLE printer) {
    WCHAR* name = MakeUMDllName(printer);
    if (!name) return FALSE;
    size_t chars = cmn_WcsLen(name);
    BOOL ok = FALSE;
    if (chars > 0 && chars < 0x7FFFFFFF / sizeof(WCHAR)) {
        HANDLE writer = pd_OpenPrinterForWriting(printer);
        if (writer) {
            // Stored without its terminator, as the spooler has always found it.
            ok = SetPrinterDataW(writer, (LPWSTR)kSplUserModeValue, REG_SZ, (LPBYTE)name,
                                 (DWORD)(chars * sizeof(WCHAR))) == ERROR_SUCCESS;
            ClosePrinter(writer);
        }
    }
    GlobalFree(name);
    return ok;
}

WORD CheckRegistryData(HANDLE printer, HINSTANCE resources, WORD flags, DWORD reserved) {
    (void)reserved;
    if (!(flags & PD_CHECK_SPLNAME)) return 0;
    DWORD type = 0, needed = 0;
    DWORD rc = printer
                   ? GetPrinterDataW(printer, (LPWSTR)kSplUserModeValue, &type, nullptr, 0, &needed)
                   : ERROR_INVALID_HANDLE;
    // The size query of a present value answers ERROR_MORE_DATA.
    if ((rc == ERROR_MORE_DATA || rc == ERROR_SUCCESS) && needed > 0) return 0;
    WCHAR caption[256];
    LoadStringW(resources, kWarningCaption, caption, (int)(sizeof caption / sizeof caption[0]));
    if (uiGetUserPermission()) {
        warn(resources, caption, kMissingAdmin);
        warn(resources, caption, kMissingAdminHint);
    } else {
        warn(resources, caption, kMissingUser);
        warn(resources, caption, kMissingUserHint);
    }
    return PD_CHECK_SPLNAME;
}

BOOL ValidateRegistryData(HANDLE printer, WORD flags) {
    if (!(flags & PD_CHECK_SPLNAME)) return TRUE;
    return SetSPLUMName(printer);
}
