// Kernel objects behind HANDLEs. Every live object is registered so that a
// stale or foreign handle is refused instead of dereferenced.
#pragma once

#include "win/types.h"

struct KObject {
    virtual ~KObject() = default;
};

HANDLE standin_registerHandle(KObject* obj);
// The object behind a live handle, or null (last error set) when the handle
// is unknown or of another kind.
template <class T> T* standin_handleAs(HANDLE h);
KObject* standin_lookupHandle(HANDLE h);
bool standin_closeHandle(HANDLE h);

template <class T> T* standin_handleAs(HANDLE h) {
    return dynamic_cast<T*>(standin_lookupHandle(h));
}
