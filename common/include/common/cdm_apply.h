// Fields derived from others when settings are applied or checked.
#pragma once

#include "common/devmode.h"

// DEVMODE offsets of the document-type block words that these read.
constexpr WORD CDM_DT_RESOLUTION_AT = 1100;
constexpr WORD CDM_DT_ICMMODE_AT = 1112;

// dmICMMethod values.
constexpr DWORD CDM_ICMMETHOD_NONE = 1;
constexpr DWORD CDM_ICMMETHOD_SYSTEM = 2;

// Id 14 (both resolution halves) from the document-type resolution.
BOOL cdmDtResotoPQReso(VrmDevmode* devmode, PrinterDataBlock* printerData);
// dmICMMethod from the document-type colour-matching mode: 2 for mode 1, else 1.
BOOL cdmIcmModeToIcmMethod(VrmDevmode* devmode, PrinterDataBlock* printerData);

// The font-substitution setting (329) and dmTTOption kept in step, from the
// one named by `from` (17 or 329) to the other.
BOOL cdmTTOptionToFontType(VrmDevmode* devmode, PrinterDataBlock* printerData, DDMID from);
// The private collate flag (334) and the collate Boolean (18) kept in step,
// from the one named by `from` (18 or 334) to the other.
BOOL cdmCollateToPrivateCollate(VrmDevmode* devmode, PrinterDataBlock* printerData, DDMID from);
// The adjust-object bit set (279) from the per-object adjustments in use.
BOOL cdmAdjustObjectSet(VrmDevmode* devmode, PrinterDataBlock* printerData);
// dmDefaultSource from the private input tray unless that is 258.
BOOL cdmInputBinToDefaultSource(VrmDevmode* devmode, PrinterDataBlock* printerData);

struct DddHandle;

// The conversions the document sheet runs once when its settings are
// applied, in this order; the first that fails stops the rest. A settings
// path of its own (the main job's command line) runs the same, so that a
// setting made there prints as the same setting chosen in the sheet.
BOOL cdmApplyConversions(DddHandle* ddd, HANDLE printer, VrmDevmode* devmode,
                         PrinterDataBlock* printerData);

// The watermark colour choice (400) of a colour in the list: the colour in
// force (369) follows it. The user-defined colour (0xFFFFFFFF) is the
// caller's to ask for and leaves 369 alone; `userColour` tells which.
BOOL cdmWatermarkColorFollow(VrmDevmode* devmode, PrinterDataBlock* printerData, BOOL* userColour);
