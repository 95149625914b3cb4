// Default records: what the default build writes for the shipped model, the
// document-type block from a preset file or the built-in defaults, failures
// of the build, and the test that a DEVMODE is ours.
#include "cdm_printer_fixture.h"

#include "common/cdm_fields.h"
#include "common/ddm_field.h"
#include "common/dtf_presets.h"

#include <cstring>
#include <filesystem>
#include <vector>
#include "standin/kernel32.h"

namespace {

using cx::text;

template <typename T> T at(const void* record, size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const BYTE*>(record) + offset, sizeof v);
    return v;
}

bool zero(const void* record, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (static_cast<const BYTE*>(record)[i]) return false;
    return true;
}

// A preset file as the preset tool writes it: plain header, CRC over the
// plain body, the body chained from the seed.
void writePreset(const std::string& path, WORD resolution, WORD icmMode) {
    std::vector<BYTE> image(DTF_FILE_SIZE, 0);
    std::memcpy(image.data(), DTF_SIGNATURE, 4);
    WORD length = DTF_FILE_SIZE;
    std::memcpy(&image[4], &length, 2);
    std::memcpy(&image[8], "Photo", 5);
    // File byte 178 is DEVMODE byte 1096.
    std::memcpy(&image[178 + (1100 - 1096)], &resolution, 2);
    std::memcpy(&image[178 + (1112 - 1096)], &icmMode, 2);
    WORD crc = CalcCRC(image.data());
    std::memcpy(&image[6], &crc, 2);
    BYTE chain = DTF_CHAIN_SEED;
    for (size_t i = 6; i < image.size(); ++i)
        chain = image[i] = BYTE(image[i] ^ chain);
    qt::writeFile(path, image);
}

class Defaults : public cx::PrinterTest {};

