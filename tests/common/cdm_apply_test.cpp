// Fields that follow the document-type block.
#include "common/cdm_apply.h"
#include "common/ddm_field.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Writes a WORD at a byte offset into the record; memcpy writes it whatever the offset's
// alignment.
void putWord(VrmDevmode& dm, WORD at, WORD v) {
    std::memcpy(reinterpret_cast<BYTE*>(&dm) + at, &v, 2);
}

// The block's resolution goes into both dmPrintQuality and dmYResolution; they are compared as
// WORD since 0xFFFF reads back as -1 in the signed fields.
TEST(CdmApply, ResolutionFillsBothHalvesFromTheBlock) {
    VrmDevmode dm{};
    for (WORD dpi : {600, 1200, 0xFFFF}) {
        putWord(dm, CDM_DT_RESOLUTION_AT, dpi);
        ASSERT_TRUE(cdmDtResotoPQReso(&dm, nullptr));
        EXPECT_EQ(WORD(dm.dm.dmPrintQuality), dpi);
        EXPECT_EQ(WORD(dm.dm.dmYResolution), dpi);
    }
    EXPECT_FALSE(cdmDtResotoPQReso(nullptr, nullptr));
}

// Only mode 1 gives method 2; 0x0101 gives 1, so the whole word is compared, not just its low
// byte.
TEST(CdmApply, IcmMethodIsSystemOnlyForModeOne) {
    VrmDevmode dm{};
    const struct {
        WORD mode;
        DWORD method;
    } cases[] = {{0, 1}, {1, 2}, {2, 1}, {0x0101, 1}};
    for (const auto& c : cases) {
        putWord(dm, CDM_DT_ICMMODE_AT, c.mode);
        ASSERT_TRUE(cdmIcmModeToIcmMethod(&dm, nullptr));
        EXPECT_EQ(dm.dm.dmICMMethod, c.method) << c.mode;
    }
    EXPECT_FALSE(cdmIcmModeToIcmMethod(nullptr, nullptr));
}

} // namespace
