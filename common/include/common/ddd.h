// Opening, checking and closing a device-data file pair.
#pragma once

#include "common/ddd_file.h"
#include "common/ddd_records.h"

// Versions accepted: 1.0.0 to 1.0.255.
constexpr DWORD DDD_VERSION_MIN = 0x01000000;
constexpr DWORD DDD_VERSION_MAX = 0x010000FF;

WORD ddd_OpenFile(const WCHAR* path, DWORD reserved, DddFile* main, DddFile* linked);
WORD ddd_CloseFile(DddFile* main, DddFile* linked);
WORD ddd_VersionCheck(DddFile* file);
WORD ddd_GetFileInfo(DddFile* file, DddFileInfo** out);
