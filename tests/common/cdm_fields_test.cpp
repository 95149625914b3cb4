// The field table: its rows in defaulting order, the default of every field
// from the shipped model and from a model without optional options, checks
// against the value lists, and the lists the callbacks describe.
#include "common/cdm_fields.h"
#include "common/cddd.h"
#include "common/ddd.h"
#include "common/ddm_field.h"
#include "common/movemem.h"

#include "ddd_fixture.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace {

// An opened model wrapped into a handle.
struct Model {
    // handle points at these two members, so a copy of a Model would keep pointing at the
    // original's files.
    DddFile main{}, linked{};
    DddHandle handle{};
    explicit Model(const std::u16string& path) {
        // A failed open is only recorded; construction goes on with the zeroed files.
        EXPECT_EQ(ddd_OpenFile((const WCHAR*)path.c_str(), 0, &main, &linked), DDD_OK);
        handle.main = &main;
        handle.linked = &linked;
    }
    // Closing in the destructor releases what the open allocated; tests that count moveable blocks
    // scope the Model so this runs before the final count.
    ~Model() { ddd_CloseFile(&main, &linked); }
    DddHandle* h() { return &handle; }
};

// The least a model needs for every default: a model name, a default paper
// with its size, a printer colour and one face name. `extra` adds options.
std::string bareModel(int color = 2, const std::string& extraOptions = "",
                      const std::string& extraTop = "") {
    // The colour is spliced into the JSON text. extraOptions is appended after the Face option
    // inside the documentOptions array, and extraTop after that array's closing bracket, so each
    // must begin with a comma. Size 1 gives the Letter paper 2159 by 2794.
    return R"({"main":{"file":"BARE.DDD","description":"bare","version":"QOVA DEVICE DATA:1.0.7",
      "model":"Bare Model"},"printer":{"maxCopies":50,"color":)" +
           std::to_string(color) + R"(,"customPaperPrefix":"Bare"},
      "sizes":[{"id":1,"lower":[2159,2794],"upper":[2159,2794]}],
      "papers":[{"id":1,"name":"Letter","size":1,"imageable":1,"margins":1}],
      "documentOptions":[
        {"id":8,"name":"Paper Size","items":[{"name":"Letter","type":5,"value":1,"ref":[10,1]}]},
        {"id":360,"name":"Face","method":6,"items":[{"name":"Mono","type":20,"value":"Mono"}]})" +
           extraOptions + "]" + extraTop + "}";
}

// Walks the table as the default build does: every default written, a
// missing device-data default leaves the field 0. Returns the ids that had
// none, or fails the test at the first real failure.
std::vector<DDMID> buildAll(DddHandle* h, VrmDevmode& dm, PrinterDataBlock& pd,
                            const WCHAR* device) {
    // Collects the ids whose default was missing, so callers can check which fields stayed 0.
    std::vector<DDMID> none;
    for (const CdmDmDataFuncRow& row : CdmDmDataFunc) {
        CdmValue v{};
        WORD type = 0, status = 0;
        DWORD size = 0;
        // A miss passes only with status CDM_DEF_NONE on a row without a descriptor; any other
        // miss is marked, and the loop goes on to the next row.
        if (!cdmGetDefaultDataInfo(h, &pd, device, &row, &v, &type, &size, &status)) {
            EXPECT_EQ(status, CDM_DEF_NONE) << "id " << row.id;
            EXPECT_EQ(row.desc, nullptr) << "id " << row.id << ": only device data may have none";
            none.push_back(row.id);
            continue;
        }
        // Every default is freed right after it is written, because text defaults come back
        // allocated; the moveable-block count in EveryFieldFromTheDefaultModel depends on this.
        EXPECT_TRUE(cdm_SetValue(row.id, &dm, &pd, size, type, &v)) << "id " << row.id;
        EXPECT_TRUE(cdmGetDefaultDataFree(&row, &v, type)) << "id " << row.id;
    }
    return none;
}

// A read error is reported, but the converted value is still returned.
DWORD num(DDMID id, const VrmDevmode& dm, const PrinterDataBlock& pd) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue v{};
    EXPECT_EQ(ddm_GetValue(id, &dm, &pd, &type, &size, &v), 0) << id;
    return cdmDmConvertDWORD(type, cdmSetValueData(type, &v));
}

