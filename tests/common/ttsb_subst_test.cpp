// The TrueType substitution table: lookup and change on tables, its check
// when read back from printer data, the model's default, and the printer's
// current table.
#include "printer_fixture.h"

#include "common/cddd.h"
#include "common/cmn_platform.h"
#include "common/pd_printerdata.h"
#include "common/ttsb_subst.h"
#include "standin/kernel32.h"
#include "standin/winspool.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using qt::substTable;

// The strings of a well-formed table, without the final empty one.
std::vector<std::u16string> strings(const WCHAR* t) {
    // Reads the table two strings at a time, face then font, until a face slot is empty. For
    // example, "A\0B\0\0" gives {"A","B"}, and the loop stops at the last NUL.
    std::vector<std::u16string> out;
    while (*t) {
        for (int i = 0; i < 2; ++i) {
            out.emplace_back(t);
            // Steps past the string just read and its terminator to reach the next string.
            t += out.back().size() + 1;
        }
    }
    return out;
}

std::u16string longFace() {
    return std::u16string(700, u'L'); // one pair longer than the builder's step
}

std::string model() {
    // The 700-character face is spliced into the Gothic font's face list between the two
    // raw-string halves.
    std::string face(700, 'L');
    return R"({"main":{"file":"SUBST.DDD","version":"QOVA DEVICE DATA:1.0.7","model":"Subst"},
 "printer":{"maxCopies":9,"color":2,"customPaperPrefix":"S"},
 "messages":[{"id":3501,"text":"libqovaspl.so"}],
 "fonts":[{"id":3,"name":"Courier","faces":["Courier New","Lucida Console"]},
          {"id":4,"name":"Gothic","faces":[")" +
           face + R"(","MS Gothic"]},
          {"id":5,"name":"Lonely","faces":[]}],
 "documentOptions":[{"id":32772,"name":"Font substitution","method":2,"default":1,
   "items":[{"name":"Courier","ref":[11,3],"type":6,"value":1},
            {"name":"No font","type":6,"value":2},
            {"name":"Lonely","ref":[11,5],"type":6,"value":3},
            {"name":"Gothic","ref":[11,4],"type":6,"value":4}]}]})";
}

// Faces are paired with their font's name in option-item order. "No font" has no ref and "Lonely"
// has no faces, so only the Courier and Gothic pairs appear.
std::vector<std::u16string> defaultPairs() {
    return {u"Courier New", u"Courier", u"Lucida Console", u"Courier",
            longFace(),     u"Gothic",  u"MS Gothic",      u"Gothic"};
}

TEST(SubstTable, FindIsExactAndTakesTheFirstPair) {
    // "Arial" is a face twice here, which tests that lookup stops at the first pair.
    std::u16string t = substTable({u"Arial", u"Helvetica", u"Times", u"Roman", u"Arial", u"Other"});
    const WCHAR* font = ttsb_FindTrueTypeSubstTable(t.c_str(), u"Arial");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(std::u16string(font), u"Helvetica");
    EXPECT_EQ(std::u16string(ttsb_FindTrueTypeSubstTable(t.c_str(), u"Times")), u"Roman");
    // Faces match only exactly: case matters, and a longer name with the same start does not
    // match.
    EXPECT_EQ(ttsb_FindTrueTypeSubstTable(t.c_str(), u"arial"), nullptr);
    EXPECT_EQ(ttsb_FindTrueTypeSubstTable(t.c_str(), u"Arial Black"), nullptr);
    EXPECT_EQ(ttsb_FindTrueTypeSubstTable(t.c_str(), u"Helvetica"), nullptr); // a font, not a face
    EXPECT_EQ(ttsb_FindTrueTypeSubstTable(t.c_str(), u""), nullptr);
    EXPECT_EQ(ttsb_FindTrueTypeSubstTable(nullptr, u"Arial"), nullptr);
    // The byte count matches the built string's size at two bytes per WCHAR.
    EXPECT_EQ(ttsb_TableBytes(t.c_str()), t.size() * 2);
}

