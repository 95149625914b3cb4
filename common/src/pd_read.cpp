// Reading chunked printer data and the PrinterDataBlock; built into every
// deliverable (the kernel build reads through the engine's printer data).
#include "common/pd_printerdata.h"

#include "common/cdm_defaults.h"
#include "common/cmn_platform.h"
#include "win/errors.h"

#include <cstdio>
#include <cstring>

const PrinterRegInfo printerRegInfo[PD_REG_COUNT] = {
    {u"FontSubTableSize", u"FontSubTable"},
    {u"SysTTFontListSize", u"SysTTFontList"},
    {u"PrinterDataSize", u"PrinterData"},
};

void pd_ChunkName(WCHAR* out, DWORD index, DWORD generation, DWORD n) {
    const WCHAR* base = index < PD_REG_COUNT ? printerRegInfo[index].chunkBase : u"";
    size_t i = 0;
    for (; base[i] && i + 12 < PD_CHUNK_NAME_CHARS; ++i)
        out[i] = base[i];
    if (generation) out[i++] = u'.';
    char digits[11];
    std::snprintf(digits, sizeof digits, "%u", (unsigned)n);
    for (const char* d = digits; *d; ++d)
        out[i++] = (WCHAR)*d;
    out[i] = 0;
}

namespace {

// The stored length of a blob, with the generation of its chunks; 0 when
// the size value is missing, does not hold exactly four bytes or is 0.
DWORD storedLength(HANDLE printer, DWORD index, DWORD* generation) {
    *generation = 0;
    DWORD type = 0, needed = 0;
    BYTE raw[4] = {};
    if (pd_QueryPrinterValue(printer, printerRegInfo[index].sizeName, &type, raw, sizeof raw,
                             &needed) != ERROR_SUCCESS ||
        needed != sizeof raw)
        return 0;
    DWORD length;
    std::memcpy(&length, raw, sizeof length);
    if (length & PD_SIZE_GENERATION) *generation = 1;
    return length & ~PD_SIZE_GENERATION;
}

// Reads the chunks of a blob of `length` bytes into `out`; every chunk must
// hold exactly its share, so a blob cut short or grown is never taken.
bool readChunks(HANDLE printer, DWORD index, DWORD generation, BYTE* out, DWORD length) {
    WCHAR name[PD_CHUNK_NAME_CHARS];
    DWORD done = 0;
    for (DWORD n = 1; done < length; ++n) {
        DWORD part = length - done < PD_CHUNK_BYTES ? length - done : PD_CHUNK_BYTES;
        pd_ChunkName(name, index, generation, n);
        DWORD type = 0, needed = 0;
        if (pd_QueryPrinterValue(printer, name, &type, out + done, part, &needed) !=
                ERROR_SUCCESS ||
            needed != part)
            return false;
        done += part;
    }
    return true;
}

} // namespace

BOOL jvGetPrinterDataFromRegistry(HANDLE printer, DWORD* length, DWORD index, void** buffer,
                                  DWORD flag, DWORD capacity) {
    if (!printer || !length || !buffer || index >= PD_REG_COUNT ||
        (flag != PD_READ_ALLOC && flag != PD_READ_BUFFER))
        return FALSE;
    *length = 0;
    if (flag == PD_READ_ALLOC) *buffer = nullptr;
    DWORD generation = 0;
    DWORD stored = storedLength(printer, index, &generation);
    if (stored == 0 || stored > PD_MAX_BLOB_BYTES) return FALSE;
    BYTE* out;
    if (flag == PD_READ_ALLOC) {
        out = (BYTE*)cmn_AllocZero(stored);
        if (!out) return FALSE;
    } else {
        out = (BYTE*)*buffer;
        if (!out || capacity < stored) return FALSE;
    }
    if (!readChunks(printer, index, generation, out, stored)) {
        if (flag == PD_READ_ALLOC) cmn_Free(out);
        return FALSE;
    }
    if (flag == PD_READ_ALLOC) *buffer = out;
    *length = stored;
    return TRUE;
}

int pd_GetPrinterData(HANDLE printer, PrinterDataBlock* out, DddHandle* ddd) {
    if (!out) return 0;
    std::memset(out, 0, sizeof *out);
    DWORD length = 0;
    void* blob = nullptr;
    if (printer && jvGetPrinterDataFromRegistry(printer, &length, PD_REG_PRINTERDATA, &blob,
                                                PD_READ_ALLOC, 0)) {
        std::memcpy(out, blob, length < sizeof *out ? length : sizeof *out);
        cmn_Free(blob);
        // The registry is outside input like any other record.
        cdm_SanitizePrinterData(out);
        return 1;
    }
    if (!ddd) return 0;
    VrmDevmode* scratch = (VrmDevmode*)cmn_AllocZero(sizeof(VrmDevmode));
    if (!scratch) return 0;
    int ok = cdm_SetDefaultDevmode(ddd, scratch, out, u"dummy");
    cmn_Free(scratch);
    return ok ? 1 : 0;
}