// A field that is not text yields "?", so a type mismatch shows up in the comparison.
std::string text(DDMID id, const VrmDevmode& dm, const PrinterDataBlock& pd) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue v{};
    EXPECT_EQ(ddm_GetValue(id, &dm, &pd, &type, &size, &v), 0) << id;
    return type == CDM_TYPE_STRING ? qt::U8(static_cast<const WCHAR*>(v.str)) : "?";
}

long liveMoveable() {
    long n = 0;
    // Only the first counter is wanted; nullptr skips the second.
    cMoveMemGetCounters(&n, nullptr);
    return n;
}

// runs holds inclusive id ranges in table order, so {1,8},{19,19},{9,18} expands to ids 1 to 8,
// then 19, then 9 to 18, which makes row 8 id 19.
TEST(CdmFieldTable, RowsInDefaultingOrder) {
    const std::vector<std::pair<int, int>> runs = {
        {1, 8},       {19, 19},     {9, 18},      {22, 25},     {257, 258},   {336, 336},
        {260, 260},   {259, 259},   {261, 262},   {332, 332},   {334, 334},   {263, 270},
        {398, 399},   {382, 382},   {271, 271},   {273, 273},   {396, 396},   {274, 275},
        {272, 272},   {276, 277},   {333, 333},   {335, 335},   {341, 345},   {352, 352},
        {416, 423},   {397, 397},   {366, 366},   {358, 359},   {367, 367},   {355, 355},
        {360, 362},   {400, 400},   {363, 365},   {371, 371},   {404, 404},   {369, 370},
        {403, 403},   {372, 373},   {383, 383},   {356, 356},   {374, 376},   {401, 401},
        {377, 379},   {381, 381},   {405, 405},   {380, 380},   {402, 402},   {278, 279},
        {330, 330},   {281, 292},   {353, 354},   {384, 395},   {294, 310},   {311, 311},
        {315, 315},   {312, 314},   {316, 321},   {323, 326},   {329, 329},   {331, 331},
        {512, 544},   {322, 322},   {337, 337},   {1048, 1049}, {1059, 1059}, {769, 798},
        {801, 801},   {800, 800},   {1027, 1027}, {1068, 1068}, {1051, 1051}, {1067, 1067},
        {1028, 1032}, {1061, 1061}, {1063, 1063}, {1065, 1066}, {1069, 1070}, {1073, 1073},
        {1025, 1025}, {1033, 1047}, {1082, 1092}};
    std::vector<int> expected;
    for (auto [a, b] : runs)
        for (int id = a; id <= b; ++id)
            expected.push_back(id);
    // The expanded ranges must account for every row, no more and no fewer.
    ASSERT_EQ(expected.size(), size_t(CDM_FIELD_ROWS));
    for (int i = 0; i < CDM_FIELD_ROWS; ++i) {
        EXPECT_EQ(CdmDmDataFunc[i].id, expected[i]) << "row " << i;
        // Each lookup must land on its own row, so no id can appear in two rows.
        EXPECT_EQ(cdmSerchDmDataFuncTbl(CdmDmDataFunc[i].id), &CdmDmDataFunc[i]);
        // The list caches start empty in every row.
        EXPECT_EQ(CdmDmDataFunc[i].listHandle, nullptr);
        EXPECT_EQ(CdmDmDataFunc[i].list, nullptr);
    }
    // Stored fields that are never defaulted, and ids that are no field.
    for (int id : {20, 21, 328, 357, 448, 479, 480, 511, 0, 799, 0x8001})
        EXPECT_EQ(cdmSerchDmDataFuncTbl(DDMID(id)), nullptr) << id;
}

// Ids 336 and 1059 both point at the one shared fixed record, whose value is 0x0301.
TEST(CdmFieldTable, StructureVersionIsTheOneFixedRecord) {
    EXPECT_EQ(SetDataDmStructVersion.flags, 1);
    EXPECT_EQ(SetDataDmStructVersion.type, CDM_TYPE_WORD);
    EXPECT_EQ(SetDataDmStructVersion.length, -1);
    EXPECT_EQ(SetDataDmStructVersion.value.w, 0x0301);
    for (const CdmDmDataFuncRow& row : CdmDmDataFunc) {
        bool fixed = row.desc && row.desc->fixed;
        EXPECT_EQ(fixed, row.id == 336 || row.id == 1059) << row.id;
        if (fixed) {
            EXPECT_EQ(row.desc->fixed, &SetDataDmStructVersion);
        }
        if (row.desc) {
            // Each described row has exactly one of a fixed record or a callback, never both and
            // never neither.
            EXPECT_NE(bool(row.desc->fixed), bool(row.desc->func)) << row.id;
        }
    }
}

