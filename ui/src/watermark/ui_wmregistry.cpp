// The stamps of a printer model in the registry, one binary value per stamp
// below the machine's key of the model, and the default stamps of the
// resource library that a new key is filled with. A key that cannot be
// opened is a model without stamps.
//
// A save writes the new list beside the one in force, under the names of the
// next generation ("RegStamp07.3", counted by "RegStampNum.3"; generation 0
// has the plain names "RegStamp07" and "RegStampNum"), and switches to it by
// writing its count last: the list in force is the generation of the highest
// count, so a save that fails at any write leaves the old list whole.
#include "entry/ui_internal.h"
#include "watermark/ui_wmedit.h"

#include "common/ddm_field.h"
#include "common/ddmid.h"

#include "ui/uires.h"
#include "win/kernel32.h"
#include "win/resources.h"
#include "win/user32.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kRootKeyChars = 256; // the root key string, 255 characters at most
constexpr const char16_t* kStampsKey = u"Stamps";
constexpr std::u16string_view kStampPrefix = u"RegStamp";
constexpr std::u16string_view kCountWord = u"Num";

// Where the stored-stamp search stands: the id tried last (1..20), whether
// this search rebuilt the key already, and the generation it reads.
int FindCnt = 0;
bool s_rebuilt = false;
DWORD s_generation = 0;

// "." and the generation, nothing for generation 0.
std::u16string suffix(DWORD generation) {
    std::u16string out;
    for (; generation; generation /= 10)
        out.insert(out.begin(), (char16_t)(u'0' + generation % 10));
    return out.empty() ? out : u"." + out;
}

void copyName(const std::u16string& name, WCHAR out[WM_STAMP_NAME_CHARS]) {
    size_t n = name.size() < (size_t)WM_STAMP_NAME_CHARS - 1 ? name.size()
                                                             : (size_t)WM_STAMP_NAME_CHARS - 1;
    std::memcpy(out, name.data(), n * sizeof(WCHAR));
    out[n] = 0;
}

// "RegStamp" and the id in two digits, then the generation's suffix.
void valueName(WORD id, WCHAR out[WM_STAMP_NAME_CHARS]) {
    uiWMStampValueName(id, s_generation, out);
}

char16_t folded(char16_t c) {
    return c >= u'A' && c <= u'Z' ? (char16_t)(c - u'A' + u'a') : c;
}

