// Units, typed sizes, snapping and the texts of the user paper dialog, apart
// from its windows so that each rule can be checked on its own.
#include "dialogs/ui_dlg_userpaper.h"

#include "controls/ui_controls.h"
#include "entry/ui_internal.h"

#include "win/kernel32.h"
#include "win/user32.h"

#include <cstdint>

namespace {

// String resource ids that uiDefineRangeText loads and joins in this order: first, the width or
// length word, between, the lower limit, and, the upper limit, last; kRangePoint is the decimal
// point put inside each limit.
constexpr UINT kRangeFirst = 281, kRangeWidth = 372, kRangeLength = 373, kRangeBetween = 261,
               kRangePoint = 374, kRangeAnd = 262, kRangeLast = 263;

// An id that is missing or loads as nothing yields an empty string, and a text longer than 255
// characters is cut to fit the buffer.
std::u16string loadText(HINSTANCE resources, UINT id) {
    WCHAR buffer[256] = {};
    int n = LoadStringW(resources, id, buffer, 256);
    return n > 0 ? std::u16string(buffer, (size_t)n) : std::u16string();
}

// Digits are written backwards from the end of the buffer. The do-while makes 0 come out as "0",
// and negating through unsigned keeps the most negative value from overflowing. The loop stops one
// slot short of the start so the minus sign always has room.
std::u16string decimal(long long v) {
    char16_t digits[24];
    size_t at = sizeof digits / sizeof digits[0];
    unsigned long long u = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
    do {
        digits[--at] = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u && at > 1);
    if (v < 0) digits[--at] = u'-';
    return std::u16string(digits + at, sizeof digits / sizeof digits[0] - at);
}

// At least `width` characters, padded with spaces on the left ("%3d").
std::u16string padded(long long v, size_t width) {
    // padded(8, 2) gives " 8" and padded(210, 3) gives "210"; a longer number is never cut.
    std::u16string s = decimal(v);
    if (s.size() < width) s.insert(0, width - s.size(), u' ');
    return s;
}

// Keeps the exact size in microns and the coarse field in units of 100 microns, truncated. For
// example, 850 inch steps are 850 * 254 = 215900 microns, stored coarse as 2159.
void setExact(DefineInfo* node, bool width, DWORD microns) {
    (width ? node->widthExact : node->lengthExact) = microns;
    (width ? node->width : node->length) = (WORD)(microns / 100);
}

// The node keeps its limits in tenths, and uiLimitToUnit turns them into steps of `unit`.
void limitsOf(const DefineInfo* node, bool width, WORD unit, LONG* min, LONG* max) {
    *min = uiLimitToUnit(width ? node->minWidth : node->minLength, unit);
    *max = uiLimitToUnit(width ? node->maxWidth : node->maxLength, unit);
}

// Pulls the stored size back onto a limit when it lies just outside it, and shows the result on
// the up-down control when one is given. It returns FALSE, changing nothing, for no node, a size
// already within the limits, or one too far out. The unit used is the caller's, not node->unit.
BOOL roundUpDown(HWND upDown, DefineInfo* node, bool width, WORD unit) {
    if (!node) return FALSE;
    LONG v = uiMicronsToUnit(width ? node->widthExact : node->lengthExact, unit);
    LONG min = 0, max = 0, snapped = 0;
    limitsOf(node, width, unit, &min, &max);
    if (!uiSnapToLimits(v, min, max, &snapped)) return FALSE;
    setExact(node, width, (DWORD)((long long)snapped * uiUnitFactor(unit)));
    if (upDown) SendMessageW(upDown, UDM_SETPOS, 0, MAKELPARAM((WORD)snapped, 0));
    return TRUE;
}

} // namespace

// Microns in one step of the unit: 254 for the inch unit and 100 for any other.
LONG uiUnitFactor(WORD unit) {
    return unit == UI_UNIT_INCH ? 254 : 100;
}

// The user sizes share the units of the margins.
static_assert(UI_UNIT_MM == UI_MARGIN_MM && UI_UNIT_INCH == UI_MARGIN_INCH);

int uiUnitPlaces(WORD unit) {
    return uiMarginGetDotPos(unit);
}

// Rounds half up to the nearest step: with factor 100, 2970 microns give (2970 + 50) / 100 = 30
// steps and 2949 give 29.
LONG uiMicronsToUnit(DWORD microns, WORD unit) {
    LONG f = uiUnitFactor(unit);
    return (LONG)(((long long)microns + f / 2) / f);
}

