// The tree of what a saved setting holds: groups of the pages' settings,
// each value as text and marked where it differs from the driver's
// defaults.
#include "entry/ui_internal.h"
#include "usersettings/ui_usersetting.h"

#include "common/cddd.h"
#include "common/ddd_query.h"
#include "common/ddm_field.h"
#include "common/dtf_presets.h"
#include "common/cmn_platform.h"

#include "win/kernel32.h"
#include "win/user32.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

// ---- The tables ----

constexpr int kMonitorGroup = 1816;

// Each table ends at its row with label 0, where UsUpdateTreeViewSub stops. A row marked 1 that
// points at another table is a group, and the rows of that table are inserted beneath it.
const UsTreeRow kLayoutRows[] = {
    {1561, 0, 341, 0, nullptr}, {1525, 0, 335, 0, nullptr}, {1524, 0, 260, 0, nullptr},
    {1562, 0, 342, 0, nullptr}, {1563, 0, 343, 0, nullptr}, {1575, 0, 345, 0, nullptr},
    {1564, 0, 344, 0, nullptr}, {1565, 0, 352, 0, nullptr}, {1566, 0, 416, 0, nullptr},
    {1567, 0, 417, 0, nullptr}, {1568, 0, 418, 0, nullptr}, {1569, 0, 419, 0, nullptr},
    {1689, 0, 420, 0, nullptr}, {1690, 0, 421, 0, nullptr}, {1691, 0, 422, 0, nullptr},
    {1692, 0, 423, 0, nullptr}, {0, 0, 0, 0, nullptr},
};
const UsTreeRow kTransparencyRows[] = {
    {1570, 0, 273, 0, nullptr},
    {1574, 0, 396, 0, nullptr},
    {1571, 0, 274, 0, nullptr},
    {0, 0, 0, 0, nullptr},
};
const UsTreeRow kMarginRows[] = {
    {1520, 0, 268, 0, nullptr}, {1521, 0, 271, 0, nullptr}, {1522, 0, 269, 0, nullptr},
    {1523, 0, 270, 0, nullptr}, {0, 0, 0, 0, nullptr},
};
// The paper group nests the layout, transparency and margin tables. Label 1530 appears here and
// again in the graphics rows, so both groups show it.
const UsTreeRow kPaperRows[] = {
    {1530, 0, 272, 0, nullptr},   {1505, 0, 12, 0, nullptr},  {1515, 0, 334, 0, nullptr},
    {1506, 0, 8, 0, nullptr},     {1507, 0, 261, 0, nullptr}, {1508, 0, 262, 0, nullptr},
    {1510, 0, 7, 0, nullptr},     {1509, 0, 263, 0, nullptr}, {1560, 0, 0, 1, kLayoutRows},
    {1687, 0, 259, 0, nullptr},   {1512, 0, 16, 0, nullptr},  {1513, 0, 265, 0, nullptr},
    {1516, 0, 264, 0, nullptr},   {1517, 0, 267, 0, nullptr}, {1518, 0, 0, 1, kTransparencyRows},
    {1519, 0, 0, 1, kMarginRows}, {0, 0, 0, 0, nullptr},
};