TEST(CdmFieldTable, FieldSelection) {
    qt::TempDir dir;
    Model plain(qt::defaultModelPath());
    std::string withIcm = bareModel(2);
    // replace with a length of 0 inserts the icmVersion key just before customPaperPrefix.
    withIcm.replace(withIcm.find(R"("customPaperPrefix")"), 0, R"("icmVersion":1,)");
    Model icm(qt::compileInto(dir, withIcm));
    // The selection depends only on the argument: 1 and 2 give the same mask for either model and
    // for a null handle, and 0 gives none.
    for (DddHandle* h : {plain.h(), icm.h(), static_cast<DddHandle*>(nullptr)}) {
        EXPECT_EQ(cdmGetFields(h, 1), 0x0001FF0Fu);
        EXPECT_EQ(cdmGetFields(h, 2), 0x0001FF0Fu);
        EXPECT_EQ(cdmGetFields(h, 0), 0u);
    }
}

TEST(CdmDefaults, EveryFieldFromTheDefaultModel) {
    // The baseline is taken before the model opens, so the open's own blocks must also be released
    // by the end of the scope.
    long live = liveMoveable();
    Model m(qt::defaultModelPath());
    VrmDevmode dm{};
    PrinterDataBlock pd{};
    std::u16string device = u"Office Colour";
    std::vector<DDMID> none = buildAll(m.h(), dm, pd, (const WCHAR*)device.c_str());
    EXPECT_EQ(liveMoveable(), live) << "a default block was not released";

    // Id 14 holds 600 in both 16-bit halves (600 * 65537 = 600 * 65536 + 600), and 1082 and 1091
    // are the A4 width 2100 and length 2970 times 100.
    const std::map<DDMID, DWORD> numbers = {{2, 0x0401},     {3, 0x1001},
                                            {4, 220},        {5, 1852},
                                            {6, 0x0001FF0F}, {7, 1},
                                            {8, 9},          {9, 2970},
                                            {10, 2100},      {11, 100},
                                            {12, 1},         {14, 600 * 65537},
                                            {15, 2},         {16, 1},
                                            {17, 3},         {18, 0},
                                            {22, 1},         {24, 1},
                                            {25, 1},         {257, 0x1001},
                                            {261, 267},      {264, 7},
                                            {265, 1},        {275, 0},
                                            {277, 0},        {279, 0},
                                            {311, 0},        {312, 1},
                                            {313, 1},        {329, 1},
                                            {336, 0x0301},   {366, 1},
                                            {369, 0},        {370, 0x00FFFFFF},
                                            {380, 0},        {398, 10000},
                                            {399, 10000},    {402, 0x00FFFFFF},
                                            {403, 0},        {775, 1},
                                            {1048, 1204},    {1049, 0x1001},
                                            {1059, 0x0301},  {1033, 2100},
                                            {1037, 2100},    {1038, 2970},
                                            {1042, 2970},    {1082, 210000},
                                            {1091, 297000},  {1092, 0}};
    for (auto [id, v] : numbers)
        EXPECT_EQ(num(id, dm, pd), v) << "id " << id;
    // The two halves of id 14 land in dmPrintQuality and dmYResolution.
    EXPECT_EQ(dm.dm.dmPrintQuality, 600);
    EXPECT_EQ(dm.dm.dmYResolution, 600);

    const std::map<DDMID, std::string> texts = {{1, "Office Colour"},
                                                {19, "A4"},
                                                {258, "Qova Color XL 2000"},
                                                {358, ""},
                                                {360, "Liberation Sans"},
                                                {374, "Liberation Sans"},
                                                {314, ""},
                                                {1027, ""},
                                                {1065, ""},
                                                {1043, "User Size 1"},
                                                {1047, "User Size 5"}};
    for (const auto& [id, s] : texts)
        EXPECT_EQ(text(id, dm, pd), s) << "id " << id;
    // The five sizes keep names of their own in the 14 characters the printer
    // data holds, so the paper lists never show one name five times.
    std::set<std::string> userNames;
    for (DDMID id = 1043; id <= 1047; ++id)
        userNames.insert(text(id, dm, pd));
    EXPECT_EQ(userNames.size(), 5u);

    // Options the model does not describe stay 0.
    EXPECT_EQ(num(317, dm, pd), 0u);
    // Id 317 is not described by the model, so it has no default and stays 0, while the paper size
    // (8) does get a default.
    EXPECT_NE(std::find(none.begin(), none.end(), 317), none.end());
    EXPECT_EQ(std::find(none.begin(), none.end(), 8), none.end());
}

