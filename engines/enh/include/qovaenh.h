// The photo-correction engine: statistics over the bands of one 24-bit image
// (bytes B, G, R; rows packed), a decision whether to correct it, and the
// correction of each band. All state lives in the caller's handle.
#pragma once

#include <cstdint>

#define QOVAENH_API extern "C" __attribute__((visibility("default")))

struct TpeEngineHandle;

QOVAENH_API TpeEngineHandle* cil_Create_Handle(void);
QOVAENH_API int16_t cil_Delete_Handle(TpeEngineHandle* handle);
QOVAENH_API int16_t cil_Create_TPE_YC_Param_Init(TpeEngineHandle* handle);
QOVAENH_API int16_t cil_SetTPEMode(TpeEngineHandle* handle, uint8_t mode);
QOVAENH_API int16_t cil_Create_TPE_YC_Param(TpeEngineHandle* handle, const uint8_t* pixels,
                                            uint16_t width, uint16_t height);
// 0: the image will be corrected; 1: it does not qualify.
QOVAENH_API int16_t cil_Create_TPE_YC_Param_Finish(TpeEngineHandle* handle);
QOVAENH_API int16_t cil_TPE_YC_Correct(TpeEngineHandle* handle, const uint8_t* src, uint8_t* dst,
                                       uint16_t width, uint16_t height);
