// Front end of the photo-correction engine: loads the engine by the full path
// its caller gives, binds its entry points by name and drives it per image in
// the photo-correction mode of the job (1..6); also a small store of data
// blocks. Statuses: 0 success, -1 bad argument, missing engine or entry point
// or engine failure, -3 mode outside 1..6.
#pragma once

#include "win/types.h"

struct TpeLoaderHandle;
struct TpeImgBlock;

// Null when the path is not absolute, memory runs out or the engine does not
// load (last error from the loader).
QOVA_API TpeLoaderHandle* TPE_LoadTPE32(LPCWSTR path);
QOVA_API TpeLoaderHandle* TPE_LoadTPE32A(LPCSTR path);
QOVA_API SHORT TPE_FreeTPE32(TpeLoaderHandle* handle);

QOVA_API SHORT TPE_CreateParam_Begin32(TpeLoaderHandle* handle, BYTE mode);
QOVA_API SHORT TPE_CreateParam32(TpeLoaderHandle* handle, const BYTE* pixels, WORD width,
                                 WORD height);
// 0: correct the image; 1: leave it as it is.
QOVA_API SHORT TPE_CreateParam_End32(TpeLoaderHandle* handle);
QOVA_API SHORT TPE_DeleteParam32(TpeLoaderHandle* handle);
QOVA_API SHORT TPE_ColorConvert32(TpeLoaderHandle* handle, const BYTE* src, BYTE* dst, WORD width,
                                  WORD height);

// Data blocks: two stored items and an image buffer of width x height x 3.
#define TPE_DATA_FIRST 1
#define TPE_DATA_SECOND 2
#define TPE_DATA_IMAGE 3

QOVA_API TpeImgBlock* TPE_CreateImgBlock32(TpeLoaderHandle* handle, WORD width, WORD height);
QOVA_API TpeImgBlock* TPE_GetHeadImgBlock32(TpeLoaderHandle* handle);
QOVA_API TpeImgBlock* TPE_GetNextImgBlock32(TpeImgBlock* block);
QOVA_API SHORT TPE_StoreData32(TpeImgBlock* block, WORD kind, const void* src, DWORD length);
// Items: 0 with the copied length. Image: pieces of at most `capacity` bytes;
// start at position 0 and pass back each returned position until 0 comes
// back. -1 for a bad argument or nothing stored.
QOVA_API LONG TPE_GetStoredData32(TpeImgBlock* block, WORD kind, void* dst, DWORD capacity,
                                  DWORD* length, DWORD position);
QOVA_API SHORT TPE_ClearStoredData32(TpeLoaderHandle* handle);

// The exports the spool side binds by name.
typedef decltype(&TPE_LoadTPE32) PFN_TPE_LoadTPE32;
typedef decltype(&TPE_FreeTPE32) PFN_TPE_FreeTPE32;
typedef decltype(&TPE_ColorConvert32) PFN_TPE_ColorConvert32;
typedef decltype(&TPE_CreateParam32) PFN_TPE_CreateParam32;
typedef decltype(&TPE_DeleteParam32) PFN_TPE_DeleteParam32;
typedef decltype(&TPE_CreateParam_Begin32) PFN_TPE_CreateParam_Begin32;
typedef decltype(&TPE_CreateParam_End32) PFN_TPE_CreateParam_End32;