// The four six-row tables share one layout, and kColourAdjustRows nests them. kFormats shows
// labels 1593..1598 and 1660..1677 as signed 16-bit numbers.
const UsTreeRow kAllObjectRows[] = {
    {1593, 0, 284, 0, nullptr}, {1594, 0, 288, 0, nullptr}, {1595, 0, 292, 0, nullptr},
    {1596, 0, 387, 0, nullptr}, {1597, 0, 391, 0, nullptr}, {1598, 0, 395, 0, nullptr},
    {0, 0, 0, 0, nullptr},
};
const UsTreeRow kTextRows[] = {
    {1666, 0, 281, 0, nullptr}, {1667, 0, 285, 0, nullptr}, {1668, 0, 289, 0, nullptr},
    {1669, 0, 384, 0, nullptr}, {1670, 0, 388, 0, nullptr}, {1671, 0, 392, 0, nullptr},
    {0, 0, 0, 0, nullptr},
};
const UsTreeRow kGraphicsObjectRows[] = {
    {1660, 0, 282, 0, nullptr}, {1661, 0, 286, 0, nullptr}, {1662, 0, 290, 0, nullptr},
    {1663, 0, 385, 0, nullptr}, {1664, 0, 389, 0, nullptr}, {1665, 0, 393, 0, nullptr},
    {0, 0, 0, 0, nullptr},
};
const UsTreeRow kImageRows[] = {
    {1672, 0, 283, 0, nullptr}, {1673, 0, 287, 0, nullptr}, {1674, 0, 291, 0, nullptr},
    {1675, 0, 386, 0, nullptr}, {1676, 0, 390, 0, nullptr}, {1677, 0, 394, 0, nullptr},
    {0, 0, 0, 0, nullptr},
};
const UsTreeRow kColourAdjustRows[] = {
    {1592, 0, 295, 0, nullptr},  {1678, 0, 0, 1, kAllObjectRows},
    {1679, 0, 0, 1, kTextRows},  {1680, 0, 0, 1, kGraphicsObjectRows},
    {1681, 0, 0, 1, kImageRows}, {0, 0, 0, 0, nullptr},
};
const UsTreeRow kProfileRows[] = {
    {1590, 0, 308, 0, nullptr},
    {0, 0, 0, 0, nullptr},
};
// Ids 513 and 515 lie in 512..543, so they show as On or Off from a bit of the entry's option
// flags: 513 is bit 1 and 515 is bit 3. Id 544 lies outside that range and goes through the format
// table.
const UsTreeRow kDetailRows[] = {
    {1541, 0, 544, 0, nullptr},
    {1699, 0, 513, 0, nullptr},
    {1838, 0, 515, 0, nullptr},
    {0, 0, 0, 0, nullptr},
};
// Label 1533 is kDocTypeRow, so it shows a document preset name, and label 1588 is a row with
// fixed choices.
const UsTreeRow kGraphicsRows[] = {
    {1530, 0, 272, 0, nullptr},         {1841, 0, 516, 0, nullptr},
    {1533, 0, 277, 0, nullptr},         {1836, 0, 322, 0, nullptr},
    {1837, 0, 324, 0, nullptr},         {1588, 0, 353, 0, nullptr},
    {1591, 0, 0, 1, kColourAdjustRows}, {1589, 0, 0, 1, kProfileRows},
    {1599, 0, 0, 1, kDetailRows},       {0, 0, 0, 0, nullptr},
};

// Labels 1576 and 1579 show text, 1580 shows tenths cut to whole numbers, 1584..1585 show signed
// tenths, 1586 shows a signed number and 1686 shows a fixed choice.
const UsTreeRow kWatermarkRows[] = {
    {1576, 0, 358, 0, nullptr}, {1578, 0, 359, 0, nullptr}, {1685, 0, 367, 0, nullptr},
    {1686, 0, 355, 0, nullptr}, {1579, 0, 360, 0, nullptr}, {1580, 0, 361, 0, nullptr},
    {1581, 0, 362, 0, nullptr}, {1582, 0, 400, 0, nullptr}, {1583, 0, 371, 0, nullptr},
    {1693, 0, 404, 0, nullptr}, {1584, 0, 364, 0, nullptr}, {1585, 0, 365, 0, nullptr},
    {1586, 0, 363, 0, nullptr}, {0, 0, 0, 0, nullptr},
};
const UsTreeRow kFontRows[] = {
    {1543, 0, 329, 0, nullptr},
    {1573, 0, 337, 0, nullptr},
    {0, 0, 0, 0, nullptr},
};
// These rows appear only when the source's monitorPage is 1.
const UsTreeRow kMonitorRows[] = {
    {1817, 0, 331, 0, nullptr},
    {0, 0, 0, 0, nullptr},
};

} // namespace

// The top level walked by UpdateTreeView; the monitor group is left out, with all its rows, unless
// monitorPage is 1.
const UsTreeRow UserTreeTop[] = {
    {1500, 0, 0, 1, kPaperRows},
    {1501, 0, 0, 1, kGraphicsRows},
    {1587, 0, 0, 1, kWatermarkRows},
    {1502, 0, 0, 1, kFontRows},
    {kMonitorGroup, 0, 0, 1, kMonitorRows},
    {0, 0, 0, 0, nullptr},
};