TEST(CdmDefaults, BuiltInValuesWhenTheModelHasNoOptionalOptions) {
    qt::TempDir dir;
    Model m(qt::compileInto(dir, bareModel(2)));
    VrmDevmode dm{};
    PrinterDataBlock pd{};
    // A null device name leaves id 1 empty, as checked below.
    buildAll(m.h(), dm, pd, nullptr);
    // 39322200 = 600 * 65536 + 600, the built-in 600 dpi in both halves.
    EXPECT_EQ(num(14, dm, pd), 39322200u);
    EXPECT_EQ(dm.dm.dmPrintQuality, 600);
    EXPECT_EQ(dm.dm.dmYResolution, 600);
    EXPECT_EQ(num(15, dm, pd), 2u);
    EXPECT_EQ(num(17, dm, pd), 1u);
    // Length and width come from the model's only size, 2794 by 2159.
    EXPECT_EQ(num(9, dm, pd), 2794u);
    EXPECT_EQ(num(10, dm, pd), 2159u);
    EXPECT_EQ(num(1033, dm, pd), 2159u);
    // 279400 is the length 2794 times 100.
    EXPECT_EQ(num(1087, dm, pd), 279400u);
    EXPECT_EQ(text(1, dm, pd), "");
    EXPECT_EQ(text(19, dm, pd), "Letter");
    EXPECT_EQ(text(360, dm, pd), "Mono");
    EXPECT_EQ(text(1043, dm, pd), "Custom Size 1");
    EXPECT_EQ(text(1068, dm, pd), "");
    // Ids 7 and 769 have no option in the bare model, so both stay 0.
    EXPECT_EQ(num(7, dm, pd), 0u);
    EXPECT_EQ(num(769, dm, pd), 0u);
}

// The resolution option's default of 2 picks its second item, 1200; messages 4000 and 4001 supply
// the defaults of ids 1027 and 1068.
TEST(CdmDefaults, ModelValuesReplaceTheBuiltInOnes) {
    qt::TempDir dir;
    std::string options = R"(,
      {"id":14,"name":"Res","default":2,"items":[{"name":"6","type":6,"value":600},
                                               {"name":"12","type":6,"value":1200}]},
      {"id":329,"name":"TT","items":[{"name":"Sub","type":6,"value":1}]},
      {"id":400,"name":"Choice","items":[{"name":"Custom","type":11,"value":4294967295}]})";
    std::string messages =
        R"(,"messages":[{"id":4000,"text":"A user name longer than thirty-two characters"},
                                          {"id":4001,"text":"host-7"}])";
    Model m(qt::compileInto(dir, bareModel(1, options, messages)));
    VrmDevmode dm{};
    PrinterDataBlock pd{};
    buildAll(m.h(), dm, pd, nullptr);
    EXPECT_EQ(dm.dm.dmPrintQuality, 1200);
    EXPECT_EQ(dm.dm.dmYResolution, 1200);
    // With the TT option's value 1 present, dmTTOption becomes 3; without it the bare model gives
    // 1.
    EXPECT_EQ(num(17, dm, pd), 3u);
    // The printer colour of 1 becomes dmColor 1.
    EXPECT_EQ(num(15, dm, pd), 1u);
    // A colour choice of "custom" takes the custom colour's default.
    EXPECT_EQ(num(400, dm, pd), 0xFFFFFFFFu);
    EXPECT_EQ(num(369, dm, pd), 0x00FFFFFFu);
    // The user name is cut to 32 characters, its field's limit.
    EXPECT_EQ(text(1027, dm, pd), "A user name longer than thirty-t");
    EXPECT_EQ(text(1068, dm, pd), "host-7");
}