TEST(SubstTable, ModifyBuildsATableOfExactlyTheNeededSize) {
    const std::u16string base = substTable({u"Arial", u"Helvetica", u"Times", u"Roman"});
    struct Case {
        const char* what;
        const char16_t* face;
        const char16_t* font;
        std::u16string expect;
    };
    const Case cases[] = {
        {"replace", u"Arial", u"Swiss", substTable({u"Arial", u"Swiss", u"Times", u"Roman"})},
        {"replace longer", u"Times", u"Times Roman Bold",
         substTable({u"Arial", u"Helvetica", u"Times", u"Times Roman Bold"})},
        {"replace with empty", u"Arial", u"", substTable({u"Arial", u"", u"Times", u"Roman"})},
        {"remove first", u"Arial", nullptr, substTable({u"Times", u"Roman"})},
        {"remove last", u"Times", nullptr, substTable({u"Arial", u"Helvetica"})},
        {"append", u"Verdana", u"Swiss",
         substTable({u"Arial", u"Helvetica", u"Times", u"Roman", u"Verdana", u"Swiss"})},
        {"absent, no font: a copy", u"Verdana", nullptr, base},
        {"faces compare with case", u"arial", nullptr, base},
    };
    // Each result must be a new block apart from base and sized exactly to the expected table,
    // with no slack.
    for (const Case& c : cases) {
        WCHAR* t = ttsb_ModifyTrueTypeSubstTable(base.c_str(), c.face, c.font);
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_NE(t, base.c_str()) << c.what;
        // GlobalHandle maps the returned pointer back to its block so GlobalSize can measure the
        // whole allocation.
        EXPECT_EQ(GlobalSize(GlobalHandle(t)), c.expect.size() * 2) << c.what;
        EXPECT_EQ(std::u16string(t, c.expect.size()), c.expect) << c.what;
        ttsb_FreeTrueTypeSubstTable(t);
    }
    // A null base acts as an empty table: "Arial\0Swiss\0\0" is 6 + 6 + 1 = 13 WCHARs.
    WCHAR* fromNothing = ttsb_ModifyTrueTypeSubstTable(nullptr, u"Arial", u"Swiss");
    ASSERT_NE(fromNothing, nullptr);
    EXPECT_EQ(std::u16string(fromNothing, 13), substTable({u"Arial", u"Swiss"}));
    ttsb_FreeTrueTypeSubstTable(fromNothing);
    // Removing the only pair leaves a table that is just its final empty string.
    WCHAR* last = ttsb_ModifyTrueTypeSubstTable(substTable({u"A", u"B"}).c_str(), u"A", nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last[0], 0); // the empty table
    ttsb_FreeTrueTypeSubstTable(last);
    // An empty or null face is refused with null and no table.
    EXPECT_EQ(ttsb_ModifyTrueTypeSubstTable(base.c_str(), u"", u"X"), nullptr);
    EXPECT_EQ(ttsb_ModifyTrueTypeSubstTable(base.c_str(), nullptr, u"X"), nullptr);
}

TEST(SubstTable, StoredDataIsATableOnlyWhenWellFormed) {
    // Copies the UTF-16 code units into raw bytes, as they would come back from stored printer
    // data.
    auto bytes = [](const std::u16string& s) {
        std::vector<BYTE> v(s.size() * 2);
        std::memcpy(v.data(), s.data(), v.size());
        return v;
    };
    struct Case {
        const char* what;
        std::vector<BYTE> data;
        bool good;
    };
    // A well-formed table followed by one extra byte, which gives an odd byte length.
    std::vector<BYTE> odd = bytes(substTable({u"A", u"B"}));
    odd.push_back(0);
    const Case cases[] = {
        {"pairs", bytes(substTable({u"Arial", u"Helvetica"})), true},
        {"empty table", bytes(substTable({})), true},
        {"empty printer font", bytes(substTable({u"Arial", u""})), true},
        {"nothing", {}, false},
        {"one byte", {0}, false},
        {"odd length", odd, false},
        {"no final empty string", bytes(u"Arial\0Helvetica\0"s), false},
        {"face without its font", bytes(u"Arial\0\0"s), false},
        {"string not terminated", bytes(u"Arial\0Helv"s), false},
        {"data after the end", bytes(substTable({u"A", u"B"}) + u"C"s), false},
        {"zeros after the end", bytes(substTable({u"A", u"B"}) + u"\0"s), false},
    };
    // Empty data is passed as a null pointer with size 0, so the "nothing" case checks the null
    // path.
    for (const Case& c : cases)
        EXPECT_EQ(ttsb_IsWellFormed(c.data.empty() ? nullptr : c.data.data(), c.data.size()),
                  c.good)
            << c.what;
}

class SubstPrinter : public ::testing::Test {
  protected:
    // The fixture compiles model() into a printer and opens it. The live global-block count taken
    // here is the baseline for the leak check in TearDown.
    void SetUp() override {
        machine = std::make_unique<qt::PrinterFixture>(model());
        printer = machine->open();
        ASSERT_NE(printer, nullptr);
        global = Standin_GlobalLiveBlocks();
    }
    void TearDown() override {
        EXPECT_EQ(Standin_GlobalLiveBlocks(), global) << "global blocks leaked";
        ClosePrinter(printer);
        machine.reset();
    }
    // A "<null>" entry marks a null result, so it can't be confused with an empty table, which
    // yields no strings.
    std::vector<std::u16string> current() {
        WCHAR* t = ttsb_CurrentTrueTypeSubstTable(printer, 0, nullptr);
        if (!t) return {u"<null>"};
        auto s = strings(t);
        ttsb_FreeTrueTypeSubstTable(t);
        return s;
    }
    void store(const std::vector<BYTE>& data) {
        // Writes raw bytes under the substitution-table key directly, which plants data that
        // ttsb_SetTrueTypeSubstTable would not store.
        ASSERT_TRUE(jvSavePrinterDataToRegistry(printer, data.data(), (DWORD)data.size(),
                                                PD_REG_FONTSUBTABLE, 0));
    }
    std::unique_ptr<qt::PrinterFixture> machine;
    HANDLE printer = nullptr;
    long global = 0;
};

