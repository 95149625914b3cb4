// The loader's handle and data blocks, shared by its sources.
#pragma once

#include "win/kernel32.h"

struct TpeEngineHandle;

enum TpeEntry {
    kCreateHandle,
    kDeleteHandle,
    kSetMode,
    kYcInit,
    kYcParam,
    kYcFinish,
    kYcCorrect,
    kCbInit,
    kCbParam,
    kCbFinish,
    kCbCorrect,
    kEntryCount
};

struct TpeImgBlock {
    DWORD length1;
    BYTE* data1;
    DWORD length2;
    BYTE* data2;
    DWORD imageSize;
    BYTE* image;
    DWORD writePos;
    TpeImgBlock* next;
};

struct TpeLoaderHandle {
    HMODULE module;
    TpeEngineHandle* engine; // of the image being analysed, or null
    BYTE mode;               // photo-correction mode of that image, 1..6
    TpeImgBlock* head;
};

// Zero-filled moveable global memory, kept locked while in use.
void* tpe_allocLocked(SIZE_T bytes);
void tpe_freeLocked(void* p);
