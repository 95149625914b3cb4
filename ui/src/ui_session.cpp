// The save slots of a session: one block holding the two pointers and the
// copies they address.
#include "ui_session.h"

#include "win/kernel32.h"

#include <cstring>

namespace {

// The copies follow the pointers, each at its own alignment.
constexpr size_t kDevmodeOffset =
    (sizeof(DevPrt) + alignof(VrmDevmode) - 1) / alignof(VrmDevmode) * alignof(VrmDevmode);
constexpr size_t kPrinterDataOffset =
    (kDevmodeOffset + sizeof(VrmDevmode) + alignof(PrinterDataBlock) - 1) /
    alignof(PrinterDataBlock) * alignof(PrinterDataBlock);
constexpr size_t kSlotBytes = kPrinterDataOffset + sizeof(PrinterDataBlock);

} // namespace

DWORD uiAllocDevPrtSize() {
    return (DWORD)kSlotBytes;
}

DevPrt* uiAllocDevPrt() {
    auto* block = (BYTE*)GlobalAlloc(GPTR, kSlotBytes);
    if (!block) return nullptr;
    auto* slot = (DevPrt*)block;
    slot->devmode = (VrmDevmode*)(block + kDevmodeOffset);
    slot->printerData = (PrinterDataBlock*)(block + kPrinterDataOffset);
    return slot;
}

BOOL uiMemcpyDevPrtData(DevPrt* slot, const VrmDevmode* devmode,
                        const PrinterDataBlock* printerData) {
    if (!slot || !slot->devmode || !slot->printerData || !devmode || !printerData) return FALSE;
    std::memcpy(slot->devmode, devmode, sizeof(VrmDevmode));
    std::memcpy(slot->printerData, printerData, sizeof(PrinterDataBlock));
    return TRUE;
}
