// The brush test of a raster operation. The spool side decides with it
// whether an image is drawn without the brush, so both sides read this one
// header-only definition.
#pragma once

#include "win/types.h"

// FALSE for the ROP3 codes that combine only source and destination (equal
// nibbles: the result does not change with the pattern), TRUE for every
// other code. 0x00, 0x55, 0xAA and 0xFF count as using the brush.
inline BOOL CheckUseBrushNTKM(BYTE rop3) {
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
