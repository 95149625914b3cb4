// The system TrueType face-list file: every process that loads qovaui writes
// the full names of the installed TrueType faces into "Jvkprfnt.tmp" in the
// system directory, where the renderer, which cannot enumerate fonts itself,
// reads them. The file is a u32 byte count N and N bytes of names, each
// UTF-16 with its terminator, then one more terminator; an empty file means
// no list.
#include "entry/ui_internal.h"
#include "entry/ui_session.h"

#include "common/textconv.h"
#include "common/ttsb_facelist.h"
#include "common/ttsb_subst.h"

#include "win/gdi32.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <cstring>

namespace {

constexpr WCHAR kLongPathPrefix[] = u"\\\\?\\";
constexpr size_t kPrefixUnits = sizeof kLongPathPrefix / sizeof(WCHAR) - 1;
constexpr size_t kLeafUnits = sizeof TTSB_FACELIST_LEAF / sizeof(WCHAR) - 1;

bool sameName(const WCHAR* a, const WCHAR* b) {
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// Appends a face unless a face of that name is listed. False when memory
// ran out.
bool addFace(UiFontInfo* info, const WCHAR* name, size_t length) {
    UiFontNode** tail = &info->head;
    for (UiFontNode* n = info->head; n; n = n->next) {
        if (sameName(n->name, name)) return true;
        tail = &n->next;
    }
    auto* node = (UiFontNode*)GlobalAlloc(GPTR, sizeof(UiFontNode));
    auto* copy = (WCHAR*)GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR));
    if (!node || !copy) {
        if (node) GlobalFree(node);
        if (copy) GlobalFree(copy);
        return false;
    }
    std::memcpy(copy, name, length * sizeof(WCHAR));
    node->name = copy;
    *tail = node;
    info->totalBytes += (DWORD)(2 * (length + 1));
    info->count++;
    return true;
}

// Writes all of `bytes`; a short write is a failure.
bool writeAll(HANDLE file, const void* bytes, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, bytes, size, &written, nullptr) && written == size;
}

// The names of the list in the file's layout: N, then the N bytes in
// `info->buffer`. False when they do not fit the file or memory runs out.
bool layOutNames(UiFontInfo* info, DWORD& n) {
    if (info->totalBytes > TTSB_FACELIST_MAX_BYTES - 2) return false;
    info->buffer = (BYTE*)GlobalAlloc(GPTR, info->totalBytes + 2);
    if (!info->buffer) return false;
    DWORD copied = 0;
    for (UiFontNode* node = info->head; node; node = node->next) {
        DWORD bytes = (DWORD)(2 * (cmn_WcsLen(node->name) + 1));
        if (copied + bytes > info->totalBytes) return false;
        std::memcpy(info->buffer + copied, node->name, bytes);
        copied += bytes;
    }
    n = copied + 2; // the list's closing terminator, zero already
    return true;
}

} // namespace

WCHAR* GetSysTTFListFileName() {
    UINT needed = GetSystemDirectoryW(nullptr, 0);
    if (needed == 0) return nullptr;
    UINT room = needed < MAX_PATH ? MAX_PATH : needed;
    auto* path = (WCHAR*)GlobalAlloc(GPTR, (kPrefixUnits + room + kLeafUnits + 1) * sizeof(WCHAR));
    if (!path) return nullptr;
    std::memcpy(path, kLongPathPrefix, kPrefixUnits * sizeof(WCHAR));
    UINT dir = GetSystemDirectoryW(path + kPrefixUnits, room);
    if (dir == 0 || dir >= room) {
        GlobalFree(path);
        return nullptr;
    }
    std::memcpy(path + kPrefixUnits + dir, TTSB_FACELIST_LEAF, sizeof TTSB_FACELIST_LEAF);
    return path;
}

BOOL OpenSysTTFListFile(HANDLE* file) {
    if (!file) return FALSE;
    *file = INVALID_HANDLE_VALUE;
    WCHAR* path = GetSysTTFListFileName();
    if (!path) return FALSE;
    // No sharing: of several processes starting at once, one writes and the
    // others leave the file to it.
    *file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    GlobalFree(path);
    return *file != INVALID_HANDLE_VALUE && *file != nullptr;
}

BOOL CloseSysTTFListFile(HANDLE file) {
    return CloseHandle(file);
}

int uiEnumFontFaceProc(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD fontType, LPARAM lParam) {
    (void)tm;
    auto* data = (UiData*)lParam;
    UiFontInfo* info = data->fontInfo;
    if (!(fontType & TRUETYPE_FONTTYPE)) return 1;
    // The full name may fill its field without a terminator.
    const WCHAR* full = ((const ENUMLOGFONTW*)lf)->elfFullName;
    WCHAR name[LF_FULLFACESIZE + 1] = {};
    size_t length = cmn_WcsLen(full, LF_FULLFACESIZE);
    std::memcpy(name, full, length * sizeof(WCHAR));
    if (!addFace(info, name, length)) {
        info->success = FALSE;
        return 0;
    }
    return 1;
}

int uiEnumFontFamilyProc(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD fontType, LPARAM lParam) {
    (void)tm;
    auto* data = (UiData*)lParam;
    UiFontInfo* info = data->fontInfo;
    if (!(fontType & TRUETYPE_FONTTYPE)) return 1;
    WCHAR family[LF_FACESIZE + 1] = {};
    std::memcpy(family, lf->lfFaceName, cmn_WcsLen(lf->lfFaceName, LF_FACESIZE) * sizeof(WCHAR));
    EnumFontFamiliesW(info->hdc, family, uiEnumFontFaceProc, lParam);
    return info->success ? 1 : 0;
}

void uiFreeFontInfo(UiData* data) {
    if (!data || !data->fontInfo) return;
    UiFontInfo* info = data->fontInfo;
    for (UiFontNode* n = info->head; n;) {
        UiFontNode* next = n->next;
        if (n->name) GlobalFree(n->name);
        GlobalFree(n);
        n = next;
    }
    ttsb_FreeTrueTypeSubstTable(info->ttSubstTable);
    if (info->buffer) GlobalFree(info->buffer);
    if (info->printerFontNames) GlobalFree(info->printerFontNames);
    GlobalFree(info);
    data->fontInfo = nullptr;
}

BOOL SetSystemTrueTypeFontList(UiData* data) {
    if (!data) return FALSE;
    HANDLE file;
    if (!OpenSysTTFListFile(&file)) return FALSE;
    // A list left from before is not this enumeration's.
    uiFreeFontInfo(data);
    data->fontInfo = (UiFontInfo*)GlobalAlloc(GPTR, sizeof(UiFontInfo));
    UiFontInfo* info = data->fontInfo;
    bool written = false;
    if (info) {
        info->hdc = GetDC(GetDesktopWindow());
        info->success = TRUE;
        if (info->hdc) EnumFontFamiliesW(info->hdc, nullptr, uiEnumFontFamilyProc, (LPARAM)data);
        DWORD n = 0;
        if (info->hdc && info->success && layOutNames(info, n)) {
            const BYTE count[4] = {(BYTE)n, (BYTE)(n >> 8), (BYTE)(n >> 16), (BYTE)(n >> 24)};
            written = writeAll(file, count, sizeof count) && writeAll(file, info->buffer, n);
        }
        if (info->hdc) ReleaseDC(GetDesktopWindow(), info->hdc);
        info->hdc = nullptr;
    }
    // A list not written in full is no list: readers find an empty file.
    if (!written && SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0) SetEndOfFile(file);
    CloseSysTTFListFile(file);
    uiFreeFontInfo(data);
    return written ? TRUE : FALSE;
}
