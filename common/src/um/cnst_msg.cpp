// The constraint messages: names of settings and values, the conflict and
// solution lines, and the message boxes built from them.
#include "cnst_msg_internal.h"

#include "common/cdm_usersize.h"
#include "common/cmn_platform.h"
#include "common/ddd_query.h"
#include "common/ddmid.h"
#include "win/kernel32.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Compared with the input tray's number in cnstMsg_MakeFunctionItemName: an input tray holding
// this value gets no acceptable-size range after its name, while every other input tray and every
// default source may get one.
constexpr WORD kTrayAuto = 258; // input tray 264: the tray follows the paper source

// The settings whose values are shown as numbers, with their unit.
WORD numberUnit(DDMID id) {
    // A nonzero result makes cnstMsg_MakeFunctionItemName print the value as a number instead of
    // looking up a name: 10 means tenths shown with one decimal (25 becomes "2.5"), 1 means a
    // plain count. 0 sends the value to the device data for its name.
    switch (id) {
    case DDMID_FRONT_BINDING_SHIFT:
    case DDMID_BACK_BINDING_SHIFT:
    case DDMID_CREEP_WIDTH:
        return 10;
    case DDMID_COPIES:
    case DDMID_SCALE_PERCENT:
    case DDMID_LAYOUT_COLUMNS:
    case DDMID_LAYOUT_ROWS:
    case DDMID_SHEETS_PER_BOOKLET:
        return 1;
    default:
        // Both tests are inclusive ranges of ids, so every id from the first brightness id through
        // the fourth contrast id, and from the first red id through the fourth blue id, is shown
        // as a plain count.
        if (id >= DDMID_BRIGHTNESS_FIRST && id <= DDMID_CONTRAST_FIRST + 3) return 1;
        if (id >= DDMID_RED_FIRST && id <= DDMID_BLUE_FIRST + 3) return 1;
        return 0;
    }
}

// Half-open range: the id CDM_USER_PAPER_FIRST_ID + CDM_USER_PAPERS is already outside, and the
// bound is compared as a DWORD like the value.
bool isUserPaperValue(DWORD v) {
    return v >= CDM_USER_PAPER_FIRST_ID && v < DWORD(CDM_USER_PAPER_FIRST_ID + CDM_USER_PAPERS);
}

// A name from the device data, cut at its first line feed.
bool deviceName(const CnstMsgContext* ctx, DDMID id, WORD type, const void* value,
                std::u16string* out) {
    // Cleared first, so on every false return the caller gets an empty name.
    out->clear();
    if (!ctx->handle || !ctx->handle->main || !ctx->handle->linked) return false;
    CnstValueBuffer buffer;
    const void* key = nullptr;
    // With no value the device data is asked for the setting's own name; with a value, the value
    // is widened first so the reader may read it in the width of the record's type.
    if (value) {
        key = cnstWidenValue(type, value, &buffer);
        if (!key) return false;
    }
    WCHAR* name = nullptr;
    if (ddma_GetNameFromDDD(ctx->handle->main, ctx->handle->linked, id, key, &name) != DDD_OK ||
        !name)
        return false;
    // Only the text before the first line feed is kept: "Tray 1\nUpper" gives "Tray 1".
    size_t n = 0;
    while (name[n] && name[n] != u'\n')
        ++n;
    bool ok = true;
    // The name is freed whether or not the copy succeeds, so an allocation failure here returns
    // false without leaking it.
    try {
        out->assign(name, n);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    cmn_Free(name);
    return ok;
}

// A whole number of millimetres from tenths.
bool wholeMillimetres(WORD tenths, std::u16string* out) {
    // integerOnly drops the tenth instead of rounding: 2105 tenths give quotient 210 and print
    // "210", and 2109 also prints "210".
    return cnstUtil_ValueToString(TRUE, out, 10, CDM_TYPE_WORD, &tenths) != FALSE;
}

// The lines of named settings, each "\n\t" and its condition string.
bool renderLines(const CnstMsgContext* ctx, const std::vector<CnstNamed>& named,
                 std::u16string* out) {
    std::u16string line;
    // Stops at the first condition string that cannot be built and returns false, leaving out with
    // the lines already appended. An entry with type 0 passes a null value, so its line carries
    // only the setting's name.
    for (const CnstNamed& n : named) {
        if (!cnstMsg_MakeConditionString(n.size, ctx, &line, n.id, n.value.type,
                                         n.value.type ? n.value.value() : nullptr))
            return false;
        *out += u"\n\t";
        *out += line;
    }
    return true;
}

// The setting's name and the value's name, as the headings take them.
void settingAndValue(const CnstMsgContext* ctx, BOOL withSize, DDMID ddmid, WORD type,
                     const void* value, std::u16string* name, std::u16string* valueName) {
    // The setting's name is always built without a size. The value's name is cleared, not left
    // stale, when there is no value.
    cnstMsg_MakeFunctionItemName(FALSE, ctx, name, ddmid, 0, nullptr);
    if (value)
        cnstMsg_MakeFunctionItemName(withSize, ctx, valueName, ddmid, type, value);
    else
        valueName->clear();
}

CnstMsgContext contextOf(HINSTANCE instance, DddHandle* handle, const VrmDevmode* devmode,
                         const PrinterDataBlock* printerData) {
    return CnstMsgContext{instance, handle, devmode, printerData};
}

// The current value of a setting as a named entry; FALSE when unreadable.
bool current(const CnstMsgContext* ctx, DDMID id, bool size, CnstNamed* out) {
    // id and size are set even when the read fails, so the entry still names its setting.
    out->id = id;
    out->size = size;
    return cnstReadSetting(id, ctx->devmode, ctx->printerData, &out->value) == DDM_OK;
}

// The lines of a changed-setting list with the settings' values; FALSE when
// not one line could be made.
bool changedLines(const CnstMsgContext* ctx, const WORD* changed, WORD count, std::u16string* out) {
    bool any = false;
    std::vector<CnstNamed> one(1);
    // The list ends at count or at the first zero id, whichever comes first. A setting that cannot
    // be read or rendered is skipped, not fatal; only a list with no usable line returns false.
    for (WORD i = 0; changed && i < count && changed[i]; ++i) {
        if (!current(ctx, changed[i], false, &one[0])) continue;
        std::u16string line;
        if (!renderLines(ctx, one, &line)) continue;
        *out += line;
        any = true;
    }
    return any;
}

} // namespace

