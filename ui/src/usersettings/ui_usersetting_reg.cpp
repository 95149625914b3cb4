// The saved user settings in the registry: one key per printer model, one
// subkey per entry with its name, comment, read-only flag and DEVMODE.
// Values are read bounded into scratch room and taken only when they fit;
// every write is checked.
#include "entry/ui_internal.h"
#include "usersettings/ui_usersetting.h"

#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <cstring>
#include <iterator>

namespace {

constexpr UINT kRootKeyString = 5016;
constexpr int kRootKeyChars = 255;
constexpr int kSubkeyNameChars = 512;
constexpr size_t kPathChars = kRootKeyChars + 1 + US_NAME_CHARS + 1 + 11 + 1 + 7 + 1;

const WCHAR kPrintName[] = u"PrintName";
const WCHAR kComment[] = u"Comment";
const WCHAR kReadOnly[] = u"ReadOnly";
const WCHAR kDevMode[] = u"DevMode";

// Appends `text` bounded; FALSE when it does not fit with the terminator.
bool append(WCHAR* out, size_t capacity, size_t* used, const WCHAR* text, size_t length) {
    if (*used + length + 1 > capacity) return false;
    std::memcpy(out + *used, text, length * sizeof(WCHAR));
    *used += length;
    out[*used] = 0;
    return true;
}

// "flag01".."flag09", then "flag10".."flag20".
void subkeyName(int position, WCHAR out[8]) {
    wsprintfW(out, position < 10 ? u"%s0%d" : u"%s%d", u"flag", position);
}

// The wait cursor while the registry is read or written.
class WaitCursor {
  public:
    WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    HCURSOR previous_;
};

// A value read into `room` bytes of scratch and copied into `out` only when
// it is there and fits; the answer is the bytes taken (0: the part stays
// zero).
DWORD readValue(HKEY key, const WCHAR* name, void* out, DWORD room) {
    BYTE scratch[sizeof(VrmDevmode)];
    DWORD bytes = room;
    DWORD type = 0;
    if (room > sizeof scratch ||
        RegQueryValueExW(key, name, nullptr, &type, scratch, &bytes) != ERROR_SUCCESS ||
        bytes > room)
        return 0;
    std::memcpy(out, scratch, bytes);
    return bytes;
}

bool readEntry(HKEY key, UsdmEntry* entry) {
    readValue(key, kPrintName, entry->name, US_NAME_CHARS * sizeof(WCHAR));
    readValue(key, kComment, entry->comment, US_COMMENT_CHARS * sizeof(WCHAR));
    readValue(key, kReadOnly, &entry->readOnly, sizeof entry->readOnly);
    entry->devmodeBytes = readValue(key, kDevMode, &entry->devmode, sizeof entry->devmode);
    return true;
}

// A text written without its terminator; an empty one as one empty
// character.
LONG writeText(HKEY key, const WCHAR* name, const WCHAR* text) {
    int length = lstrlenW(text);
    DWORD bytes = length ? (DWORD)length * sizeof(WCHAR) : sizeof(WCHAR);
    return RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)text, bytes);
}

bool writeEntry(HKEY key, const UsdmEntry* entry) {
    DWORD readOnly = entry->readOnly;
    return writeText(key, kPrintName, entry->name) == ERROR_SUCCESS &&
           writeText(key, kComment, entry->comment) == ERROR_SUCCESS &&
           RegSetValueExW(key, kReadOnly, 0, REG_DWORD, (const BYTE*)&readOnly, sizeof readOnly) ==
               ERROR_SUCCESS &&
           RegSetValueExW(key, kDevMode, 0, REG_BINARY, (const BYTE*)&entry->devmode,
                          sizeof entry->devmode) == ERROR_SUCCESS;
}

// One of the names flag01..flag`keep`, in any case as the registry matches
// names.
bool isKept(const WCHAR* name, int keep) {
    for (int n = 1; n <= keep; ++n) {
        WCHAR kept[8];
        subkeyName(n, kept);
        size_t i = 0;
        for (; kept[i] && name[i]; ++i) {
            WCHAR c = name[i];
            if (c >= u'A' && c <= u'Z') c = (WCHAR)(c - u'A' + u'a');
            if (c != kept[i]) break;
        }
        if (!kept[i] && !name[i]) return true;
    }
    return false;
}

} // namespace

