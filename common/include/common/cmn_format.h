// The one formatter of texts taken from the resource library. A format comes
// from outside the program (a translation can hold anything), so it is
// checked against the arguments the caller passes before it is used: every
// directive must take the kind of argument given for it (a text or a
// number), the number of directives must equal the number of arguments, and
// nothing is read past them. A format that fails the check is not used; the
// caller shows its fixed text instead.
//
// Directives: %s (also %ls, %ws) for a text; %d, %i, %u, %x, %X (also with
// l) for a number; flags '-' and '0', a width and a precision of up to three
// digits; "%%" is a percent sign. Anything else after a '%' fails the check.
//
// A format may begin with the reorder prefix: '%', one to nine digits 1-9
// and '@'. The digits give, placeholder by placeholder, the number of the
// argument it takes, so that a translation can change the order of the
// inserted texts; they must name every argument once.
#pragma once

#include "win/types.h"

#include <cstddef>
#include <string>

struct CmnFormatArg {
    bool isText;
    const WCHAR* text; // terminated; null prints as an empty text
    long long number;  // %d and %i print it as a 32-bit signed value, %u %x %X as unsigned
};

inline CmnFormatArg cmnTextArg(const WCHAR* text) {
    return CmnFormatArg{true, text, 0};
}
inline CmnFormatArg cmnTextArg(const std::u16string& text) {
    return CmnFormatArg{true, text.c_str(), 0};
}
inline CmnFormatArg cmnNumberArg(long long number) {
    return CmnFormatArg{false, nullptr, number};
}

// Formats the `chars` characters of `format` (no terminator needed) with the
// arguments into `out`, replacing what it held. FALSE, `out` emptied, when
// the format fails the check or memory runs out.
BOOL order_sprintf_s(std::u16string* out, const WCHAR* format, size_t chars,
                     const CmnFormatArg* args, size_t count);
