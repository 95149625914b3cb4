// Handles for objects owned by other stand-in libraries: kernel32 keeps the
// one handle table, so CloseHandle and stale-handle checks work for them too.
#include "handles.h"

#include "win/kernel32.h"
#include "standin_objects.h"

namespace {
struct ForeignObject : KObject {
    void* object = nullptr;
    STANDIN_CLOSE_PROC close = nullptr;
    ~ForeignObject() override {
        if (close) close(object);
    }
};
} // namespace

QOVA_API HANDLE Standin_CreateObjectHandle(void* object, STANDIN_CLOSE_PROC close) {
    if (!object || !close) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* f = new ForeignObject;
    f->object = object;
    f->close = close;
    return standin_registerHandle(f);
}

QOVA_API void* Standin_ObjectFromHandle(HANDLE h, STANDIN_CLOSE_PROC close) {
    auto* f = standin_handleAs<ForeignObject>(h);
    if (!f || f->close != close) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return f->object;
}