// Whether `name` starts with `word`, in any case (as value names compare).
bool startsWith(std::u16string_view name, std::u16string_view word) {
    if (name.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (folded(name[i]) != folded(word[i])) return false;
    return true;
}

// A value name of the stamp list: a stamp value (id 0..99 as written) or
// the count (id -1), of a generation.
struct ListName {
    int id = -1;
    DWORD generation = 0;
};

bool parseName(std::u16string_view name, ListName* out) {
    if (!startsWith(name, kStampPrefix)) return false;
    name.remove_prefix(kStampPrefix.size());
    ListName parsed;
    if (startsWith(name, kCountWord)) {
        name.remove_prefix(kCountWord.size());
    } else if (name.size() >= 2 && name[0] >= u'0' && name[0] <= u'9' && name[1] >= u'0' &&
               name[1] <= u'9') {
        parsed.id = (name[0] - u'0') * 10 + (name[1] - u'0');
        name.remove_prefix(2);
    } else {
        return false;
    }
    if (!name.empty()) {
        // "." and a number from 1, without leading zeros, that fits 32 bits.
        if (name[0] != u'.' || name.size() < 2 || name.size() > 11 || name[1] == u'0') return false;
        uint64_t number = 0;
        for (char16_t c : name.substr(1)) {
            if (c < u'0' || c > u'9') return false;
            number = number * 10 + (uint64_t)(c - u'0');
        }
        if (number > 0xFFFFFFFFu) return false;
        parsed.generation = (DWORD)number;
    }
    *out = parsed;
    return true;
}

// The key's values that belong to a stamp list, with their names.
struct StoredName {
    std::u16string name;
    ListName list;
};

std::vector<StoredName> listNames(HKEY key, DWORD* inForce) {
    std::vector<StoredName> names;
    *inForce = 0;
    for (DWORD index = 0;; ++index) {
        WCHAR name[64];
        DWORD chars = (DWORD)std::size(name), type = 0, bytes = 0;
        LONG rc = RegEnumValueW(key, index, name, &chars, nullptr, &type, nullptr, &bytes);
        if (rc == ERROR_MORE_DATA) continue; // a name too long to be one of the list's
        if (rc != ERROR_SUCCESS) break;
        ListName list;
        if (!parseName(std::u16string_view(name, chars), &list)) continue;
        if (list.id < 0 && type == REG_DWORD && bytes == sizeof(DWORD) &&
            list.generation > *inForce)
            *inForce = list.generation;
        names.push_back({std::u16string(name, chars), list});
    }
    return names;
}

HKEY openKey(const VrmDevmode* devmode, REGSAM access) {
    const WCHAR* path = uiWMRegistLocation(devmode);
    HKEY key = nullptr;
    if (!path || RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, access, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY createKey(const VrmDevmode* devmode) {
    const WCHAR* path = uiWMRegistLocation(devmode);
    HKEY key = nullptr;
    if (!path || RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// The size of the stamp value of that id; false when there is none.
bool stampValueSize(HKEY key, WORD id, DWORD* size) {
    WCHAR name[WM_STAMP_NAME_CHARS];
    valueName(id, name);
    *size = 0;
    return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, size) == ERROR_SUCCESS;
}

// The key deleted and written again from the default stamps; `key` is the
// key opened anew, null when it cannot be.
void rebuild(const VrmDevmode* devmode, HKEY* key) {
    s_rebuilt = true;
    if (*key) RegCloseKey(*key);
    *key = nullptr;
    uiWMDeleteStampRegistKey(devmode);
    uiWMWriteDefaultStamps(devmode);
    *key = openKey(devmode, KEY_READ);
    s_generation = *key ? uiWMStampGeneration(*key) : 0;
}

// Whether the generation in force holds exactly the list's first `count`
// entries, byte for byte, with that count.
bool storedAlready(HKEY key, const StampList* list, int count) {
    DWORD inForce = 0;
    std::vector<StoredName> names = listNames(key, &inForce);
    // Values of another generation are what an earlier save left: the
    // list is written again, which removes them.
    int values = 0;
    for (const StoredName& v : names) {
        if (v.list.generation != inForce) return false;
        if (v.list.id >= 0) ++values;
    }
    DWORD stored = 0, bytes = sizeof stored, type = 0;
    WCHAR name[WM_STAMP_NAME_CHARS];
    uiWMStampValueName(0, inForce, name);
    if (values != count ||
        RegQueryValueExW(key, name, nullptr, &type, (LPBYTE)&stored, &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD || stored != (DWORD)count)
        return false;
    int n = 0;
    for (StampNode* node = list ? list->head : nullptr; node && n < count; node = node->next, ++n) {
        RegStampData record{};
        bytes = sizeof record;
        uiWMStampValueName(node->record->id, inForce, name);
        if (RegQueryValueExW(key, name, nullptr, &type, (LPBYTE)&record, &bytes) != ERROR_SUCCESS ||
            bytes != sizeof record || std::memcmp(&record, node->record, sizeof record) != 0)
            return false;
    }
    return true;
}

// Deletes the values; FALSE when one of them cannot be deleted.
bool deleteValues(HKEY key, const std::vector<std::u16string>& names) {
    bool all = true;
    for (const std::u16string& name : names) {
        LONG rc = RegDeleteValueW(key, name.c_str());
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) all = false;
    }
    return all;
}

// A text of the resource, NUL-terminated before `end`, converted into a
// field of `chars` characters; false when it is not terminated there.
bool ansiField(const BYTE* text, const BYTE* end, WCHAR* field, int chars) {
    const BYTE* nul = static_cast<const BYTE*>(std::memchr(text, 0, (size_t)(end - text)));
    if (!nul) return false;
    int bytes = (int)(nul - text);
    std::memset(field, 0, (size_t)chars * sizeof(WCHAR));
    if (bytes == 0) return true;
    int need = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, (LPCSTR)text, bytes, nullptr, 0);
    if (need <= 0) return false;
    std::u16string wide((size_t)need, u'\0');
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, (LPCSTR)text, bytes, wide.data(), need) != need)
        return false;
    size_t n = wide.size() < (size_t)chars - 1 ? wide.size() : (size_t)chars - 1;
    std::memcpy(field, wide.data(), n * sizeof(WCHAR));
    return true;
}

} // namespace

