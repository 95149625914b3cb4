// The margins: the conversions between their micrometre fields and the unit
// the margin dialog shows, and the rows of that dialog.
#include "controls/ui_controls.h"

#include "entry/ui_internal.h"

#include "common/cdm_value.h"
#include "common/cmn_format.h"
#include "common/ddm_field.h"

#include "ui/uires.h"

#include <iterator>
#include <string>

namespace {

// The micrometre field of a margin; 0 for a field that is not a margin.
DDMID micrometreField(DDMID id) {
    // Only the two binding-shift ids map to a stored micrometre field; every caller treats the 0
    // answer as a refusal, so any other id makes the get and set conversions return FALSE.
    if (id == DDMID_FRONT_BINDING_SHIFT) return DDMID_FRONT_MARGIN;
    if (id == DDMID_BACK_BINDING_SHIFT) return DDMID_BACK_MARGIN;
    return 0;
}

// A tenth of a millimetre is 100 µm and a hundredth of an inch is 254 µm, so a stored 12700 µm
// reads as 127 tenths of a millimetre or as 50 hundredths of an inch.
constexpr DWORD kMicronsPerTenthMm = 100;
constexpr DWORD kMicronsPerHundredthInch = 254;

// Every conversion checks the unit first, so any other stored unit fails instead of falling
// through to one of the two factors.
bool isUnit(WORD unit) {
    return unit == UI_MARGIN_MM || unit == UI_MARGIN_INCH;
}

} // namespace

BOOL uiMarginGetUnit(const UiMsgInfo* info, WORD* unit) {
    if (!info || !unit) return FALSE;
    DWORD value = 0;
    // A value wider than a WORD is refused before the cast, so a stored 0x10001 cannot truncate to
    // a valid-looking unit.
    if (!ddm_ReadNumber(DDMID_BINDING_SHIFT_UNIT, info->devmode, info->printerData, &value) ||
        value > 0xFFFF || !isUnit((WORD)value))
        return FALSE;
    *unit = (WORD)value;
    return TRUE;
}

int uiMarginGetDotPos(WORD unit) {
    // Tenths of a millimetre show one decimal place and hundredths of an inch show two; any unit
    // other than inches gets one.
    return unit == UI_MARGIN_INCH ? 2 : 1;
}

BOOL uiMarginGetTransData(const UiMsgInfo* info, DDMID id, WORD unit, DWORD* value) {
    DDMID field = micrometreField(id);
    if (!info || !value || !field || !isUnit(unit)) return FALSE;
    DWORD microns = 0;
    if (!ddm_ReadNumber(field, info->devmode, info->printerData, &microns)) return FALSE;
    // Millimetres truncate, so 12750 µm gives 127. Inches round to the nearest hundredth by adding
    // half of 254 first: 12700 + 127 = 12827, and 12827 / 254 = 50. The 64-bit sum keeps a value
    // near the DWORD limit from wrapping.
    if (unit == UI_MARGIN_MM)
        *value = microns / kMicronsPerTenthMm;
    else
        *value = (DWORD)(((unsigned long long)microns + kMicronsPerHundredthInch / 2) /
                         kMicronsPerHundredthInch);
    return TRUE;
}

BOOL uiMarginSetTransData(UiMsgInfo* info, DDMID id, DWORD value, WORD unit) {
    DDMID field = micrometreField(id);
    if (!info || !field || !isUnit(unit)) return FALSE;
    // The product is formed in 64 bits so that the 32-bit check can see it. For example, 50
    // hundredths of an inch becomes 12700 µm, and that reads back as 50 through
    // uiMarginGetTransData.
    unsigned long long microns =
        (unsigned long long)value *
        (unit == UI_MARGIN_MM ? kMicronsPerTenthMm : kMicronsPerHundredthInch);
    // A product that does not fit the DWORD field is refused instead of being stored wrapped.
    if (microns > 0xFFFFFFFFull) return FALSE;
    return uiWriteDmNumber(field, info->devmode, info->printerData, (DWORD)microns);
}

BOOL uiMarginNumToStr(WCHAR** text, int places, DWORD value) {
    // Only the place counts that uiMarginGetDotPos can return reach the formatter.
    if (places != 1 && places != 2) return FALSE;
    return uiNumtoStr(text, places, FALSE, CDM_TYPE_DWORD, &value);
}

// Tenths times 100 is micrometres, rounded to hundredths of an inch. For example, 500 tenths gives
// (50000 + 127) / 254 = 197, which is 1.97 inch.
DWORD uiMarginTenthsToHundredths(DWORD tenths) {
    return (DWORD)(((unsigned long long)tenths * 100 + kMicronsPerHundredthInch / 2) /
                   kMicronsPerHundredthInch);
}

// ---- The margin dialog ----

namespace {

std::u16string resourceText(int id) {
    WCHAR text[256] = {};
    // A missing resource gives n <= 0 and so an empty string; LoadStringW cuts longer text to fit
    // the 256-character buffer.
    int n = LoadStringW(ghInstance, (UINT)id, text, 256);
    return std::u16string(text, n > 0 ? (size_t)n : 0);
}

// The limits of the margins in tenths of a millimetre, as signed 16-bit
// numbers of the range list of the front margin.
BOOL marginLimits(LONG* min, LONG* max) {
    CdmValue hi{}, lo{};
    // When the range query fails, min and max are left untouched and the caller writes no text.
    if (!uiGetSelItemMaxMin(DDMID_FRONT_BINDING_SHIFT, &hi, &lo)) return FALSE;
    *min = lo.s;
    *max = hi.s;
    return TRUE;
}

bool isSetActive(UINT message, LPARAM lParam) {
    // lParam is tested before it is read as an NMHDR, so a WM_NOTIFY with no header is simply not
    // an activation.
    return message == WM_NOTIFY && lParam && ((const NMHDR*)lParam)->code == (UINT)PSN_SETACTIVE;
}

} // namespace

