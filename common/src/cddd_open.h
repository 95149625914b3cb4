// Opening a device-data handle once the build has found the data file's path.
#pragma once

#include "common/cddd.h"

// Opens the file pair at `path` into a new handle; null, with the error code
// in `error`, on any failure.
DddHandle* cdddOpenPath(const WCHAR* path, WORD* error);