namespace {

// ---- Fixed choices ----

struct Choice {
    UINT string;
    const char16_t* fallback; // when the string is missing
};
// A label whose value picks one text from a fixed list, shown as "label : choice".
struct ChoiceRow {
    int label;
    const Choice* choices;
    int count;
    // For example, the booklet row has first 1: value 1 shows Left/Up, 2 shows Right/Down, and 0
    // or 3 give FALSE.
    int first;       // the value of the first choice
    // The smaller of this and the caller's capacity bounds the text; a text that does not fit
    // fails instead of being cut.
    size_t capacity; // characters of the text with its terminator
};

const Choice kOrientationChoices[] = {
    {3057, u"Auto"}, {3058, u"Portrait Setting"}, {3059, u"Landscape Setting"}};
const Choice kTrueTypeChoices[] = {{3060, u"Always Use TrueType Fonts."},
                                   {3061, u"Replace TrueType Fonts with Printer Fonts."}};
const Choice kBookletChoices[] = {{3081, u"Left/Up"}, {3082, u"Right/Down"}};
const Choice kSheetChoices[] = {{3062, u"Plain Paper"}, {3063, u"Printed Paper"}};
const Choice kAutoOnOffChoices[] = {{3057, u"Auto"}, {3053, u"On"}, {3054, u"Off"}};
const Choice kMatchingChoices[] = {
    {79, u"No Profile"}, {3065, u"Color Temperature/Gamma Correction"}, {3066, u"ICC Profile"}};
const Choice kApplyChoices[] = {{3067, u"Apply to Whole Document"},
                                {3068, u"Apply to Selected Element"}};
const Choice kFrameChoices[] = {{3076, u"Off"}, {3077, u"Circle"}, {3078, u"Square"}};

// UsSearchUiString checks this table before the format table, so a label listed here is always
// shown as a choice.
const ChoiceRow kChoiceRows[] = {
    {1525, kOrientationChoices, 3, 0, 255}, {1543, kTrueTypeChoices, 2, 0, 256},
    {1568, kBookletChoices, 2, 1, 256},     {1574, kSheetChoices, 2, 0, 256},
    {1588, kAutoOnOffChoices, 3, 0, 256},   {1590, kMatchingChoices, 3, 0, 256},
    {1592, kApplyChoices, 2, 0, 256},       {1686, kFrameChoices, 3, 0, 256},
};

// A linear search that returns the first row with the label, or null when the label has no fixed
// choices.
const ChoiceRow* choiceRowOf(int label) {
    for (const ChoiceRow& r : kChoiceRows)
        if (r.label == label) return &r;
    return nullptr;
}

// ---- Formats of the other rows ----

enum Format {
    kName,     // the device data's name of the value, nothing without one
    kOnOff,    // its name, else On or Off
    kText,     // its name, else the text itself
    kU16,      // "%d" of the unsigned 16-bit value
    kDiv10,    // "%d" of the value / 10
    kTenths16, // "%d.%d" of an unsigned 16-bit value in tenths
    kTenths32, // "%ld.%ld" or "-%ld.%ld" of a signed 32-bit value in tenths
    kS16,      // "%d" of a signed 16-bit value
};

// An inclusive range of labels that share one format.
struct FormatRows {
    Format format;
    int first, last; // labels
};
// formatOf takes the first range that holds the label; labels in no range are kName.
const FormatRows kFormats[] = {
    {kOnOff, 1687, 1687},    {kOnOff, 1514, 1515},    {kOnOff, 1570, 1570}, {kOnOff, 1521, 1521},
    {kOnOff, 1524, 1524},    {kOnOff, 1567, 1567},    {kOnOff, 1569, 1569}, {kOnOff, 1690, 1691},
    {kOnOff, 1837, 1837},    {kOnOff, 1573, 1573},    {kOnOff, 1578, 1578}, {kOnOff, 1685, 1685},
    {kOnOff, 1583, 1583},    {kOnOff, 1693, 1693},    {kOnOff, 1817, 1817}, {kU16, 1505, 1505},
    {kU16, 1508, 1508},      {kU16, 1562, 1563},      {kU16, 1689, 1689},   {kTenths16, 1522, 1523},
    {kTenths16, 1692, 1692}, {kTenths32, 1584, 1585}, {kText, 1576, 1576},  {kText, 1579, 1579},
    {kDiv10, 1580, 1580},    {kS16, 1586, 1586},      {kS16, 1593, 1598},   {kS16, 1660, 1677},
};

Format formatOf(int label) {
    for (const FormatRows& f : kFormats)
        if (label >= f.first && label <= f.last) return f.format;
    return kName;
}

// Only the numeric formats go through numberText.
bool isNumberFormat(Format f) {
    return f != kName && f != kOnOff && f != kText;
}

constexpr int kDocTypeRow = 1533;
constexpr UINT kOnString = 3053;
constexpr UINT kOffString = 3054;
// Caps the loaded On and Off strings at ten characters.
constexpr int kOnOffChars = 10;

// ---- Texts ----

std::u16string loadString(UINT id, int maxChars = 255) {
    WCHAR buf[256] = {};
    // The clamp keeps the size passed to LoadStringW within buf, which holds 255 characters and
    // the terminator.
    if (maxChars > 255) maxChars = 255;
    // LoadStringW returns the characters copied, 0 when the string is missing, which gives an
    // empty result.
    int n = LoadStringW(ghInstance, id, buf, maxChars + 1);
    return n > 0 ? std::u16string(buf, (size_t)n) : std::u16string();
}

std::u16string stringOr(UINT id, const char16_t* fallback, int maxChars = 255) {
    std::u16string s = loadString(id, maxChars);
    // An empty string in the resources also falls back.
    return s.empty() ? std::u16string(fallback) : s;
}

std::u16string onOff(bool on) {
    return on ? stringOr(kOnString, u"On", kOnOffChars) : stringOr(kOffString, u"Off", kOnOffChars);
}

// The device data's name of a setting (value null) or of one of its values.
bool deviceName(const UsTreeSource* source, int ddmid, const void* value, std::u16string* out) {
    // Without device data this is always false, and callers fall back to the label string or to On
    // and Off.
    if (!source->ddd) return false;
    WCHAR* name = nullptr;
    if (ddma_GetNameFromDDD(source->ddd->main, source->ddd->linked, (WORD)ddmid, value, &name) !=
            DDD_OK ||
        !name)
        return false;
    // The name is copied before cmn_Free lets it go.
    out->assign(name);
    cmn_Free(name);
    return true;
}

// The device data's name of the setting, else the row's label string.
std::u16string rowLabel(const UsTreeRow* row, const UsTreeSource* source) {
    std::u16string label;
    // An empty device name also falls back to the label string.
    if (deviceName(source, row->ddmid, nullptr, &label) && !label.empty()) return label;
    return loadString((UINT)row->label);
}

bool put(const std::u16string& text, WCHAR* out, size_t capacity) {
    if (!out || capacity == 0) return false;
    // The text is cut to capacity - 1 characters: capacity 4 and "abcdef" give "abc".
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(out, text.data(), n * sizeof(WCHAR));
    out[n] = 0;
    // An empty text answers FALSE, so callers treat a blank value as no item.
    return n > 0;
}

// Numbers go to wsprintfW as ints: its "%ld" is 32 bits, as on Windows.
std::u16string format(const WCHAR* fmt, int a, int b = 0) {
    // Two ints with the short formats below fit easily in 64 characters.
    WCHAR buf[64] = {};
    wsprintfW(buf, fmt, a, b);
    return buf;
}

// Examples: kTenths16 with 125 gives "12.5", kDiv10 with 1234 gives "123", and kU16 keeps only the
// low 16 bits.
std::u16string numberText(Format f, DWORD v) {
    switch (f) {
    case kU16:
        return format(u"%d", (WORD)v);
    case kDiv10:
        return format(u"%d", (int)(v / 10));
    case kTenths16:
        return format(u"%d.%d", (WORD)v / 10, (WORD)v % 10);
    case kTenths32: {
        LONG s = (LONG)v;
        // The magnitude is taken unsigned, so even the lowest LONG negates without overflow.
        // Printing the sign apart keeps it for small values: -5 gives "-0.5", where -5 / 10 alone
        // would give 0.
        DWORD m = s < 0 ? 0u - (DWORD)s : (DWORD)s;
        return format(s < 0 ? u"-%ld.%ld" : u"%ld.%ld", (int)(m / 10), (int)(m % 10));
    }
    case kS16:
        // The low 16 bits are read as signed, so 0xFFFF shows -1.
        return format(u"%d", (SHORT)v);
    default:
        return {};
    }
}

// Whether the entry's field differs from the defaults': on the bit for the
// detail and option switches, else at the field's width.
bool differs(const UsTreeRow* row, const UsTreeSource* source) {
    // Without defaults no row is ever marked.
    if (!source->defaults) return false;
    if (UsConvJVDMGDETAILtoVRMGDETAIL(row->ddmid) >= 0 ||
        UsConvJVDMOPTIONtoVRMOPTION(row->ddmid) >= 0) {
        DWORD a = 0, b = 0;
        bool ra = UsSearchUiStringValueOption(row->ddmid, source->devmode, source->printerData, &a);
        bool rb = UsSearchUiStringValueOption(row->ddmid, source->defaults,
                                              source->defaultPrinterData, &b);
        // A switch differs when only one side can be read, or when both are read with different
        // bits.
        return ra != rb || a != b;
    }
    return !UsSameField((DDMID)row->ddmid, source->devmode, source->defaults);
}

} // namespace