const WCHAR* uiWMRegistLocation(const VrmDevmode* devmode) {
    static WCHAR location[kRootKeyChars + 64 + 16];
    location[0] = 0;
    if (!devmode) return nullptr;
    WCHAR root[kRootKeyChars] = {};
    if (LoadStringW(ghInstance, IDS_WM_REG_ROOT_KEY, root, kRootKeyChars) <= 0) return nullptr;
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    if (ddm_GetValue(DDMID_MODEL_NAME, devmode, nullptr, &type, &size, &cell) != DDM_OK ||
        type != CDM_TYPE_STRING || !cell.str)
        return nullptr;
    // The model name must end within its field and name one key.
    const auto* model = static_cast<const WCHAR*>(cell.str);
    size_t chars = size / sizeof(WCHAR), length = 0;
    while (length < chars && model[length])
        ++length;
    if (length == 0 || length == chars) return nullptr;
    std::u16string_view name(model, length);
    if (name.find(u'\\') != name.npos) return nullptr;
    std::u16string path = std::u16string(root) + u"\\" + std::u16string(name) + u"\\" + kStampsKey;
    if (path.size() >= std::size(location)) return nullptr;
    std::memcpy(location, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return location;
}

void uiWMStampValueName(WORD id, DWORD generation, WCHAR out[WM_STAMP_NAME_CHARS]) {
    std::u16string name(kStampPrefix);
    if (id == 0) {
        name += kCountWord;
    } else {
        name += (char16_t)(u'0' + id / 10 % 10);
        name += (char16_t)(u'0' + id % 10);
    }
    copyName(name + suffix(generation), out);
}

DWORD uiWMStampGeneration(HKEY key) {
    DWORD inForce = 0;
    if (key) listNames(key, &inForce);
    return inForce;
}

BOOL uiWMRegistStamp(HKEY key, const RegStampData* record, DWORD generation) {
    if (!key || !record || record->id < 1 || record->id > WM_STAMP_MAX) return FALSE;
    WCHAR name[WM_STAMP_NAME_CHARS];
    uiWMStampValueName(record->id, generation, name);
    return RegSetValueExW(key, name, 0, REG_BINARY, (const BYTE*)record, sizeof(RegStampData)) ==
           ERROR_SUCCESS;
}

BOOL uiWMDeleteStampRegistKey(const VrmDevmode* devmode) {
    const WCHAR* path = uiWMRegistLocation(devmode);
    if (!path) return FALSE;
    LONG rc = RegDeleteKeyW(HKEY_LOCAL_MACHINE, path);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

BOOL uiWMSetRegistStampNum(HKEY key, DWORD count, DWORD generation) {
    WCHAR name[WM_STAMP_NAME_CHARS];
    uiWMStampValueName(0, generation, name);
    return key && RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&count, sizeof count) ==
                      ERROR_SUCCESS;
}

BOOL uiWMWriteDefaultStamps(const VrmDevmode* devmode) {
    if (HKEY existing = openKey(devmode, KEY_READ)) {
        RegCloseKey(existing);
        return TRUE;
    }
    HKEY key = createKey(devmode);
    if (!key) return FALSE;
    DWORD written = 0;
    for (int n = 0; n < WM_STAMP_MAX; ++n) {
        RegStampData record{};
        BOOL missing = FALSE;
        if (!loadWMFile(n, &record, &missing) || !uiWMRegistStamp(key, &record)) break;
        ++written;
    }
    BOOL ok = uiWMSetRegistStampNum(key, written);
    RegCloseKey(key);
    return ok;
}

BOOL uiWMRegistDefaultStamp(UiMsgInfo* info) {
    return info && uiWMWriteDefaultStamps(info->devmode);
}

HKEY uiWMRegStampCheck(const VrmDevmode* devmode) {
    HKEY key = openKey(devmode, KEY_READ);
    if (!key) return nullptr;
    s_generation = uiWMStampGeneration(key);
    for (WORD id = 1; id <= WM_STAMP_MAX; ++id) {
        DWORD size = 0;
        if (!stampValueSize(key, id, &size)) continue;
        // A key of another layout is replaced by the default stamps.
        if (size != sizeof(RegStampData)) rebuild(devmode, &key);
        break;
    }
    return key;
}

RegStampData* uiWMRegStampFindFirst(const VrmDevmode* devmode, HKEY* key) {
    FindCnt = 0;
    s_rebuilt = false;
    if (!key) return nullptr;
    *key = uiWMRegStampCheck(devmode);
    return *key ? uiWMRegStampFindNext(devmode, key) : nullptr;
}

RegStampData* uiWMRegStampFindNext(const VrmDevmode* devmode, HKEY* key) {
    while (key && *key && ++FindCnt <= WM_STAMP_MAX) {
        WORD id = (WORD)FindCnt;
        DWORD size = 0;
        if (!stampValueSize(*key, id, &size)) continue;
        if (size != sizeof(RegStampData)) {
            // Rebuilt once per search: a key that cannot be replaced (a user
            // who may not write it) keeps its values and the search goes on.
            if (id == 1 && !s_rebuilt) {
                rebuild(devmode, key);
                FindCnt = 0;
            }
            continue;
        }
        auto* record = (RegStampData*)GlobalAlloc(GPTR, sizeof(RegStampData));
        if (!record) return nullptr;
        WCHAR name[WM_STAMP_NAME_CHARS];
        valueName(id, name);
        DWORD type = 0, bytes = sizeof(RegStampData);
        if (RegQueryValueExW(*key, name, nullptr, &type, (LPBYTE)record, &bytes) != ERROR_SUCCESS ||
            bytes != sizeof(RegStampData)) {
            GlobalFree(record);
            continue;
        }
        // What was stored is outside input: its texts end within their
        // fields and it carries the id of the value it came from.
        record->id = id;
        record->wm.text[WM_TEXT_CHARS - 1] = 0;
        record->wm.faceName[WM_FACE_CHARS - 1] = 0;
        return record;
    }
    return nullptr;
}

BOOL loadWMFile(int n, RegStampData* out, BOOL* missing) {
    if (missing) *missing = FALSE;
    if (!out) return FALSE;
    HRSRC found =
        n < 0 || n > IDR_STAMP_LAST - IDR_STAMP_FIRST
            ? nullptr
            : FindResourceW(ghInstance, MAKEINTRESOURCEW(IDR_STAMP_FIRST + n), RT_QOVA_STAMP);
    if (!found) {
        if (missing) *missing = TRUE;
        return FALSE;
    }
    DWORD size = SizeofResource(ghInstance, found);
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(ghInstance, found)));
    if (!data || size < sizeof(RcwmRecord) + 1) return FALSE;
    const BYTE* end = data + size;
    RcwmRecord head;
    std::memcpy(&head, data, sizeof head);

    WCHAR faceName[WM_FACE_CHARS], textChars[WM_TEXT_CHARS];
    const BYTE* face = data + sizeof head;
    if (!ansiField(face, end, faceName, WM_FACE_CHARS)) return FALSE;
    // The text follows the face's NUL and one filler byte.
    const BYTE* text = static_cast<const BYTE*>(std::memchr(face, 0, (size_t)(end - face))) + 2;
    if (text >= end || !ansiField(text, end, textChars, WM_TEXT_CHARS)) return FALSE;

    RegStampData record{};
    WMInfoFile& wm = record.wm;
    std::memcpy(wm.faceName, faceName, sizeof faceName);
    std::memcpy(wm.text, textChars, sizeof textChars);
    record.id = head.id;
    wm.centre = head.centre != 0;
    wm.corner = head.corner != 0;
    wm.firstPage = head.firstPage != 0;
    wm.transparent = head.transparent != 0;
    wm.frame = head.frame;
    wm.size = head.size;
    wm.style = head.style;
    wm.angle = head.angle;
    wm.color = (COLORREF)head.red + (COLORREF)head.green * 256u + (COLORREF)head.blue * 65536u;
    wm.colorChoice = wm.color;
    wm.userColor = 0xFFFFFF;
    std::memcpy(out, &record, sizeof record);
    return TRUE;
}

