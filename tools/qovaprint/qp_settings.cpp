#include "qp_settings.h"

#include "wide_text.h"

#include "common/ddm_field.h"
#include "common/ddmid.h"

#include "win/devmode.h"
#include "win/kernel32.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace qp {
namespace {

struct Name {
    const char* name;
    DDMID id;
};

#define QP_ID(n)                                                                                   \
    { #n, n }

// The public DEVMODE fields by their names (14 holds two of them and is
// reached by number only), then the engine switches by their constants.
constexpr Name kNames[] = {
    {"dmDeviceName", 1},
    {"dmSpecVersion", 2},
    {"dmDriverVersion", 3},
    {"dmSize", 4},
    {"dmDriverExtra", 5},
    {"dmFields", 6},
    {"dmOrientation", 7},
    {"dmPaperSize", 8},
    {"dmPaperLength", 9},
    {"dmPaperWidth", 10},
    {"dmScale", 11},
    {"dmCopies", 12},
    {"dmDefaultSource", 13},
    {"dmColor", 15},
    {"dmDuplex", 16},
    {"dmTTOption", 17},
    {"dmCollate", 18},
    {"dmFormName", 19},
    {"dmPrintQuality", 20},
    {"dmYResolution", 21},
    {"dmICMMethod", 22},
    {"dmICMIntent", 23},
    {"dmMediaType", 24},
    {"dmDitherType", 25},
    QP_ID(EXTRA_HP_COMPATIBLE),
    QP_ID(EXTRA_HP_COMPATIBLE_PJL_ONLY),
    QP_ID(EXTRA_OUTPUT_ERROR_PAGE),
    QP_ID(EXTRA_NO_XL_COMMENT),
    QP_ID(EXTRA_CP_REGION32),
    QP_ID(EXTRA_CLIP_REGION_EXPANSION),
    QP_ID(EXTRA_CLIP_EXPANSION_THRESHOLD),
    QP_ID(EXTRA_LARGE_PATTERN),
    QP_ID(EXTRA_SMALL_PATTERN),
    QP_ID(EXTRA_FONT_4BYTE_ALIGN),
    QP_ID(EXTRA_FONT_BITMAP_ROTATION),
    QP_ID(EXTRA_CLEAR_DL_FONTS),
    QP_ID(EXTRA_RLE_COMPRESS),
    QP_ID(EXTRA_YCRCB_RLE),
    QP_ID(EXTRA_BITMAP_ROTATION),
    QP_ID(EXTRA_BITMAP_ROTATION_ALWAYS),
    QP_ID(EXTRA_RESOLUTION_CONVERSION),
    QP_ID(EXTRA_NO_RESCONV_WITH_CLIPRGN),
    QP_ID(EXTRA_BW_DITHER),
    QP_ID(EXTRA_BITMAP_ROTATION_A4_MC),
    QP_ID(EXTRA_BITMAP_WITHOUT_MASKS),
    QP_ID(EXTRA_MULTIPLE_PROPERTY_SHEETS),
    QP_ID(EXTRA_SCANLINE_COMMAND),
    QP_ID(EXTRA_STAMP_TEXT),
    QP_ID(EXTRA_DLUT_RGB),
    QP_ID(EXTRA_DLUT_MMX),
    QP_ID(EXTRA_DLUT_16BIT),
    QP_ID(EXTRA_GRAPHICS_DLUT),
    QP_ID(EXTRA_DMCOLOR_BY_APPLICATION),
    QP_ID(EXTRA_RESCONV_FIX_RATE),
    QP_ID(EXTRA_COLOR_JUDGMENT),
    QP_ID(EXTRA_TRANSPARENT_STAMP_ROP),
    QP_ID(DEBUG_EXT_DEVICE_CAPS),
    QP_ID(DEBUG_CLIP_IN_PATH),
    QP_ID(DEBUG_BITMAP_VERTICAL_FONT),
    QP_ID(DEBUG_DELTAROW_COMPRESS),
    QP_ID(DEBUG_NOP_ROP2_PATH_CONTROL),
    QP_ID(DEBUG_FONT_HEADER_SPACING),
};

#undef QP_ID

struct Title {
    const char* name;
    DDMID id;
    bool inWords; // named so on the test page, whose bytes stay as they are
};

// Display names of the settings that the field model fills by rules of its
// own and that the device data cannot name (no option record reaches them),
// and of the per-object colour adjustments, whose four fields share one
// option and its name: the object's name (as the adjustment object's
// choices give it) goes before it, and the option's own name is left to the
// field for all objects.
constexpr Title kTitles[] = {
    {"Paper Length", 9, false},
    // The device data names the document type by its preset files' prefix.
    {"Document Type", 333, false},
    {"Paper Width", 10, false},
    {"Form Name", 19, false},
    {"Text Brightness", 281, false},
    {"Graphics Brightness", 282, false},
    {"Photo Brightness", 283, false},
    {"Text Chroma", 285, false},
    {"Graphics Chroma", 286, false},
    {"Photo Chroma", 287, false},
    {"Text Contrast", 289, false},
    {"Graphics Contrast", 290, false},
    {"Photo Contrast", 291, false},
    {"Text Red", 384, false},
    {"Graphics Red", 385, false},
    {"Photo Red", 386, false},
    {"Text Green", 388, false},
    {"Graphics Green", 389, false},
    {"Photo Green", 390, false},
    {"Text Blue", 392, false},
    {"Graphics Blue", 393, false},
    {"Photo Blue", 394, false},
    {"User Defined Size 1 Name", 1043, false},
    {"User Defined Size 2 Name", 1044, false},
    {"User Defined Size 3 Name", 1045, false},
    {"User Defined Size 4 Name", 1046, false},
    {"User Defined Size 5 Name", 1047, false},
    {"Watermark", 358, true},
    {"Watermark Selection", 366, true},
    {"Watermark Custom Color", 370, true},
    {"Adjust Each Object", 330, true},
    {"Use Monitor Profile", 311, true},
    {"Use Image Profile", 312, true},
    {"Image Profile Same as Monitor", 313, true},
    {"Image Profile", 314, true},
    {"Monitor Profile", 315, true},
    {"User Name", 1027, true},
    {"Host Name", 1068, true},
    {"User Defined Size 1 Width", 1033, true},
    {"User Defined Size 2 Width", 1034, true},
    {"User Defined Size 3 Width", 1035, true},
    {"User Defined Size 4 Width", 1036, true},
    {"User Defined Size 5 Width", 1037, true},
    {"User Defined Size 1 Length", 1038, true},
    {"User Defined Size 2 Length", 1039, true},
    {"User Defined Size 3 Length", 1040, true},
    {"User Defined Size 4 Length", 1041, true},
    {"User Defined Size 5 Length", 1042, true},
    {"User Defined Size Unit", 1092, true},
};

// A whole unsigned number, decimal or 0x hex.
bool parseUnsigned(std::string_view s, uint64_t& out, bool& hex) {
    hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    if (hex) s.remove_prefix(2);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out, hex ? 16 : 10);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A number that fits the field: decimal within the type's range, hex as the
// field's bit pattern.
bool parseNumber(const std::string& s, WORD type, DWORD size, DWORD& out) {
    bool negative = !s.empty() && s[0] == '-';
    uint64_t magnitude = 0;
    bool hex = false;
    if (!parseUnsigned(std::string_view(s).substr(negative ? 1 : 0), magnitude, hex)) return false;
    const bool isSigned =
        type == CDM_TYPE_LONG || type == CDM_TYPE_SHORT || type == CDM_TYPE_OFFSET;
    const uint64_t bits = size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    int64_t value;
    if (hex) {
        if (negative || magnitude > bits) return false;
        out = (DWORD)magnitude;
        return true;
    }
    if (magnitude > (uint64_t)INT64_MAX) return false;
    value = negative ? -(int64_t)magnitude : (int64_t)magnitude;
    const int64_t low = isSigned ? -(int64_t)(bits / 2) - 1 : 0;
    const int64_t high = isSigned ? (int64_t)(bits / 2) : (int64_t)bits;
    if (value < low || value > high) return false;
    out = (DWORD)(uint32_t)(int32_t)value & (DWORD)bits;
    return true;
}

// UTF-8 from the command line into the field's encoding; false for text that
// is not UTF-8 or that the code page cannot hold.
bool toText(const std::string& utf8, bool ansi, std::u16string& wide, std::string& narrow) {
    narrow.clear();
    if (!qinst::toWideExact(utf8, wide)) return false;
    if (!ansi || wide.empty()) return true;
    const int n = (int)wide.size();
    BOOL lost = FALSE;
    int m = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0, nullptr,
                                &lost);
    if (m <= 0 || lost) return false;
    narrow.resize((size_t)m);
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, narrow.data(), m, nullptr,
                        &lost);
    return !lost;
}

