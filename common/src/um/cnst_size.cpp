// The size tests: a user-defined paper against the size range of an option
// or item, and against the papers an input tray or output bin takes.
#include "cnst_internal.h"

#include "common/cdm_usersize.h"
#include "common/ddd_query.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"

namespace {

// A setting's number, or the new value when it is the setting being changed.
WORD numberOf(DDMID id, const VrmDevmode* devmode, DDMID changing, WORD type, const void* value,
              DWORD* out) {
    // For the setting being changed, the proposed value is used, so the test sees the settings as
    // they would be after the change.
    if (id == changing) return cnstNumber(type, value, out) ? CNST_DONE : CNST_ERROR;
    CnstSetting s;
    // Other settings are read from the devmode alone.
    if (cnstReadSetting(id, devmode, nullptr, &s) != DDM_OK) return CNST_ERROR;
    return cnstNumber(s.type, s.value(), out) ? CNST_DONE : CNST_ERROR;
}

// The paper whose size is tested: the output paper, or the paper size when
// the output paper follows it.
WORD paperInQuestion(const VrmDevmode* devmode, DDMID changing, WORD type, const void* value,
                     DWORD* paper) {
    // The paper-size fallback also goes through numberOf, so a pending change of the paper size is
    // honoured.
    WORD st = numberOf(DDMID_OUTPUT_PAPER, devmode, changing, type, value, paper);
    if (st == CNST_DONE && *paper == PAPER_SAME_AS_DOCUMENT)
        st = numberOf(DDMID_PAPER_SIZE, devmode, changing, type, value, paper);
    return st;
}

bool isUserPaper(DWORD paper) {
    return paper >= CDM_USER_PAPER_FIRST_ID &&
           paper < DWORD(CDM_USER_PAPER_FIRST_ID + CDM_USER_PAPERS);
}

// Bounds are inclusive; one dimension beyond either bound is enough.
bool outside(WORD width, WORD length, const DddPOINT& lower, const DddPOINT& upper) {
    return width < lower.x || width > upper.x || length < lower.y || length > upper.y;
}

// The user paper in question and its size; CNST_NO when the paper is no user
// paper, CNST_YES when it is one.
WORD userPaper(const VrmDevmode* devmode, const PrinterDataBlock* printerData, DDMID changing,
               WORD type, const void* value, WORD* width, WORD* length) {
    // Read failures become CNST_TEST_ERROR, a status of the test family.
    DWORD paper = 0;
    if (paperInQuestion(devmode, changing, type, value, &paper) != CNST_DONE)
        return CNST_TEST_ERROR;
    if (!isUserPaper(paper)) return CNST_NO;
    if (cnstUtil_getUserPaperSize(printerData, WORD(paper), width, length) != 0)
        return CNST_TEST_ERROR;
    return CNST_YES;
}

} // namespace

// Returns 0 on success and 1 on any failure. cdmSearchDefineId gives the ids of the width and
// length settings for this paper; both are read from the printer data and cut to WORD.
WORD cnstUtil_getUserPaperSize(const PrinterDataBlock* printerData, WORD paper, WORD* width,
                               WORD* length) {
    if (!printerData || !width || !length) return 1;
    DDMID widthId = 0, lengthId = 0;
    if (!cdmSearchDefineId(nullptr, &paper, CDM_TYPE_WORD, &widthId, &lengthId, nullptr, nullptr))
        return 1;
    CnstSetting w, l;
    if (cnstReadSetting(widthId, nullptr, printerData, &w) != DDM_OK ||
        cnstReadSetting(lengthId, nullptr, printerData, &l) != DDM_OK)
        return 1;
    DWORD wv = 0, lv = 0;
    if (!cnstNumber(w.type, w.value(), &wv) || !cnstNumber(l.type, l.value(), &lv)) return 1;
    *width = WORD(wv);
    *length = WORD(lv);
    return 0;
}

// kind must be DDMID_TRAY or DDMID_BIN. takesUserSizes turns TRUE when the record lists
// CDM_USER_PAPER_FIRST_ID among its paper ids; the bounds are copied whatever that answer is.
WORD cnstUtil_getTrayAcceptableSize(DddHandle* handle, WORD kind, WORD id, BOOL* takesUserSizes,
                                    DddPOINT* lower, DddPOINT* upper) {
    if (!handle || !takesUserSizes || !lower || !upper || (kind != DDMID_TRAY && kind != DDMID_BIN))
        return CNST_ERROR;
    *takesUserSizes = FALSE;
    CnstRecord rec;
    WORD st = ddma_GetDataX(1, handle->main, handle->linked, kind, &id, rec.category(), rec.out());
    if (st != DDD_OK) return cnstFromReader(st);
    const auto* tray = rec.as<DddTray>();
    // A record of any other category is an error, even though the pointer was taken before this
    // check.
    if (rec.cat() != DDD_CAT_TRAY && rec.cat() != DDD_CAT_BIN) return CNST_ERROR;
    // The loop runs to the end; a repeated id only sets TRUE again.
    for (WORD i = 0; i < tray->idCount; ++i)
        if (tray->ids[i].id == CDM_USER_PAPER_FIRST_ID) *takesUserSizes = TRUE;
    *lower = tray->lower;
    *upper = tray->upper;
    return CNST_DONE;
}