TEST_F(SubstPrinter, TheDefaultPairsEveryFaceWithItsPrinterFont) {
    DddHandle* ddd = cddd_Open(printer, nullptr);
    ASSERT_NE(ddd, nullptr);
    // The default table is built from the device data opened through ddd, and the caller must free
    // it.
    WCHAR* t = ttsb_DefaultTrueTypeSubstTable(ddd);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(strings(t), defaultPairs());
    // The long face made the table outgrow its first block; it is whole.
    EXPECT_GT(ttsb_TableBytes(t), 1279u);
    EXPECT_TRUE(ttsb_IsWellFormed(t, ttsb_TableBytes(t)));
    ttsb_FreeTrueTypeSubstTable(t);
    cddd_Close(ddd);
    EXPECT_EQ(ttsb_DefaultTrueTypeSubstTable(nullptr), nullptr);
}

TEST_F(SubstPrinter, TheDefaultFailsWholeOnBrokenDeviceData) {
    std::string broken = model();
    // ref [11,9] points at a font id absent from the fonts list. The new file name keeps this
    // driver apart from the working SUBST.DDD.
    broken.replace(broken.find("[11,4]"), 6, "[11,9]"); // a font that is not there
    broken.replace(broken.find("SUBST.DDD"), 9, "BROKE.DDD");
    dddc::Output out;
    std::string error;
    ASSERT_TRUE(dddc::compile(broken, out, error)) << error;
    ASSERT_TRUE(dddc::writeFiles(out, machine->driverDir(), error)) << error;
    ASSERT_TRUE(Standin_AddPrinter(u"Broken", u"Broken driver", u"BROKE.DDD", u"LPT1:"));
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE other = nullptr;
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"Broken", &other, &use));
    DddHandle* ddd = cddd_Open(other, nullptr);
    ASSERT_NE(ddd, nullptr);
    // One bad reference fails the whole default rather than skipping that item. With nothing
    // stored, the current table is then null too.
    EXPECT_EQ(ttsb_DefaultTrueTypeSubstTable(ddd), nullptr);
    cddd_Close(ddd);
    EXPECT_EQ(ttsb_CurrentTrueTypeSubstTable(other, 0, nullptr), nullptr);
    ClosePrinter(other);

    // Out of memory at any step gives null and leaves nothing behind.
    ddd = cddd_Open(printer, nullptr);
    ASSERT_NE(ddd, nullptr);
    long before = Standin_GlobalLiveBlocks();
    // Makes allocation fail after n = 0, 1, 2 … successful allocations. Each failing run must
    // return null and leave the live-block count unchanged. The first n that succeeds ends the
    // loop and must give the full default, and 1000 bounds the search.
    for (long n = 0;; ++n) {
        Standin_FailGlobalAllocAfter(n);
        WCHAR* t = ttsb_DefaultTrueTypeSubstTable(ddd);
        // Failure is switched off before any check, so strings() and the frees below run with
        // normal allocation.
        Standin_FailGlobalAllocAfter(-1);
        if (t) {
            EXPECT_EQ(strings(t), defaultPairs());
            ttsb_FreeTrueTypeSubstTable(t);
            break;
        }
        ASSERT_EQ(Standin_GlobalLiveBlocks(), before) << "after " << n << " allocations";
        ASSERT_LT(n, 1000);
    }
    cddd_Close(ddd);
}

TEST_F(SubstPrinter, TheCurrentTableIsTheStoredOneWhenItIsATable) {
    // With nothing stored, the current table equals the model's default.
    EXPECT_EQ(current(), defaultPairs()) << "nothing stored";

    std::u16string mine = substTable({u"Arial", u"Helvetica"});
    ASSERT_TRUE(ttsb_SetTrueTypeSubstTable(printer, 0, mine.c_str()));
    EXPECT_EQ(current(), (std::vector<std::u16string>{u"Arial", u"Helvetica"}));
    std::u16string none = substTable({});
    ASSERT_TRUE(ttsb_SetTrueTypeSubstTable(printer, 0, none.c_str()));
    // A stored empty table is still a table, so it is returned as is and not replaced by the
    // default.
    EXPECT_EQ(current(), std::vector<std::u16string>{}) << "a user's empty table stays empty";

    // Stored data that is no table counts as unreadable.
    std::vector<BYTE> unterminated = {'A', 0, 'B', 0};
    // "A" and "B" with no final empty string fail the well-formed check, so the default is used
    // instead.
    store(unterminated);
    EXPECT_EQ(current(), defaultPairs());
    // Seven bytes is an odd length, which again counts as no table.
    std::vector<BYTE> oddLength = {'A', 0, 0, 0, 0, 0, 0};
    store(oddLength);
    EXPECT_EQ(current(), defaultPairs());

    // A null table or a null printer makes Set return false, and a null printer makes Current
    // return null.
    EXPECT_FALSE(ttsb_SetTrueTypeSubstTable(printer, 0, nullptr));
    EXPECT_FALSE(ttsb_SetTrueTypeSubstTable(nullptr, 0, mine.c_str()));
    EXPECT_EQ(ttsb_CurrentTrueTypeSubstTable(nullptr, 0, nullptr), nullptr);
}

} // namespace
