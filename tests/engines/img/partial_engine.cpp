// A stand-in engine for the loader's suites: it has the statistics entries but
// neither the mode setter nor the correction, and counts its live handles.
#include <cstdint>

#define FAKE_API extern "C" __attribute__((visibility("default")))

namespace {
int g_live = 0;
int g_params = 0;
struct FakeHandle {
    uint32_t tag = 0x54504546;
};
} // namespace

FAKE_API void* cil_Create_Handle(void) {
    ++g_live;
    return new FakeHandle;
}

FAKE_API int16_t cil_Delete_Handle(void* h) {
    if (!h || static_cast<FakeHandle*>(h)->tag != 0x54504546) return -1;
    delete static_cast<FakeHandle*>(h);
    --g_live;
    return 0;
}

FAKE_API int16_t cil_Create_TPE_YC_Param_Init(void* h) {
    return h ? 0 : -1;
}

FAKE_API int16_t cil_Create_TPE_YC_Param(void* h, const uint8_t* pixels, uint16_t, uint16_t) {
    if (!h || !pixels) return -1;
    ++g_params;
    return 0;
}

FAKE_API int16_t cil_Create_TPE_YC_Param_Finish(void* h) {
    return h ? 0 : -1;
}

FAKE_API int fake_LiveHandles(void) {
    return g_live;
}
FAKE_API int fake_ParamCalls(void) {
    return g_params;
}
