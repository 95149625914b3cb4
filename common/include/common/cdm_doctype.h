// Document-type preset files of a model.
#pragma once

#include "win/types.h"

// One loaded preset file in its wide form.
struct DocTypeFileW;

// The presets named `prefix` + two digits + ".dtf"/".dtx" in `directory`:
// with a null array, the number of matching names; otherwise the number of
// records loaded into `records`, -1 when more files match than `slots`.
int LoadDocTypeListV3(const WCHAR* directory, const WCHAR* prefix, DocTypeFileW* records,
                      int slots);