int UsConvJVDMOPTIONtoVRMOPTION(int ddmid) {
    // Ids in the installed range map to bit 0 upward; two separate ids map to bits 31 and 30, and
    // any other id gives -1.
    if (ddmid >= DDMID_INSTALLED_FIRST && ddmid <= DDMID_INSTALLED_LAST)
        return ddmid - DDMID_INSTALLED_FIRST;
    if (ddmid == DDMID_INSTALLED_BIT31) return 31;
    if (ddmid == DDMID_INSTALLED_BIT30) return 30;
    return -1;
}

int UsConvJVDMGDETAILtoVRMGDETAIL(int ddmid) {
    // Ids 512..543 map to bits 0..31; 511 and 544 give -1.
    return ddmid >= 512 && ddmid <= 543 ? ddmid - 512 : -1;
}

BOOL UsSearchUiStringValueOption(int ddmid, const VrmDevmode* devmode,
                                 const PrinterDataBlock* printerData, DWORD* value) {
    if (!value) return FALSE;
    int bit = UsConvJVDMGDETAILtoVRMGDETAIL(ddmid);
    // Detail bits come from the devmode's option flags and option bits from the printer data's
    // device options. Each word is copied out with memcpy, and the answer is that single bit, 0 or
    // 1.
    if (bit >= 0) {
        if (!devmode) return FALSE;
        DWORD word;
        std::memcpy(&word, &devmode->optionFlags, sizeof word);
        *value = (word >> bit) & 1;
        return TRUE;
    }
    bit = UsConvJVDMOPTIONtoVRMOPTION(ddmid);
    if (bit >= 0) {
        if (!printerData) return FALSE;
        DWORD word;
        std::memcpy(&word, &printerData->deviceOptions, sizeof word);
        *value = (word >> bit) & 1;
        return TRUE;
    }
    // Every other id is read as a number by ddm_ReadNumber.
    return ddm_ReadNumber((DDMID)ddmid, devmode, printerData, value);
}