std::string utf8(const std::u16string& wide) {
    if (wide.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr,
                                nullptr);
    if (n <= 0) return {};
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), out.data(), n, nullptr, nullptr);
    return out;
}

// A kept number written the way the setting was given: hex as the field's
// bit pattern, decimal in the field's signedness.
std::string numberText(const Setting& s, DWORD value) {
    const std::string given = s.text.substr(s.text.find('=') + 1);
    if (given.size() > 2 && given[0] == '0' && (given[1] == 'x' || given[1] == 'X')) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%X", (unsigned)value);
        return buf;
    }
    return decimalText(s.type, s.size, value);
}

// The text of a field's cell: the one ANSI field is in the system code page.
std::u16string wideText(const void* stored, bool ansi) {
    if (!ansi) return stored ? (const char16_t*)stored : u"";
    std::string narrow = stored ? (const char*)stored : "";
    std::u16string wide;
    if (!narrow.empty()) {
        int n = MultiByteToWideChar(CP_ACP, 0, narrow.data(), (int)narrow.size(), nullptr, 0);
        wide.resize(n > 0 ? (size_t)n : 0);
        if (n > 0)
            MultiByteToWideChar(CP_ACP, 0, narrow.data(), (int)narrow.size(), wide.data(), n);
    }
    return wide;
}

