// Data resources of a module, read from the table the module exports. An
// HRSRC is the address of the module's own table entry, so a handle that does
// not belong to the module it is given with is refused.
#include "standin/kernel32.h"
#include "standin_misslog.h"
#include "win/kernel32.h"
#include "win/resources.h"

#include <string>

namespace {

struct Miss {
    HMODULE module;
    std::u16string type, name;
};

// The texts handed out stay valid until the reset (the log keeps its entries
// in place).
standin::MissLog<Miss>& missLog() {
    static auto* log = new standin::MissLog<Miss>;
    return *log;
}

std::u16string keyText(LPCWSTR p) {
    if (!p) return u"";
    if (!IS_INTRESOURCE(p)) return p;
    std::u16string out = u"#";
    for (char c : std::to_string((WORD)(ULONG_PTR)p))
        out.push_back((char16_t)c);
    return out;
}

const QOVA_RESOURCE_TABLE* tableOf(HMODULE module) {
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    FARPROC sym = GetProcAddress(module, QOVA_RESOURCE_TABLE_SYMBOL);
    if (!sym) {
        // GetProcAddress has already told a bad module from a missing table.
        if (GetLastError() == ERROR_PROC_NOT_FOUND) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    auto* t = reinterpret_cast<const QOVA_RESOURCE_TABLE*>(reinterpret_cast<void*>(sym));
    if (!qova_res::validTable(t)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return t;
}

const QOVA_DATA_RES* entryOf(HMODULE module, HRSRC resource) {
    const QOVA_RESOURCE_TABLE* t = tableOf(module);
    if (!t) return nullptr;
    auto* e = reinterpret_cast<const QOVA_DATA_RES*>(resource);
    // Compared as addresses: a foreign pointer is not an element of the table.
    auto at = reinterpret_cast<uintptr_t>(e);
    auto first = reinterpret_cast<uintptr_t>(t->data);
    if (!e || !t->data || at < first || at >= first + t->dataCount * sizeof(QOVA_DATA_RES) ||
        (at - first) % sizeof(QOVA_DATA_RES) != 0) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return e;
}

} // namespace

QOVA_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const QOVA_RESOURCE_TABLE* t = tableOf(module);
    if (!t) {
        Standin_NoteResourceMiss(module, type, name);
        return nullptr;
    }
    bool typeKnown = false;
    const QOVA_DATA_RES* e =
        qova_res::findData(t, qova_res::keyOf(type), qova_res::keyOf(name), &typeKnown);
    if (!e) {
        Standin_NoteResourceMiss(module, type, name);
        SetLastError(typeKnown ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<QOVA_DATA_RES*>(e));
}

QOVA_API HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    const QOVA_DATA_RES* e = entryOf(module, resource);
    return e ? const_cast<void*>(e->data) : nullptr;
}

// The loaded resource already is the data, as on Windows.
QOVA_API LPVOID LockResource(HGLOBAL resourceData) {
    return resourceData;
}

QOVA_API DWORD SizeofResource(HMODULE module, HRSRC resource) {
    const QOVA_DATA_RES* e = entryOf(module, resource);
    return e ? e->size : 0;
}

QOVA_API void Standin_NoteResourceMiss(HMODULE module, LPCWSTR type, LPCWSTR name) {
    missLog().note({module, keyText(type), keyText(name)});
}

QOVA_API void Standin_ResetResourceMisses(void) {
    missLog().reset();
}

QOVA_API size_t Standin_ResourceMissCount(void) {
    return missLog().count();
}

QOVA_API BOOL Standin_ResourceMiss(size_t index, HMODULE* module, const WCHAR** type,
                                   const WCHAR** name) {
    return missLog().read(index, [&](const Miss& m) {
        if (module) *module = m.module;
        if (type) *type = m.type.c_str();
        if (name) *name = m.name.c_str();
    });
}
