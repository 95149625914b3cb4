// Loading the photo-correction engine and driving it per image. Entry points
// are bound by name when they are needed: an engine that lacks one fails
// only the calls that need it.
#include "qovaenh.h"
#include "qovaimg.h"
#include "tpe_loader.h"

namespace {

const char* const kEntryNames[kEntryCount] = {
    "cil_Create_Handle",       "cil_Delete_Handle",
    "cil_SetTPEMode",          "cil_Create_TPE_YC_Param_Init",
    "cil_Create_TPE_YC_Param", "cil_Create_TPE_YC_Param_Finish",
    "cil_TPE_YC_Correct",      "cil_Create_TPE_CB_Param_Init",
    "cil_Create_TPE_CB_Param", "cil_Create_TPE_CB_Param_Finish",
    "cil_TPE_CB_Correct",
};

// The engine's entries as its header declares them (a call through any
// other type is undefined); the second family, which no engine of this system
// provides, has the first one's shapes.
using CreateHandleFn = decltype(&cil_Create_Handle);
using HandleFn = decltype(&cil_Delete_Handle);
using SetModeFn = decltype(&cil_SetTPEMode);
using ParamFn = decltype(&cil_Create_TPE_YC_Param);
using CorrectFn = decltype(&cil_TPE_YC_Correct);

constexpr BYTE kModeCb = 2; // the family no engine of this system provides

template <class Fn> Fn bind(TpeLoaderHandle* h, TpeEntry e) {
    return GetProcAddressAs<Fn>(h->module, kEntryNames[e]);
}

bool validMode(BYTE mode) {
    return mode >= 1 && mode <= 6;
}
bool loaded(const TpeLoaderHandle* h) {
    return h && h->module;
}

SHORT deleteEngine(TpeLoaderHandle* h) {
    auto del = bind<HandleFn>(h, kDeleteHandle);
    if (!del) return -1;
    SHORT s = del(h->engine);
    h->engine = nullptr;
    return s;
}

// Only a full path names the engine: a relative one would be looked up in
// places the driver does not control.
template <class C> bool isAbsolute(const C* p) {
    if (!p || !p[0]) return false;
    auto sep = [](C c) { return c == '\\' || c == '/'; };
    bool letter = (p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z');
    if (letter && p[1] == ':' && sep(p[2])) return true;
    // A host path; two separators would be a network share.
    return p[0] == '/' && !sep(p[1]);
}

template <class C, class Load> TpeLoaderHandle* load(const C* path, Load loadLibrary) {
    if (!isAbsolute(path)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* h = static_cast<TpeLoaderHandle*>(tpe_allocLocked(sizeof(TpeLoaderHandle)));
    if (!h) return nullptr;
    h->module = loadLibrary(path);
    if (!h->module) {
        DWORD why = GetLastError(); // freeing memory may touch it
        tpe_freeLocked(h);
        SetLastError(why);
        return nullptr;
    }
    return h;
}

} // namespace

QOVA_API TpeLoaderHandle* TPE_LoadTPE32(LPCWSTR path) {
    return load(path, LoadLibraryW);
}

QOVA_API TpeLoaderHandle* TPE_LoadTPE32A(LPCSTR path) {
    return load(path, LoadLibraryA);
}

QOVA_API SHORT TPE_FreeTPE32(TpeLoaderHandle* h) {
    if (!h) return -1;
    // The engine handle and the blocks would be lost with the loader handle.
    if (h->engine && h->module) deleteEngine(h);
    TPE_ClearStoredData32(h);
    if (h->module) FreeLibrary(h->module);
    tpe_freeLocked(h);
    return 0;
}

QOVA_API SHORT TPE_CreateParam_Begin32(TpeLoaderHandle* h, BYTE mode) {
    if (!loaded(h)) return -1;
    // An earlier image that was never deleted gives its engine handle back,
    // and its mode goes with it: a refused start leaves no mode in force.
    if (h->engine) deleteEngine(h);
    h->mode = 0;
    auto create = bind<CreateHandleFn>(h, kCreateHandle);
    if (!create) return -1;
    h->engine = create();
    if (!h->engine) return -1;
    if (!validMode(mode)) return -3;
    auto init = bind<HandleFn>(h, mode == kModeCb ? kCbInit : kYcInit);
    if (!init) return -1;
    SHORT s = init(h->engine);
    h->mode = mode;
    return s;
}

QOVA_API SHORT TPE_CreateParam32(TpeLoaderHandle* h, const BYTE* pixels, WORD width, WORD height) {
    if (!loaded(h) || !pixels) return -1;
    if (!validMode(h->mode)) return -3;
    if (!h->engine) return -1;
    auto param = bind<ParamFn>(h, h->mode == kModeCb ? kCbParam : kYcParam);
    if (!param) return -1;
    return param(h->engine, pixels, width, height);
}

QOVA_API SHORT TPE_CreateParam_End32(TpeLoaderHandle* h) {
    if (!loaded(h)) return -1;
    if (!validMode(h->mode)) return -3;
    if (!h->engine) return -1;
    if (h->mode == kModeCb) {
        auto finish = bind<HandleFn>(h, kCbFinish);
        return finish ? finish(h->engine) : (SHORT)-1;
    }
    // Modes 3..6 are the engine's tuning sets 0..3; mode 1 keeps the set that
    // initialisation chose.
    if (h->mode >= 3) {
        auto setMode = bind<SetModeFn>(h, kSetMode);
        if (!setMode) return -1;
        SHORT s = setMode(h->engine, (BYTE)(h->mode - 3));
        if (s != 0) return s;
    }
    auto finish = bind<HandleFn>(h, kYcFinish);
    return finish ? finish(h->engine) : (SHORT)-1;
}

QOVA_API SHORT TPE_DeleteParam32(TpeLoaderHandle* h) {
    if (!loaded(h) || !h->engine) return -1;
    return deleteEngine(h);
}

QOVA_API SHORT TPE_ColorConvert32(TpeLoaderHandle* h, const BYTE* src, BYTE* dst, WORD width,
                                  WORD height) {
    if (!loaded(h) || !src || !dst || !h->engine) return -1;
    if (!validMode(h->mode)) return -3;
    auto correct = bind<CorrectFn>(h, h->mode == kModeCb ? kCbCorrect : kYcCorrect);
    if (!correct) return -1;
    return correct(h->engine, src, dst, width, height);
}