// Id 1 is the device name, whose field holds at most 31 UTF-16 units. 30 letters plus a surrogate
// pair would need 32 units, so the pair is dropped and 30 remain; 29 letters plus the pair fit in
// exactly 31.
TEST(CdmDefaults, LongTextsAreCutToTheirFieldAtACharacterBoundary) {
    Model m(qt::defaultModelPath());
    const CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(1);
    struct Case {
        std::u16string name;
        size_t chars;
    } cases[] = {{std::u16string(40, u'n'), 31},
                 {std::u16string(30, u'n') + u"\U0001F5A8", 30}, // pair would straddle the end
                 {std::u16string(29, u'n') + u"\U0001F5A8", 31}};
    for (const Case& c : cases) {
        CdmValue v{};
        WORD type = 0, status = 0;
        DWORD size = 0;
        ASSERT_TRUE(cdmGetDefaultDataInfo(m.h(), nullptr, (const WCHAR*)c.name.c_str(), row, &v,
                                          &type, &size, &status));
        std::u16string got(static_cast<const char16_t*>(v.str));
        EXPECT_EQ(got, c.name.substr(0, c.chars));
        // The size counts the terminator in bytes: 31 characters give 64.
        EXPECT_EQ(size, (c.chars + 1) * 2);
        VrmDevmode dm{};
        EXPECT_TRUE(cdm_SetValue(1, &dm, nullptr, size, type, &v));
        cdmGetDefaultDataFree(row, &v, type);
    }
}

// Without face names and with printer colour 0, every field that derives from them reports
// CDM_DEF_ERROR rather than CDM_DEF_NONE.
TEST(CdmDefaults, MissingDeviceDataFailsOnlyTheFieldsThatNeedIt) {
    qt::TempDir dir;
    // No face names, printer colour 0.
    Model m(qt::compileInto(dir, R"({"main":{"file":"NONE.DDD","description":"d",
      "version":"QOVA DEVICE DATA:1.0.7","model":"M"},"printer":{"maxCopies":1,"color":0,
      "customPaperPrefix":"P"}})"));
    for (DDMID id : {360, 15, 19, 9, 1033}) {
        CdmValue v{};
        WORD type = 0, status = 0;
        DWORD size = 0;
        EXPECT_FALSE(cdmGetDefaultDataInfo(m.h(), nullptr, nullptr, cdmSerchDmDataFuncTbl(id), &v,
                                           &type, &size, &status))
            << id;
        EXPECT_EQ(status, CDM_DEF_ERROR) << id;
    }
    WORD type = 0;
    DWORD size = 0;
    CdmValue v{};
    // cdmGetDefaultData returns 1 with a value, 2 for a field without a default, and 0 for an id
    // with no row.
    EXPECT_EQ(cdmGetDefaultData(m.h(), 7, &type, &size, &v), 2);
    EXPECT_EQ(cdmGetDefaultData(m.h(), 20, &type, &size, &v), 0);
    EXPECT_EQ(cdmGetDefaultData(m.h(), 12, &type, &size, &v), 1);
    EXPECT_EQ(v.s, 1);
    // A null row fails without a lookup.
    EXPECT_FALSE(cdmGetDefaultDataInfo(m.h(), nullptr, nullptr, nullptr, &v, &type, &size, &type));
}

TEST(CdmDefaults, SetDefaultDataWritesOrLeavesTheField) {
    Model m(qt::defaultModelPath());
    VrmDevmode dm{};
    PrinterDataBlock pd{};
    dm.dm.dmCopies = 7;
    dm.docOption317 = 5;
    std::memcpy(dm.dm.dmDeviceName, u"Kept", 10);
    // Copies are overwritten with their default of 1.
    EXPECT_TRUE(cdmSetDefaultData(m.h(), &dm, 12, &pd));
    EXPECT_EQ(dm.dm.dmCopies, 1);
    // Without a default the field keeps its 5.
    EXPECT_TRUE(cdmSetDefaultData(m.h(), &dm, 317, &pd)); // no default: unchanged
    EXPECT_EQ(dm.docOption317, 5);
    // No device name reaches this call, so the name field keeps what it held.
    EXPECT_TRUE(cdmSetDefaultData(m.h(), &dm, 1, &pd));
    EXPECT_EQ(text(1, dm, pd), "Kept");
    EXPECT_TRUE(cdmSetDefaultData(m.h(), &dm, 1043, &pd));
    EXPECT_EQ(text(1043, dm, pd), "User Size 1");
    EXPECT_FALSE(cdmSetDefaultData(m.h(), &dm, 20, &pd));
    // The user size names live in the printer data, so a null record fails the write.
    EXPECT_FALSE(cdmSetDefaultData(m.h(), &dm, 1043, nullptr)); // its record is missing
}

