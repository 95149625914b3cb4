// LoadStringW over the string table a module exports, and wsprintfW.
#include "standin/kernel32.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>

namespace {

// The shared text that a missing string reads as. With size 0, LoadStringW hands out this array's
// address.
const WCHAR kEmpty[1] = {u'\0'};

// The text of a string, or null with the reason in the last error.
const WCHAR* findText(HINSTANCE instance, UINT id) {
    // A null module fails before any symbol lookup, so its error is the same one a module that
    // cannot be found would give.
    if (!instance) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The string table is reached as an exported symbol. When the lookup fails, GetLastError tells
    // a bad module apart from a module that has no table.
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
    // A string with no characters counts as missing, so it fails with the same error as an id that
    // is absent.
    if (!s || !*s->text) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return s->text;
}

} // namespace

QOVA_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
    // A negative size is refused before the buffer is touched. A size of 0 is accepted and selects
    // the pointer form below.
    if (!buffer || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const WCHAR* text = findText(instance, id);
    // The miss is reported with the same 16-bit id that findText searched for, before the empty
    // text takes the string's place.
    if (!text) Standin_NoteResourceMiss(instance, RT_STRING, MAKEINTRESOURCEW(LOWORD(id)));
    if (!text) text = kEmpty; // a missing string reads as an empty text
    size_t len = std::char_traits<char16_t>::length(text);
    if (size == 0) {
        // The buffer's first bytes receive the string's address: kEmpty for a miss. The full
        // length is returned, no text is copied and no terminator is written.
        std::memcpy(buffer, &text, sizeof text); // the buffer receives a pointer
        return (int)len;
    }
    // Copies at most size-1 characters and leaves room for the terminator. A 10-character string
    // with size 5 copies 4, writes buffer[4]=0 and returns 4.
    size_t n = len < (size_t)size - 1 ? len : (size_t)size - 1;
    std::memcpy(buffer, text, n * sizeof(WCHAR));
    buffer[n] = u'\0';
    return (int)n;
}

namespace {

// One directive's text with its flags, width and precision applied.
void pad(std::u16string& out, std::u16string body, bool left, bool zero, int width) {
    // A width of zero or less means no padding, so the body is appended unchanged.
    size_t w = width > 0 ? (size_t)width : 0;
    if (body.size() >= w) {
        out += body;
        return;
    }
    // Example: body "-42", width 6. Left-aligned gives "-42   ", zero-filled gives "-00042" and
    // the default gives "   -42".
    size_t fill = w - body.size();
    if (left) {
        out += body;
        out.append(fill, u' ');
    } else if (zero) {
        // Zeros go after the sign.
        size_t sign = !body.empty() && body[0] == u'-' ? 1 : 0;
        out += body.substr(0, sign);
        out.append(fill, u'0');
        out += body.substr(sign);
    } else {
        out.append(fill, u' ');
        out += body;
    }
}

// Widens byte by byte without decoding, so bytes 0x80 and above become the characters U+0080 to
// U+00FF.
std::u16string ascii(const char* s) {
    std::u16string out;
    for (; *s; ++s)
        out.push_back((char16_t)(unsigned char)*s);
    return out;
}

} // namespace

QOVA_API int wvsprintfW(LPWSTR out, LPCWSTR format, va_list args) {
    // The output is capped at 1024 characters including the terminator, whatever the size of the
    // caller's buffer.
    constexpr size_t kMax = 1024; // characters with the terminator
    if (!out) return 0;
    std::u16string text;
    va_list ap;
    // Works on a copy, so the caller's va_list is left for the caller's own va_end.
    va_copy(ap, args);
    // Formatting stops once the text reaches kMax characters. A null format prints nothing.
    for (const WCHAR* f = format ? format : u""; *f && text.size() < kMax; ++f) {
        // A '%' at the very end of the format is copied as a plain character.
        if (*f != u'%' || !f[1]) {
            text.push_back(*f);
            continue;
        }
        ++f;
        bool left = false, zero = false;
        for (;; ++f) {
            if (*f == u'-')
                left = true;
            else if (*f == u'0')
                zero = true;
            else
                break;
        }
        int width = 0;
        // Digits are read only while the width stays below 1024. Precision is read the same way
        // below.
        while (*f >= u'0' && *f <= u'9' && width < 1024)
            width = width * 10 + (*f++ - u'0');
        // A precision of -1 means none was given; ".": with no digits, gives 0.
        int precision = -1;
        if (*f == u'.') {
            ++f;
            precision = 0;
            while (*f >= u'0' && *f <= u'9' && precision < 1024)
                precision = precision * 10 + (*f++ - u'0');
        }
        char size = 0;
        if (*f == u'l' || *f == u'h') size = (char)*f++;
        // A directive cut off by the end of the format ends the output without printing anything
        // for it.
        if (!*f) break;
        char num[40];
        switch (*f) {
        case u's': {
            std::u16string s;
            // With 'h', %s reads a narrow string and widens it. Otherwise it reads a wide string.
            // A null pointer prints "(null)" in both cases.
            if (size == 'h') {
                const char* n = va_arg(ap, const char*);
                s = n ? ascii(n) : u"(null)";
            } else {
                const WCHAR* w = va_arg(ap, const WCHAR*);
                s = w ? std::u16string(w) : u"(null)";
            }
            // A precision caps the number of characters taken from the string.
            if (precision >= 0 && s.size() > (size_t)precision) s.resize((size_t)precision);
            pad(text, s, left, false, width);
            break;
        }
        case u'c': {
            // With 'h', %c keeps only the low byte of the argument.
            WCHAR c = size == 'h' ? (WCHAR)(unsigned char)va_arg(ap, int) : (WCHAR)va_arg(ap, int);
            pad(text, std::u16string(1, c), left, false, width);
            break;
        }
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X': {
            // int and long are both 32 bits on Windows; h cuts to 16.
            unsigned v = va_arg(ap, unsigned);
            // With 'h', %d and %i sign-extend the low 16 bits, while the other conversions keep
            // them unsigned. For example, 0xFFFF with %hd prints -1.
            if (size == 'h') v = *f == u'd' || *f == u'i' ? (unsigned)(int)(short)v : (WORD)v;
            const char* spec = *f == u'd' || *f == u'i' ? "%.*d"
                               : *f == u'u'             ? "%.*u"
                               : *f == u'x'             ? "%.*x"
                                                        : "%.*X";
            // Without a precision, 1 asks snprintf for at least one digit. The cap of 32 keeps any
            // result within num's 40 bytes.
            int prec = precision >= 0 ? std::min(precision, 32) : 1;
            if (*f == u'd' || *f == u'i')
                std::snprintf(num, sizeof num, spec, prec, (int)v);
            else
                std::snprintf(num, sizeof num, spec, prec, v);
            // As in C's printf, a given precision turns off the zero flag. %04x with 42 gives
            // "2a", which is padded to "002a".
            pad(text, ascii(num), left, zero && precision < 0, width);
            break;
        }
        default: // %% and anything unknown print the character itself
            text.push_back(*f);
            break;
        }
    }
    va_end(ap);
    // The text is cut to 1023 characters and terminated. The return value counts the characters
    // without the terminator.
    size_t n = std::min(text.size(), kMax - 1);
    std::memcpy(out, text.data(), n * sizeof(WCHAR));
    out[n] = 0;
    return (int)n;
}

QOVA_API int wsprintfW(LPWSTR out, LPCWSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfW(out, format, args);
    va_end(args);
    return n;
}
