// Derived fields. The document-type block has no DDMIDs, so its words are read
// at their fixed offsets, by copy: the block lies on a 2-byte boundary only.
#include "common/cdm_apply.h"

#include "common/cdm_papers.h"
#include "common/ddm_field.h"

#include <cstring>

namespace {
// Derives dependent fields from other fields and writes them with cdm_SetValue. Two converters
// read raw words of the document-type block by byte offset, and the rest read fields with
// ddm_ReadNumber. The pair converters take the field just changed as `from` and rewrite its
// partner. cdmApplyConversions runs a fixed chain of converters and stops at the first one that
// fails, so writes made before that point stay in place.
WORD blockWord(const VrmDevmode* devmode, WORD at) {
    WORD v;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(devmode) + at, sizeof v);
    return v;
}
} // namespace

BOOL cdmDtResotoPQReso(VrmDevmode* devmode, PrinterDataBlock* printerData) {
    if (!devmode) return FALSE;
    // Multiplying by 65537 copies the word into both 16-bit halves: 600 (0x258) becomes
    // 0x02580258.
    DWORD both = DWORD(blockWord(devmode, CDM_DT_RESOLUTION_AT)) * 65537u;
    return cdm_SetValue(DDMID_RESOLUTION, devmode, printerData, 4, CDM_TYPE_DWORD, &both);
}

BOOL cdmIcmModeToIcmMethod(VrmDevmode* devmode, PrinterDataBlock* printerData) {
    if (!devmode) return FALSE;
    // Only a mode word of exactly 1 gives the system method; 0, 2 or any other value gives
    // CDM_ICMMETHOD_NONE.
    DWORD method =
        blockWord(devmode, CDM_DT_ICMMODE_AT) == 1 ? CDM_ICMMETHOD_SYSTEM : CDM_ICMMETHOD_NONE;
    return cdm_SetValue(DDMID_ICM_METHOD, devmode, printerData, 4, CDM_TYPE_DWORD, &method);
}

namespace {

BOOL writeWord(DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData, WORD type, WORD v) {
    return cdm_SetValue(id, devmode, printerData, 2, type, &v);
}

BOOL writeLong(DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData, WORD type, DWORD v) {
    return cdm_SetValue(id, devmode, printerData, 4, type, &v);
}

constexpr DWORD kFontSubstKeep = 255;

// Per-object adjustment ids by the bit value their group contributes.
struct AdjustGroup {
    DWORD bit;
    DDMID ids[6];
};
const AdjustGroup kAdjustGroups[4] = {
    {1, {281, 285, 289, 384, 388, 392}},
    {2, {282, 286, 290, 385, 389, 393}},
    {4, {283, 287, 291, 386, 390, 394}},
    {7, {284, 288, 292, 387, 391, 395}}, // every object at once
};

} // namespace

BOOL cdmTTOptionToFontType(VrmDevmode* devmode, PrinterDataBlock* printerData, DDMID from) {
    DWORD v = 0;
    if (from == DDMID_TT_OPTION) {
        DWORD subst = 0;
        if (!ddm_ReadNumber(DDMID_TT_OPTION, devmode, printerData, &v) ||
            !ddm_ReadNumber(DDMID_FONT_SUBST_MODE, devmode, printerData, &subst))
            return FALSE;
        // Option 1 forces mode 0. Otherwise a mode already at kFontSubstKeep is kept and any other
        // mode becomes 1. For example, option 3 with mode 255 stays 255, and option 3 with mode 0
        // becomes 1.
        WORD next = SHORT(v) == 1 ? 0 : subst == kFontSubstKeep ? WORD(kFontSubstKeep) : 1;
        return writeWord(DDMID_FONT_SUBST_MODE, devmode, printerData, CDM_TYPE_WORD, next);
    }
    if (from == DDMID_FONT_SUBST_MODE) {
        if (!ddm_ReadNumber(DDMID_FONT_SUBST_MODE, devmode, printerData, &v)) return FALSE;
        // This direction reduces the mode to a flag: any nonzero mode, 255 included, gives option
        // 3, and mode 0 gives option 1.
        return writeWord(DDMID_TT_OPTION, devmode, printerData, CDM_TYPE_SHORT, v ? 3 : 1);
    }
    return FALSE;
}

