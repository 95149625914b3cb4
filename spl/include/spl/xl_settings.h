// Job settings that more than one stage of the spool side reads, and the
// decisions on page order that the job header and the job recording share.
#pragma once

#include "common/devmode.h"

constexpr DDMID ID_COPIES = 12;
constexpr DDMID ID_OUTPUT_BIN = 265;
constexpr DDMID ID_RENDER_MODE = 275; // 0 automatic colour, 1 grayscale, 2 colour
constexpr DDMID ID_COLLATE = 334;
constexpr DDMID ID_LAYOUT = 341;
constexpr DDMID ID_ROP_PROTECT = 353;
constexpr DDMID ID_FAST_CMS = 515; // also: no DLUT tables are loaded
constexpr DDMID ID_PRINTER_COLLATES = 771;
constexpr DDMID ID_BANNER_POSITION = 1061;
constexpr DDMID ID_COLLATION = 1070;

// The printer collates and repeats the copies itself, so the driver does not
// record the job for it.
bool XlPrinterCollates(const VrmDevmode* devmode, const PrinterDataBlock* printerData);
// An output bin whose pages come out in reverse order, so the pages are sent
// last first.
bool XlIsReverseBin(WORD bin);
