// Whole-record helpers: the private part, the engine-switch defaults and the
// terminators forced into records from outside.
#include "common/ddm_field.h"
#include "common/devmode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

// The private part starts at byte 220, and 1852 extra bytes make up the rest of the record. A null
// record gives a null address.
TEST(DevmodeLayout, PrivatePart) {
    VrmDevmode dm{};
    EXPECT_EQ(cdm_GetPrivateDataAddr(&dm), reinterpret_cast<BYTE*>(&dm) + 220);
    EXPECT_EQ(cdm_GetPrivateDataAddr(static_cast<VrmDevmode*>(nullptr)), nullptr);
    EXPECT_EQ(cdm_GetExtraSize(), 1852u);
    EXPECT_EQ(220 + cdm_GetExtraSize(), sizeof(VrmDevmode));
}

// On a record filled with 0xEE, SetDefaultDebugExtra writes exactly bytes 2000 to 2007
// (ExtraField, then DebugField) and nothing else. Each of ids 448 to 511 is then read back, and
// only the listed switches may read 1. The call with null must simply return.
TEST(DevmodeLayout, EngineSwitchDefaults) {
    VrmDevmode dm;
    std::memset(&dm, 0xEE, sizeof dm);
    SetDefaultDebugExtra(&dm);
    const BYTE* raw = reinterpret_cast<const BYTE*>(&dm);
    const BYTE extra[4] = {0x31, 0x50, 0x03, 0x71}, debug[4] = {0x0B, 0, 0, 0};
    EXPECT_EQ(std::memcmp(raw + 2000, extra, 4), 0);
    EXPECT_EQ(std::memcmp(raw + 2004, debug, 4), 0);
    for (size_t i = 0; i < sizeof dm; ++i) {
        if (i < 2000 || i >= 2008) {
            ASSERT_EQ(raw[i], 0xEE) << i;
        }
    }
    // Bit by bit, as the switch table gives the defaults.
    const std::map<DDMID, DWORD> on = {
        {EXTRA_HP_COMPATIBLE, 1},
        {EXTRA_CP_REGION32, 1},
        {EXTRA_CLIP_REGION_EXPANSION, 1},
        {EXTRA_RLE_COMPRESS, 1},
        {EXTRA_BITMAP_ROTATION, 1},
        {EXTRA_RESOLUTION_CONVERSION, 1},
        {EXTRA_NO_RESCONV_WITH_CLIPRGN, 1},
        {EXTRA_DLUT_RGB, 1},
        {EXTRA_DMCOLOR_BY_APPLICATION, 1},
        {EXTRA_RESCONV_FIX_RATE, 1},
        {EXTRA_COLOR_JUDGMENT, 1},
        {DEBUG_EXT_DEVICE_CAPS, 1},
        {DEBUG_CLIP_IN_PATH, 1},
        {DEBUG_DELTAROW_COMPRESS, 1},
    };
    for (DDMID id = 448; id <= 511; ++id) {
        WORD type;
        DWORD size;
        CdmValue v{};
        ASSERT_EQ(ddm_GetValue(id, &dm, nullptr, &type, &size, &v), DDM_OK);
        EXPECT_EQ(v.dw, on.count(id) ? 1u : 0u) << id;
    }
    // Two names pinned to their ids, covering the last ExtraField bit and a DebugField bit.
    EXPECT_EQ(EXTRA_TRANSPARENT_STAMP_ROP, 479);
    EXPECT_EQ(DEBUG_FONT_HEADER_SPACING, 485);
    SetDefaultDebugExtra(nullptr);
}

// Text fields as (offset, capacity, character width).
struct TextField {
    // Offset and capacity are in bytes; unit is the character width, 2 or 1.
    size_t off, cap, unit;
};