BOOL cdmCollateToPrivateCollate(VrmDevmode* devmode, PrinterDataBlock* printerData, DDMID from) {
    DWORD v = 0;
    if (from == DDMID_COLLATE) {
        if (!ddm_ReadNumber(DDMID_COLLATE, devmode, printerData, &v)) return FALSE;
        // Only a 1 carries over as 1; any other number becomes 0, and both directions use the same
        // rule.
        return writeLong(DDMID_PRIVATE_COLLATE, devmode, printerData, CDM_TYPE_LONG,
                         v == 1 ? 1 : 0);
    }
    if (from == DDMID_PRIVATE_COLLATE) {
        if (!ddm_ReadNumber(DDMID_PRIVATE_COLLATE, devmode, printerData, &v)) return FALSE;
        return writeLong(DDMID_COLLATE, devmode, printerData, CDM_TYPE_LONG, v == 1 ? 1 : 0);
    }
    return FALSE;
}

BOOL cdmAdjustObjectSet(VrmDevmode* devmode, PrinterDataBlock* printerData) {
    DWORD each = 0;
    if (!ddm_ReadNumber(DDMID_ADJUST_EACH_OBJECT, devmode, printerData, &each)) return FALSE;
    // Adjusting each object uses the first three groups, otherwise only the
    // group for all objects counts.
    int first = each == 1 ? 0 : 3, last = each == 1 ? 2 : 3;
    DWORD set = 0;
    // In a group it only matters whether any of its six ids is nonzero. The first nonzero id adds
    // the group's bit once and the break skips the rest. With each-object on and hits in groups 0
    // and 2, set is 1 + 4 = 5; with it off, set is 7 or 0.
    for (int g = first; g <= last; ++g)
        for (DDMID id : kAdjustGroups[g].ids) {
            DWORD v = 0;
            // A failed read returns before DDMID_ADJUST_OBJECTS is written, so the old set stays.
            if (!ddm_ReadNumber(id, devmode, printerData, &v)) return FALSE;
            if (v) {
                set += kAdjustGroups[g].bit;
                break;
            }
        }
    return writeLong(DDMID_ADJUST_OBJECTS, devmode, printerData, CDM_TYPE_DWORD, set);
}

BOOL cdmInputBinToDefaultSource(VrmDevmode* devmode, PrinterDataBlock* printerData) {
    DWORD tray = 0;
    if (!ddm_ReadNumber(DDMID_INPUT_TRAY, devmode, printerData, &tray)) return FALSE;
    // The automatic tray leaves the default source unchanged and still counts as success.
    if (tray == TRAY_AUTO) return TRUE;
    return writeWord(DDMID_DEFAULT_SOURCE, devmode, printerData, CDM_TYPE_SHORT, WORD(tray));
}

BOOL cdmApplyConversions(DddHandle* ddd, HANDLE printer, VrmDevmode* devmode,
                         PrinterDataBlock* printerData) {
    // The source ids fix the direction: the TrueType option and collate are rebuilt from the
    // substitution mode and private collate. Paper size runs first, and the && chain ends at the
    // first FALSE.
    return cdmConvertPaperSize_NT(ddd, printer, devmode, printerData) &&
           cdmTTOptionToFontType(devmode, printerData, DDMID_FONT_SUBST_MODE) &&
           cdmCollateToPrivateCollate(devmode, printerData, DDMID_PRIVATE_COLLATE) &&
           cdmAdjustObjectSet(devmode, printerData) &&
           cdmInputBinToDefaultSource(devmode, printerData) &&
           cdmIcmModeToIcmMethod(devmode, printerData);
}

BOOL cdmWatermarkColorFollow(VrmDevmode* devmode, PrinterDataBlock* printerData, BOOL* userColour) {
    constexpr DWORD kUserColor = 0xFFFFFFFFu;
    DWORD choice = 0;
    // The flag is cleared first, so it reads FALSE on every failing path, a failed read included.
    if (userColour) *userColour = FALSE;
    if (!ddm_ReadNumber(DDMID_WM_COLOR_CHOICE, devmode, printerData, &choice)) return FALSE;
    // The user-colour marker leaves DDMID_WM_COLOR untouched and is reported only through the
    // flag.
    if (choice == kUserColor) {
        if (userColour) *userColour = TRUE;
        return TRUE;
    }
    return writeLong(DDMID_WM_COLOR, devmode, printerData, CDM_TYPE_DWORD, choice);
}
