// The document-type block of a default record: from the model's first preset
// file in user mode; the kernel-mode build reads no preset files.
#pragma once

#include "common/devmode.h"

struct DddHandle;

// Fills the block from the first preset of the model's preset name. FALSE
// with `failed` clear when there is none; FALSE with `failed` set when
// memory ran out.
BOOL cmn_LoadDefaultPreset(DddHandle* ddd, VrmDevmode* devmode, bool* failed);
