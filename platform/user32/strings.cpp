// LoadStringW over the string table a module exports.
#include "win/kernel32.h"
#include "win/user32.h"

#include <cstring>
#include <string>

namespace {

const WCHAR kEmpty[1] = {u'\0'};

// The text of a string, or null with the reason in the last error.
const WCHAR* findText(HINSTANCE instance, UINT id) {
    if (!instance) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    FARPROC sym = GetProcAddress(instance, QOVA_RESOURCE_TABLE_SYMBOL);
    if (!sym) {
        // A bad module stays ERROR_MOD_NOT_FOUND; a module without a table is not.
        if (GetLastError() == ERROR_PROC_NOT_FOUND) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    auto* table = reinterpret_cast<const QOVA_RESOURCE_TABLE*>(reinterpret_cast<void*>(sym));
    if (!qova_res::validTable(table)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // String ids are 16 bits wide; Windows ignores the high word.
    const QOVA_STRING_RES* s = qova_res::findString(table, LOWORD(id));
    if (!s || !*s->text) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return s->text;
}

} // namespace

QOVA_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
    if (!buffer || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const WCHAR* text = findText(instance, id);
    if (!text) text = kEmpty; // a missing string reads as an empty text
    size_t len = std::char_traits<char16_t>::length(text);
    if (size == 0) {
        std::memcpy(buffer, &text, sizeof text); // the buffer receives a pointer
        return (int)len;
    }
    size_t n = len < (size_t)size - 1 ? len : (size_t)size - 1;
    std::memcpy(buffer, text, n * sizeof(WCHAR));
    buffer[n] = u'\0';
    return (int)n;
}
