// Comparing a listed value (from the device data) with a setting's value,
// and reading settings for the comparisons.
#include "cnst_internal.h"

#include "common/cmn_platform.h"
#include "common/ddd_file.h"
#include "common/ddm_field.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr WORD kTypeFloat = 30;

// The types compared as integers; text is handled separately.
bool numeric(WORD type) {
    return type == CDM_TYPE_LONG || type == CDM_TYPE_SHORT || type == CDM_TYPE_WORD ||
           type == CDM_TYPE_OFFSET || type == CDM_TYPE_DWORD;
}

// Every numeric type fits a signed 64-bit value; Booleans count as 0 or 1.
int64_t wide(WORD type, const void* p) {
    DWORD v = cdmDmConvertDWORD(type, p); // 16-bit types sign- or zero-extended
    // SHORT and OFFSET are read back as signed, so 0xFFFFFFFF becomes -1; LONG is reduced to 0 or
    // 1; the others stay unsigned.
    switch (type) {
    case CDM_TYPE_SHORT:
    case CDM_TYPE_OFFSET:
        return LONG(v);
    case CDM_TYPE_LONG:
        return v != 0;
    default:
        return v;
    }
}

// Walks both texts until the first mismatch or terminator; they are equal only when both end at
// the same place.
bool sameText(const WCHAR* a, const WCHAR* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

} // namespace

WORD cnstUtil_CompareDevmodeValue(WORD code, WORD listedType, const void* listed, WORD currentType,
                                  const void* current) {
    // Missing, differently typed or non-comparable values get their own result codes rather than a
    // verdict.
    if (!listed || !current) return CNST_CMP_MISSING;
    if (listedType != currentType) return CNST_CMP_TYPES_DIFFER;
    WORD type = listedType;
    if (!numeric(type) && type != CDM_TYPE_STRING) return CNST_CMP_NOT_COMPARABLE;
    // LONG and text values can only be tested for equality or inequality; the ordering codes
    // return CNST_CMP_NOT_APPLICABLE for them.
    bool orderable = type != CDM_TYPE_LONG && type != CDM_TYPE_STRING;
    bool equal;
    int64_t l = 0, c = 0;
    if (type == CDM_TYPE_STRING) {
        equal = sameText(static_cast<const WCHAR*>(listed), static_cast<const WCHAR*>(current));
    } else {
        l = wide(type, listed);
        c = wide(type, current);
        equal = l == c;
    }
    bool holds;
    // The code picks the test. Code 2 is inequality, and 3 to 6 compare listed against current as
    // >, >=, < and <=. For example, code 5 with listed 10 and current 20 holds.
    switch (code) {
    case 0:
    case 1:
    case 7:
    case 8:
    case 10:
    case 11:
        holds = equal;
        break;
    case 2:
        holds = !equal;
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        if (!orderable) return CNST_CMP_NOT_APPLICABLE;
        holds = code == 3 ? l > c : code == 4 ? l >= c : code == 5 ? l < c : l <= c;
        break;
    default: // 9 is a size test, not a comparison; above 11 unknown
        return CNST_CMP_NOT_APPLICABLE;
    }
    return holds ? CNST_CMP_HOLDS : CNST_CMP_FAILS;
}

const void* cnstTypedValue(WORD type, WORD length, const void* value) {
    // The value is returned only when its length covers the type: 2 bytes for 16-bit types and
    // text, 4 for 32-bit ones. Unknown types pass unchecked.
    if (!value || length == 0) return nullptr;
    switch (type) {
    case CDM_TYPE_SHORT:
    case CDM_TYPE_WORD:
        return length >= 2 ? value : nullptr;
    case CDM_TYPE_LONG:
    case CDM_TYPE_OFFSET:
    case CDM_TYPE_DWORD:
    case kTypeFloat:
        return length >= 4 ? value : nullptr;
    case CDM_TYPE_STRING: // the reader keeps a terminator within the length
        return length >= 2 ? value : nullptr;
    default:
        return value;
    }
}

const void* cnstUtil_ItemValue(const DddITEM* item) {
    return item ? cnstTypedValue(item->type, item->length, item->value) : nullptr;
}

const void* cnstWidenValue(WORD type, const void* value, CnstValueBuffer* buffer) {
    // Zeroed first, so 16-bit values and short texts are followed by zeros.
    std::memset(buffer->bytes, 0, sizeof buffer->bytes);
    if (!value) return nullptr;
    switch (type) {
    case CDM_TYPE_SHORT:
    case CDM_TYPE_WORD:
        std::memcpy(buffer->bytes, value, 2);
        return buffer->bytes;
    case CDM_TYPE_LONG:
    case CDM_TYPE_OFFSET:
    case CDM_TYPE_DWORD:
    case kTypeFloat:
        std::memcpy(buffer->bytes, value, 4);
        return buffer->bytes;
    case CDM_TYPE_STRING: {
        // A text shorter than the buffer is copied; a longer one is safe as it is.
        const auto* text = static_cast<const WCHAR*>(value);
        // Looks for the terminator within the buffer. When it is found at n, n characters are
        // copied and the zeroed rest ends the text.
        for (size_t n = 0; n < sizeof buffer->bytes / 2; ++n)
            if (text[n] == 0) {
                std::memcpy(buffer->bytes, text, n * 2);
                return buffer->bytes;
            }
        return value;
    }
    default:
        return nullptr;
    }
}

WORD cnstReadSetting(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                     CnstSetting* out) {
    *out = CnstSetting{};
    DWORD size = 0;
    WORD st = ddm_GetValue(id, devmode, printerData, &out->type, &size, &out->cell);
    if (st != DDM_OK) return st;
    if (out->type == CDM_TYPE_STRING) {
        // Copies at most two bytes less than the buffer, so the zeroed tail keeps the text
        // terminated.
        size_t bytes = size < sizeof out->text - 2 ? size : sizeof out->text - 2;
        if (out->cell.str) std::memcpy(out->text, out->cell.str, bytes);
    }
    return DDM_OK;
}

BOOL cnstNumber(WORD type, const void* value, DWORD* out) {
    // Only the integer types convert; text, the float type and null give FALSE and leave out
    // untouched.
    if (!value || !numeric(type)) return FALSE;
    *out = cdmDmConvertDWORD(type, value);
    return TRUE;
}

CnstRecord::~CnstRecord() {
    if (!p_) return;
    // File info records are freed with cmn_Free; every other category goes back to the device-data
    // reader.
    if (category_ == DDD_CAT_FILEINFO)
        cmn_Free(p_); // the model name, handed out alone
    else
        ddd_Free(&p_, DDD_CAT_ANY);
}