// ---- Shared pieces ----

HINSTANCE cnstInstanceOf(HWND owner) {
    // A null owner gives a null instance, which the text loaders then pass on to LoadStringW
    // unchanged.
    return owner ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)) : nullptr;
}

bool cnstLoadText(HINSTANCE instance, UINT id, std::u16string* out) {
    out->clear();
    const WCHAR* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a read-only pointer to the resource text itself
    // and returns its length. That text is not terminated, so it is copied by count.
    int chars = LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (chars <= 0 || !text) return false;
    out->assign(text, size_t(chars));
    return true;
}

bool cnstFormatText(HINSTANCE instance, UINT id, std::u16string* out,
                    std::initializer_list<CmnFormatArg> args) {
    out->clear();
    const WCHAR* text = nullptr;
    int chars = LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (chars <= 0 || !text) return false;
    // The format is that unterminated resource text, so its length travels with it. Failure to
    // load or to format returns false with out left cleared or partial.
    return order_sprintf_s(out, text, size_t(chars), args.begin(), args.size()) != FALSE;
}

int cnstShowBox(HWND owner, HINSTANCE instance, const std::u16string& text, UINT type) {
    std::u16string caption;
    bool hasCaption = false;
    // A missing caption or an allocation failure is not fatal: the box is still shown, with a null
    // caption, so the system's default title appears.
    try {
        hasCaption = cnstLoadText(instance, IDS_CNST_CAPTION, &caption);
    } catch (const std::bad_alloc&) {
    }
    return MessageBoxW(owner, text.c_str(), hasCaption ? caption.c_str() : nullptr, type);
}

void cnstAppendBlock(std::u16string* text, const std::u16string& piece) {
    // A line feed goes only between pieces. An empty text gets the piece alone, and an empty piece
    // still adds the line feed.
    if (!text->empty()) text->push_back(u'\n');
    *text += piece;
}

void cnstCopyValue(WORD type, const void* value, CnstSetting* out) {
    *out = CnstSetting{};
    if (!value) return;
    switch (type) {
    case CDM_TYPE_SHORT:
    case CDM_TYPE_WORD:
        std::memcpy(&out->cell.w, value, 2);
        break;
    case CDM_TYPE_LONG:
    case CDM_TYPE_OFFSET:
    case CDM_TYPE_DWORD:
        std::memcpy(&out->cell.dw, value, 4);
        break;
    case CDM_TYPE_STRING: {
        const auto* s = static_cast<const WCHAR*>(value);
        size_t n = 0;
        // At most 129 characters are copied. The zero-initialized array keeps the last slot as the
        // terminator, so a longer text is cut, not overrun.
        while (n + 1 < sizeof out->text / sizeof out->text[0] && s[n])
            ++n;
        std::memcpy(out->text, s, n * sizeof(WCHAR));
        break;
    }
    default:
        return;
    }
    out->type = type;
}

WORD cnstReadConstraint(DddHandle* handle, WORD pass, WORD id, CnstRecord* rec) {
    if (!handle || !handle->main || !handle->linked) return CNST_ERROR;
    // The pass alone picks the record category. Reader statuses are mapped so that callers compare
    // only with CNST_DONE.
    WORD category = pass == CNST_PASS_DEVICE ? DDD_CAT_DEVCONSTRAINT : DDD_CAT_DOCCONSTRAINT;
    return cnstFromReader(
        ddd_GetDataByIDX(1, handle->main, handle->linked, category, id, 0, rec->out()));
}

bool cnstSizeSettings(const CnstMsgContext* ctx, DDMID ddmid, const ConstInfo* info,
                      CnstListedIds* listed, std::vector<CnstNamed>* out) {
    static constexpr struct {
        BYTE bit;
        DDMID id;
    } kBits[] = {
        {CNST_SIZE_PAPER, DDMID_PAPER_SIZE},
        {CNST_SIZE_OUTPUT_PAPER, DDMID_OUTPUT_PAPER},
        {CNST_SIZE_DEFAULT_SOURCE, DDMID_DEFAULT_SOURCE},
        {CNST_SIZE_INPUT_TRAY, DDMID_INPUT_TRAY},
        {CNST_SIZE_BIN_OUTSIDE, DDMID_OUTPUT_BIN},
        {CNST_SIZE_BIN_INSIDE, DDMID_OUTPUT_BIN},
        {CNST_SIZE_SLIP_FEEDER, DDMID_SLIP_SHEET_FEEDER},
    };
    // For each size bit set in the result, the setting it maps to is added, except the setting
    // being changed. Both bin bits map to the output bin, and cnstUtil_AddChangedID keeps it to
    // one entry. A setting already listed is skipped.
    for (const auto& b : kBits) {
        if (!(info->sizeResult & b.bit) || b.id == ddmid) continue;
        if (!cnstUtil_AddChangedID(listed, b.id)) continue;
        CnstNamed n;
        // One unreadable setting fails the whole list rather than leaving a partial one.
        if (!current(ctx, b.id, true, &n)) return false;
        out->push_back(n);
    }
    return true;
}

