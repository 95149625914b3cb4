// Merging application DEVMODEs of every size into the driver's record: which
// public fields are taken by dmFields, when the private part is taken, texts
// that are not terminated, and the public check that repairs the result.
// Inputs live in buffers of exactly their size, so a read past one shows.
#include "cdm_printer_fixture.h"

#include "common/cdm_apply.h"
#include "common/cdm_merge.h"
#include "common/ddm_field.h"
#include "common/dtf_presets.h"
#include "common/textconv.h"

#include <cstring>
#include <vector>

namespace {

using cx::text;

class Merge : public cx::PrinterTest {
  protected:
    void SetUp() override {
        cx::PrinterTest::SetUp();
        defaults(current, pd);
    }
    // An input of `size` public bytes and `extra` private ones, taken from
    // `from` (a driver record) as far as it reaches.
    std::vector<BYTE> input(const VrmDevmode& from, WORD size, WORD extra) {
        std::vector<BYTE> b(size + extra, 0);
        std::memcpy(b.data(), &from, std::min<size_t>(b.size(), sizeof from));
        auto* dm = reinterpret_cast<DEVMODEW*>(b.data());
        if (size >= 72) {
            dm->dmSize = size;
            dm->dmDriverExtra = extra;
        }
        return b;
    }
    int merge(std::vector<BYTE>& in, WORD flags) {
        return cdm_ModifyDevmode(h, &current, reinterpret_cast<const DEVMODEW*>(in.data()), &pd,
                                 printer, flags);
    }
    VrmDevmode current;
    PrinterDataBlock pd;
};

// An application's values for every public field, each different from the
// default record's.
VrmDevmode applicationValues(const VrmDevmode& base) {
    VrmDevmode a = base;
    a.dm.dmOrientation = 2;
    a.dm.dmPaperSize = 5;
    a.dm.dmPaperLength = 3556;
    a.dm.dmPaperWidth = 2159;
    a.dm.dmScale = 50;
    a.dm.dmCopies = 7;
    a.dm.dmDefaultSource = 4;
    a.dm.dmPrintQuality = 1200;
    a.dm.dmColor = 2;
    a.dm.dmDuplex = 2;
    a.dm.dmYResolution = 1200;
    a.dm.dmTTOption = 1;
    a.dm.dmCollate = 1;
    CopyStringW(a.dm.dmFormName, u"Legal", 32);
    a.dm.dmICMMethod = 3;
    a.dm.dmMediaType = 9;
    return a;
}

// Which fields each dmFields bit takes, with flag 1 alone.
TEST_F(Merge, PublicFieldsAreTakenByDmFields) {
    const VrmDevmode app = applicationValues(current);
    struct Case {
        DWORD bit;
        DDMID ids[2];
    } cases[] = {
        {DM_ORIENTATION, {7}},     {DM_PAPERSIZE, {8}},
        {DM_PAPERWIDTH, {9, 10}},                  // one of the two bits takes both sides
        {DM_PAPERLENGTH, {9, 10}}, {DM_SCALE, {}}, // never taken
        {DM_COPIES, {12}},         {DM_DEFAULTSOURCE, {13}},
        {DM_PRINTQUALITY, {20}},   {DM_COLOR, {15}},
        {DM_DUPLEX, {16}},         {DM_YRESOLUTION, {21}},
        {DM_TTOPTION, {17}},       {DM_COLLATE, {18}},
        {DM_FORMNAME, {19}},       {DM_ICMMETHOD, {}},
        {DM_MEDIATYPE, {}},
    };
    const DDMID every[] = {7, 8, 9, 10, 11, 12, 13, 20, 15, 16, 21, 17, 18, 19, 22, 24};
    for (WORD size : {WORD(188), WORD(220), WORD(220 + 1852)}) {
        for (const Case& c : cases) {
            VrmDevmode before;
            defaults(before, pd);
            current = before;
            VrmDevmode a = app;
            a.dm.dmFields = c.bit;
            auto in = size > 220 ? input(a, 220, 1852) : input(a, size, 0);
            ASSERT_EQ(merge(in, CDM_MODIFY_PUBLIC), 1) << size << " " << c.bit;
            for (DDMID id : every) {
                bool taken = id == c.ids[0] || id == c.ids[1];
                bool beyond = size == 188 && id >= 22; // past the end of a 3.51 record
                CdmValue want{}, got{};
                WORD t1, t2;
                DWORD s1, s2;
                ddm_GetValue(id, (taken && !beyond) ? &a : &before, &pd, &t1, &s1, &want);
                ddm_GetValue(id, &current, &pd, &t2, &s2, &got);
                EXPECT_EQ(cdmCompare(t1, &want, &got), 0)
                    << "size " << size << " bit " << c.bit << " id " << id;
            }
            DWORD bits =
                c.bit & (DM_PAPERWIDTH | DM_PAPERLENGTH) ? DM_PAPERWIDTH | DM_PAPERLENGTH : c.bit;
            // The paper is one choice: naming it one way drops the others.
            const DWORD paper = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME;
            DWORD kept = bits & paper ? before.dm.dmFields & ~paper : before.dm.dmFields;
            if (c.ids[0]) {
                EXPECT_EQ(current.dm.dmFields, kept | bits) << size << " " << c.bit;
            }
        }
    }
}

TEST_F(Merge, PrivatePartOnlyFromOneOfOurRecords) {
    VrmDevmode ours = current;
    ours.nupCode = 4;
    ours.dm.dmFields = 0;
    struct Case {
        const char* what;
        WORD size, extra;
        size_t offset; // a word changed in the input, 0 for none
        WORD value;
        bool taken;
    } cases[] = {
        {"full record", 220, 1852, 0, 0, true},
        {"dmSize 2072", 2072, 1852, 0, 0, true},
        {"structure version not compared", 220, 1852, 220, 0x0300, true},
        {"driver version 0x1000", 220, 1852, 66, 0x1000, false},
        {"private driver version 0x1000", 220, 1852, 222, 0x1000, false},
        {"another driver's private size", 220, 1000, 0, 0, false},
        {"public record only", 220, 0, 0, 0, false},
        {"3.51 record", 188, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        VrmDevmode fresh;
        defaults(fresh, pd);
        current = fresh;
        auto in = input(ours, c.size, c.extra);
        if (c.offset) std::memcpy(&in[c.offset], &c.value, 2);
        ASSERT_EQ(merge(in, 15), 1) << c.what;
        EXPECT_EQ(current.nupCode, c.taken ? 4 : fresh.nupCode) << c.what;
        EXPECT_EQ(current.dm.dmDriverVersion, 0x1001) << c.what;
    }
}

TEST_F(Merge, TextsThatAreNotTerminatedAreCut) {
    VrmDevmode ours = current;
    ours.dm.dmFields = DM_FORMNAME;
    for (WCHAR& ch : ours.dm.dmFormName)
        ch = u'F';
    for (WCHAR& ch : ours.wmText)
        ch = u'W';
    auto in = input(ours, 220, 1852);
    ASSERT_EQ(merge(in, CDM_MODIFY_PUBLIC | CDM_MODIFY_PRIVATE), 1);
    EXPECT_EQ(text(current.dm.dmFormName), std::string(31, 'F'));
    EXPECT_EQ(text(current.wmText), std::string(64, 'W'));

    // The same from a public record of an application.
    auto pub = input(ours, 220, 0);
    ASSERT_EQ(merge(pub, CDM_MODIFY_PUBLIC), 1);
    EXPECT_EQ(text(current.dm.dmFormName), std::string(31, 'F'));
}

TEST_F(Merge, ThePublicCheckRepairsWhatTheDeviceCannotDo) {
    VrmDevmode a = current;
    a.dm.dmFields = DM_COPIES | DM_ORIENTATION | DM_DUPLEX | DM_TTOPTION | DM_COLOR | DM_COLLATE |
                    DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION;
    a.dm.dmCopies = 1000; // the model prints 999 at most
    a.dm.dmOrientation = 5;
    a.dm.dmDuplex = 3;   // fine
    a.dm.dmTTOption = 2; // neither bitmap nor substitution
    a.dm.dmColor = 2;    // an application may ask for colour
    a.dm.dmCollate = 1;
    a.dm.dmPaperSize = 5;
    a.dm.dmPrintQuality = 300; // the document-type block decides
    a.dm.dmYResolution = 300;
    auto in = input(a, 220, 0);
    ASSERT_EQ(merge(in, 15), 1);
    EXPECT_EQ(current.dm.dmCopies, 1);
    EXPECT_EQ(current.dm.dmOrientation, 1);
    EXPECT_EQ(current.dm.dmDuplex, 3);
    EXPECT_EQ(current.dm.dmTTOption, 3);
    EXPECT_EQ(current.fontSubstitution, 1) << "329 follows dmTTOption";
    EXPECT_EQ(current.dm.dmColor, 2);
    EXPECT_EQ(current.collate, 1) << "334 follows the collate Boolean";
    EXPECT_EQ(text(current.dm.dmFormName), "Legal");
    EXPECT_EQ(current.dm.dmPaperLength, 3556);
    EXPECT_EQ(current.dm.dmPrintQuality, 600);
    EXPECT_EQ(current.dm.dmYResolution, 600);
    EXPECT_EQ(current.dm.dmICMMethod, 1u);

    // Without the application-colour switch dmColor follows the device,
    // which prints in colour.
    current.ExtraField &= ~(1u << (EXTRA_DMCOLOR_BY_APPLICATION - 448));
    a.dm.dmColor = 1;
    a.dm.dmCollate = 2; // not DMCOLLATE_TRUE: arrives as 0
    in = input(a, 220, 0);
    ASSERT_EQ(merge(in, CDM_MODIFY_PUBLIC | CDM_MODIFY_CHECK), 1);
    EXPECT_EQ(current.dm.dmColor, 2);
    EXPECT_EQ(current.dm.dmCollate, 0);
    EXPECT_EQ(current.collate, 0);
    // With it, only values that are no colour setting at all are reset.
    current.ExtraField |= 1u << (EXTRA_DMCOLOR_BY_APPLICATION - 448);
    a.dm.dmColor = 3;
    in = input(a, 220, 0);
    ASSERT_EQ(merge(in, 15), 1);
    EXPECT_EQ(current.dm.dmColor, 2);
}

// The zoom percentage reaches the page transform: a value outside the range
// that the device data gives goes back to its default; without a range the
// value stays as it was.
TEST_F(Merge, TheZoomPercentageOutsideItsRangeIsReset) {
    nlohmann::json model = cx::defaultModel();
    auto& options = model["documentOptions"];
    for (auto it = options.begin(); it != options.end();)
        it = (*it)["id"] == DDMID_SCALE_PERCENT ? options.erase(it) : it + 1;
    options.push_back(nlohmann::json::parse(R"({"id": 332, "name": "Scale", "method": 3,
        "default": 3, "items": [{"name": "Min", "type": 6, "value": 25},
        {"name": "Max", "type": 6, "value": 400}, {"name": "Default", "type": 6, "value": 100}]})"));
    reinstall(model);
    defaults(current, pd);

    auto scaleOf = [](const VrmDevmode& dm) {
        WORD type = 0;
        DWORD size = 0;
        CdmValue v{};
        EXPECT_EQ(ddm_GetValue(DDMID_SCALE_PERCENT, &dm, nullptr, &type, &size, &v), DDM_OK);
        return cdmDmConvertDWORD(type, cdmSetValueData(type, &v));
    };
    ASSERT_EQ(scaleOf(current), 100u);
    const struct {
        WORD asked;
        DWORD kept;
    } cases[] = {{0, 100}, {65535, 100}, {24, 100}, {401, 100}, {25, 25}, {400, 400}, {150, 150}};
    for (const auto& c : cases) {
        VrmDevmode a = current;
        a.fixedZoom = 1;
        WORD v = c.asked;
        ASSERT_EQ(ddm_SetValue(DDMID_SCALE_PERCENT, &a, nullptr, CDM_TYPE_WORD, 2, &v), DDM_OK);
        auto in = input(a, 220, 1852);
        ASSERT_EQ(merge(in, 15), 1) << c.asked;
        EXPECT_EQ(scaleOf(current), c.kept) << c.asked;
    }

    // A model without a range for it leaves the value alone.
    options.erase(options.end() - 1);
    reinstall(model);
    defaults(current, pd);
    VrmDevmode a = current;
    WORD v = 7;
    ASSERT_EQ(ddm_SetValue(DDMID_SCALE_PERCENT, &a, nullptr, CDM_TYPE_WORD, 2, &v), DDM_OK);
    auto in = input(a, 220, 1852);
    ASSERT_EQ(merge(in, 15), 1);
    EXPECT_EQ(scaleOf(current), 7u);
}

TEST_F(Merge, ResolutionAndColourMatchingFollowThePreset) {
    // A block that asks for 1200 dpi and system colour matching.
    current.docTypeBlock[4] = 0xB0; // 1200 at DEVMODE 1100
    current.docTypeBlock[5] = 0x04;
    current.docTypeBlock[16] = 1; // colour-matching mode at 1112
    VrmDevmode a = current;
    a.dm.dmFields = 0;
    auto in = input(a, 220, 0);
    ASSERT_EQ(merge(in, 15), 1);
    EXPECT_EQ(current.dm.dmPrintQuality, 1200);
    EXPECT_EQ(current.dm.dmYResolution, 1200);
    EXPECT_EQ(current.dm.dmICMMethod, 2u);
}

TEST_F(Merge, Refusals) {
    VrmDevmode a = current;
    auto in = input(a, 220, 0);
    EXPECT_EQ(cdm_ModifyDevmode(h, &current, nullptr, &pd, printer, 15), 0);
    EXPECT_EQ(cdm_ModifyDevmode(h, nullptr, (const DEVMODEW*)in.data(), &pd, printer, 15), 0);
    VrmDevmode broken = current;
    broken.driverVersion = 0x1000;
    EXPECT_EQ(cdm_ModifyDevmode(h, &broken, (const DEVMODEW*)in.data(), &pd, printer, 15), 0);

    // Records too short to hold their own header merge nothing.
    for (WORD size : {WORD(0), WORD(40), WORD(74)}) {
        VrmDevmode before = current;
        std::vector<BYTE> tiny(std::max<size_t>(size, 72), 0xFF);
        reinterpret_cast<DEVMODEW*>(tiny.data())->dmSize = size;
        reinterpret_cast<DEVMODEW*>(tiny.data())->dmDriverExtra = 0;
        ASSERT_EQ(merge(tiny, CDM_MODIFY_PUBLIC | CDM_MODIFY_PRIVATE), 1) << size;
        if (size < 72) {
            EXPECT_EQ(std::memcmp(&before, &current, sizeof before), 0) << size;
        }
    }
}

TEST_F(Merge, ApplyConversions) {
    struct TT {
        SHORT ttOption;
        WORD subst, expect;
    } tt[] = {{1, 1, 0}, {1, 255, 0}, {3, 255, 255}, {3, 0, 1}, {2, 7, 1}};
    for (const TT& c : tt) {
        current.dm.dmTTOption = c.ttOption;
        current.fontSubstitution = c.subst;
        ASSERT_TRUE(cdmTTOptionToFontType(&current, &pd, 17));
        EXPECT_EQ(current.fontSubstitution, c.expect) << c.ttOption << " " << c.subst;
    }
    for (WORD subst : {WORD(0), WORD(1), WORD(255)}) {
        current.fontSubstitution = subst;
        ASSERT_TRUE(cdmTTOptionToFontType(&current, &pd, 329));
        EXPECT_EQ(current.dm.dmTTOption, subst ? 3 : 1);
    }
    EXPECT_FALSE(cdmTTOptionToFontType(&current, &pd, 18));

    for (LONG v : {0, 1, 2}) {
        current.collate = v;
        ASSERT_TRUE(cdmCollateToPrivateCollate(&current, &pd, 334));
        EXPECT_EQ(current.dm.dmCollate, v == 1 ? 1 : 0);
        current.dm.dmCollate = SHORT(v);
        ASSERT_TRUE(cdmCollateToPrivateCollate(&current, &pd, 18));
        EXPECT_EQ(current.collate, v == 1 ? 1 : 0);
    }

    // Adjustments: with each object separately, groups 1..3 give 1, 2, 4;
    // otherwise only the group for all objects counts, as 7.
    struct Adjust {
        LONG each;
        DDMID set;
        DWORD expect;
    } adjust[] = {{1, 281, 1}, {1, 392, 1}, {1, 286, 2}, {1, 394, 4}, {1, 284, 0},
                  {0, 284, 7}, {0, 395, 7}, {0, 281, 0}, {1, 0, 0}};
    for (const Adjust& c : adjust) {
        VrmDevmode dm = current;
        std::memset(dm.objectAdjust, 0, sizeof dm.objectAdjust);
        dm.adjustEachObject = c.each;
        SHORT v = -5;
        if (c.set) {
            ASSERT_TRUE(cdm_SetValue(c.set, &dm, &pd, 2, CDM_TYPE_SHORT, &v));
        }
        ASSERT_TRUE(cdmAdjustObjectSet(&dm, &pd));
        EXPECT_EQ(dm.adjustObject, c.expect) << c.each << " " << c.set;
    }
    VrmDevmode dm = current;
    std::memset(dm.objectAdjust, 0, sizeof dm.objectAdjust);
    dm.adjustEachObject = 1;
    SHORT one = 1;
    for (DDMID id : {281, 286, 291})
        cdm_SetValue(id, &dm, &pd, 2, CDM_TYPE_SHORT, &one);
    ASSERT_TRUE(cdmAdjustObjectSet(&dm, &pd));
    EXPECT_EQ(dm.adjustObject, 7u);

    current.inputTray = 258;
    current.dm.dmDefaultSource = 15;
    ASSERT_TRUE(cdmInputBinToDefaultSource(&current, &pd));
    EXPECT_EQ(current.dm.dmDefaultSource, 15);
    current.inputTray = 4;
    ASSERT_TRUE(cdmInputBinToDefaultSource(&current, &pd));
    EXPECT_EQ(current.dm.dmDefaultSource, 4);
    EXPECT_FALSE(cdmInputBinToDefaultSource(nullptr, &pd));
}

} // namespace