TEST_F(Defaults, TheShippedModelGivesAValidRecord) {
    VrmDevmode dm;
    PrinterDataBlock pd;
    std::memset(&dm, 0xAB, sizeof dm); // every byte must be written or zeroed
    std::memset(&pd, 0xAB, sizeof pd);
    ASSERT_EQ(cdm_SetDefaultDevmode(h, &dm, &pd, u"A printer name longer than thirty-one chars"),
              1);
    EXPECT_EQ(cdm_IsDevmode(h, &dm, &pd), 1);

    // Fixed numbers at their offsets.
    EXPECT_EQ(at<WORD>(&dm, 64), 0x0401);
    EXPECT_EQ(at<WORD>(&dm, 66), 0x1001);
    EXPECT_EQ(at<WORD>(&dm, 68), 220);
    EXPECT_EQ(at<WORD>(&dm, 70), 1852);
    EXPECT_EQ(at<WORD>(&dm, 220), 0x0301);
    EXPECT_EQ(at<WORD>(&dm, 222), 0x1001);
    EXPECT_EQ(at<WORD>(&dm, 288), 0x0818);
    EXPECT_EQ(at<DWORD>(&dm, 2000), 0x71035031u);
    EXPECT_EQ(at<DWORD>(&dm, 2004), 0x0000000Bu);
    EXPECT_EQ(at<WORD>(&pd, 0), 1204);
    EXPECT_EQ(at<WORD>(&pd, 2), 0x0301);
    EXPECT_EQ(at<WORD>(&pd, 4), 0x1001);

    // Reserved regions stay zero.
    const std::pair<size_t, size_t> dmReserved[] = {
        {166, 188}, {204, 220}, {290, 292},   {302, 304},   {310, 312},
        {322, 324}, {986, 988}, {1994, 1996}, {2012, 2016}, {2065, 2072}};
    for (auto [from, to] : dmReserved)
        EXPECT_TRUE(zero(&dm, from, to)) << "DEVMODE " << from;
    const std::pair<size_t, size_t> pdReserved[] = {
        {6, 8}, {12, 16}, {86, 554}, {620, 880}, {894, 900}, {1154, 1156}, {1198, 1204}};
    for (auto [from, to] : pdReserved)
        EXPECT_TRUE(zero(&pd, from, to)) << "printer data " << from;

    // What the model gives.
    EXPECT_EQ(text(dm.dm.dmDeviceName), "A printer name longer than thir");
    EXPECT_EQ(text(dm.modelName), "Qova Color XL 2000");
    EXPECT_EQ(dm.dm.dmPaperSize, 9);
    EXPECT_EQ(text(dm.dm.dmFormName), "A4");
    EXPECT_EQ(dm.dm.dmPaperWidth, 2100);
    EXPECT_EQ(dm.dm.dmPaperLength, 2970);
    EXPECT_EQ(dm.dm.dmColor, 2);    // a colour printer
    EXPECT_EQ(dm.dm.dmTTOption, 3); // the model substitutes printer fonts
    EXPECT_EQ(dm.dm.dmFields, 0x0001FF0Fu);
    EXPECT_EQ(dm.dm.dmDefaultSource, 0); // the model has no option 13
    EXPECT_EQ(text(pd.userPaperName[2]), "User Size 3");

    // Every field with a default holds it; a field without one is 0.
    for (const CdmDmDataFuncRow& row : CdmDmDataFunc) {
        WORD type = 0, gotType = 0;
        DWORD size = 0, gotSize = 0;
        CdmValue want{}, got{};
        WORD st = cdmGetDefaultData(h, row.id, &type, &size, &want);
        ASSERT_NE(st, 0) << row.id;
        ASSERT_EQ(ddm_GetValue(row.id, &dm, &pd, &gotType, &gotSize, &got), DDM_OK) << row.id;
        if (row.id == 1) {
            // Asked without a device name, its default is empty.
        } else if (st == 1) {
            EXPECT_EQ(cdmCompare(type, &want, &got), 0) << row.id;
        } else {
            EXPECT_EQ(cdmDmConvertDWORD(gotType, cdmSetValueData(gotType, &got)), 0u) << row.id;
        }
        if (st == 1) cdmDmIdDefaultDataFree(row.id, &want, type);
    }
}

TEST_F(Defaults, DocumentTypeBlockFromTheFirstPresetOrBuiltIn) {
    VrmDevmode builtIn, fromFile, skipped;
    PrinterDataBlock pd;
    defaults(builtIn, pd);
    VrmDevmode expect;
    std::memset(&expect, 0, sizeof expect);
    SetDefaultDTF(&expect, nullptr);
    EXPECT_EQ(std::memcmp(builtIn.docTypeBlock, expect.docTypeBlock, DTF_BLOCK_SIZE), 0);

    // The model's own presets (whose first holds the built-in block) make
    // way for the test's.
    for (const auto& e : std::filesystem::directory_iterator(machine->driverDir()))
        if (e.path().extension() == ".dtf") std::filesystem::remove(e.path());
    // Sorted: dtf before dtx, then by name, so QVXLDT02.dtf is the first.
    writePreset(machine->driverDir() + "/QVXLDT02.dtf", 1200, 1);
    writePreset(machine->driverDir() + "/QVXLDT01.dtx", 300, 0);
    writePreset(machine->driverDir() + "/QVXLDT05.dtf", 600, 0);
    defaults(fromFile, pd);
    EXPECT_EQ(at<WORD>(&fromFile, 1100), 1200);
    EXPECT_EQ(at<WORD>(&fromFile, 1112), 1);
    EXPECT_EQ(cdm_IsDevmode(h, &fromFile, &pd), 1);

    // The renderer's build takes the built-in block whatever the directory holds.
    defaults(skipped, pd, FALSE);
    EXPECT_EQ(std::memcmp(&skipped, &builtIn, sizeof skipped), 0);

    // A preset that does not load is skipped.
    qt::writeFile(machine->driverDir() + "/QVXLDT02.dtf", std::vector<uint8_t>(460, 0x11));
    VrmDevmode next;
    defaults(next, pd);
    EXPECT_EQ(at<WORD>(&next, 1100), 600);
}