bool cnstConflictSettings(const CnstMsgContext* ctx, DDMID ddmid, WORD type, const void* value,
                          const ConstInfo* info, bool withDocuments, bool withSize,
                          CnstListedIds* listed, std::vector<CnstNamed>* out) {
    if (!ctx || !ctx->handle || !ctx->handle->main || !ctx->handle->linked || !ctx->devmode ||
        !ctx->printerData || !info)
        return false;
    // cnstDevicePass takes non-const pointers, so the context's const DEVMODE and printer data are
    // cast for the call.
    auto* devmode = const_cast<VrmDevmode*>(ctx->devmode);
    auto* printerData = const_cast<PrinterDataBlock*>(ctx->printerData);
    try {
        // The record being evaluated: the item of the value, or the option.
        CnstRecord record;
        CnstValueBuffer buffer;
        const void* key = value ? cnstWidenValue(type, value, &buffer) : nullptr;
        // The record is read only when there are device constraints to evaluate, since only
        // cnstDevicePass uses it.
        if (info->devIds.count) {
            WORD st = ddma_GetDataX(1, ctx->handle->main, ctx->handle->linked, ddmid, key,
                                    record.category(), record.out());
            // A value without an item of its own (a number of a range): the
            // state is the setting's as a whole.
            if (st == DDD_NOTFOUND && key)
                st = ddma_GetDataX(1, ctx->handle->main, ctx->handle->linked, ddmid, nullptr,
                                   record.category(), record.out());
            if (st != DDD_OK) return false;
        }
        // A file-information record is not an item or option, so the pass gets no record.
        const void* rec = record.cat() == DDD_CAT_FILEINFO ? nullptr : record.as<void>();

        for (WORD i = 0; i < info->devIds.count; ++i) {
            CnstRecord c;
            if (cnstReadConstraint(ctx->handle, CNST_PASS_DEVICE, info->devIds.words()[i], &c) !=
                CNST_DONE)
                return false;
            const DddConstraint* constraint = c.as<DddConstraint>();
            std::vector<WORD> held;
            BYTE byte = 0;
            WORD r = cnstDevicePass(CNST_MODE_CANDIDATE, ctx->handle, devmode, printerData, ddmid,
                                    type, value, constraint, rec, nullptr, &byte, &held);
            // Candidate mode must answer yes or no. Any other status, such as an error or out of
            // memory, abandons the list.
            if (r != CNST_YES && r != CNST_NO) return false;
            // Each held condition names a setting that took part in the conflict. Size comparisons
            // are skipped here because cnstSizeSettings reports them by their result bits.
            for (WORD k : held) {
                const DddITEM& item = constraint->conditions[k].item;
                if (item.compare == CNST_CMP_SIZE) continue;
                if (!cnstUtil_AddChangedID(listed, item.ddmid)) continue;
                CnstNamed n;
                if (!current(ctx, item.ddmid, false, &n)) return false;
                out->push_back(n);
            }
        }
        for (WORD i = 0; i < info->docIds.count; ++i) {
            CnstRecord c;
            if (cnstReadConstraint(ctx->handle, CNST_PASS_DOCUMENT, info->docIds.words()[i], &c) !=
                CNST_DONE)
                return false;
            CnstNamed n;
            if (!current(ctx, c.as<DddConstraint>()->item.ddmid, false, &n)) return false;
            // A document constraint's setting is marked listed even when it is not shown, so the
            // size lines that follow cannot name it again.
            cnstUtil_AddChangedID(listed, n.id);
            if (withDocuments) out->push_back(n);
        }
        if (withSize && info->sizeResult) return cnstSizeSettings(ctx, ddmid, info, listed, out);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---- Building blocks ----

BOOL cnstUtil_ValueToString(BOOL integerOnly, std::u16string* out, WORD unit, WORD type,
                            const void* value) {
    if (!out) return FALSE;
    out->clear();
    // Only units 1, 10 and 100 are accepted. Texts only with unit 1, because a text has no decimal
    // point to place.
    if (!value || (unit != 1 && unit != 10 && unit != 100)) return FALSE;
    try {
        if (type == CDM_TYPE_STRING) {
            if (unit != 1) return FALSE;
            out->assign(static_cast<const WCHAR*>(value));
            return TRUE;
        }
        bool negative = false;
        uint64_t magnitude = 0;
        switch (type) {
        case CDM_TYPE_SHORT: {
            int16_t v;
            std::memcpy(&v, value, 2);
            negative = v < 0;
            // Negating through int32_t keeps -32768 representable: its magnitude becomes 32768.
            magnitude = uint64_t(negative ? -int32_t(v) : v);
            break;
        }
        case CDM_TYPE_WORD: {
            uint16_t v;
            std::memcpy(&v, value, 2);
            magnitude = v;
            break;
        }
        case CDM_TYPE_OFFSET: {
            int32_t v;
            std::memcpy(&v, value, 4);
            negative = v < 0;
            // Negating through int64_t does the same for the most negative 32-bit value.
            magnitude = negative ? uint64_t(-int64_t(v)) : uint64_t(v);
            break;
        }
        case CDM_TYPE_DWORD: {
            uint32_t v;
            std::memcpy(&v, value, 4);
            magnitude = v;
            break;
        }
        default:
            return FALSE;
        }
        uint64_t quotient = magnitude / unit, remainder = magnitude % unit;
        std::u16string digits;
        // Digits are collected least significant first and then pushed onto out in reverse.
        // minDigits pads with leading zeros, so a remainder of 5 in hundredths prints "05".
        auto put = [&](uint64_t v, size_t minDigits) {
            WCHAR rev[24];
            size_t n = 0;
            do {
                rev[n++] = WCHAR(u'0' + v % 10);
                v /= 10;
            } while (v || n < minDigits);
            while (n)
                out->push_back(rev[--n]);
        };
        if (integerOnly) {
            // The minus sign is written only when the whole part is nonzero: -5 tenths print "0",
            // not "-0".
            if (negative && quotient) out->push_back(u'-');
            put(quotient, 1);
            return TRUE;
        }
        // Here the sign is always kept, since the fraction may carry the value: -25 in tenths
        // prints "-2.5", and 105 in hundredths prints "1.05".
        if (negative) out->push_back(u'-');
        put(quotient, 1);
        if (unit != 1) {
            out->push_back(u'.');
            put(remainder, unit == 10 ? 1 : 2);
        }
        return TRUE;
    } catch (const std::bad_alloc&) {
        out->clear();
        return FALSE;
    }
}

BOOL cnstMsg_CheckAndCatString(std::u16string* text, const std::u16string& piece) {
    if (!text) return FALSE;
    try {
        *text += piece;
        return TRUE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL cnstUtil_AddChangedID(CnstListedIds* listed, DDMID ddmid) {
    // Returns FALSE only for a setting already in the list, which callers take as "skip it". A
    // null list or a full list still returns TRUE, so the setting is shown without being recorded.
    if (!listed) return TRUE;
    size_t n = 0;
    for (; n < CNST_LISTED_MAX && listed->ids[n]; ++n)
        if (listed->ids[n] == ddmid) return FALSE;
    if (n < CNST_LISTED_MAX) {
        listed->ids[n] = ddmid;
        listed->ids[n + 1] = 0;
    }
    return TRUE;
}

WORD cnstMsg_MakeFunctionItemName(BOOL withSize, const CnstMsgContext* ctx, std::u16string* out,
                                  DDMID ddmid, WORD type, const void* value) {
    // Returns 0 when a real name was built, 1 when out holds a fallback text or nothing.
    if (!out) return 1;
    out->clear();
    if (!ctx) return 1;
    try {
        // No value means the setting's own name is wanted; the unknown-setting text stands in when
        // the device data has none.
        if (!value) {
            if (deviceName(ctx, ddmid, 0, nullptr, out)) return 0;
            cnstLoadText(ctx->instance, IDS_CNST_UNKNOWN_SETTING, out);
            return 1;
        }
        DWORD number = 0;
        bool isNumber = cnstNumber(type, value, &number) != FALSE;
        if (WORD unit = numberUnit(ddmid)) {
            // Numbers are shown through a SHORT: the value is cut to 16 bits and read as signed.
            // With unit 10, 35 prints "3.5".
            SHORT v = SHORT(number);
            if (isNumber && cnstUtil_ValueToString(FALSE, out, unit, CDM_TYPE_SHORT, &v)) return 0;
        } else if (isNumber && (ddmid == DDMID_PAPER_SIZE || ddmid == DDMID_OUTPUT_PAPER) &&
                   isUserPaperValue(number)) {
            CnstSetting name;
            // The name of a user-defined paper is a setting of its own in the printer data, found
            // at the paper's offset from the first user paper id.
            DDMID nameId = DDMID(DDMID_USER_PAPER_NAME_FIRST + (number - CDM_USER_PAPER_FIRST_ID));
            if (ctx->printerData &&
                cnstReadSetting(nameId, nullptr, ctx->printerData, &name) == DDM_OK &&
                name.type == CDM_TYPE_STRING && name.text[0])
                out->assign(name.text);
            else
                deviceName(ctx, ddmid, type, value, out);
            // When neither the printer data nor the device data gives a name, control falls
            // through to the unknown-value text without a size. A size that cannot be built is
            // simply left off.
            if (!out->empty()) {
                std::u16string size;
                if (cnstMsg_MakeUserDefPaperSizeString(ctx, WORD(number), &size)) {
                    out->push_back(u' ');
                    *out += size;
                }
                return 0;
            }
        } else if (deviceName(ctx, ddmid, type, value, out)) {
            // A size range is added only when asked for, the value is a number, and the setting is
            // the default source or an input tray other than the one holding kTrayAuto.
            bool tray =
                ddmid == DDMID_DEFAULT_SOURCE || (ddmid == DDMID_INPUT_TRAY && number != kTrayAuto);
            std::u16string size;
            if (withSize && isNumber && tray &&
                cnstMsg_MakeInputBinSizeString(ctx, WORD(number), &size)) {
                out->push_back(u' ');
                *out += size;
            }
            return 0;
        }
        cnstLoadText(ctx->instance, IDS_CNST_UNKNOWN_VALUE, out);
        return 1;
    } catch (const std::bad_alloc&) {
        out->clear();
        return 1;
    }
}

BOOL cnstMsg_MakeConditionString(BOOL withSize, const CnstMsgContext* ctx, std::u16string* out,
                                 DDMID ddmid, WORD type, const void* value) {
    if (!out) return FALSE;
    try {
        // Gives "Name : Value", or only the name when there is no value. It returns TRUE even when
        // either part fell back to an unknown text; only an allocation failure gives FALSE.
        cnstMsg_MakeFunctionItemName(FALSE, ctx, out, ddmid, 0, nullptr);
        if (value) {
            std::u16string v;
            cnstMsg_MakeFunctionItemName(withSize, ctx, &v, ddmid, type, value);
            *out += u" : ";
            *out += v;
        }
        return TRUE;
    } catch (const std::bad_alloc&) {
        out->clear();
        return FALSE;
    }
}

BOOL cnstMsg_MakeUserDefPaperSizeString(const CnstMsgContext* ctx, WORD paper,
                                        std::u16string* out) {
    if (!out) return FALSE;
    out->clear();
    if (!ctx) return FALSE;
    WORD width = 0, length = 0;
    // A nonzero result means the paper has no stored size, so no size string is built.
    if (cnstUtil_getUserPaperSize(ctx->printerData, paper, &width, &length) != 0) return FALSE;
    try {
        std::u16string open, by, close, w, l;
        if (!cnstLoadText(ctx->instance, IDS_CNST_SIZE_OPEN, &open) ||
            !cnstLoadText(ctx->instance, IDS_CNST_SIZE_BY, &by) ||
            !cnstLoadText(ctx->instance, IDS_CNST_SIZE_CLOSE, &close) ||
            !wholeMillimetres(width, &w) || !wholeMillimetres(length, &l))
            return FALSE;
        *out = open + w + by + l + u"mm" + close;
        return TRUE;
    } catch (const std::bad_alloc&) {
        out->clear();
        return FALSE;
    }
}

BOOL cnstMsg_MakeInputBinSizeString(const CnstMsgContext* ctx, WORD tray, std::u16string* out) {
    if (!out) return FALSE;
    out->clear();
    if (!ctx) return FALSE;
    BOOL takes = FALSE;
    DddPOINT lower{}, upper{};
    // A tray that does not take a size range gives no string even when the query itself succeeds.
    if (cnstUtil_getTrayAcceptableSize(ctx->handle, DDMID_TRAY, tray, &takes, &lower, &upper) !=
            CNST_DONE ||
        !takes)
        return FALSE;
    try {
        std::u16string open, range, by, close, w1, w2, l1, l2;
        if (!cnstLoadText(ctx->instance, IDS_CNST_SIZE_OPEN, &open) ||
            !cnstLoadText(ctx->instance, IDS_CNST_SIZE_RANGE, &range) ||
            !cnstLoadText(ctx->instance, IDS_CNST_SIZE_BY, &by) ||
            !cnstLoadText(ctx->instance, IDS_CNST_SIZE_CLOSE, &close) ||
            !wholeMillimetres(lower.x, &w1) || !wholeMillimetres(upper.x, &w2) ||
            !wholeMillimetres(lower.y, &l1) || !wholeMillimetres(upper.y, &l2))
            return FALSE;
        *out = open + w1 + range + w2 + u"mm " + by + u" " + l1 + range + l2 + u"mm" + close;
        return TRUE;
    } catch (const std::bad_alloc&) {
        out->clear();
        return FALSE;
    }
}

BOOL cnstMsg_MakePaperTrayConstString(const CnstMsgContext* ctx, DDMID ddmid, const ConstInfo* info,
                                      CnstListedIds* listed, std::u16string* out) {
    if (!out || !ctx || !info) return FALSE;
    try {
        std::vector<CnstNamed> named;
        // Only the size lines, with no conflicting setting lines, unlike
        // cnstMsg_MakeConstraintsItemString.
        if (!cnstSizeSettings(ctx, ddmid, info, listed, &named)) return FALSE;
        return renderLines(ctx, named, out);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL cnstMsg_MakeConstraintsItemString(BOOL withSize, const CnstMsgContext* ctx, DDMID ddmid,
                                       WORD type, const void* value, const ConstInfo* info,
                                       CnstListedIds* listed, std::u16string* out) {
    if (!out) return FALSE;
    out->clear();
    try {
        std::vector<CnstNamed> named;
        // Document constraints are included, and the size lines are added only when withSize is
        // set.
        if (!cnstConflictSettings(ctx, ddmid, type, value, info, true, withSize, listed, &named))
            return FALSE;
        return renderLines(ctx, named, out);
    } catch (const std::bad_alloc&) {
        out->clear();
        return FALSE;
    }
}

BOOL cnstMsg_MakeSolutionItemString(const CnstMsgContext* ctx, const ConstInfo* info,
                                    std::u16string* out) {
    if (!out) return FALSE;
    out->clear();
    if (!ctx || !info) return FALSE;
    try {
        std::vector<CnstNamed> named;
        // Only solutions that would give their setting another value are listed; the callback
        // returns true for every item, skipping the rest.
        bool ok = cnstEachSolution(ctx, info, [&](const DddITEM* item) {
            if (!item || !cnstSolutionChanges(ctx, item)) return true;
            CnstNamed n;
            n.id = item->ddmid;
            cnstCopyValue(item->type, cnstUtil_ItemValue(item), &n.value);
            named.push_back(n);
            return true;
        });
        return ok && renderLines(ctx, named, out);
    } catch (const std::bad_alloc&) {
        out->clear();
        return FALSE;
    }
}

bool cnstSolutionChanges(const CnstMsgContext* ctx, const DddITEM* item) {
    CnstSetting now, then;
    // A setting that cannot be read counts as changed, so its solution is still listed.
    if (!ctx || !item ||
        cnstReadSetting(item->ddmid, ctx->devmode, ctx->printerData, &now) != DDM_OK)
        return true;
    cnstCopyValue(item->type, cnstUtil_ItemValue(item), &then);
    return !then.type || !cnstSameSetting(now, then);
}

bool cnstAppendReasons(const CnstMsgContext* ctx, const ConstInfo* info, std::u16string* text) {
    if (!ctx || !info || !text) return false;
    std::vector<std::u16string> told;
    if (!cnstEachConstraint(ctx, info, [&](const DddConstraint* c) {
            // Each distinct non-empty message is kept once, in the order the constraints are
            // walked.
            if (c->message && c->message[0] &&
                std::find(told.begin(), told.end(), c->message) == told.end())
                told.emplace_back(c->message);
            return true;
        }))
        return false;
    // The first reason is set off by a blank line and the others by single line feeds.
    for (size_t i = 0; i < told.size(); ++i) {
        *text += i == 0 ? u"\n\n" : u"\n";
        *text += told[i];
    }
    return true;
}

void cnstMsg_MakeMujyunString(BOOL withSolutions, const CnstMsgContext* ctx, DDMID ddmid, WORD type,
                              const void* value, const ConstInfo* info, std::u16string* out) {
    if (!out) return;
    out->clear();
    if (!ctx || !info) return;
    bool built = false;
    try {
        std::u16string lines, name, valueName;
        CnstListedIds listed{};
        // An empty result counts the same as a failed one, sending the message to the unlisted
        // form.
        bool listedAny = cnstMsg_MakeConstraintsItemString(TRUE, ctx, ddmid, type, value, info,
                                                           &listed, &lines) &&
                         !lines.empty();
        settingAndValue(ctx, info->sizeResult != 0, ddmid, type, value, &name, &valueName);
        if (!listedAny) {
            built = cnstFormatText(ctx->instance, IDS_CNST_CONFLICT_UNLISTED, out,
                                   {cmnTextArg(name), cmnTextArg(valueName)});
        } else if (cnstFormatText(ctx->instance, IDS_CNST_CONFLICT, out,
                                  {cmnTextArg(name), cmnTextArg(valueName)})) {
            built = true;
            // Without solutions a heading introduces the conflict lines. A heading that fails to
            // load still appends its separator, but marks the message as not built.
            if (!withSolutions) {
                std::u16string heading;
                built = cnstLoadText(ctx->instance, IDS_CNST_CONFLICTS_HEADING, &heading);
                cnstAppendBlock(out, heading);
            }
            *out += lines;
            if (built && withSolutions) {
                std::u16string solutions, piece;
                // An empty solution list is reported with the no-solution text, the same as a
                // failed one.
                if (cnstMsg_MakeSolutionItemString(ctx, info, &solutions) && !solutions.empty()) {
                    built = cnstLoadText(ctx->instance, IDS_CNST_SOLUTIONS_HEADING, &piece);
                    cnstAppendBlock(out, piece);
                    *out += solutions;
                } else {
                    built = cnstLoadText(ctx->instance, IDS_CNST_NO_SOLUTION, &piece);
                    cnstAppendBlock(out, piece);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        built = false;
    }
    // Any step that failed, including a missing resource, replaces the whole text with a fixed
    // fallback, since cnstLoadText clears out before loading.
    if (built) return;
    try {
        cnstLoadText(
            ctx->instance,
            withSolutions ? IDS_CNST_CONFLICT_FALLBACK_SOLUTIONS : IDS_CNST_CONFLICT_FALLBACK, out);
    } catch (const std::bad_alloc&) {
        out->clear();
    }
}

BOOL cnstMsg_MakePOSTERMessage(WORD flags, const CnstMsgContext* ctx, DDMID ddmid, WORD type,
                               const void* value, std::u16string* out) {
    if (!out) return FALSE;
    out->clear();
    if (!ctx) return FALSE;
    static constexpr DDMID kPosterSettings[] = {DDMID_PAPER_SIZE, DDMID_OUTPUT_PAPER,
                                                DDMID_POSTER_SIZE, DDMID_FIXED_ZOOM,
                                                DDMID_SCALE_PERCENT};
    try {
        bool built = true;
        std::u16string piece;
        if (!(flags & CNST_POSTER_NO_HEADING)) {
            std::u16string name, valueName;
            settingAndValue(ctx, FALSE, ddmid, type, value, &name, &valueName);
            built = cnstFormatText(ctx->instance, IDS_CNST_POSTER_HEADING, &piece,
                                   {cmnTextArg(name), cmnTextArg(valueName)});
            *out = piece;
        }
        // Each block is loaded only while everything before it succeeded. The assignment inside
        // the condition records the first failure.
        if (built && (built = cnstLoadText(ctx->instance, IDS_CNST_POSTER_BODY, &piece)))
            cnstAppendBlock(out, piece);
        UINT reason =
            (flags & CNST_POSTER_TOO_BIG) ? IDS_CNST_POSTER_TOO_BIG : IDS_CNST_POSTER_TOO_SMALL;
        if (built && (built = cnstLoadText(ctx->instance, reason, &piece)))
            cnstAppendBlock(out, piece);
        if (built) {
            std::vector<CnstNamed> named;
            // The current values of the poster-related settings are listed, except the one being
            // changed. Any unreadable one fails the message.
            for (DDMID id : kPosterSettings) {
                if (id == ddmid) continue;
                CnstNamed n;
                if (!(built = current(ctx, id, false, &n))) break;
                named.push_back(n);
            }
            if (built) {
                std::u16string lines;
                built = renderLines(ctx, named, &lines);
                *out += lines;
            }
        }
        if (built) return TRUE;
    } catch (const std::bad_alloc&) {
    }
    out->clear();
    UINT fixed = 0;
    // Only these four exact flag combinations have a fixed fallback; any other combination leaves
    // out empty.
    switch (flags) {
    case 0:
        fixed = IDS_CNST_POSTER_FALLBACK;
        break;
    case CNST_POSTER_TOO_BIG:
        fixed = IDS_CNST_POSTER_FALLBACK_BIG;
        break;
    case CNST_POSTER_NO_HEADING | CNST_POSTER_INFO_ONLY:
        fixed = IDS_CNST_POSTER_FALLBACK_NOHEAD_INFO;
        break;
    case CNST_POSTER_TOO_BIG | CNST_POSTER_NO_HEADING | CNST_POSTER_INFO_ONLY:
        fixed = IDS_CNST_POSTER_FALLBACK_ALL;
        break;
    default:
        return FALSE;
    }
    try {
        cnstLoadText(ctx->instance, fixed, out);
    } catch (const std::bad_alloc&) {
        out->clear();
    }
    // FALSE is returned even when a fallback was loaded. The caller tells the two apart by whether
    // out is empty.
    return FALSE;
}

// ---- Message boxes ----

void cnstMsg_ConfirmRangeOver(HWND owner, WORD unit, const WCHAR* name, WORD type,
                              const void* minimum, const void* maximum) {
    HINSTANCE instance = cnstInstanceOf(owner);
    std::u16string text;
    try {
        std::u16string low, high;
        bool built = cnstUtil_ValueToString(FALSE, &low, unit, type, minimum) &&
                     cnstUtil_ValueToString(FALSE, &high, unit, type, maximum) &&
                     cnstFormatText(instance, IDS_CNST_RANGE, &text,
                                    {cmnTextArg(name), cmnTextArg(low), cmnTextArg(high)});
        // Either bound failing to format, or the format failing, gives the fixed range text
        // instead.
        if (!built) cnstLoadText(instance, IDS_CNST_RANGE_FALLBACK, &text);
    } catch (const std::bad_alloc&) {
        text.clear();
    }
    cnstShowBox(owner, instance, text, MB_OK | MB_ICONWARNING);
}

void cnstMsg_ConfirmKinshi(HWND owner, DddHandle* handle, const VrmDevmode* devmode,
                           const PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                           const void* value, const ConstInfo* info) {
    CnstMsgContext ctx = contextOf(cnstInstanceOf(owner), handle, devmode, printerData);
    std::u16string text;
    cnstMsg_MakeMujyunString(FALSE, &ctx, ddmid, type, value, info, &text);
    try {
        // The constraints' own messages are added even to the fallback text; an allocation failure
        // only drops them.
        cnstAppendReasons(&ctx, info, &text);
    } catch (const std::bad_alloc&) {
    }
    cnstShowBox(owner, ctx.instance, text, MB_OK | MB_ICONWARNING);
}

WORD cnstMsg_ConfirmMargin(HWND owner, DddHandle* handle, const VrmDevmode* devmode,
                           const PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                           const void* value, const ConstInfo* info) {
    CnstMsgContext ctx = contextOf(cnstInstanceOf(owner), handle, devmode, printerData);
    std::u16string text;
    try {
        // The first reference to the margin shift: a condition of a device
        // constraint, else the ITEM of a document constraint.
        bool found = false;
        // Device constraints are searched before document ones, and the search stops at the first
        // constraint that mentions the margin shift. A constraint that cannot be read ends the
        // search of its pass.
        for (WORD pass : {CNST_PASS_DEVICE, CNST_PASS_DOCUMENT}) {
            const auto* ids =
                info ? (pass == CNST_PASS_DEVICE ? &info->devIds : &info->docIds) : nullptr;
            for (WORD i = 0; ids && !found && i < ids->count; ++i) {
                CnstRecord rec;
                if (cnstReadConstraint(handle, pass, ids->words()[i], &rec) != CNST_DONE) break;
                const DddConstraint* c = rec.as<DddConstraint>();
                if (pass == CNST_PASS_DOCUMENT) {
                    found = c->item.ddmid == DDMID_MARGIN_SHIFT;
                } else {
                    for (WORD k = 0; c->conditions && k < c->conditionCount; ++k)
                        found = found || c->conditions[k].item.ddmid == DDMID_MARGIN_SHIFT;
                }
            }
            if (found) break;
        }
        std::u16string solutions;
        CnstNamed margin;
        // The specific message needs a constraint naming the margin shift, its readable current
        // value and at least one solution that changes something. Otherwise the fixed text is
        // shown.
        bool built = found && current(&ctx, DDMID_MARGIN_SHIFT, false, &margin) &&
                     cnstMsg_MakeSolutionItemString(&ctx, info, &solutions) && !solutions.empty();
        if (built) {
            std::u16string name, valueName, marginName;
            settingAndValue(&ctx, FALSE, ddmid, type, value, &name, &valueName);
            cnstMsg_MakeFunctionItemName(FALSE, &ctx, &marginName, DDMID_MARGIN_SHIFT,
                                         margin.value.type, margin.value.value());
            built = cnstFormatText(ctx.instance, IDS_CNST_MARGIN, &text,
                                   {cmnTextArg(name), cmnTextArg(valueName), cmnTextArg(marginName),
                                    cmnTextArg(solutions)});
        }
        if (!built) cnstLoadText(ctx.instance, IDS_CNST_MARGIN_FALLBACK, &text);
    } catch (const std::bad_alloc&) {
        text.clear();
    }
    int answer = cnstShowBox(owner, ctx.instance, text, MB_OKCANCEL | MB_ICONINFORMATION);
    // Anything but OK, including a closed or failed box, counts as cancel.
    return answer == IDOK ? CNST_MSG_OK : CNST_MSG_CANCEL;
}

void cnstMsg_ConfirmDimout(HWND owner, DddHandle* handle, const VrmDevmode* devmode,
                           const PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                           const void* value, const ConstInfo* info) {
    CnstMsgContext ctx = contextOf(cnstInstanceOf(owner), handle, devmode, printerData);
    std::u16string text;
    try {
        std::u16string lines, name;
        CnstListedIds listed{};
        // A null info or an empty conflict list gives the fallback text.
        bool built = info &&
                     cnstMsg_MakeConstraintsItemString(info->sizeResult != 0, &ctx, ddmid, type,
                                                       value, info, &listed, &lines) &&
                     !lines.empty();
        if (built) {
            cnstMsg_MakeFunctionItemName(FALSE, &ctx, &name, ddmid, 0, nullptr);
            built = cnstFormatText(ctx.instance, IDS_CNST_DIMOUT, &text,
                                   {cmnTextArg(name), cmnTextArg(lines)});
        }
        if (!built) cnstLoadText(ctx.instance, IDS_CNST_DIMOUT_FALLBACK, &text);
        // Reasons are appended whichever text was built.
        cnstAppendReasons(&ctx, info, &text);
    } catch (const std::bad_alloc&) {
        text.clear();
    }
    cnstShowBox(owner, ctx.instance, text, MB_OK | MB_ICONWARNING);
}

WORD cnstMsg_POSTERMessage(HWND owner, WORD flags, DddHandle* handle, const VrmDevmode* devmode,
                           const PrinterDataBlock* printerData, DDMID ddmid, WORD type,
                           const void* value) {
    CnstMsgContext ctx = contextOf(cnstInstanceOf(owner), handle, devmode, printerData);
    std::u16string text;
    // The box is skipped only when neither the built message nor a fixed fallback gave any text.
    if (!cnstMsg_MakePOSTERMessage(flags, &ctx, ddmid, type, value, &text) && text.empty())
        return CNST_MSG_NOT_SHOWN;
    // Information-only messages offer just OK; the others let the user cancel.
    UINT buttons = (flags & CNST_POSTER_INFO_ONLY) ? MB_OK : MB_OKCANCEL;
    int answer = cnstShowBox(owner, ctx.instance, text, buttons | MB_ICONINFORMATION);
    return answer == IDOK ? CNST_MSG_OK : CNST_MSG_CANCEL;
}

WORD cnstMsg_ShowChangeDevmodeConfirm(HWND owner, DddHandle* handle, const VrmDevmode* devmode,
                                      const PrinterDataBlock* printerData, const WORD* changed,
                                      WORD count) {
    CnstMsgContext ctx = contextOf(cnstInstanceOf(owner), handle, devmode, printerData);
    std::u16string text;
    try {
        std::u16string lines;
        // Both the heading and at least one changed-setting line are needed; otherwise the fixed
        // fallback text replaces the heading.
        bool built = cnstLoadText(ctx.instance, IDS_CNST_DEFAULT_HEADING, &text) &&
                     changedLines(&ctx, changed, count, &lines);
        if (built)
            text += lines;
        else
            cnstLoadText(ctx.instance, IDS_CNST_DEFAULT_FALLBACK, &text);
    } catch (const std::bad_alloc&) {
        text.clear();
    }
    int answer = cnstShowBox(owner, ctx.instance, text, MB_OKCANCEL | MB_ICONINFORMATION);
    // Cancel here has its own status, separate from the one the other confirmations return.
    return answer == IDOK ? CNST_MSG_OK : CNST_MSG_DEFAULT_CANCEL;
}

WCHAR* cnstMsg_ConfirmUpdatedDEVMODE(HINSTANCE instance, DddHandle* handle,
                                     const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                                     const WORD* changed, WORD count,
                                     const std::vector<std::u16string>* reasons) {
    CnstMsgContext ctx = contextOf(instance, handle, devmode, printerData);
    try {
        std::u16string text, lines;
        // Only the heading is required. When no changed line can be made, the text is the heading
        // and the reasons.
        if (!cnstLoadText(instance, IDS_CNST_UPDATED_HEADING, &text)) return nullptr;
        changedLines(&ctx, changed, count, &lines);
        text += lines;
        // Why, in the model's words: each rule's sentence once.
        std::vector<const std::u16string*> told;
        // told points into reasons, so these pointers stay valid only while reasons lives. Empty
        // reasons and repeats are skipped, and the first reason is set off by a blank line.
        for (size_t i = 0; reasons && i < reasons->size(); ++i) {
            const std::u16string& r = (*reasons)[i];
            bool seen = r.empty();
            for (const std::u16string* t : told)
                seen = seen || *t == r;
            if (seen) continue;
            text += told.empty() ? u"\n\n" : u"\n";
            text += r;
            told.push_back(&r);
        }
        // GPTR zero-fills the block, so copying size characters leaves the terminator in place.
        // The block comes from GlobalAlloc and is released with GlobalFree.
        auto* out = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
        if (!out) return nullptr;
        text.copy(out, text.size());
        return out;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