// Other units use the tenths as they are, negative ones included. For inches a negative limit
// becomes 0 before uiMarginTenthsToHundredths converts it.
LONG uiLimitToUnit(LONG tenths, WORD unit) {
    if (unit != UI_UNIT_INCH) return tenths;
    return tenths < 0 ? 0 : (LONG)uiMarginTenthsToHundredths((DWORD)tenths);
}

// Accepts only digits with at most one point and at most uiUnitPlaces(unit) digits after it;
// signs, spaces and any other character fail. An empty text or a lone point parses as 0. The whole
// part is checked against INT32_MAX after each digit, so it never overflows before scaling. With
// two places, "8.5" gives 8 * 100 + 50 = 850.
BOOL uiParseDefineSize(const WCHAR* text, WORD unit, LONG* value) {
    if (!text || !value) return FALSE;
    const int places = uiUnitPlaces(unit);
    long long whole = 0, fraction = 0;
    int fractionDigits = 0;
    bool point = false;
    for (const WCHAR* p = text; *p; ++p) {
        if (*p == u'.') {
            if (point) return FALSE;
            point = true;
            continue;
        }
        if (*p < u'0' || *p > u'9') return FALSE;
        int digit = *p - u'0';
        if (point) {
            if (++fractionDigits > places) return FALSE;
            fraction = fraction * 10 + digit;
        } else {
            whole = whole * 10 + digit;
            if (whole > INT32_MAX) return FALSE;
        }
    }
    // A missing fraction is zeros: "8.5" in hundredths is 8.50.
    for (int n = fractionDigits; n < places; ++n)
        fraction *= 10;
    // Two places count hundredths; any other count counts tenths.
    long long scale = places == 2 ? 100 : 10;
    long long steps = whole * scale + fraction;
    if (steps > INT32_MAX) return FALSE;
    *value = (LONG)steps;
    return TRUE;
}

// Snaps only a value just outside the limits. It returns FALSE, leaving *snapped untouched, for a
// value inside them or farther out. With integer division, min 100 takes 99 to 100 but rejects 98
// ((9800 + 127) / 100 = 99). Max 500 takes 502 to 500 ((50200 - 127) / 100 = 500) but rejects 503.
BOOL uiSnapToLimits(LONG value, LONG min, LONG max, LONG* snapped) {
    if (!snapped) return FALSE;
    long long v = value;
    if (v < min) {
        if ((v * 100 + 127) / 100 < min) return FALSE;
        *snapped = min;
        return TRUE;
    }
    if (v > max && (v * 100 - 127) / 100 <= max) {
        *snapped = max;
        return TRUE;
    }
    return FALSE;
}

// Negative values print as zero. With two places 850 becomes "8.50"; with tenths 2970 becomes
// "297.0".
std::u16string uiFormatUnitValue(LONG value, WORD unit) {
    long long scale = uiUnitPlaces(unit) == 2 ? 100 : 10;
    long long v = value < 0 ? 0 : value;
    std::u16string out = decimal(v / scale) + u".";
    if (scale == 100) out += char16_t(u'0' + (v / 10) % 10);
    out += char16_t(u'0' + v % 10);
    return out;
}

// Both sizes are rounded to steps first. In inches each side shows its whole part padded to two
// and one tenth digit, with the hundredths dropped, so 850 and 1100 give " 8.5x11.0". Other units
// show whole units padded to three with the tenth dropped, as in "210x297". The unit name follows
// after a space.
std::u16string uiDefineSizeText(DWORD widthExact, DWORD lengthExact, WORD unit,
                                const WCHAR* unitName) {
    LONG w = uiMicronsToUnit(widthExact, unit), l = uiMicronsToUnit(lengthExact, unit);
    std::u16string out;
    if (unit == UI_UNIT_INCH)
        out = padded(w / 100, 2) + u"." + decimal((w / 10) % 10) + u"x" + padded(l / 100, 2) +
              u"." + decimal((l / 10) % 10);
    else
        out = padded(w / 10, 3) + u"x" + padded(l / 10, 3);
    out += u" ";
    if (unitName) out += unitName;
    return out;
}

