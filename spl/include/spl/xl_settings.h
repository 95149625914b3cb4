// The decisions on page order that the job header and the job recording
// share.
#pragma once

#include "common/devmode.h"

// The printer collates and repeats the copies itself, so the driver does not
// record the job for it.
bool XlPrinterCollates(const VrmDevmode* devmode, const PrinterDataBlock* printerData);
// An output bin whose pages come out in reverse order, so the pages are sent
// last first.
bool XlIsReverseBin(WORD bin);
