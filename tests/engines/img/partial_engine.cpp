// A stand-in engine for the loader's suites: it has the statistics entries but
// neither the mode setter nor the correction, and counts its live handles.
// Its entries have the real engine's types: the loader calls them through
// those.
#include <cstdint>

struct TpeEngineHandle;

#define FAKE_API extern "C" __attribute__((visibility("default")))

namespace {
int g_live = 0;
int g_params = 0;
struct FakeHandle {
    uint32_t tag = 0x54504546;
};
FakeHandle* fake(TpeEngineHandle* h) {
    return reinterpret_cast<FakeHandle*>(h);
}
} // namespace

FAKE_API TpeEngineHandle* cil_Create_Handle(void) {
    ++g_live;
    return reinterpret_cast<TpeEngineHandle*>(new FakeHandle);
}

FAKE_API int16_t cil_Delete_Handle(TpeEngineHandle* h) {
    if (!h || fake(h)->tag != 0x54504546) return -1;
    delete fake(h);
    --g_live;
    return 0;
}

FAKE_API int16_t cil_Create_TPE_YC_Param_Init(TpeEngineHandle* h) {
    return h ? 0 : -1;
}

FAKE_API int16_t cil_Create_TPE_YC_Param(TpeEngineHandle* h, const uint8_t* pixels, uint16_t,
                                         uint16_t) {
    if (!h || !pixels) return -1;
    ++g_params;
    return 0;
}

FAKE_API int16_t cil_Create_TPE_YC_Param_Finish(TpeEngineHandle* h) {
    return h ? 0 : -1;
}

FAKE_API int fake_LiveHandles(void) {
    return g_live;
}
FAKE_API int fake_ParamCalls(void) {
    return g_params;
}
