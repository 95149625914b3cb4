// The state block of a property-sheet session, as far as it is built: the
// installed TrueType faces that the face-list file and the font
// substitution dialog take.
#pragma once

#include "win/types.h"

// One installed TrueType face: its full name, a copy of the session's own.
struct UiFontNode {
    UiFontNode* next;
    WCHAR* name;
    DWORD reserved; // always 0
};

// The faces found by one enumeration, in the order found, each name once.
struct UiFontInfo {
    HDC hdc;             // the desktop's DC while enumerating
    WORD count;          // faces in the list
    UiFontNode* head;    // first face
    WCHAR* ttSubstTable; // TrueType substitution table of the dialog
    BYTE* buffer;        // the names laid out for the file
    BOOL success;        // cleared when memory ran out
    // Bytes the names take in the file, 2 x (length + 1) each. 32 bits, so a
    // machine with many fonts still gets its list.
    DWORD totalBytes;
};

// Zero-filled when made.
struct UiData {
    UiFontInfo* fontInfo;
};
