// The saved user settings in memory: a doubly linked list of at most 20
// entries in the sheet's state, the read-only entry of the driver's
// defaults, and the test that an entry may be applied.
#include "entry/ui_internal.h"
#include "usersettings/ui_usersetting.h"

#include "common/cdm_defaults.h"

#include "ui/uires.h"
#include "win/kernel32.h"

#include <cstring>

UsdmEntry* AddList(UsdmList* list, const UsdmEntry* entry) {
    if (!list || !entry || list->count >= US_MAX_ENTRIES) return nullptr;
    auto* copy = (UsdmEntry*)GlobalAlloc(GPTR, sizeof(UsdmEntry));
    if (!copy) return nullptr;
    std::memcpy(copy, entry, sizeof(UsdmEntry));
    copy->next = nullptr;
    copy->prev = list->tail;
    if (list->tail)
        list->tail->next = copy;
    else
        list->head = copy;
    list->tail = copy;
    list->current = copy;
    ++list->count;
    return copy;
}

UsdmEntry* UsGetUserSetDevMode(const UsdmList* list, int position) {
    if (!list || position < 0) return nullptr;
    UsdmEntry* e = list->head;
    for (int i = 0; e && i < position; ++i)
        e = e->next;
    return e;
}

int UsGetUserSetPosition(const UsdmList* list, const UsdmEntry* entry) {
    if (!list || !entry) return -1;
    int i = 0;
    for (const UsdmEntry* e = list->head; e; e = e->next, ++i)
        if (e == entry) return i;
    return -1;
}

BOOL UsDeleteUserSetDevMode(UsdmList* list, int position) {
    UsdmEntry* e = UsGetUserSetDevMode(list, position);
    if (!e) return FALSE;
    if (e->prev)
        e->prev->next = e->next;
    else
        list->head = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        list->tail = e->prev;
    list->current = e->next ? e->next : e->prev;
    if (list->count) --list->count;
    GlobalFree(e);
    return TRUE;
}

void UsDeleteAllUserSetDevMode(UsdmList* list) {
    if (!list) return;
    for (UsdmEntry* e = list->head; e;) {
        UsdmEntry* next = e->next;
        GlobalFree(e);
        e = next;
    }
    *list = UsdmList{};
}

UsdmEntry* UsCheckSameName(const UsdmList* list, const WCHAR* name) {
    if (!list || !name) return nullptr;
    for (UsdmEntry* e = list->head; e; e = e->next)
        if (lstrcmpW(e->name, name) == 0) return e;
    return nullptr;
}

BOOL CreateDefaultUsdmList(UsdmList* list, HANDLE printer, DddHandle* ddd) {
    if (!list || list->count >= US_MAX_ENTRIES) return FALSE;
    auto* entry = (UsdmEntry*)GlobalAlloc(GPTR, sizeof(UsdmEntry));
    if (!entry) return FALSE;
    BOOL ok = uiDefaultRecords(printer, ddd, &entry->devmode, &entry->printerData);
    if (ok) {
        // A missing string leaves the name empty, as a too long one would.
        if (LoadStringW(ghInstance, IDS_DEFAULT_USER_SETTING, entry->name, US_NAME_CHARS + 1) <= 0)
            entry->name[0] = 0;
        entry->readOnly = 1;
        entry->devmodeBytes = sizeof(VrmDevmode);
        ok = AddList(list, entry) != nullptr;
    }
    GlobalFree(entry);
    return ok;
}

BOOL UsIsUsableEntry(const UsdmEntry* entry, DddHandle* ddd, const VrmDevmode* current) {
    if (!entry || !ddd || !current || entry->devmodeBytes != sizeof(VrmDevmode)) return FALSE;
    // The check reads a copy: it takes the record as its own to look at.
    VrmDevmode copy;
    std::memcpy(&copy, &entry->devmode, sizeof copy);
    if (cdm_IsDevmode(ddd, &copy, nullptr) != 1) return FALSE;
    // Another model's settings would make the working DEVMODE claim that
    // model, under whose name the rest of the sheet then looks things up.
    return std::memcmp(copy.modelName, current->modelName, sizeof copy.modelName) == 0;
}