// What the record holds in the setting's field, as text (a number also as
// itself), and whether that is what the setting asked for.
bool keptValue(const Setting& s, const VrmDevmode* kept, std::string& text, DWORD& number) {
    if (s.printerData) return true;
    if (s.type != CDM_TYPE_STRING) {
        DWORD value = 0;
        if (!ddm_ReadNumber(s.id, kept, nullptr, &value)) return true;
        const DWORD mask = s.size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
        value &= mask;
        text = numberText(s, value);
        number = value;
        return value == (s.number & mask);
    }
    const void* stored = ddm_GetText(s.id, kept, nullptr);
    if (!stored) return true;
    std::u16string wide = wideText(stored, s.ansiField);
    text = utf8(wide);
    if (s.ansiField) return std::string((const char*)stored) == s.ansi;
    return wide == s.wide;
}

bool fieldOf(const std::string& field, DDMID& id) {
    if ((id = fieldId(field))) return true;
    uint64_t n = 0;
    bool hex = false;
    if (!parseUnsigned(field, n, hex) || n == 0 || n > 0xFFFF) return false;
    id = (DDMID)n;
    return true;
}

} // namespace

DDMID fieldId(const std::string& name) {
    const auto same = [&](const char* other) {
        size_t i = 0;
        for (; i < name.size() && other[i]; ++i)
            if (std::tolower((unsigned char)name[i]) != std::tolower((unsigned char)other[i]))
                return false;
        return i == name.size() && !other[i];
    };
    for (const Name& n : kNames)
        if (same(n.name)) return n.id;
    return 0;
}

