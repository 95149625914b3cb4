// LoadStringW over the string table a module exports.
#include "win/kernel32.h"
#include "win/user32.h"

#include <cstdarg>
#include <cstdio>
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

QOVA_API int wsprintfW(LPWSTR out, LPCWSTR format, ...) {
    constexpr size_t kMax = 1024; // characters with the terminator
    if (!out) return 0;
    size_t n = 0;
    auto put = [&](char16_t c) {
        if (n + 1 < kMax) out[n++] = c;
    };
    auto putAscii = [&](const char* s) {
        for (; *s; ++s)
            put((char16_t)(unsigned char)*s);
    };
    va_list args;
    va_start(args, format);
    for (const WCHAR* f = format ? format : u""; *f; ++f) {
        if (*f != u'%' || !f[1]) {
            put(*f);
            continue;
        }
        char num[24];
        switch (*++f) {
        case u's': {
            const WCHAR* s = va_arg(args, const WCHAR*);
            if (!s) {
                putAscii("(null)");
                break;
            }
            for (; *s; ++s)
                put(*s);
            break;
        }
        case u'd':
            std::snprintf(num, sizeof num, "%d", va_arg(args, int));
            putAscii(num);
            break;
        case u'u':
            std::snprintf(num, sizeof num, "%u", va_arg(args, unsigned));
            putAscii(num);
            break;
        case u'x':
            std::snprintf(num, sizeof num, "%x", va_arg(args, unsigned));
            putAscii(num);
            break;
        case u'c':
            put((char16_t)va_arg(args, int));
            break;
        default: // %% and anything unknown print the character itself
            put(*f);
            break;
        }
    }
    va_end(args);
    out[n] = 0;
    return (int)n;
}