BOOL UsSearchUiStringRadio(const UsTreeRow* row, DWORD value, WCHAR* out, size_t capacity) {
    // The output is emptied first, so every FALSE leaves an empty string.
    if (out && capacity) out[0] = 0;
    const ChoiceRow* choices = row ? choiceRowOf(row->label) : nullptr;
    if (!choices || !out) return FALSE;
    // The value goes through LONG, so 0xFFFFFFFF becomes -1 and fails the range check.
    long index = (long)(LONG)value - choices->first;
    if (index < 0 || index >= choices->count) return FALSE;
    std::u16string label = loadString((UINT)row->label);
    if (label.empty()) return FALSE;
    const Choice& c = choices->choices[index];
    std::u16string text = label + u" : " + stringOr(c.string, c.fallback);
    // For example, orientation has capacity 255, so its whole text may hold at most 254 characters
    // whatever the caller passes.
    size_t room = capacity < choices->capacity ? capacity : choices->capacity;
    if (text.size() + 1 > room) return FALSE;
    return put(text, out, capacity);
}

BOOL UsTree_ViewNameCFG(const UsTreeRow* row, const UsTreeSource* source, WCHAR* out,
                        size_t capacity) {
    if (out && capacity) out[0] = 0;
    if (!row || !source || !out) return FALSE;
    std::u16string text = rowLabel(row, source);
    DWORD value = 0;
    // The preset name is added only when the value indexes the document-type array; otherwise only
    // the label is shown.
    if (UsSearchUiStringValueOption(row->ddmid, source->devmode, source->printerData, &value) &&
        source->docTypes && value < (DWORD)source->docTypeCount) {
        const DocTypeFileW& preset = source->docTypes[value];
        size_t n = 0;
        // The scan is bounded by the array, so a name that fills it without a terminator still
        // ends.
        while (n < std::size(preset.name) && preset.name[n])
            ++n;
        text += u" : " + std::u16string(preset.name, n);
    }
    return put(text, out, capacity);
}