BOOL uiMarginRangeText(WORD unit, LONG min, LONG max, std::u16string* text) {
    // Negative limits are refused because / and % would give negative digits in the text below.
    if (!text || !isUnit(unit) || min < 0 || max < 0) return FALSE;
    std::u16string to = resourceText(IDS_RANGE_TO);
    std::u16string unitName = resourceText(unit == UI_MARGIN_MM ? IDS_UNIT_MM : IDS_UNIT_INCH);
    if (unit == UI_MARGIN_MM) {
        // Whole and tenth digits are split from tenths of a millimetre; min 25 and max 500 print
        // as 2.5 and 50.0.
        const CmnFormatArg args[] = {cmnNumberArg(min / 10), cmnNumberArg(min % 10),
                                     cmnTextArg(to),         cmnNumberArg(max / 10),
                                     cmnNumberArg(max % 10), cmnTextArg(unitName)};
        static constexpr char16_t kFormat[] = u"[%d.%d%s%d.%d %s]";
        // The format length leaves out the terminating null that std::size counts.
        return order_sprintf_s(text, kFormat, std::size(kFormat) - 1, args, std::size(args));
    }
    // The limits are kept in tenths of a millimetre and converted only for display. 500 tenths
    // becomes 197 hundredths, which splits into 1, 9 and 7 and prints as 1.97.
    DWORD lo = uiMarginTenthsToHundredths((DWORD)min);
    DWORD hi = uiMarginTenthsToHundredths((DWORD)max);
    const CmnFormatArg args[] = {cmnNumberArg(lo / 100), cmnNumberArg(lo / 10 % 10),
                                 cmnNumberArg(lo % 10),  cmnTextArg(to),
                                 cmnNumberArg(hi / 100), cmnNumberArg(hi / 10 % 10),
                                 cmnNumberArg(hi % 10),  cmnTextArg(unitName)};
    static constexpr char16_t kFormat[] = u"[%d.%d%d%s%d.%d%d %s]";
    return order_sprintf_s(text, kFormat, std::size(kFormat) - 1, args, std::size(args));
}

int uiMarginValiLimit(UiMsgInfo* info, UINT message, WPARAM, LPARAM lParam, const UiIdTbl* row) {
    // The row acts only when its page becomes active, so a unit changed elsewhere shows up on the
    // next activation; every path returns 0.
    if (!info || !row || !isSetActive(message, lParam)) return 0;
    WORD unit = 0;
    LONG min = 0, max = 0;
    std::u16string text;
    if (!uiMarginGetUnit(info, &unit) || !marginLimits(&min, &max) ||
        !uiMarginRangeText(unit, min, max, &text))
        return 0;
    SetDlgItemTextW(info->hDlg, row->controlId, text.c_str());
    return 0;
}

int uiMarginValiUnit(UiMsgInfo* info, UINT message, WPARAM, LPARAM lParam, const UiIdTbl* row) {
    if (!info || !row || !isSetActive(message, lParam)) return 0;
    WORD unit = 0;
    if (!uiMarginGetUnit(info, &unit)) return 0;
    // The unit name comes from the same resources that the range text uses, so both statics always
    // name the same unit.
    std::u16string name = resourceText(unit == UI_MARGIN_MM ? IDS_UNIT_MM : IDS_UNIT_INCH);
    SetDlgItemTextW(info->hDlg, row->controlId, name.c_str());
    return 0;
}

BOOL uiMarginRoundUpDown(UiMsgInfo* info, const UiIdTbl* row, WORD unit, int dlgNo) {
    (void)row;
    const UiIdTbl* limitRow =
        uiSameIdTbl(uiGetControlInfo(dlgNo), uiGetControlInfoNum(dlgNo), UI_ID_FRONT_MARGIN_EDIT);
    LONG min = 0, max = 0;
    // Both margins are held to the limits of the front margin's edit in the given dialog.
    if (!info || !isUnit(unit) || !limitRow || !uiGetMinMax(limitRow, &min, &max)) return FALSE;
    if (unit == UI_MARGIN_INCH) {
        // Hundredths of an inch against the limits in hundredths, as the
        // range text and the spin show them.
        min = min < 0 ? 0 : (LONG)uiMarginTenthsToHundredths((DWORD)min);
        max = max < 0 ? 0 : (LONG)uiMarginTenthsToHundredths((DWORD)max);
    }
    for (DDMID id : {DDMID_FRONT_BINDING_SHIFT, DDMID_BACK_BINDING_SHIFT}) {
        DWORD stored = 0;
        // Each margin is read in the displayed unit, so it compares with limits in that unit; a
        // failure on the front margin stops before the back margin is touched.
        if (!uiMarginGetTransData(info, id, unit, &stored)) return FALSE;
        long long value = stored, snapped = value;
        // At most 1 below the minimum is raised to it, at most 2 above the
        // maximum lowered to it; anything further stays and fails.
        if (value < min) {
            // For non-negative values (v*100+127)/100 is v+1. With min 20, a value of 19 is raised
            // to 20 and 18 fails. Below, (v*100-127)/100 is v-2: with max 500, 502 is lowered and
            // 503 fails.
            if ((value * 100 + 127) / 100 < min) return FALSE;
            snapped = min;
        } else if (value > max) {
            if ((value * 100 - 127) / 100 > max) return FALSE;
            snapped = max;
        }
        // Only a snapped value is written back, so a margin within the limits keeps its
        // micrometres, which are finer than the displayed unit.
        if (snapped != value && !uiMarginSetTransData(info, id, (DWORD)snapped, unit)) return FALSE;
    }
    return TRUE;
}