TEST_F(Defaults, BuildFailures) {
    VrmDevmode dm;
    PrinterDataBlock pd;
    EXPECT_EQ(cdm_SetDefaultDevmode(h, nullptr, &pd, u"x"), 0);
    EXPECT_EQ(cdm_SetDefaultDevmode(h, &dm, nullptr, u"x"), 0);
    EXPECT_EQ(cdm_SetDefaultDevmode(nullptr, &dm, &pd, u"x"), 0);

    // Out of memory anywhere in the walk fails it, and leaks nothing.
    int failures = 0;
    for (long n = 0; n < 400; n += 7) {
        Standin_FailGlobalAllocAfter(n);
        int r = cdm_SetDefaultDevmode(h, &dm, &pd, u"x");
        Standin_FailGlobalAllocAfter(-1);
        if (!r)
            ++failures;
        else
            EXPECT_EQ(cdm_IsDevmode(h, &dm, &pd), 1);
    }
    EXPECT_GT(failures, 0);
}

TEST_F(Defaults, ModelsMissingWhatDefaultsNeedFailTheBuild) {
    struct Case {
        const char* what;
        void (*edit)(nlohmann::json&);
    } cases[] = {
        {"no face name option",
         [](nlohmann::json& m) {
             auto& o = m["documentOptions"];
             for (size_t i = 0; i < o.size(); ++i)
                 if (o[i]["id"] == 360) o.erase(i);
         }},
        {"no printer colour", [](nlohmann::json& m) { m["printer"]["color"] = 0; }},
    };
    for (const Case& c : cases) {
        nlohmann::json m = cx::defaultModel();
        c.edit(m);
        reinstall(m);
        VrmDevmode dm;
        PrinterDataBlock pd;
        EXPECT_EQ(cdm_SetDefaultDevmode(h, &dm, &pd, u"x"), 0) << c.what;
    }
}

TEST_F(Defaults, ADefaultChoiceWithoutValueLeavesTheFieldZero) {
    nlohmann::json m = cx::defaultModel();
    for (auto& o : m["documentOptions"])
        if (o["id"] == 265)
            o["items"] = nlohmann::json::parse(R"([{"name": "No value", "type": 6}])");
    reinstall(m);
    VrmDevmode dm;
    PrinterDataBlock pd;
    std::memset(&dm, 0xAB, sizeof dm);
    ASSERT_EQ(cdm_SetDefaultDevmode(h, &dm, &pd, u"x"), 1);
    EXPECT_EQ(dm.outputBin, 0);
    EXPECT_EQ(dm.inputTray, 7); // the rest of the walk went on
}

TEST_F(Defaults, IsDevmodeChecksVersionsAndSizes) {
    VrmDevmode base;
    PrinterDataBlock pd;
    defaults(base, pd);
    struct Case {
        size_t offset;
        WORD value;
        int result;
    } cases[] = {
        {64, 0x0400, 0}, {66, 0x1000, 0},  {68, 2072, 1},    {68, 188, 0}, {70, 0, 0},
        {70, 1853, 0},   {222, 0x1000, 0}, {220, 0x0300, 1}, // the structure version is not checked
    };
    for (const Case& c : cases) {
        VrmDevmode dm = base;
        std::memcpy(reinterpret_cast<BYTE*>(&dm) + c.offset, &c.value, 2);
        EXPECT_EQ(cdm_IsDevmode(h, &dm, &pd), c.result) << c.offset << " " << c.value;
    }
    EXPECT_EQ(cdm_IsDevmode(h, nullptr, &pd), 0);
    EXPECT_EQ(cdm_IsDevmode(h, &base, nullptr), 1);
}

} // namespace
