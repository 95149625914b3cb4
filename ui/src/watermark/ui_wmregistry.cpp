// The stamps of a printer model in the registry, one binary value per stamp
// below the machine's key of the model, and the default stamps of the
// resource library that a new key is filled with. Registry failures are
// silent: a key that cannot be opened is a model without stamps.
#include "entry/ui_internal.h"
#include "watermark/ui_wmedit.h"

#include "common/ddm_field.h"
#include "common/ddmid.h"

#include "ui/uires.h"
#include "win/kernel32.h"
#include "win/resources.h"
#include "win/user32.h"

#include <cstring>
#include <string>

namespace {

constexpr int kRootKeyChars = 256; // the root key string, 255 characters at most
constexpr const char16_t* kStampsKey = u"Stamps";
constexpr const char16_t* kStampNumValue = u"RegStampNum";

// Where the stored-stamp search stands: the id tried last (1..20), and
// whether this search rebuilt the key already.
int FindCnt = 0;
bool s_rebuilt = false;

// "RegStamp" and the id in two digits.
void valueName(WORD id, WCHAR out[16]) {
    wsprintfW(out, u"%s%02d", u"RegStamp", (int)id);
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
    WCHAR name[16];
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

BOOL uiWMRegistStamp(HKEY key, const RegStampData* record) {
    if (!key || !record || record->id < 1 || record->id > WM_STAMP_MAX) return FALSE;
    WCHAR name[16];
    valueName(record->id, name);
    return RegSetValueExW(key, name, 0, REG_BINARY, (const BYTE*)record, sizeof(RegStampData)) ==
           ERROR_SUCCESS;
}

BOOL uiWMDeleteStampRegistKey(const VrmDevmode* devmode) {
    const WCHAR* path = uiWMRegistLocation(devmode);
    if (!path) return FALSE;
    LONG rc = RegDeleteKeyW(HKEY_LOCAL_MACHINE, path);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

BOOL uiWMSetRegistStampNum(HKEY key, DWORD count) {
    return key && RegSetValueExW(key, kStampNumValue, 0, REG_DWORD, (const BYTE*)&count,
                                 sizeof count) == ERROR_SUCCESS;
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
        WCHAR name[16];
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
    // A key that cannot be deleted (a user who may not change it) keeps the
    // stamps stored as they are.
    if (!uiWMDeleteStampRegistKey(devmode)) return -1;
    HKEY key = createKey(devmode);
    if (!key) return -1;
    int written = 0;
    for (StampNode* node = list ? list->head : nullptr; node && written < count;
         node = node->next, ++written)
        if (!uiWMRegistStamp(key, node->record)) break;
    // The number of stamps the key holds, also when a write failed midway.
    uiWMSetRegistStampNum(key, (DWORD)written);
    RegCloseKey(key);
    return written;
}
