// The checked formatter of resource texts.
#include "common/cmn_format.h"

#include <cstdint>
#include <new>
#include <vector>

namespace {

// The reorder prefix lists at most nine arguments, one digit each.
constexpr size_t kMaxPrefixDigits = 9;
constexpr unsigned kMaxFieldDigits = 3; // widths and precisions up to 999

// One parsed conversion; begin and end let the output pass copy the literal text around it.
struct Directive {
    size_t begin = 0, end = 0; // the characters of the directive in the format
    bool left = false, zero = false;
    unsigned width = 0;
    bool hasPrecision = false;
    unsigned precision = 0;
    WCHAR conversion = 0; // s, d, i, u, x, X
    bool text() const { return conversion == u's'; }
};

bool digit(WCHAR c) {
    return c >= u'0' && c <= u'9';
}

// Reads up to kMaxFieldDigits digits; FALSE when there are more.
bool field(const WCHAR* f, size_t chars, size_t* i, unsigned* value) {
    // Zero digits are allowed and yield 0, so an absent width or an empty precision after '.'
    // reads as 0.
    unsigned n = 0, v = 0;
    while (*i < chars && digit(f[*i])) {
        if (++n > kMaxFieldDigits) return false;
        v = v * 10 + unsigned(f[*i] - u'0');
        ++*i;
    }
    *value = v;
    return true;
}

// Splits the format into its directives; FALSE for anything that is not one.
bool parse(const WCHAR* f, size_t from, size_t chars, std::vector<Directive>* out) {
    // Only '%' starts anything; every other character is literal, and '%%' is skipped here and
    // reproduced by the output pass.
    for (size_t i = from; i < chars; ++i) {
        if (f[i] != u'%') continue;
        Directive d;
        d.begin = i++;
        // i already stands after the first '%', and the loop's ++i steps past the second.
        if (i < chars && f[i] == u'%') continue; // a percent sign
        // Flags may repeat and mix in any order; %-0-5d sets both.
        for (; i < chars && (f[i] == u'-' || f[i] == u'0'); ++i)
            (f[i] == u'-' ? d.left : d.zero) = true;
        if (!field(f, chars, &i, &d.width)) return false;
        if (i < chars && f[i] == u'.') {
            ++i;
            d.hasPrecision = true;
            if (!field(f, chars, &i, &d.precision)) return false;
        }
        bool sized = false;
        // One size letter is accepted and otherwise ignored: 'l' before any conversion, 'w' only
        // before s.
        if (i < chars && (f[i] == u'l' || f[i] == u'w')) {
            sized = true;
            ++i;
        }
        // A format that ends inside a directive, or that uses any conversion letter other than s,
        // d, i, u, x or X, is rejected as a whole.
        if (i >= chars) return false;
        WCHAR c = f[i];
        if (c == u's' || c == u'd' || c == u'i' || c == u'u' || c == u'x' || c == u'X') {
            d.conversion = c;
        } else {
            return false;
        }
        if (sized && f[i - 1] == u'w' && c != u's') return false;
        d.end = i + 1;
        out->push_back(d);
        // i now points at the conversion letter, so the loop's ++i resumes after the directive.
        i = d.end - 1;
    }
    return true;
}

void pad(std::u16string& out, size_t n, WCHAR c) {
    out.append(n, c);
}

// d and i read the low 32 bits of v as signed, while u, x and X read them as unsigned; -1 prints
// as 4294967295 with %u and as ffffffff with %x.
void number(std::u16string& out, const Directive& d, long long v) {
    WCHAR digits[16];
    size_t n = 0;
    bool negative = false;
    uint32_t magnitude;
    unsigned base = (d.conversion == u'x' || d.conversion == u'X') ? 16 : 10;
    if (d.conversion == u'd' || d.conversion == u'i') {
        int32_t s = int32_t(uint32_t(v));
        negative = s < 0;
        // Negating in unsigned arithmetic covers the most negative value: -2147483648 gets
        // magnitude 2147483648.
        magnitude = negative ? 0u - uint32_t(s) : uint32_t(s);
    } else {
        magnitude = uint32_t(v);
    }
    const char16_t* set = d.conversion == u'X' ? u"0123456789ABCDEF" : u"0123456789abcdef";
    // The do-while gives zero one digit. Digits come out least significant first and are emitted
    // reversed below; sixteen slots hold the ten a 32-bit decimal needs.
    do {
        digits[n++] = set[magnitude % base];
        magnitude /= base;
    } while (magnitude);
    size_t precisionZeros = d.hasPrecision && d.precision > n ? d.precision - n : 0;
    size_t body = n + precisionZeros + (negative ? 1 : 0);
    // For %05d with -42, two digits plus the sign make body 3 and fill 2, giving -0042. For %-5d
    // the result is -42 followed by two spaces, because '-' overrides '0'.
    size_t fill = d.width > body ? d.width - body : 0;
    if (!d.left && !d.zero) pad(out, fill, u' ');
    if (negative) out.push_back(u'-');
    if (!d.left && d.zero) pad(out, fill, u'0');
    pad(out, precisionZeros, u'0');
    while (n)
        out.push_back(digits[--n]);
    if (d.left) pad(out, fill, u' ');
}

// Precision caps the characters taken from s. A null s prints as empty text, still padded to the
// width.
void text(std::u16string& out, const Directive& d, const WCHAR* s) {
    size_t n = 0;
    if (s)
        while (s[n] && (!d.hasPrecision || n < d.precision))
            ++n;
    size_t fill = d.width > n ? d.width - n : 0;
    if (!d.left) pad(out, fill, u' ');
    out.append(s ? s : u"", n);
    if (d.left) pad(out, fill, u' ');
}

} // namespace

