// The saved user settings in the registry: one key per printer model, one
// subkey per entry with its name, comment, read-only flag and DEVMODE.
// Values are read bounded into scratch room and taken only when they fit;
// every write is checked.
//
// Sheets of several processes may save at once. A sheet's save re-reads the
// stored list, applies its own change to it and writes it back, all while it
// holds a lock file beside the printer's device data (opened without
// sharing), so that no save writes over an entry another one stored.
#include "entry/ui_internal.h"
#include "usersettings/ui_usersetting.h"

#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/user32.h"
#include "win/winspool.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr UINT kRootKeyString = 5016;
constexpr int kRootKeyChars = 255;
constexpr int kSubkeyNameChars = 512;
constexpr size_t kPathChars = kRootKeyChars + 1 + US_NAME_CHARS + 1 + 11 + 1 + 7 + 1;

const WCHAR kPrintName[] = u"PrintName";
const WCHAR kComment[] = u"Comment";
const WCHAR kReadOnly[] = u"ReadOnly";
const WCHAR kDevMode[] = u"DevMode";

const WCHAR kLockName[] = u"QovaUserSettings.lock";
// How long a save waits for the others: they hold the lock for one
// read-merge-write each, never across a message box.
constexpr DWORD kLockWaitMs = 5;
constexpr int kLockTries = 4000;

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

// One of the names flagNN for a 1-based position, in any case.
bool isFlagName(const WCHAR* name, int position) {
    WCHAR flag[8];
    subkeyName(position, flag);
    size_t i = 0;
    for (; flag[i] && name[i]; ++i) {
        WCHAR c = name[i];
        if (c >= u'A' && c <= u'Z') c = (WCHAR)(c - u'A' + u'a');
        if (c != flag[i]) return false;
    }
    return !flag[i] && !name[i];
}

// One of the names flag01..flag`keep`, in any case as the registry matches
// names.
bool isKept(const WCHAR* name, int keep) {
    for (int n = 1; n <= keep; ++n)
        if (isFlagName(name, n)) return true;
    return false;
}

// The lock file's path: the folder of the printer's device data. FALSE when
// the driver cannot be asked or the path does not fit.
bool lockPath(HANDLE printer, WCHAR* out, size_t capacity) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed < sizeof(DRIVER_INFO_2W)) return false;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return false;
    const WCHAR* data = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data())->pDataFile;
    if (!data) return false;
    size_t folder = 0; // up to and with the last separator
    for (size_t i = 0; data[i]; ++i)
        if (data[i] == u'\\' || data[i] == u'/') folder = i + 1;
    if (folder == 0) return false;
    size_t used = 0;
    out[0] = 0;
    return append(out, capacity, &used, data, folder) &&
           append(out, capacity, &used, kLockName, std::size(kLockName) - 1);
}

