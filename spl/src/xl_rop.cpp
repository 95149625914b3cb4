// Raster-operation tests.
#include "spl/xl_rop.h"

BOOL CheckUseBrush(BYTE rop3) {
    // Equal nibbles: the result does not change with the pattern. 0x00,
    // 0x55, 0xAA and 0xFF count as using it, as the renderer counts them.
    switch (rop3) {
    case 0x11:
    case 0x22:
    case 0x33:
    case 0x44:
    case 0x66:
    case 0x77:
    case 0x88:
    case 0x99:
    case 0xBB:
    case 0xCC:
    case 0xDD:
    case 0xEE:
        return FALSE;
    default:
        return TRUE;
    }
}