// out is cleared first and is filled only on success, so it stays empty on every failure. chars
// bounds the format, which need not be terminated, and count must equal the number of directives.
BOOL order_sprintf_s(std::u16string* out, const WCHAR* format, size_t chars,
                     const CmnFormatArg* args, size_t count) {
    if (!out) return FALSE;
    out->clear();
    if (!format || (count && !args)) return FALSE;

    // The reorder prefix.
    size_t order[kMaxPrefixDigits] = {};
    size_t orderCount = 0;
    size_t start = 0;
    // A prefix such as %21@ makes directive 0 take args[1] and directive 1 take args[0]. Without
    // the closing '@' there is no prefix, and the text is parsed from its start.
    if (chars >= 3 && format[0] == u'%' && format[1] >= u'1' && format[1] <= u'9') {
        size_t i = 1;
        while (i < chars && format[i] >= u'1' && format[i] <= u'9' && i <= kMaxPrefixDigits)
            ++i;
        if (i < chars && format[i] == u'@') {
            orderCount = i - 1;
            for (size_t k = 0; k < orderCount; ++k)
                order[k] = size_t(format[k + 1] - u'1');
            start = i + 1;
        }
    }

    try {
        std::vector<Directive> directives;
        if (!parse(format, start, chars, &directives)) return FALSE;
        if (directives.size() != count) return FALSE;
        std::vector<size_t> take(count);
        if (orderCount) {
            // A prefix must list every argument exactly once; with two arguments, %11@ (a
            // duplicate) and %13@ (out of range) both fail.
            if (orderCount != count) return FALSE;
            std::vector<bool> used(count, false);
            for (size_t k = 0; k < count; ++k) {
                if (order[k] >= count || used[order[k]]) return FALSE;
                used[order[k]] = true;
                take[k] = order[k];
            }
        } else {
            for (size_t k = 0; k < count; ++k)
                take[k] = k;
        }
        // Each directive's kind must match its argument: s takes text, and every other conversion
        // takes a number.
        for (size_t k = 0; k < count; ++k)
            if (directives[k].text() != args[take[k]].isText) return FALSE;

        std::u16string result;
        size_t at = start, next = 0;
        // The output pass walks the format again, copying literals and replacing each directive,
        // found in order by its begin offset.
        while (at < chars) {
            if (next < directives.size() && at == directives[next].begin) {
                const Directive& d = directives[next];
                const CmnFormatArg& a = args[take[next]];
                if (d.text())
                    text(result, d, a.text);
                else
                    number(result, d, a.number);
                at = d.end;
                ++next;
            } else if (format[at] == u'%' && at + 1 < chars && format[at + 1] == u'%') {
                result.push_back(u'%');
                at += 2;
            } else {
                result.push_back(format[at++]);
            }
        }
        *out = std::move(result);
        return TRUE;
    } catch (const std::bad_alloc&) {
        // An allocation failure while parsing or building leaves out empty, as any other failure
        // does.
        out->clear();
        return FALSE;
    }
}
