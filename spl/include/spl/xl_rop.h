// Raster-operation tests the spool side shares with the renderer.
#pragma once

#include "gdi/xl_rop.h"

// FALSE for the ROP3 codes that combine only source and destination (the
// brush plays no part), TRUE for every other code.
inline BOOL CheckUseBrush(BYTE rop3) {
    return CheckUseBrushNTKM(rop3);
}