// An empty text reports its terminator, so a text's size is its unit.
WORD fieldShape(DDMID id, WORD& type, DWORD& size, bool* printerData) {
    VrmDevmode blank{};
    PrinterDataBlock blankData{};
    CdmValue cell{};
    WORD st = ddm_GetValue(id, &blank, nullptr, &type, &size, &cell);
    if (printerData) *printerData = false;
    if (st != DDM_ERR_POINTER) return st;
    // A field of the printer's data needs that record alone.
    st = ddm_GetValue(id, nullptr, &blankData, &type, &size, &cell);
    if (printerData) *printerData = st == DDM_OK;
    return st;
}

const char* settingTitle(DDMID id, bool* inWords) {
    for (const Title& n : kTitles)
        if (id == n.id) {
            if (inWords) *inWords = n.inWords;
            return n.name;
        }
    return nullptr;
}

std::string fieldName(DDMID id) {
    for (const Name& n : kNames)
        if (id == n.id) return n.name;
    return std::to_string(id);
}

// A record whose every byte is set has no terminator in it, and the field
// model then gives the field's whole width; one character is kept for the
// terminator.
unsigned textLimit(DDMID id) {
    VrmDevmode full;
    std::memset(&full, 0xFF, sizeof full);
    PrinterDataBlock fullData;
    std::memset(&fullData, 0xFF, sizeof fullData);
    WORD type = 0;
    DWORD unit = 0, size = 0;
    CdmValue cell{};
    bool printerData = false;
    if (fieldShape(id, type, unit, &printerData) != DDM_OK || type != CDM_TYPE_STRING || !unit)
        return 0;
    if (ddm_GetValue(id, printerData ? nullptr : &full, printerData ? &fullData : nullptr, &type,
                     &size, &cell) != DDM_OK ||
        size < unit)
        return 0;
    return unsigned(size / unit - 1);
}

std::string decimalText(WORD type, DWORD size, DWORD value) {
    const bool isSigned =
        type == CDM_TYPE_LONG || type == CDM_TYPE_SHORT || type == CDM_TYPE_OFFSET;
    if (size == 2) value &= 0xFFFFu;
    if (!isSigned) return std::to_string(value);
    return std::to_string(size == 2 ? (long)(int16_t)value : (long)(int32_t)value);
}

bool fieldText(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData,
               std::string& text) {
    WORD type = 0;
    DWORD unit = 0;
    if (fieldShape(id, type, unit) != DDM_OK) return false;
    if (type != CDM_TYPE_STRING) {
        DWORD value = 0, width = 0;
        if (!ddm_ReadNumber(id, devmode, printerData, &value, &width)) return false;
        text = decimalText(type, width, value);
        return true;
    }
    const void* stored = ddm_GetText(id, devmode, printerData);
    if (!stored) return false;
    text = utf8(wideText(stored, unit == 1));
    return true;
}

bool parseSetting(const std::string& text, Setting& out, std::string& error) {
    out = Setting{};
    out.text = text;
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "setting " + text + " is not FIELD=VALUE";
        return false;
    }
    out.field = text.substr(0, eq);
    out.value = text.substr(eq + 1);
    uint64_t n = 0;
    bool hex = false;
    if (!fieldOf(out.field, out.id)) {
        // A number is no display name.
        if (parseUnsigned(out.field, n, hex)) {
            error = "unknown field " + out.field;
            return false;
        }
        out.id = 0;
        return true;
    }
    return parseValue(out, error);
}

