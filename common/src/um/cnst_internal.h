// Helpers shared by the parts of the constraint engine.
#pragma once

#include "common/cdm_value.h"
#include "common/cnst_check.h"
#include "common/cnst_engine.h"
#include "common/ddd_records.h"

#include <vector>

// A setting's current value, read through the field model. Strings are
// copied and terminated here, so that they compare bounded to their field.
struct CnstSetting {
    WORD type = 0;
    CdmValue cell{};
    WCHAR text[130] = {}; // the widest text field, 258 bytes, and a terminator
    const void* value() const {
        return type == CDM_TYPE_STRING ? static_cast<const void*>(text)
                                       : cdmSetValueData(type, &cell);
    }
};

// The field model's status (DDM_OK, DDM_ERR_ID, ...).
WORD cnstReadSetting(DDMID id, const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                     CnstSetting* out);

// A number of a numeric type as a value pointer gives it; FALSE for strings,
// unknown types and null.
BOOL cnstNumber(WORD type, const void* value, DWORD* out);

// A value made safe to hand to a reader that reads it as the type of the
// record it compares with: numbers and short texts are copied into a
// zero-padded buffer, so that reading 2 or 4 bytes, or a text up to its
// terminator, stays inside. Null for a missing value or an unknown type.
struct CnstValueBuffer {
    alignas(8) BYTE bytes[8];
};
const void* cnstWidenValue(WORD type, const void* value, CnstValueBuffer* buffer);

// An item's or option item's value as a value pointer; null when it has none
// or fewer bytes than its type needs.
const void* cnstTypedValue(WORD type, WORD length, const void* value);

// A device-data record (or, for the file information, a text) released when
// it goes.
class CnstRecord {
  public:
    CnstRecord() = default;
    CnstRecord(const CnstRecord&) = delete;
    CnstRecord& operator=(const CnstRecord&) = delete;
    ~CnstRecord();
    void** out() { return &p_; }
    WORD* category() { return &category_; }
    WORD cat() const { return category_; }
    template <class T> const T* as() const { return static_cast<const T*>(p_); }
    bool empty() const { return p_ == nullptr; }

  private:
    void* p_ = nullptr;
    WORD category_ = 0;
};

// A changed-setting list of a function's own, freed when it goes.
struct CnstScratchList {
    CnstChangedList list{};
    CnstScratchList() = default;
    CnstScratchList(const CnstScratchList&) = delete;
    CnstScratchList& operator=(const CnstScratchList&) = delete;
    ~CnstScratchList() { cnstUtil_FreeWordArray(&list); }
};

// Word-list statuses (1 argument, 2 memory) as the engine's.
inline WORD cnstFromList(WORD status) {
    return status == 2 ? CNST_NOMEMORY : CNST_ERROR;
}

// Reader statuses as the engine's: 0 done, 4 out of memory, any other error.
inline WORD cnstFromReader(WORD status) {
    return status == 0 ? CNST_DONE : status == 4 ? CNST_NOMEMORY : CNST_ERROR;
}
// An engine status as a test's.
inline WORD cnstTestFrom(WORD status) {
    return status == CNST_NOMEMORY ? CNST_TEST_NOMEMORY : CNST_TEST_ERROR;
}

// The condition walk of a device constraint (pass 0). With `held`, every
// group is evaluated and the positions of the conditions that held in each
// holding group are appended to it, in order.
WORD cnstDevicePass(WORD mode, DddHandle* handle, VrmDevmode* devmode,
                    PrinterDataBlock* printerData, DDMID ddmid, WORD type, const void* value,
                    const DddConstraint* constraint, const void* record, CnstChangedList* collect,
                    BYTE* result, std::vector<WORD>* held);

// While a log is set, every solution that gives its setting another value
// is told to it with the message of its constraint: the whole-record check
// says why it changed what it changed. One check at a time per process.
void cnstSetSolvedLog(std::vector<CnstSolved>* log);
// Whether two readings of a setting hold the same value.
bool cnstSameSetting(const CnstSetting& a, const CnstSetting& b);

// Stores a value given in the setting's type (16-bit types 2 bytes wide, the
// others 4, a text through its cell). TRUE when the field model took it.
BOOL cnstStoreValue(DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData, WORD type,
                    const void* value);
// Writes a number in the field's own type and width.
BOOL cnstSetNumber(DDMID id, VrmDevmode* devmode, PrinterDataBlock* printerData, DWORD value);