BOOL UsRegKeyPath(const VrmDevmode* devmode, WCHAR* out, size_t capacity) {
    if (!devmode || !out || capacity == 0) return FALSE;
    out[0] = 0;
    const WCHAR* model = devmode->modelName;
    size_t modelChars = 0;
    while (modelChars < std::size(devmode->modelName) && model[modelChars]) {
        if (model[modelChars] == u'\\') return FALSE;
        ++modelChars;
    }
    if (modelChars == 0 || modelChars == std::size(devmode->modelName)) return FALSE;
    WCHAR root[kRootKeyChars + 1] = {};
    int rootChars = LoadStringW(ghInstance, kRootKeyString, root, kRootKeyChars + 1);
    if (rootChars <= 0) return FALSE;
    size_t used = 0;
    static const WCHAR kTail[] = u"\\UserSetting\\1.0.1.0";
    bool ok = append(out, capacity, &used, root, (size_t)rootChars) &&
              append(out, capacity, &used, u"\\", 1) &&
              append(out, capacity, &used, model, modelChars) &&
              append(out, capacity, &used, kTail, std::size(kTail) - 1);
    if (!ok) out[0] = 0;
    return ok;
}

BOOL RegLoadUsdmList(UsdmList* list, const VrmDevmode* devmode) {
    if (!list) return FALSE;
    WaitCursor wait;
    UsDeleteAllUserSetDevMode(list);
    WCHAR path[kPathChars];
    if (!UsRegKeyPath(devmode, path, kPathChars)) return TRUE;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return TRUE;
    BOOL ok = TRUE;
    auto* entry = (UsdmEntry*)GlobalAlloc(GPTR, sizeof(UsdmEntry));
    if (!entry) ok = FALSE;
    WCHAR name[kSubkeyNameChars + 1];
    for (DWORD i = 0; ok && list->count < US_MAX_ENTRIES &&
                      RegEnumKeyW(key, i, name, kSubkeyNameChars + 1) == ERROR_SUCCESS;
         ++i) {
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) {
            ok = FALSE;
            break;
        }
        std::memset(entry, 0, sizeof(UsdmEntry));
        readEntry(sub, entry);
        RegCloseKey(sub);
        if (!AddList(list, entry)) ok = FALSE;
    }
    if (entry) GlobalFree(entry);
    RegCloseKey(key);
    list->current = list->head;
    return ok;
}

BOOL RegSaveUsdmList(const UsdmList* list, const VrmDevmode* devmode) {
    if (!list) return FALSE;
    WaitCursor wait;
    WCHAR path[kPathChars];
    if (!UsRegKeyPath(devmode, path, kPathChars)) return FALSE;
    // Goes only while the key has no subkeys.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, path);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    BOOL ok = TRUE;
    int position = 1;
    for (const UsdmEntry* e = list->head; ok && e; e = e->next, ++position) {
        WCHAR name[8];
        subkeyName(position, name);
        HKEY sub = nullptr;
        if (RegCreateKeyExW(key, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &sub, nullptr) != ERROR_SUCCESS) {
            ok = FALSE;
            break;
        }
        ok = writeEntry(sub, e);
        RegCloseKey(sub);
    }
    RegCloseKey(key);
    return ok;
}

BOOL RegDeleteUserSetList(const VrmDevmode* devmode, int keep) {
    WCHAR path[kPathChars];
    if (!UsRegKeyPath(devmode, path, kPathChars)) return FALSE;
    HKEY key = nullptr;
    LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return TRUE;
    if (opened != ERROR_SUCCESS) return FALSE;
    BOOL ok = TRUE;
    WCHAR name[kSubkeyNameChars + 1];
    DWORD index = 0;
    while (RegEnumKeyW(key, index, name, kSubkeyNameChars + 1) == ERROR_SUCCESS) {
        if (isKept(name, keep)) {
            ++index;
            continue;
        }
        if (RegDeleteKeyW(key, name) != ERROR_SUCCESS) {
            ok = FALSE;
            break;
        }
    }
    RegCloseKey(key);
    return ok;
}
