// Little-endian numbers in byte buffers: the device data, the DEVMODE and
// printer-data records and the PCL XL stream all store them so, whatever the
// host's order. TrueType files and the font data of PCL XL are big-endian,
// read and written here as well. Reads and writes go byte by byte, so any
// alignment is fine.
#pragma once

#include "win/types.h"

#include <cstddef>

inline WORD cmn_GetLE16(const void* p) {
    auto* b = static_cast<const BYTE*>(p);
    return (WORD)(b[0] | (b[1] << 8));
}

inline DWORD cmn_GetLE32(const void* p) {
    auto* b = static_cast<const BYTE*>(p);
    return (DWORD)b[0] | ((DWORD)b[1] << 8) | ((DWORD)b[2] << 16) | ((DWORD)b[3] << 24);
}

// The first `n` bytes (at most 4) as an unsigned number.
inline DWORD cmn_GetLE(const void* p, size_t n) {
    auto* b = static_cast<const BYTE*>(p);
    DWORD v = 0;
    for (size_t i = 0; i < n && i < 4; ++i)
        v |= (DWORD)b[i] << (8 * i);
    return v;
}

inline void cmn_PutLE16(void* p, WORD v) {
    auto* b = static_cast<BYTE*>(p);
    b[0] = (BYTE)v;
    b[1] = (BYTE)(v >> 8);
}

inline void cmn_PutLE32(void* p, DWORD v) {
    auto* b = static_cast<BYTE*>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = (BYTE)(v >> (8 * i));
}

inline WORD cmn_GetBE16(const void* p) {
    auto* b = static_cast<const BYTE*>(p);
    return (WORD)((b[0] << 8) | b[1]);
}

inline DWORD cmn_GetBE32(const void* p) {
    auto* b = static_cast<const BYTE*>(p);
    return ((DWORD)b[0] << 24) | ((DWORD)b[1] << 16) | ((DWORD)b[2] << 8) | (DWORD)b[3];
}

inline void cmn_PutBE16(void* p, WORD v) {
    auto* b = static_cast<BYTE*>(p);
    b[0] = (BYTE)(v >> 8);
    b[1] = (BYTE)v;
}

inline void cmn_PutBE32(void* p, DWORD v) {
    auto* b = static_cast<BYTE*>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = (BYTE)(v >> (24 - 8 * i));
}