// 1048 has the default 1204 yet fails the check, and 11 likewise fails with its default 100.
TEST(CdmCheck, ValuesInsideAndOutsideTheLists) {
    Model m(qt::defaultModelPath());
    struct Case {
        DDMID id;
        DWORD value;
        bool ok;
    } cases[] = {
        {2, 0x0401, true},   {2, 0x0400, false},  {3, 0x1001, true},   {3, 0x1000, false},
        {257, 0x1001, true}, {4, 220, true},      {4, 2072, true},     {4, 221, false},
        {5, 1852, true},     {5, 1851, false},    {12, 1, true},       {12, 999, true},
        {12, 0, false},      {12, 1000, false},   {12, 0xFFFF, false}, {15, 2, true},
        {15, 1, false},      {17, 1, true},       {17, 3, true},       {17, 2, false},
        {7, 1, true},        {7, 2, true},        {7, 3, false},       {8, 9, true},
        {8, 266, true},      {8, 4, false},       {264, 4, true},      {264, 3, false},
        {16, 3, true},       {16, 4, false},      {18, 1, true},       {775, 0, true},
        {775, 1, true},      {1048, 1204, false}, // a default without a check
        {11, 100, false},
    };
    for (const Case& c : cases) {
        VrmDevmode dm{};
        PrinterDataBlock pd{};
        WORD type = 0;
        DWORD size = 0;
        CdmValue cur{};
        // The field is read first only to learn its type and size, then rewritten with the case's
        // value through the same path the build uses.
        ASSERT_EQ(ddm_GetValue(c.id, &dm, &pd, &type, &size, &cur), 0);
        cur.dw = c.value;
        ASSERT_TRUE(cdm_SetValue(c.id, &dm, &pd, size, type, &cur)) << c.id;
        // Copies (12) accept 1 to 999, and id 17 accepts 1 and 3 but not 2.
        EXPECT_EQ(bool(cdmCheckData(m.h(), c.id, &dm, &pd)), c.ok) << c.id << " = " << c.value;
    }
    VrmDevmode dm{};
    EXPECT_FALSE(cdmCheckData(m.h(), 20, &dm, nullptr));     // no row
    // Without a record the field cannot be read, so the check fails.
    EXPECT_FALSE(cdmCheckData(m.h(), 12, nullptr, nullptr)); // cannot be read
}

// The check does not reject a value that disagrees with the document-type block; it rewrites it
// from the block. Bytes 4 and 16 of the block hold the resolution and the ICM mode, so 1200
// replaces the 300, and mode 1 becomes ICM method 2.
TEST(CdmCheck, ResolutionAndIcmMethodFollowTheDocumentTypeBlock) {
    Model m(qt::defaultModelPath());
    VrmDevmode dm{};
    WORD dpi = 1200, mode = 1;
    std::memcpy(dm.docTypeBlock + 4, &dpi, 2);
    std::memcpy(dm.docTypeBlock + 16, &mode, 2);
    dm.dm.dmPrintQuality = 300;
    EXPECT_TRUE(cdmCheckData(m.h(), 14, &dm, nullptr));
    EXPECT_EQ(dm.dm.dmPrintQuality, 1200);
    EXPECT_EQ(dm.dm.dmYResolution, 1200);
    EXPECT_TRUE(cdmCheckData(m.h(), 22, &dm, nullptr));
    EXPECT_EQ(dm.dm.dmICMMethod, 2u);
}

// Requests 4 and 8 of one callback row, the items as numbers or texts.
struct List {
    // method and count come from the header request; the items come one request each.
    WORD method = 0, count = 0;
    std::vector<std::string> items;
    std::vector<UINT> nameIds;
};

