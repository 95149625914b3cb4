// The renderer's formatter: the conversions its printed texts use, built
// whole and then cut to the caller's buffer.
#include "gdi/xl_sprintf.h"

#include "gdi/xlpdev.h"

#include <string>

namespace {

void pad(std::string& s, size_t width, char fill, const std::string& body) {
    // A sign stays in front of zero fill.
    size_t at = 0;
    if (fill == '0' && !body.empty() && body[0] == '-') {
        s += '-';
        at = 1;
    }
    for (size_t n = body.size(); n < width; ++n)
        s += fill;
    s.append(body, at, std::string::npos);
}

// The digits of v in base 10 or 16, upper case, with a leading minus when
// asked for.
std::string digits(unsigned long long v, unsigned base, bool minus = false) {
    static const char names[] = "0123456789ABCDEF";
    char buf[24];
    size_t at = sizeof buf;
    do {
        buf[--at] = names[v % base];
        v /= base;
    } while (v);
    if (minus) buf[--at] = '-';
    return std::string(buf + at, sizeof buf - at);
}

std::string decimal(unsigned long long v) {
    return digits(v, 10);
}

// A 24.8 value in thousandths, rounded half away from zero, with the
// fraction's trailing zeros dropped.
std::string fixed248(LONG v) {
    long long m = (long long)v * 1000;
    bool negative = m < 0;
    unsigned long long a = (unsigned long long)(negative ? -m : m);
    a = (a + 128) / 256;
    std::string d = digits(a / 1000, 10, negative && a);
    unsigned frac = (unsigned)(a % 1000);
    if (frac) {
        std::string f = decimal(frac);
        f = std::string(3 - f.size(), '0') + f;
        while (f.back() == '0')
            f.pop_back();
        d += '.';
        d += f;
    }
    return d;
}

} // namespace

int VSPRINTF(CHAR* out, size_t capacity, const CHAR* format, va_list args) {
    if (!out || capacity == 0) return 0;
    out[0] = 0;
    if (!format) return 0;
    // Nothing beyond the buffer can be kept, so no width needs to be wider.
    const size_t widthLimit = capacity;
    std::string s;
    for (const CHAR* p = format; *p; ++p) {
        if (*p != '%') {
            s += *p;
            continue;
        }
        if (!p[1]) {
            s += '%';
            break;
        }
        ++p;
        char fill = ' ';
        if (*p == '0') {
            fill = '0';
            ++p;
        }
        size_t width = 0;
        while (*p >= '0' && *p <= '9') {
            width = width * 10 + (size_t)(*p - '0');
            if (width > widthLimit) width = widthLimit;
            ++p;
        }
        switch (*p) {
        case 'd':
        case 'l': {
            const long long v = va_arg(args, int);
            pad(s, width, fill,
                digits(v < 0 ? (unsigned long long)-v : (unsigned long long)v, 10, v < 0));
            break;
        }
        case 'u':
            pad(s, width, fill, decimal(va_arg(args, unsigned)));
            break;
        case 'x':
        case 'X':
            pad(s, width, fill, digits(va_arg(args, unsigned), 16));
            break;
        case 'c':
            pad(s, width, ' ', std::string(1, (char)va_arg(args, int)));
            break;
        case 's': {
            const CHAR* v = va_arg(args, const CHAR*);
            pad(s, width, ' ', v ? std::string(v) : std::string());
            break;
        }
        case 'b':
            pad(s, width, ' ', va_arg(args, int) ? "true" : "false");
            break;
        case 'f':
            pad(s, width, fill, fixed248(va_arg(args, LONG)));
            break;
        case 0:
            // A format that ends inside a conversion.
            --p;
            break;
        default:
            s += *p;
            break;
        }
        if (s.size() >= capacity + 2 && p[1]) {
            // Already past what fits (with room to see a cut character).
            break;
        }
    }

    // Cut at a character boundary: a lead byte never stays without its
    // trail byte.
    const UINT cp = MyGetACP();
    const size_t room = capacity - 1;
    size_t n = 0;
    while (n < s.size()) {
        size_t len = MyIsDBCSLeadByteEx(cp, (BYTE)s[n]) && n + 1 < s.size() ? 2 : 1;
        if (n + len > room) break;
        n += len;
    }
    s.copy(out, n);
    out[n] = 0;
    return (int)n;
}

int SPRINTF(CHAR* out, size_t capacity, const CHAR* format, ...) {
    va_list args;
    va_start(args, format);
    int n = VSPRINTF(out, capacity, format, args);
    va_end(args);
    return n;
}
