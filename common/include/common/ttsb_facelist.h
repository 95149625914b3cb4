// The system TrueType face-list file: the user interface writes the names
// of the installed TrueType faces into it, and the renderer, which cannot
// enumerate fonts itself, reads them. Little-endian: a u32 byte count N,
// then N bytes of UTF-16 names, each with its terminator, followed by one
// more terminator; an empty file is no list.
#pragma once

#include "win/types.h"

// The file's leaf in the system directory, with its separator.
constexpr WCHAR TTSB_FACELIST_LEAF[] = u"\\Jvkprfnt.tmp";
// The largest name area the writer puts in the file.
constexpr DWORD TTSB_FACELIST_MAX_BYTES = 0x100000;
