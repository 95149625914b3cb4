// DEVMODE conversion between versions and drivers, behind DrvConvertDevMode.
// User mode only.
#pragma once

#include "win/devmode.h"

// Modes of CommonDrvConvertDevmode.
constexpr DWORD CDM_CONVERT = 1;        // into the output's own version and sizes
constexpr DWORD CDM_CONVERT351 = 2;     // into a 3.51 record
constexpr DWORD CDM_DRIVER_DEFAULT = 4; // room for the driver's default record

// What the driver's records look like now and as 3.51 records.
struct CdmDriverVersionInfo {
    WORD dmDriverVersion;
    WORD dmDriverExtra;
    WORD dmDriverVersion351;
    WORD dmDriverExtra351;
};

// The version a DEVMODE's size implies: 188 -> 0x0320, 212 -> 0x0400,
// 220 -> 0x0401, any other size its dmSpecVersion; 0 for null.
WORD CheckDevmodeVersion(const DEVMODEW* devmode);

// Copies the public bytes both records share and as much of the private part
// as both hold, keeping the output's version, driver version and sizes.
// Returns the bytes copied, -1 when either version is 0.
LONG ConvertDevmode(const DEVMODEW* input, DEVMODEW* output);

// 1 done, 2 not handled (the caller writes its default record), 0 failure
// with the last error set: ERROR_INVALID_PARAMETER for a null size or a
// failed conversion, ERROR_INSUFFICIENT_BUFFER when the output is missing or
// too small (`size` then holds the size needed).
int CommonDrvConvertDevmode(const WCHAR* printerName, const DEVMODEW* input, DEVMODEW* output,
                            LONG* size, DWORD mode, const CdmDriverVersionInfo* info);
