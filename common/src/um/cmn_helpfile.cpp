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

// The "Help File" value, read bounded; FALSE for any other type.
bool helpFileValue(const std::u16string& model, std::u16string* out) {
    HKEY key = nullptr;
    std::u16string path = std::u16string(kDriversKey) + model;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    WCHAR buffer[kMaxPath + 1] = {};
    DWORD type = 0, bytes = kMaxHelpFileBytes;
    LONG rc = RegQueryValueExW(key, u"Help File", nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                               &bytes);
    RegCloseKey(key);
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