WORD cnstUtil_SizeCheck(DddHandle* handle, const VrmDevmode* devmode,
                        const PrinterDataBlock* printerData, DDMID changing, WORD type,
                        const void* value, WORD sizeId, BYTE* result) {
    // The result is zeroed before the other checks, so it is 0 on every path that does not report
    // a hit.
    if (!result) return CNST_TEST_ERROR;
    *result = 0;
    if (!handle || !devmode || !printerData) return CNST_TEST_ERROR;
    WORD width = 0, length = 0;
    WORD st = userPaper(devmode, printerData, changing, type, value, &width, &length);
    // CNST_NO (not a user paper) and errors are returned as they are.
    if (st != CNST_YES) return st;
    CnstRecord rec;
    WORD rs = ddd_GetDataByIDX(1, handle->main, handle->linked, DDD_CAT_SIZE, sizeId, 0, rec.out());
    // A reader failure is converted first to an engine status, then to a test status.
    if (rs != DDD_OK) return cnstTestFrom(cnstFromReader(rs));
    const auto* size = rec.as<DddSizeData>();
    // A user paper inside the size record's range is no conflict.
    if (!outside(width, length, size->lower, size->upper)) return CNST_NO;
    *result = CNST_SIZE_OUTPUT_PAPER;
    return CNST_YES;
}

WORD cnstUtil_TraySizeCheck(DddHandle* handle, const VrmDevmode* devmode,
                            const PrinterDataBlock* printerData, WORD code, DDMID changing,
                            WORD type, const void* value, BYTE* result) {
    if (!result) return CNST_TEST_ERROR;
    *result = 0;
    if (!handle || !devmode || !printerData) return CNST_TEST_ERROR;
    DDMID trayId;
    WORD kind = DDMID_TRAY;
    BYTE bits;
    // Code 7 tests the input tray and 8 the slip-sheet feeder against tray records; 10 and 11 both
    // test the output bin against bin records, each with its own result bits. Any other code is an
    // error.
    switch (code) {
    case 7:
        trayId = DDMID_INPUT_TRAY;
        bits = CNST_SIZE_INPUT_TRAY | CNST_SIZE_OUTPUT_PAPER;
        break;
    case 8:
        trayId = DDMID_SLIP_SHEET_FEEDER;
        bits = CNST_SIZE_SLIP_FEEDER | CNST_SIZE_OUTPUT_PAPER;
        break;
    case 10:
        trayId = DDMID_OUTPUT_BIN;
        kind = DDMID_BIN;
        bits = CNST_SIZE_BIN_OUTSIDE;
        break;
    case 11:
        trayId = DDMID_OUTPUT_BIN;
        kind = DDMID_BIN;
        bits = CNST_SIZE_BIN_INSIDE;
        break;
    default:
        return CNST_TEST_ERROR;
    }
    WORD width = 0, length = 0;
    WORD st = userPaper(devmode, printerData, changing, type, value, &width, &length);
    if (st != CNST_YES) return st;

    CnstSetting s;
    DWORD tray = 0;
    if (cnstReadSetting(trayId, devmode, nullptr, &s) != DDM_OK ||
        !cnstNumber(s.type, s.value(), &tray))
        return CNST_TEST_ERROR;
    // Only code 7 falls back to the default source when the tray is TRAY_AUTO, and then marks that
    // with the default-source bit.
    if (code == 7 && tray == TRAY_AUTO) {
        // A paper source without a tray of its own: the default source counts.
        if (cnstReadSetting(DDMID_DEFAULT_SOURCE, devmode, nullptr, &s) != DDM_OK ||
            !cnstNumber(s.type, s.value(), &tray))
            return CNST_TEST_ERROR;
        bits |= CNST_SIZE_DEFAULT_SOURCE;
    }
    BOOL takes = FALSE;
    DddPOINT lower{}, upper{};
    WORD ts = cnstUtil_getTrayAcceptableSize(handle, kind, WORD(tray), &takes, &lower, &upper);
    if (ts != CNST_DONE) return cnstTestFrom(ts);
    bool out = outside(width, length, lower, upper);
    // A tray that does not take user sizes always counts as a hit; otherwise code 11 is a hit when
    // the paper lies inside the range, every other code when it lies outside. Example: code 10,
    // paper 200 by 300, range 100..250 by 100..400: inside, so CNST_NO.
    bool holds = !takes || (code == 11 ? !out : out);
    if (!holds) return CNST_NO;
    *result = bits;
    return CNST_YES;
}
