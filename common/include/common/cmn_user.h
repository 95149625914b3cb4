// What the user running the driver may do, and where the driver's help is:
// answers that the printer-data check, the dialogs and the pages of the
// user interface share.
#pragma once

#include "common/devmode.h"

#include "win/types.h"

#include <cstddef>

// Characters of the help-file path, with its terminator.
constexpr size_t UI_HELP_PATH_CHARS = 260;

// 1 when the group list of the calling process's token holds the built-in
// Administrators group (S-1-5-32-544) for use, else 0; a group there for
// deny only does not count. 0 also when the token or its groups cannot be
// read. Such a user may change machine-wide settings.
int uiGetUserPermission();

// The help file of the printer driver: the "Help File" value of the driver
// key named by the DEVMODE's model name, in the driver directory under the
// Windows directory. Empty (and FALSE) when the name or the value is not a
// plain file name, cannot be read, or the path does not fit `capacity`
// (at most 260) characters.
BOOL uiGetHelpFileName(const VrmDevmode* devmode, WCHAR* out, size_t capacity = UI_HELP_PATH_CHARS);
// A value of that driver key, as RegQueryValueExW reads it (`*bytes` the
// buffer's size in, the value's out). ERROR_FILE_NOT_FOUND when the model
// name is not a plain name or the key or value is missing.
LONG uiGetDriverValue(const VrmDevmode* devmode, const WCHAR* name, DWORD* type, BYTE* data,
                      DWORD* bytes);
