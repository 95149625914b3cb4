// Raster-operation tests the spool side shares with the renderer.
#pragma once

#include "win/types.h"

// FALSE for the ROP3 codes that combine only source and destination (the
// brush plays no part), TRUE for every other code.
BOOL CheckUseBrush(BYTE rop3);
