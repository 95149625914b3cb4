// Display names of the five user-defined paper sizes.
#pragma once

#include "common/ddd_file.h"

constexpr WORD CDM_USER_PAPERS = 5;
constexpr WORD CDM_USER_PAPER_FIRST_ID = 262; // paper id of size 1; 266 is size 5
constexpr int CDM_USER_PAPER_NAME_CHARS = 64; // longest name kept, without the NUL

// The name of user-defined size n (1..5): the display name the device data's
// paper option gives the item whose paper is 261 + n, else "Custom Size n".
// The names are read once per device-data file and kept per thread, so the
// text stays valid until this thread asks about another file. Null for an n
// outside 1..5 or a missing file.
const WCHAR* cdmGetUserPaperName(DddFile* main, DddFile* linked, WORD n);
