/*
 * Keeps the set of live kernel objects, where a HANDLE is simply the object's address and is
 * accepted only while that address is registered. standin_closeHandle unregisters the object under
 * the lock but deletes it after releasing the lock, so a destructor never runs with the lock held.
 * A second close of the same handle finds nothing and fails.
 */
#include "handles.h"

#include "win/kernel32.h"

#include <mutex>
#include <unordered_set>

namespace {
std::mutex g_lock;
std::unordered_set<KObject*>& live() {
    static auto* s = new std::unordered_set<KObject*>;
    return *s;
}
} // namespace

HANDLE standin_registerHandle(KObject* obj) {
    std::lock_guard<std::mutex> g(g_lock);
    live().insert(obj);
    return (HANDLE)obj;
}

KObject* standin_lookupHandle(HANDLE h) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = live().find((KObject*)h);
    if (it == live().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return *it;
}

bool standin_closeHandle(HANDLE h) {
    KObject* obj;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = live().find((KObject*)h);
        if (it == live().end()) return false;
        obj = *it;
        live().erase(it);
    }
    delete obj;
    return true;
}

QOVA_API BOOL CloseHandle(HANDLE h) {
    if (!standin_closeHandle(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
