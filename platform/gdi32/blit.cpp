// Bitmaps as blit sources: memory DCs, compatible bitmaps and DIB sections,
// and the blits of a printer DC (PatBlt, BitBlt, StretchBlt, StretchDIBits,
// SetDIBitsToDevice).
#include "gdi32_internal.h"

#include "standin/win32k_draw.h"

using namespace gdi;