std::vector<TextField> devmodeTexts() {
    return {{offsetof(VrmDevmode, dm.dmDeviceName), 64, 2},
            {offsetof(VrmDevmode, dm.dmFormName), 64, 2},
            {offsetof(VrmDevmode, modelName), 64, 2},
            {offsetof(VrmDevmode, monitorProfile), 258, 2},
            {offsetof(VrmDevmode, imageProfile), 258, 2},
            {offsetof(VrmDevmode, wmText), 130, 2},
            {offsetof(VrmDevmode, wmFaceName), 128, 2},
            {offsetof(VrmDevmode, uwmText), 130, 2},
            {offsetof(VrmDevmode, uwmFaceName), 128, 2},
            {offsetof(VrmDevmode, jobClientId), 49, 1}};
}

// The five user paper names are 30-byte texts, one after another.
std::vector<TextField> printerDataTexts() {
    std::vector<TextField> t = {{offsetof(PrinterDataBlock, userName), 66, 2},
                                {offsetof(PrinterDataBlock, hostName), 66, 2},
                                {offsetof(PrinterDataBlock, bannerTitle), 66, 2}};
    for (size_t i = 0; i < 5; ++i)
        t.push_back({offsetof(PrinterDataBlock, userPaperName) + 30 * i, 30, 2});
    return t;
}

// Every byte must still be 0xFF except the last character of each text (its last unit bytes),
// which must be zero. For example, jobClientId loses byte 48 only.
void expectOnlyLastCharactersCleared(const BYTE* after, size_t n,
                                     const std::vector<TextField>& texts) {
    std::vector<bool> cleared(n, false);
    for (const TextField& t : texts)
        for (size_t i = t.off + t.cap - t.unit; i < t.off + t.cap; ++i)
            cleared[i] = true;
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(after[i], cleared[i] ? 0x00 : 0xFF) << i;
}

// Filling with 0xFF leaves no text terminated. After sanitising, the 258-byte imageProfile reads
// at full width, and the job-client id holds 48 characters before its forced terminator.
TEST(DevmodeSanitize, ForcesATerminatorIntoEveryText) {
    VrmDevmode dm;
    PrinterDataBlock pd;
    std::memset(&dm, 0xFF, sizeof dm);
    std::memset(&pd, 0xFF, sizeof pd);
    cdm_SanitizeDevmode(&dm);
    cdm_SanitizePrinterData(&pd);
    expectOnlyLastCharactersCleared(reinterpret_cast<BYTE*>(&dm), sizeof dm, devmodeTexts());
    expectOnlyLastCharactersCleared(reinterpret_cast<BYTE*>(&pd), sizeof pd, printerDataTexts());
    // Every text now reads within its field.
    WORD type;
    DWORD size;
    CdmValue v{};
    ASSERT_EQ(ddm_GetValue(314, &dm, &pd, &type, &size, &v), DDM_OK);
    EXPECT_EQ(size, 258u);
    ASSERT_EQ(ddm_GetValue(357, &dm, &pd, &type, &size, &v), DDM_OK);
    EXPECT_EQ(size, 49u);
    EXPECT_EQ(std::strlen(static_cast<const char*>(v.str)), 48u);
    cdm_SanitizeDevmode(nullptr);
    cdm_SanitizePrinterData(nullptr);
}

// uwmText gets 64 characters plus terminator, exactly its 130 bytes. Sanitising must leave both
// already-terminated texts, and every other byte, unchanged.
TEST(DevmodeSanitize, LeavesTerminatedTextsAlone) {
    VrmDevmode dm{};
    CdmValue cell{};
    cell.str = u"Office";
    ASSERT_TRUE(cdm_SetValue(1, &dm, nullptr, 0xFFFFFFFFu, CDM_TYPE_STRING, &cell));
    std::u16string full(64, u'w');
    cell.str = full.c_str();
    ASSERT_TRUE(cdm_SetValue(372, &dm, nullptr, 0xFFFFFFFFu, CDM_TYPE_STRING, &cell));
    VrmDevmode copy = dm;
    cdm_SanitizeDevmode(&copy);
    EXPECT_EQ(std::memcmp(&copy, &dm, sizeof dm), 0);
}

} // namespace