BOOL UsTree_ViewNameOPT(const UsTreeRow* row, const UsTreeSource* source, WCHAR* out,
                        size_t capacity) {
    if (out && capacity) out[0] = 0;
    DWORD value = 0;
    // FALSE when the id has no option bit or the bit cannot be read.
    if (!row || !source || UsConvJVDMOPTIONtoVRMOPTION(row->ddmid) < 0 ||
        !UsSearchUiStringValueOption(row->ddmid, source->devmode, source->printerData, &value))
        return FALSE;
    return put(rowLabel(row, source) + u" : " + onOff(value != 0), out, capacity);
}

BOOL UsTree_ViewNameDetail(const UsTreeRow* row, const UsTreeSource* source, WCHAR* out,
                           size_t capacity) {
    if (out && capacity) out[0] = 0;
    DWORD value = 0;
    // FALSE when the id has no detail bit or the bit cannot be read.
    if (!row || !source || UsConvJVDMGDETAILtoVRMGDETAIL(row->ddmid) < 0 ||
        !UsSearchUiStringValueOption(row->ddmid, source->devmode, source->printerData, &value))
        return FALSE;
    return put(rowLabel(row, source) + u" : " + onOff(value != 0), out, capacity);
}

BOOL UsTree_ViewName(const UsTreeRow* row, const UsTreeSource* source, WCHAR* out,
                     size_t capacity) {
    if (out && capacity) out[0] = 0;
    if (!row || !source || !out) return FALSE;
    // Dispatch order: the document-type row, then detail bits, then option bits, then the row's
    // format.
    if (row->label == kDocTypeRow) return UsTree_ViewNameCFG(row, source, out, capacity);
    if (UsConvJVDMGDETAILtoVRMGDETAIL(row->ddmid) >= 0)
        return UsTree_ViewNameDetail(row, source, out, capacity);
    if (UsConvJVDMOPTIONtoVRMOPTION(row->ddmid) >= 0)
        return UsTree_ViewNameOPT(row, source, out, capacity);

    std::u16string text = rowLabel(row, source) + u" : ";
    const Format f = formatOf(row->label);
    if (f == kText) {
        // A text row shows the device name of the text when there is one, else the text itself,
        // else only "label : ".
        const void* value = ddm_GetText((DDMID)row->ddmid, source->devmode, source->printerData);
        std::u16string name;
        if (value && deviceName(source, row->ddmid, value, &name))
            text += name;
        else if (value)
            text += (const char16_t*)value;
        return put(text, out, capacity);
    }
    DWORD value = 0;
    // A value that cannot be read still shows the label and the colon.
    if (!UsSearchUiStringValueOption(row->ddmid, source->devmode, source->printerData, &value))
        return put(text, out, capacity);
    if (isNumberFormat(f)) return put(text + numberText(f, value), out, capacity);
    std::u16string name;
    if (deviceName(source, row->ddmid, &value, &name)) {
        // Only the part before the last newline is kept: "A\nB" shows "A".
        size_t cut = name.rfind(u'\n');
        if (cut != std::u16string::npos) name.resize(cut);
        text += name;
    } else if (f == kOnOff) {
        text += onOff(value != 0);
    }
    return put(text, out, capacity);
}