// Each limit is written as a space, its whole part, the loaded point text, its fraction digits and
// a space, so the point comes from the resources. The limits are taken in steps of `unit`.
std::u16string uiDefineRangeText(HINSTANCE resources, bool width, LONG min, LONG max, WORD unit) {
    const std::u16string point = loadText(resources, kRangePoint);
    std::u16string out;
    auto limit = [&](LONG v) {
        long long scale = uiUnitPlaces(unit) == 2 ? 100 : 10;
        out.append(u" ").append(decimal(v / scale)).append(point);
        if (scale == 100) out.append(decimal((v / 10) % 10));
        out.append(decimal(v % 10)).append(u" ");
    };
    out.append(loadText(resources, kRangeFirst))
        .append(loadText(resources, width ? kRangeWidth : kRangeLength))
        .append(loadText(resources, kRangeBetween));
    limit(min);
    out.append(loadText(resources, kRangeAnd));
    limit(max);
    out.append(loadText(resources, kRangeLast));
    return out;
}

// Stores a typed size only when it passes every check. No node, a parse failure or a value outside
// the limits gives UI_DEFINE_RANGE. A width above the stored length gives UI_DEFINE_WIDER, and a
// length below the stored width gives UI_DEFINE_SHORTER. *value is written only on UI_DEFINE_OK.
int uiCheckDefineSize(DefineInfo* node, bool width, const WCHAR* text, LONG* value) {
    LONG v = 0, min = 0, max = 0;
    if (!node || !uiParseDefineSize(text, node->unit, &v)) return UI_DEFINE_RANGE;
    limitsOf(node, width, node->unit, &min, &max);
    if (v < min || v > max) return UI_DEFINE_RANGE;
    long long exact = (long long)v * uiUnitFactor(node->unit);
    if (width && exact > node->lengthExact) return UI_DEFINE_WIDER;
    if (!width && exact < node->widthExact) return UI_DEFINE_SHORTER;
    setExact(node, width, (DWORD)exact);
    if (value) *value = v;
    return UI_DEFINE_OK;
}

// Unlike uiCheckDefineSize, a stepped size that parses is always stored. It is clamped to the
// limits, then a width to the stored length or a length to the stored width, and the result code
// tells which of the last two clamps applied. A text that does not parse gives UI_DEFINE_RANGE and
// stores nothing.
int uiStepDefineSize(DefineInfo* node, bool width, const WCHAR* text, LONG delta, LONG* value) {
    LONG typed = 0, min = 0, max = 0;
    if (!node || !uiParseDefineSize(text, node->unit, &typed)) return UI_DEFINE_RANGE;
    limitsOf(node, width, node->unit, &min, &max);
    long long v = (long long)typed + delta;
    if (v < min) v = min;
    if (v > max) v = max;
    long long exact = v * uiUnitFactor(node->unit);
    int result = UI_DEFINE_OK;
    if (width && exact > node->lengthExact) {
        exact = node->lengthExact;
        result = UI_DEFINE_WIDER;
    } else if (!width && exact < node->widthExact) {
        exact = node->widthExact;
        result = UI_DEFINE_SHORTER;
    }
    setExact(node, width, (DWORD)exact);
    // The reported value is converted back from microns, so a width clamped to the length comes
    // out as the length rounded to the nearest step.
    if (value) *value = uiMicronsToUnit((DWORD)exact, node->unit);
    return result;
}

// Stores a value already in steps of node->unit without checking limits; a negative value or no
// node is ignored.
void uiSetDefineSize(DefineInfo* node, bool width, LONG value) {
    if (!node || value < 0) return;
    setExact(node, width, (DWORD)((long long)value * uiUnitFactor(node->unit)));
}

// The width and length entry points differ only in the flag passed to roundUpDown.
BOOL uiDefineWidthRoundUpDown(HWND upDown, DefineInfo* node, WORD unit) {
    return roundUpDown(upDown, node, true, unit);
}

BOOL uiDefineLengthRoundUpDown(HWND upDown, DefineInfo* node, WORD unit) {
    return roundUpDown(upDown, node, false, unit);
}

// Counts the name's bytes in the ANSI code page, terminator included, and compares the count
// without the terminator against UI_DEFINE_NAME_BYTES. An empty name always fits; a null name or a
// failed conversion never does.
BOOL uiDefineNameFits(const WCHAR* name) {
    if (!name) return FALSE;
    if (!name[0]) return TRUE;
    int bytes = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
    return bytes > 0 && bytes - 1 <= UI_DEFINE_NAME_BYTES;
}
