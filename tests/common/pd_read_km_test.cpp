// The kernel-mode build reads printer data through the engine's printer
// service and the model through the engine's device, in pool memory only.
#include "km_device_fixture.h"

#include "common/cddd.h"
#include "common/cmn_platform.h"
#include "common/pd_printerdata.h"
#include "common/ttsb_subst.h"
#include "win/win32k.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The model has a Courier font and a font substitution option. The printer is opened with every
// right so storeBlob can write printer data directly.
class KernelPrinterData : public KernelDevice {
  protected:
    KernelPrinterData()
        : KernelDevice(
              R"({"main":{"file":"KSUB.DDD","version":"QOVA DEVICE DATA:1.0.7","model":"K"},
 "printer":{"maxCopies":9,"color":2,"customPaperPrefix":"K"},
 "fonts":[{"id":3,"name":"Courier","faces":["Courier New"]}],
 "documentOptions":[{"id":32772,"name":"Font substitution","method":2,"default":1,
   "items":[{"name":"Courier","ref":[11,3],"type":6,"value":1}]}]})",
              PRINTER_ALL_ACCESS) {}
    // The chunked layout written by hand, as the user-mode writer leaves it.
    void storeBlob(DWORD index, const std::vector<BYTE>& blob, DWORD generation = 0) {
        // Splits the blob into 768-byte chunks numbered from 1 and writes them as type 3,
        // REG_BINARY. The size value is then written as type 4, REG_DWORD, carrying
        // PD_SIZE_GENERATION for generation 1. SetPrinterDataW answers 0 on success.
        for (size_t done = 0, n = 1; done < blob.size(); ++n) {
            size_t part = std::min<size_t>(768, blob.size() - done);
            WCHAR name[PD_CHUNK_NAME_CHARS];
            pd_ChunkName(name, index, generation, (DWORD)n);
            ASSERT_EQ(SetPrinterDataW(printer, name, 3, (LPBYTE)blob.data() + done, (DWORD)part),
                      0u);
            done += part;
        }
        DWORD size = (DWORD)blob.size() | (generation ? PD_SIZE_GENERATION : 0);
        ASSERT_EQ(
            SetPrinterDataW(printer, (LPWSTR)printerRegInfo[index].sizeName, 4, (LPBYTE)&size, 4),
            0u);
    }
};

TEST_F(KernelPrinterData, ReadsTheBlock) {
    PrinterDataBlock back;
    // Nothing is stored yet, so the first read fails.
    EXPECT_EQ(pd_GetPrinterData(printer, &back, nullptr), 0);
    std::vector<BYTE> blob(1204);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = (BYTE)(i % 7 + 1);
    // Either generation, as the size value names it.
    for (DWORD generation : {0u, 1u}) {
        // Each pass raises every byte, so the generation 1 blob differs from the generation 0 one
        // and a stale read would show.
        for (BYTE& b : blob)
            ++b;
        storeBlob(PD_REG_PRINTERDATA, blob, generation);
        ASSERT_EQ(pd_GetPrinterData(printer, &back, nullptr), 1);
        PrinterDataBlock expect;
        std::memcpy(&expect, blob.data(), sizeof expect);
        cdm_SanitizePrinterData(&expect);
        EXPECT_EQ(std::memcmp(&back, &expect, sizeof back), 0) << generation;
    }
}

TEST_F(KernelPrinterData, TheSubstitutionTableComesFromPrinterDataOrTheEnginesModel) {
    // With no stored table, it is built from the engine device's model: 21 characters, "Courier
    // New" and "Courier", each ending in a zero, plus a closing zero.
    WCHAR* t = ttsb_CurrentTrueTypeSubstTable(printer, 0, device);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::u16string(t, 21), std::u16string(u"Courier New\0Courier\0\0", 21));
    ttsb_FreeTrueTypeSubstTable(t);
    // Without an engine device and with nothing stored, there is no table.
    EXPECT_EQ(ttsb_CurrentTrueTypeSubstTable(printer, 0, nullptr), nullptr) << "no engine device";

    std::u16string stored(u"Arial\0Swiss\0\0", 13);
    std::vector<BYTE> blob(stored.size() * 2);
    std::memcpy(blob.data(), stored.data(), blob.size());
    // Once stored as printer data, the table is returned exactly as stored, instead of the one
    // built from the model.
    storeBlob(PD_REG_FONTSUBTABLE, blob);
    t = ttsb_CurrentTrueTypeSubstTable(printer, 0, device);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::u16string(t, 13), stored);
    ttsb_FreeTrueTypeSubstTable(t);
}

} // namespace