BOOL UsSearchUiString(const UsTreeRow* row, const UsTreeSource* source, WCHAR* out,
                      size_t capacity) {
    if (out && capacity) out[0] = 0;
    if (!row || !source || !out) return FALSE;
    if (choiceRowOf(row->label)) {
        DWORD value = 0;
        // A choice row whose value cannot be read gives FALSE, so it gets no item.
        if (!UsSearchUiStringValueOption(row->ddmid, source->devmode, source->printerData, &value))
            return FALSE;
        return UsSearchUiStringRadio(row, value, out, capacity);
    }
    return UsTree_ViewName(row, source, out, capacity);
}

BOOL CreateTreeViewItemString(const UsTreeRow* row, const UsTreeSource* source, WCHAR* out,
                              size_t capacity) {
    if (out && capacity) out[0] = 0;
    if (!row || !source || !out || capacity < 2) return FALSE;
    // A group shows only its label string, never a value or a mark.
    if (row->hasChildren == 1) return put(loadString((UINT)row->label), out, capacity);
    WCHAR value[256];
    // An empty value means the row gets no item.
    if (!UsSearchUiString(row, source, value, std::size(value)) || !value[0]) return FALSE;
    // 258 holds the one-character mark, up to 255 characters of value and the terminator.
    WCHAR text[258];
    // The mark is "*" where the entry differs from the defaults, else a space, so the texts stay
    // aligned.
    wsprintfW(text, u"%s%s", differs(row, source) ? u"*" : u" ", value);
    return put(text, out, capacity);
}

void UsUpdateTreeViewSub(HWND tree, HTREEITEM parent, const UsTreeRow* rows,
                         const UsTreeSource* source) {
    if (!tree || !rows || !source) return;
    // The walk stops at the first row whose label is 0 or less.
    for (const UsTreeRow* row = rows; row->label > 0; ++row) {
        if (row->label == kMonitorGroup && source->monitorPage != 1) continue;
        WCHAR text[258];
        HTREEITEM item = nullptr;
        // A row whose text fails is not inserted.
        if (CreateTreeViewItemString(row, source, text, std::size(text))) {
            TVINSERTSTRUCTW insert{};
            insert.hParent = parent;
            insert.hInsertAfter = TVI_LAST;
            insert.item.mask = TVIF_TEXT;
            insert.item.pszText = text;
            item = (HTREEITEM)SendMessageW(tree, TVM_INSERTITEMW, 0, (LPARAM)&insert);
        }
        // A group without a text of its own lends its rows to the item above.
        if (row->hasChildren == 1 && row->children)
            UsUpdateTreeViewSub(tree, item ? item : parent, row->children, source);
    }
}

BOOL UpdateTreeView(UiMsgInfo* info) {
    if (!info || !info->hDlg) return FALSE;
    HWND tree = GetDlgItem(info->hDlg, US_IDC_TREE);
    UiData* data = uiGetHwndUiData(info->hDlg);
    if (!tree || !data || !info->devmode) return FALSE;
    // TVI_ROOT removes every item before the tree is rebuilt.
    SendMessageW(tree, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);

    struct Defaults {
        VrmDevmode devmode;
        PrinterDataBlock printerData;
    };
    // GPTR gives zeroed memory, so defaults that fail to load stay all zero and unused.
    auto* defaults = (Defaults*)GlobalAlloc(GPTR, sizeof(Defaults));
    if (!defaults) return FALSE;
    // When the defaults cannot be built, differs never marks a row.
    bool haveDefaults =
        uiDefaultRecords(data->printer, data->ddd, &defaults->devmode, &defaults->printerData);

    const UsdmEntry* entry = data->userSettings.current;
    UsTreeSource source{};
    // The current saved entry is shown when there is one, else the sheet's devmode; the printer
    // data always comes from the sheet.
    source.devmode = entry ? &entry->devmode : info->devmode;
    source.printerData = info->printerData;
    source.defaults = haveDefaults ? &defaults->devmode : nullptr;
    source.defaultPrinterData = haveDefaults ? &defaults->printerData : nullptr;
    source.ddd = data->ddd;
    source.docTypes = data->docTypes;
    source.docTypeCount = data->docTypeCount;
    source.monitorPage = data->monitorPage;
    UsUpdateTreeViewSub(tree, TVI_ROOT, UserTreeTop, &source);
    // Freed only after the walk, because source points into it.
    GlobalFree(defaults);
    return TRUE;
}