// The header request comes first, then one item request per index. Each item is freed with
// cdmRequestFree after it is rendered: texts in quotes, numbers through LONG so that all-ones
// shows as -1.
List listOf(DddHandle* h, DDMID id) {
    List l;
    const CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id);
    EXPECT_TRUE(row && row->desc && row->desc->func) << id;
    // The early return keeps a missing callback from being called.
    if (!row || !row->desc || !row->desc->func) return l;
    CdmFuncRequest req{};
    EXPECT_TRUE(row->desc->func(h, CDM_REQ_LISTINFO, id, &req)) << id;
    l.method = req.method;
    l.count = req.count;
    for (WORD i = 0; i < l.count; ++i) {
        CdmFuncRequest item{};
        item.index = i;
        EXPECT_TRUE(row->desc->func(h, CDM_REQ_LISTITEM, id, &item)) << id << " #" << i;
        l.items.push_back(
            item.type == CDM_TYPE_STRING
                ? std::string("'") + qt::U8(static_cast<const WCHAR*>(item.value.str)) + "'"
                : std::to_string(
                      LONG(cdmDmConvertDWORD(item.type, cdmSetValueData(item.type, &item.value)))));
        l.nameIds.push_back(item.nameId);
        cdmRequestFree(&item);
    }
    CdmFuncRequest past{};
    past.index = l.count;
    // An item past the end must be refused, except by CDM_SEL_LIST rows, which may still answer
    // it.
    EXPECT_FALSE(row->desc->func(h, CDM_REQ_LISTITEM, id, &past) && l.method != CDM_SEL_LIST)
        << id << ": an item past the list";
    cdmRequestFree(&past);
    return l;
}

TEST(CdmLists, HeadersAndItemsOfTheCallbackLists) {
    long live = liveMoveable();
    {
        // The model lives in an inner block so its close is counted before the final comparison.
        Model m(qt::defaultModelPath());
        using V = std::vector<std::string>;
        // Items read as min, max and step for ranges, and as least length, greatest length and
        // default for texts; id 12's 1, 999 and 1 match its check in
        // ValuesInsideAndOutsideTheLists.
        const struct {
            DDMID id;
            WORD method;
            V items;
        } cases[] = {
            {12, CDM_SEL_RANGESTEP, {"1", "999", "1"}},
            {358, CDM_SEL_TEXT, {"0", "64", "''"}},
            {372, CDM_SEL_TEXT, {"0", "64", "''"}},
            {360, CDM_SEL_TEXT, {"0", "63", "'Liberation Sans'"}},
            {1027, CDM_SEL_TEXT, {"0", "32", "''"}},
            {1065, CDM_SEL_TEXT, {"0", "32", "''"}},
            {278, CDM_SEL_LIST, {"0", "1", "2"}},
            {330, CDM_SEL_ONOFF, {"0", "1"}},
            {277, CDM_SEL_LIST, {}}, // the model has no preset files
        };
        for (const auto& c : cases) {
            List l = listOf(m.h(), c.id);
            EXPECT_EQ(l.method, c.method) << c.id;
            EXPECT_EQ(l.items, c.items) << c.id;
        }
        // Beside their values, the three items of 278 carry name ids 60 to 62.
        EXPECT_EQ(listOf(m.h(), 278).nameIds, (std::vector<UINT>{60, 61, 62}));
    }
    EXPECT_EQ(liveMoveable(), live);
}

TEST(CdmLists, FieldsWithoutAListRefuseTheRequests) {
    Model m(qt::defaultModelPath());
    for (DDMID id : {1, 2, 11, 14, 19, 258, 369, 1043}) {
        // Each of these rows has a callback, so the dereference is valid, but the callback refuses
        // both requests.
        const CdmDmDataFuncRow* row = cdmSerchDmDataFuncTbl(id);
        CdmFuncRequest req{};
        EXPECT_FALSE(row->desc->func(m.h(), CDM_REQ_LISTINFO, id, &req)) << id;
        EXPECT_FALSE(row->desc->func(m.h(), CDM_REQ_LISTITEM, id, &req)) << id;
    }
}

// Defaults of two printers built at the same time never mix.
TEST(CdmDefaults, TwoModelsAtOnce) {
    // Each thread opens its own Model and writes only its own flag, which is read after join.
    qt::TempDir dir;
    std::u16string bare = qt::compileInto(dir, bareModel(2));
    auto run = [](std::u16string path, std::string model, std::string face, bool* ok) {
        Model m(path);
        *ok = true;
        // The build is repeated 40 times to give the two threads room to interleave; the loop
        // stops at the first mismatch.
        for (int i = 0; i < 40 && *ok; ++i) {
            VrmDevmode dm{};
            PrinterDataBlock pd{};
            buildAll(m.h(), dm, pd, nullptr);
            *ok = text(258, dm, pd) == model && text(360, dm, pd) == face;
        }
    };
    bool a = false, b = false;
    std::thread ta(run, qt::defaultModelPath(), "Qova Color XL 2000", "Liberation Sans", &a);
    std::thread tb(run, bare, "Bare Model", "Mono", &b);
    ta.join();
    tb.join();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}

} // namespace
