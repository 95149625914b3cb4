// The engine's entry points. Each checks its arguments and leaves the handle
// untouched when it refuses them.
#include "qovaenh.h"
#include "tpe_engine.h"

#include <cstdlib>

// calloc leaves satTable null, so resetHandle's free does nothing here.
QOVAENH_API TpeEngineHandle* cil_Create_Handle(void) {
    auto* h = static_cast<TpeEngineHandle*>(std::calloc(1, sizeof(TpeEngineHandle)));
    if (h) tpe::resetHandle(*h); // usable at once: identity tables
    return h;
}

QOVAENH_API int16_t cil_Delete_Handle(TpeEngineHandle* handle) {
    if (!handle) return -1;
    std::free(handle->satTable);
    std::free(handle);
    return 0;
}

QOVAENH_API int16_t cil_Create_TPE_YC_Param_Init(TpeEngineHandle* handle) {
    if (!handle) return -1;
    tpe::resetHandle(*handle);
    return 0;
}

// Every reset zeroes the mode, so the mode must be set after cil_Create_TPE_YC_Param_Init.
QOVAENH_API int16_t cil_SetTPEMode(TpeEngineHandle* handle, uint8_t mode) {
    if (!handle || mode > 3) return -1;
    handle->mode = mode;
    return 0;
}

QOVAENH_API int16_t cil_Create_TPE_YC_Param(TpeEngineHandle* handle, const uint8_t* pixels,
                                            uint16_t width, uint16_t height) {
    // The function may be called once per band; statistics add up until Finish.
    if (!handle || !pixels || width == 0 || height == 0) return -1;
    tpe::gatherBand(*handle, pixels, width, height);
    return 0;
}

QOVAENH_API int16_t cil_Create_TPE_YC_Param_Finish(TpeEngineHandle* handle) {
    if (!handle) return -1;
    return tpe::finish(*handle);
}

// The tables come from Finish. Before Finish, the identity tables and satMode 0 copy the pixels
// unchanged.
QOVAENH_API int16_t cil_TPE_YC_Correct(TpeEngineHandle* handle, const uint8_t* src, uint8_t* dst,
                                       uint16_t width, uint16_t height) {
    if (!handle || !src || !dst || width == 0 || height == 0) return -1;
    tpe::correctBand(*handle, src, dst, width, height);
    return 0;
}