int uiRegistStampList(const VrmDevmode* devmode, const StampList* list) {
    int count = uiWMGetRegistStampNum(list);
    // Every entry needs a value of its own: a record that cannot be stored
    // fails the save before anything is written.
    bool used[WM_STAMP_MAX + 1] = {};
    int n = 0;
    for (StampNode* node = list ? list->head : nullptr; node && n < count; node = node->next, ++n) {
        WORD id = node->record ? node->record->id : 0;
        if (id < 1 || id > WM_STAMP_MAX || used[id]) return -1;
        used[id] = true;
    }
    // A list stored already is not written again, so that a user who may
    // not change the key applies the stamps as they are.
    if (HKEY stored = openKey(devmode, KEY_READ)) {
        bool same = storedAlready(stored, list, count);
        RegCloseKey(stored);
        if (same) return count;
    }
    // A key that cannot be written (a user who may not change it) keeps the
    // stamps stored as they are.
    HKEY key = createKey(devmode);
    if (!key) return -1;
    DWORD inForce = 0;
    std::vector<StoredName> names = listNames(key, &inForce);
    if (inForce == 0xFFFFFFFFu) { // four thousand million saves
        RegCloseKey(key);
        return -1;
    }
    DWORD next = inForce + 1;
    // What failed saves left of other generations goes first, so that the
    // new generation starts empty.
    std::vector<std::u16string> stale, old;
    for (const StoredName& v : names)
        (v.list.generation == inForce ? old : stale).push_back(v.name);
    if (!deleteValues(key, stale)) {
        RegCloseKey(key);
        return -1;
    }
    std::vector<std::u16string> written;
    bool ok = true;
    n = 0;
    for (StampNode* node = list ? list->head : nullptr; ok && node && n < count;
         node = node->next, ++n) {
        WCHAR name[WM_STAMP_NAME_CHARS];
        uiWMStampValueName(node->record->id, next, name);
        ok = uiWMRegistStamp(key, node->record, next);
        if (ok) written.push_back(name);
    }
    // The count switches the list in force.
    if (ok) ok = uiWMSetRegistStampNum(key, (DWORD)count, next);
    if (!ok) {
        // Not in force without its count; what cannot be removed now the
        // next save removes.
        deleteValues(key, written);
        RegCloseKey(key);
        return -1;
    }
    // The old list is no longer read; a value left here goes with the next save.
    deleteValues(key, old);
    RegCloseKey(key);
    return count;
}