// Held from construction to destruction when held() says so; waits while
// another process holds it.
class StoreLock {
  public:
    explicit StoreLock(HANDLE printer) {
        WCHAR path[MAX_PATH + 1];
        if (!lockPath(printer, path, std::size(path))) return;
        for (int tries = 0;; ++tries) {
            file_ = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file_ != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION ||
                tries >= kLockTries)
                return;
            Sleep(kLockWaitMs);
        }
    }
    ~StoreLock() {
        if (held()) CloseHandle(file_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool held() const { return file_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

bool sameEntry(const UsdmEntry* a, const UsdmEntry* b) {
    return lstrcmpW(a->name, b->name) == 0 && lstrcmpW(a->comment, b->comment) == 0 &&
           a->readOnly == b->readOnly && a->devmodeBytes == b->devmodeBytes &&
           std::memcmp(&a->devmode, &b->devmode, sizeof a->devmode) == 0;
}

// The stored entry a sheet's entry stands for: the one named `name` that
// holds the same settings, else the first of that name that may be changed.
UsdmEntry* storedEntry(const UsdmList* stored, const WCHAR* name, const UsdmEntry* as) {
    UsdmEntry* first = nullptr;
    for (UsdmEntry* e = stored->head; e; e = e->next) {
        if (lstrcmpW(e->name, name) != 0 || e->readOnly) continue;
        if (std::memcmp(&e->devmode, &as->devmode, sizeof e->devmode) == 0) return e;
        if (!first) first = e;
    }
    return first;
}

void takeSettings(UsdmEntry* to, const UsdmEntry* from) {
    std::memcpy(to->name, from->name, sizeof to->name);
    std::memcpy(to->comment, from->comment, sizeof to->comment);
    to->readOnly = 0;
    std::memcpy(&to->devmode, &from->devmode, sizeof to->devmode);
    to->devmodeBytes = from->devmodeBytes;
}

// Applies one change to the stored list; `changed` says whether it must be
// written.
UsMergeResult applyChange(UsdmList* stored, const UsChange& change, bool* changed) {
    const UsdmEntry* entry = change.entry;
    switch (change.kind) {
    case US_CHANGE_NONE:
        return US_MERGE_SAVED;
    case US_CHANGE_PUT: {
        UsdmEntry* same = UsCheckSameName(stored, entry->name);
        if (same && same->readOnly) return US_MERGE_NAME_FIXED;
        if (same) {
            if (!sameEntry(same, entry)) *changed = true;
            takeSettings(same, entry);
            return US_MERGE_SAVED;
        }
        if (stored->count >= US_MAX_ENTRIES) return US_MERGE_FULL;
        UsdmEntry* added = AddList(stored, entry);
        if (!added) return US_MERGE_FAILED;
        added->readOnly = 0;
        *changed = true;
        return US_MERGE_SAVED;
    }
    case US_CHANGE_RENAME: {
        if (!change.oldName) return US_MERGE_FAILED;
        UsdmEntry* target = storedEntry(stored, change.oldName, entry);
        for (const UsdmEntry* e = stored->head; e; e = e->next)
            if (e != target && lstrcmpW(e->name, entry->name) == 0) return US_MERGE_NAME_USED;
        if (target) {
            if (!sameEntry(target, entry)) *changed = true;
            takeSettings(target, entry);
            return US_MERGE_SAVED;
        }
        // Deleted by another sheet meanwhile: the renamed setting is kept.
        if (stored->count >= US_MAX_ENTRIES) return US_MERGE_FULL;
        if (!AddList(stored, entry)) return US_MERGE_FAILED;
        *changed = true;
        return US_MERGE_SAVED;
    }
    case US_CHANGE_DELETE: {
        UsdmEntry* target = storedEntry(stored, entry->name, entry);
        if (target) {
            UsDeleteUserSetDevMode(stored, UsGetUserSetPosition(stored, target));
            *changed = true;
        }
        return US_MERGE_SAVED;
    }
    }
    return US_MERGE_FAILED;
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

namespace {

// What a load found: each entry as stored, and whether its subkey is the
// one its position names, so that a save may leave it as it is.
struct Loaded {
    std::vector<UsdmEntry> entries;
    std::vector<bool> atItsName;
};

BOOL loadList(UsdmList* list, const VrmDevmode* devmode, Loaded* loaded) {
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
        if (!AddList(list, entry)) {
            ok = FALSE;
            break;
        }
        if (loaded) {
            loaded->entries.push_back(*entry);
            loaded->atItsName.push_back(isFlagName(name, list->count));
        }
    }
    if (entry) GlobalFree(entry);
    RegCloseKey(key);
    list->current = list->head;
    return ok;
}

// Writes the list as flag01..flagN in list order, but not the subkeys that
// `before` says hold their entry already. FALSE at the first write that
// fails (what was written before stays written).
BOOL saveList(const UsdmList* list, const VrmDevmode* devmode, const Loaded* before) {
    if (!list) return FALSE;
    WaitCursor wait;
    WCHAR path[kPathChars];
    if (!UsRegKeyPath(devmode, path, kPathChars)) return FALSE;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    BOOL ok = TRUE;
    int position = 1;
    for (const UsdmEntry* e = list->head; ok && e; e = e->next, ++position) {
        const size_t i = (size_t)position - 1;
        if (before && i < before->entries.size() && before->atItsName[i] &&
            sameEntry(&before->entries[i], e))
            continue;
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

} // namespace

BOOL RegLoadUsdmList(UsdmList* list, const VrmDevmode* devmode) {
    return loadList(list, devmode, nullptr);
}

BOOL RegSaveUsdmList(const UsdmList* list, const VrmDevmode* devmode) {
    WCHAR path[kPathChars];
    // Goes only while the key has no subkeys.
    if (list && UsRegKeyPath(devmode, path, kPathChars)) RegDeleteKeyW(HKEY_LOCAL_MACHINE, path);
    return saveList(list, devmode, nullptr);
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

UsMergeResult RegMergeUsdmList(UsdmList* list, const VrmDevmode* devmode, const UsChange& change,
                               HANDLE printer, DddHandle* ddd) {
    if (!list || (change.kind != US_CHANGE_NONE && !change.entry)) return US_MERGE_FAILED;
    UsdmList stored{};
    UsMergeResult result;
    {
        StoreLock lock(printer);
        bool changed = false;
        Loaded before;
        if (!loadList(&stored, devmode, &before)) {
            // Written back, a list loaded in part would lose the rest.
            result = US_MERGE_FAILED;
        } else {
            if (!stored.head) changed = CreateDefaultUsdmList(&stored, printer, ddd) != FALSE;
            result = applyChange(&stored, change, &changed);
        }
        // Only the entries that changed are written: each value written is a
        // write of the whole store.
        if (changed && (!lock.held() || !saveList(&stored, devmode, &before) ||
                        !RegDeleteUserSetList(devmode, stored.count))) {
            result = US_MERGE_FAILED;
            RegLoadUsdmList(&stored, devmode);
        }
        if (!stored.head) CreateDefaultUsdmList(&stored, printer, ddd);
    }
    // The change may point into the sheet's list: it is let go only now.
    UsDeleteAllUserSetDevMode(list);
    *list = stored;
    return result;
}
