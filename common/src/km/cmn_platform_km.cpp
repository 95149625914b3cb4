// Kernel-mode build of the platform seam: engine pool memory and modules.
#include "common/cmn_platform.h"

#include "win/win32k.h"

namespace {
// Tag of the device model library's pool blocks.
constexpr ULONG kPoolTag = 'D' | ('p' << 8) | ('s' << 16) | ('m' << 24);
} // namespace

// EngAllocMem takes a ULONG, so zero and sizes past 32 bits give null; FL_ZERO_MEMORY returns the
// block zeroed.
void* cmn_AllocZero(size_t bytes) {
    if (bytes == 0 || bytes > 0xFFFFFFFFu) return nullptr;
    void* p = EngAllocMem(FL_ZERO_MEMORY, (ULONG)bytes, kPoolTag);
    // The engine's pool sets no error: the caller that answers FALSE passes
    // on why.
    if (!p) EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

void cmn_Free(void* p) {
    if (p) EngFreeMem(p);
}

// The engine counts UTF-16 in bytes: outChars is capped at 0x3FFFFFFF so that doubling it fits an
// int, and the result is halved back to characters, with a negative answer read as 0.
int cmn_MbToWc(UINT codePage, const char* mb, int mbBytes, WCHAR* out, int outChars) {
    if (!mb || mbBytes <= 0) return 0;
    if (outChars > 0x3FFFFFFF) outChars = 0x3FFFFFFF;
    INT n = EngMultiByteToWideChar(codePage, out, out ? outChars * 2 : 0, (LPSTR)mb, mbBytes);
    return n < 0 ? 0 : n / 2;
}

int cmn_WcToMb(UINT codePage, const WCHAR* w, int wChars, char* out, int outBytes) {
    if (!w || wChars <= 0 || wChars > 0x3FFFFFFF) return 0;
    INT n = EngWideCharToMultiByte(codePage, (LPWSTR)w, wChars * 2, out, out ? outBytes : 0);
    return n < 0 ? 0 : n;
}

// The outputs are cleared first, so any failure leaves them null and 0; the view handle is the
// loaded module, which UNMAPFILE frees.
BOOL MAPFILE(const WCHAR* path, HANDLE* view, void** base, DWORD* size) {
    if (!path || !view || !base || !size) return FALSE;
    *view = nullptr;
    *base = nullptr;
    *size = 0;
    HANDLE module = EngLoadModule((LPWSTR)path);
    if (!module) return FALSE;
    ULONG bytes = 0;
    void* p = EngMapModule(module, &bytes);
    if (!p || bytes == 0) {
        EngFreeModule(module);
        return FALSE;
    }
    *view = module;
    *base = p;
    *size = bytes;
    return TRUE;
}

void UNMAPFILE(HANDLE view, void* base) {
    (void)base;
    if (view) EngFreeModule(view);
}

// Kernel mode has no driver directory: an empty string and 0.
UINT cmn_GetDriverDirectory(WCHAR* out, UINT capacity) {
    if (out && capacity) out[0] = 0;
    return 0;
}
