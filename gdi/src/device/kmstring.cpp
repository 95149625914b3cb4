// Kernel-mode stand-ins for the code-page questions that the shared string
// code asks of the user-mode system elsewhere.
#include "gdi/xlpdev.h"

#include "win/win32k.h"

UINT MyGetACP() {
    USHORT oem = 0, ansi = 0;
    EngGetCurrentCodePage(&oem, &ansi);
    return ansi;
}

BOOL IsDBCSCodePage(UINT codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

BOOL MyIsDBCSLeadByteEx(UINT codePage, BYTE b) {
    if (!IsDBCSCodePage(codePage)) return FALSE;
    // Shift-JIS: 0xA0-0xDF are single-byte katakana, 0x80 and 0xFD-0xFF lead nothing.
    if (codePage == 932) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return (b & 0x80) != 0;
}

BOOL MyTranslateCharsetInfo(DWORD value, DWORD out[2], DWORD kind) {
    static const DWORD pairs[][2] = {
        {0, 1252},   {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {177, 1255},
        {178, 1256}, {161, 1253}, {162, 1254}, {186, 1257}, {238, 1250}, {204, 1251}, {222, 874},
    };
    if (!out || (kind != 1 && kind != 2)) return FALSE;
    for (const auto& p : pairs) {
        if (p[kind - 1] == value) {
            out[0] = p[0];
            out[1] = p[1];
            return TRUE;
        }
    }
    return FALSE;
}