bool parseValue(Setting& out, std::string& error) {
    const std::string& field = out.field;
    const std::string& value = out.value;
    WORD st = fieldShape(out.id, out.type, out.size, &out.printerData);
    if (st != DDM_OK) {
        error = "unknown field " + field;
        return false;
    }
    if (out.type != CDM_TYPE_STRING) {
        if (parseNumber(value, out.type, out.size, out.number)) return true;
        // A choice's name may start with a digit ("600 dpi", "1.8"); a number
        // with letters glued to it ("1x") is a mistyped number.
        size_t digits = value[0] == '-' ? 1 : 0;
        while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9')
            ++digits;
        bool mistyped = digits > (value[0] == '-' ? 1u : 0u);
        const bool hex =
            value.size() > 1 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
        for (size_t i = digits; mistyped && !hex && i < value.size(); ++i)
            mistyped = std::isalpha((unsigned char)value[i]);
        if (!value.empty() && value[0] != '-' && !mistyped) {
            out.choice = value;
            return true;
        }
        const bool isSigned =
            out.type == CDM_TYPE_LONG || out.type == CDM_TYPE_SHORT || out.type == CDM_TYPE_OFFSET;
        const DWORD bits = out.size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
        if (mistyped && digits < value.size()) {
            error = out.text + " is refused: " + value + " is not a number";
            return false;
        }
        error = out.text + " is refused: " + field + " takes a whole number from " +
                decimalText(out.type, out.size, isSigned ? bits / 2 + 1 : 0) + " to " +
                decimalText(out.type, out.size, isSigned ? bits / 2 : bits);
        return false;
    }
    // Numbers are done; texts of the one ANSI field are stored in the system
    // code page, the others in UTF-16.
    out.ansiField = out.size == 1;
    if (!toText(value, out.ansiField, out.wide, out.ansi)) {
        error = out.text + " is refused: " +
                (out.ansiField ? field + " takes only characters of the system code page"
                               : std::string("the text is not UTF-8"));
        return false;
    }
    out.size = out.ansiField ? (DWORD)out.ansi.size() + 1 : (DWORD)(out.wide.size() + 1) * 2;
    return true;
}

bool applySetting(const Setting& setting, VrmDevmode* devmode, PrinterDataBlock* printerData,
                  std::string& error) {
    CdmValue cell{};
    const void* value = &setting.number;
    if (setting.type == CDM_TYPE_STRING) {
        cell.str = setting.ansiField ? (const void*)setting.ansi.c_str()
                                     : (const void*)setting.wide.c_str();
        value = &cell;
    }
    WORD st = ddm_SetValue(setting.id, setting.printerData ? nullptr : devmode,
                           setting.printerData ? printerData : nullptr, setting.type, setting.size,
                           value);
    if (st == DDM_OK) return true;
    error = setting.text + " is refused" +
            (st == DDM_ERR_LENGTH ? ": " + setting.field + " takes at most " +
                                        std::to_string(textLimit(setting.id)) + " characters"
                                  : " (status " + std::to_string(st) + ")");
    return false;
}

void choosePaperField(const Setting& setting, VrmDevmode* devmode) {
    constexpr DWORD paper = DM_FORMNAME | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    DWORD& fields = devmode->dm.dmFields;
    switch (setting.id) {
    case DDMID_FORM_NAME:
        fields = (fields & ~paper) | DM_FORMNAME;
        break;
    case DDMID_PAPER_SIZE:
        fields = (fields & ~DM_FORMNAME) | DM_PAPERSIZE;
        break;
    case DDMID_PAPER_WIDTH:
        fields = (fields & ~(DM_FORMNAME | DM_PAPERSIZE)) | DM_PAPERWIDTH;
        break;
    case DDMID_PAPER_LENGTH:
        fields = (fields & ~(DM_FORMNAME | DM_PAPERSIZE)) | DM_PAPERLENGTH;
        break;
    default:
        break;
    }
}

std::vector<Changed> settingsChanged(const std::vector<Setting>& settings, const VrmDevmode* kept) {
    std::vector<Changed> changed;
    for (size_t i = 0; i < settings.size(); ++i) {
        const Setting& s = settings[i];
        bool later = false;
        for (size_t j = i + 1; j < settings.size() && !later; ++j)
            later = settings[j].id == s.id;
        Changed c{&s, s.number, 0, {}};
        if (later || keptValue(s, kept, c.keptText, c.kept)) continue;
        changed.push_back(std::move(c));
    }
    return changed;
}

} // namespace qp
