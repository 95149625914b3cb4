// The renderer's own small formatter, for the texts it prints itself (the
// banner's date and time). Bounded by the capacity of its output.
#pragma once

#include "win/types.h"

#include <cstdarg>
#include <cstddef>

// "%" with an optional "0" (zero fill) and a decimal width, then one of
// d or l (int), u (unsigned), x or X (upper-case hexadecimal, unsigned),
// c (a character, int), s (a string; null prints nothing), b ("true" or
// "false", int), f (a 24.8 fixed-point LONG, rounded to at most three
// decimals). Any other character after "%" is copied as it stands.
// Never writes more than `capacity` bytes, always terminates (when capacity
// is not 0), cuts a result that does not fit at a character boundary of the
// ANSI code page, and returns the length written without the terminator.
int VSPRINTF(CHAR* out, size_t capacity, const CHAR* format, va_list args);
int SPRINTF(CHAR* out, size_t capacity, const CHAR* format, ...);
