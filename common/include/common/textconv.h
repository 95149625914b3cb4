// Small text conversions of the device model library. Every function is
// bounded by the capacity its caller gives and always terminates its output.
#pragma once

#include "win/types.h"

// Counts the characters of a NUL-terminated multi-byte text (a DBCS pair is
// one character). With n > 0 also converts it into `out` (n characters of
// room): at most n - 1 characters, then a NUL. Returns the full count.
int CopyStr2WideChar(UINT codePage, WCHAR* out, const char* text, int n);

// ANSI text and terminator into at most n UTF-16 characters; character n - 1
// is forced to NUL. n <= 0: the caller's room is the text's length + 1.
// Returns the characters written including the terminator, 0 on failure.
int CopyStr2Unicode(WCHAR* out, const char* text, int n);

// UTF-16 text into at most n ANSI bytes, byte n - 1 forced to NUL. A DBCS
// character is never cut in half. Returns the bytes written including the NUL.
int CopyUnicode2Str(char* out, const WCHAR* text, int n);

// Copies at most n - 1 characters and zero-fills the rest of the n-character
// field. Returns the characters copied.
int CopyStringW(WCHAR* out, const WCHAR* text, int n);

// ANSI code page conversions with lengths in bytes; the output is bounded by
// its byte size. Return the bytes written, 0 on failure.
int MyMultiByteToUnicode(WCHAR* out, int outBytes, const char* in, int inBytes);
int MyUnicodeToMultiByte(char* out, int outBytes, const WCHAR* in, int inBytes);

// A new zero-filled UTF-16 copy of a NUL-terminated multi-byte text, with its
// character count (without the NUL); null when memory runs out. Free with
// the library's memory free.
WCHAR* allocAndCopyMB2WC(UINT codePage, const char* text, int* count);

// Length of a NUL-terminated UTF-16 text, at most `max` characters.
size_t cmn_WcsLen(const WCHAR* s, size_t max = (size_t)-1);
