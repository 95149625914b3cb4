// The printer driver's help file, named by the driver key of the model the
// DEVMODE carries. Both names come from outside (an application's DEVMODE,
// the registry), so each must be a plain name before it becomes part of a
// registry path or a file path.
#include "common/cmn_user.h"

#include "common/ddm_field.h"
#include "common/ddmid.h"
#include "win/advapi32.h"
#include "win/kernel32.h"

#include <string>

namespace {

constexpr char16_t kDriversKey[] = u"System\\CurrentControlSet\\Control\\Print\\Environments\\windo"
                                   u"ws NT x86\\Drivers\\Version-2\\";
constexpr char16_t kDriverDirectory[] = u"\\system32\\spool\\drivers\\w32x86\\2\\";
constexpr size_t kMaxPath = UI_HELP_PATH_CHARS;
constexpr size_t kModelNameChars = 32; // the 64-byte field
constexpr DWORD kMaxHelpFileBytes = kMaxPath * sizeof(WCHAR);

// A name without separators or a parent reference; `colon` also refuses ':'.
bool plainName(const std::u16string& s, bool colon) {
    if (s.empty() || s.find(u"..") != std::u16string::npos) return false;
    for (char16_t c : s)
        if (c == u'\\' || c == u'/' || (colon && c == u':')) return false;
    return true;
}

// The model name, terminated inside its field.
bool modelName(const VrmDevmode* devmode, std::u16string* out) {
    DWORD size = 0;
    const auto* text =
        static_cast<const WCHAR*>(ddm_GetText(DDMID_MODEL_NAME, devmode, nullptr, &size));
    if (!text) return false;
    size_t limit = size / sizeof(WCHAR) < kModelNameChars ? size / sizeof(WCHAR) : kModelNameChars;
    for (size_t n = 0; n < limit; ++n)
        if (text[n] == 0) {
            out->assign(text, n);
            return true;
        }
    return false;
}

// A value of the model's driver key, read bounded.
LONG driverValue(const std::u16string& model, const WCHAR* name, DWORD* type, BYTE* data,
                 DWORD* bytes) {
    HKEY key = nullptr;
    std::u16string path = std::u16string(kDriversKey) + model;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegQueryValueExW(key, name, nullptr, type, data, bytes);
    RegCloseKey(key);
    return rc;
}

// The "Help File" value, read bounded; FALSE for any other type.
bool helpFileValue(const std::u16string& model, std::u16string* out) {
    WCHAR buffer[kMaxPath + 1] = {};
    DWORD type = 0, bytes = kMaxHelpFileBytes;
    LONG rc = driverValue(model, u"Help File", &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
    size_t chars = bytes / sizeof(WCHAR);
    size_t n = 0;
    while (n < chars && buffer[n])
        ++n;
    out->assign(buffer, n);
    return true;
}

} // namespace

BOOL uiGetHelpFileName(const VrmDevmode* devmode, WCHAR* out, size_t capacity) {
    if (!out || !capacity) return FALSE;
    out[0] = 0;
    if (!devmode) return FALSE;
    try {
        std::u16string model, file;
        if (!modelName(devmode, &model) || !plainName(model, false)) return FALSE;
        if (!helpFileValue(model, &file) || !plainName(file, true)) return FALSE;
        WCHAR windows[kMaxPath + 1] = {};
        UINT n = GetWindowsDirectoryW(windows, kMaxPath + 1);
        if (n == 0 || n > kMaxPath) return FALSE;
        std::u16string path = std::u16string(windows, n) + kDriverDirectory + file;
        size_t limit = capacity < kMaxPath ? capacity : kMaxPath;
        if (path.size() + 1 > limit) return FALSE;
        path.copy(out, path.size());
        out[path.size()] = 0;
        return TRUE;
    } catch (const std::bad_alloc&) {
        out[0] = 0;
        return FALSE;
    }
}

LONG uiGetDriverValue(const VrmDevmode* devmode, const WCHAR* name, DWORD* type, BYTE* data,
                      DWORD* bytes) {
    if (!devmode || !name || !type || !bytes) return ERROR_INVALID_PARAMETER;
    try {
        std::u16string model;
        if (!modelName(devmode, &model) || !plainName(model, false)) return ERROR_FILE_NOT_FOUND;
        return driverValue(model, name, type, data, bytes);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}
