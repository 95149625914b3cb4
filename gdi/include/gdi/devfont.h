// Printer-resident fonts: the process-wide glyph sets made when the driver
// is enabled, the per-device font tables, and the engine's font queries.
#pragma once

#include "gdi/ddi.h"

struct XLPDEV;

BOOL EnableDriverDeviceFonts();
// Builds the device-font tables of a record; FALSE when there are none.
BOOL EnablePDEVDeviceFonts(XLPDEV* pdev);
