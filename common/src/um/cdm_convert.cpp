// DEVMODE conversion.
#include "common/cdm_convert.h"

#include "win/errors.h"
#include "win/kernel32.h"

#include <algorithm>
#include <cstring>

namespace {

// Byte sizes of the public part by which each spec version is recognised.
constexpr WORD kSize351 = 188, kSize400 = 212, kSize401 = 220;
constexpr WORD kVersion351 = 0x0320, kVersion400 = 0x0400, kVersion401 = 0x0401;

int fail(DWORD error) {
    SetLastError(error);
    return 0;
}

} // namespace

// A known size decides the version; any other size falls back to dmSpecVersion, so 0 means a null
// devmode or an unknown one without a version.
WORD CheckDevmodeVersion(const DEVMODEW* devmode) {
    if (!devmode) return 0;
    switch (devmode->dmSize) {
    case kSize351:
        return kVersion351;
    case kSize400:
        return kVersion400;
    case kSize401:
        return kVersion401;
    }
    return devmode->dmSpecVersion;
}

// Copies the common public part and then the common private part, each up to the smaller of the
// two, keeping the output's sizes, driver version and its own spec version. Input 220 + 100 into
// output 188 + 50 copies 188 and 50 bytes and returns 238; -1 when either version is unknown.
LONG ConvertDevmode(const DEVMODEW* input, DEVMODEW* output) {
    WORD inVersion = CheckDevmodeVersion(input);
    WORD outVersion = CheckDevmodeVersion(output);
    if (!inVersion || !outVersion) return -1;
    // The output's own header survives the copy.
    WORD outSize = output->dmSize, outExtra = output->dmDriverExtra;
    WORD outDriverVersion = output->dmDriverVersion;
    WORD inSize = input->dmSize, inExtra = input->dmDriverExtra;

    size_t pub = std::min(inSize, outSize);
    // memmove allows input and output to overlap.
    std::memmove(output, input, pub);
    output->dmSpecVersion = outVersion;
    output->dmDriverVersion = outDriverVersion;
    output->dmSize = outSize;
    output->dmDriverExtra = outExtra;

    size_t priv = std::min(inExtra, outExtra);
    std::memmove(reinterpret_cast<BYTE*>(output) + outSize,
                 reinterpret_cast<const BYTE*>(input) + inSize, priv);
    return LONG(pub + priv);
}

int CommonDrvConvertDevmode(const WCHAR* printerName, const DEVMODEW* input, DEVMODEW* output,
                            LONG* size, DWORD mode, const CdmDriverVersionInfo* info) {
    (void)printerName;
    if (!size) return fail(ERROR_INVALID_PARAMETER);
    switch (mode) {
    case CDM_CONVERT: {
        if (!output) return fail(ERROR_INVALID_PARAMETER);
        // The output header must already give its sizes, and the buffer must hold its public and
        // private parts.
        LONG need = LONG(output->dmSize) + output->dmDriverExtra;
        if (*size < need || ConvertDevmode(input, output) < 0) return fail(ERROR_INVALID_PARAMETER);
        *size = need;
        return 1;
    }
    case CDM_CONVERT351: {
        if (!info) return fail(ERROR_INVALID_PARAMETER);
        LONG need = LONG(kSize351) + info->dmDriverExtra351;
        if (!output || *size < need) {
            *size = need;
            return fail(ERROR_INSUFFICIENT_BUFFER);
        }
        // The 3.51 header is written first so ConvertDevmode sizes the copy for it.
        output->dmSpecVersion = kVersion351;
        output->dmSize = kSize351;
        output->dmDriverVersion = info->dmDriverVersion351;
        output->dmDriverExtra = info->dmDriverExtra351;
        if (ConvertDevmode(input, output) < 0) return fail(ERROR_INVALID_PARAMETER);
        *size = need;
        return 1;
    }
    case CDM_DRIVER_DEFAULT: {
        if (!info) return fail(ERROR_INVALID_PARAMETER);
        // Only reports the size a default devmode needs; output is not written.
        LONG need = LONG(kSize401) + info->dmDriverExtra;
        if (!output || *size < need) {
            *size = need;
            return fail(ERROR_INSUFFICIENT_BUFFER);
        }
        *size = need;
        return 2;
    }
    }
    // Any other mode returns 2 with size untouched.
    return 2;
}
