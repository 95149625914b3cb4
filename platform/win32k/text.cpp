// Kernel text conversion, counted in bytes, over the base code-page service.
#include "win/kernel32.h"
#include "win/win32k.h"

#include <vector>

QOVA_API INT EngMultiByteToWideChar(UINT codePage, LPWSTR wide, INT wideBytes, LPSTR mb,
                                    INT mbBytes) {
    // The string must be present and non-empty. A wide buffer is needed only when wideBytes is
    // above zero; zero means the caller only wants the size.
    if (!mb || mbBytes <= 0 || wideBytes < 0 || (wideBytes > 0 && !wide)) return -1;
    int need = MultiByteToWideChar(codePage, 0, mb, mbBytes, nullptr, 0);
    if (need <= 0) return -1;
    // The size is given in bytes, two per WCHAR: five characters give 10.
    if (wideBytes == 0) return need * 2;
    std::vector<WCHAR> tmp((size_t)need);
    MultiByteToWideChar(codePage, 0, mb, mbBytes, tmp.data(), need);
    // An odd byte count is rounded down to whole characters. For example, with wideBytes 7 and
    // need 5, fit is 3 and the result is 6, and the rest of the text is dropped without an error.
    int fit = wideBytes / 2 < need ? wideBytes / 2 : need;
    for (int i = 0; i < fit; i++)
        wide[i] = tmp[(size_t)i];
    return fit * 2;
}

QOVA_API INT EngWideCharToMultiByte(UINT codePage, LPWSTR wide, INT wideBytes, LPSTR mb,
                                    INT mbBytes) {
    // At least one whole WCHAR is required; a single byte rounds down to zero characters.
    if (!wide || wideBytes <= 1 || mbBytes < 0 || (mbBytes > 0 && !mb)) return -1;
    int need = WideCharToMultiByte(codePage, 0, wide, wideBytes / 2, nullptr, 0, nullptr, nullptr);
    if (need <= 0) return -1;
    if (mbBytes == 0) return need;
    std::vector<char> tmp((size_t)need);
    WideCharToMultiByte(codePage, 0, wide, wideBytes / 2, tmp.data(), need, nullptr, nullptr);
    // Output is cut at mbBytes rather than failing: need 10 with mbBytes 4 copies and returns 4.
    int fit = mbBytes < need ? mbBytes : need;
    for (int i = 0; i < fit; i++)
        mb[i] = tmp[(size_t)i];
    return fit;
}

QOVA_API void EngMultiByteToUnicodeN(LPWSTR uni, ULONG maxBytes, PULONG bytesOut, PCHAR mb,
                                     ULONG mbBytes) {
    // Empty input, missing pointers or a buffer too small for one WCHAR all give zero bytes, as
    // does any failure.
    INT n = (uni && mb && mbBytes && maxBytes >= 2)
                ? EngMultiByteToWideChar(CP_ACP, uni, (INT)maxBytes, mb, (INT)mbBytes)
                : 0;
    if (bytesOut) *bytesOut = n < 0 ? 0 : (ULONG)n;
}

QOVA_API void EngUnicodeToMultiByteN(PCHAR mb, ULONG maxBytes, PULONG bytesOut, PWSTR uni,
                                     ULONG uniBytes) {
    // Unicode input below two bytes or a zero-size buffer gives zero bytes without calling the
    // conversion.
    INT n = (uni && mb && uniBytes >= 2 && maxBytes)
                ? EngWideCharToMultiByte(CP_ACP, uni, (INT)uniBytes, mb, (INT)maxBytes)
                : 0;
    if (bytesOut) *bytesOut = n < 0 ? 0 : (ULONG)n;
}

QOVA_API void EngGetCurrentCodePage(PUSHORT oemCodePage, PUSHORT ansiCodePage) {
    // The stand-in keeps one code page for both, as the base services do.
    USHORT cp = (USHORT)GetACP();
    if (oemCodePage) *oemCodePage = cp;
    if (ansiCodePage) *ansiCodePage = cp;
}
