// The whole-record check on the shipped model: a record holding a pair the
// model forbids, however the user came to choose it, is settled, each
// setting that changed told once with the model's sentence, and nothing
// that kept its value is told.
#include "cnst_fixture.h"

#include "common/cnst_check.h"

#include "test_support.h"

#include <fstream>

namespace {

using cf::EngineTest;
using nlohmann::json;

// Each test starts from the model file in the source tree, models/default.json, which SetUp parses
// and loads.
class Record : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::ifstream file(qt::sourceDir() + "/models/default.json");
        load(json::parse(file));
    }
    // The printer as installed, a plain one-sided A4 job.
    void plainJob() {
        // Both records are reset to all zeros before the settings below are laid on, so no case
        // sees values left by the one before it.
        dm = VrmDevmode{};
        pd = PrinterDataBlock{};
        for (auto [id, value] : {std::pair<DDMID, long>{7, 1},
                                 {8, 9},
                                 {12, 1},
                                 {13, 7},
                                 {16, 1},
                                 {18, 0},
                                 {261, 267},
                                 {262, 0},
                                 {263, 0},
                                 {264, 7},
                                 {265, 1},
                                 {267, 0},
                                 {268, 0},
                                 {334, 0},
                                 {341, 0},
                                 {769, 1},
                                 {775, 1}})
            set(id, value);
    }
};

TEST_F(Record, EachForbiddenPairIsSettledWithTheModelsReason) {
    // record lays values over the plain job, and after lists the values the settled record must
    // hold; told is the sorted set of settings reported as changed, and reason, when not null, is
    // the sentence expected on the first report.
    struct Case {
        const char* what;
        std::vector<std::pair<DDMID, long>> record;
        std::vector<std::pair<DDMID, long>> after;
        std::vector<DDMID> told;
        const char16_t* reason;
    } cases[] = {
        {"duplex on transparencies (face-up as transparencies go)",
         {{16, 2}, {267, 3}},
         {{16, 1}, {265, 2}},
         {16, 265},
         u"Both sides cannot be printed from the bypass tray or on transparencies."},
        {"duplex from the bypass tray", {{16, 3}, {264, 4}}, {{16, 1}}, {16}, nullptr},
        {"booklet on transparencies",
         {{341, 4}, {16, 2}, {267, 3}, {265, 2}},
         {{341, 0}, {16, 1}},
         {16, 341},
         nullptr},
        {"booklet from the bypass tray, duplex already off",
         {{341, 4}, {264, 4}},
         {{341, 0}, {16, 1}},
         {341},
         u"Booklets cannot be printed from the bypass tray or on transparencies."},
        {"booklet without the duplex unit", {{341, 4}, {775, 0}}, {{341, 0}}, {341}, nullptr},
        {"fixed zoom with 4-up",
         {{262, 1}, {263, 3}},
         {{262, 0}, {263, 3}},
         {262},
         u"A fixed zoom prints one page a sheet."},
        {"poster with 2-up", {{341, 3}, {263, 1}}, {{341, 0}, {263, 1}}, {341}, nullptr},
        {"face-up tray with the sheet's collate box",
         {{265, 2}, {334, 1}},
         {{334, 0}, {18, 0}},
         {334},
         u"The face-up tray cannot collate copies."},
        {"face-up tray with dmCollate", {{265, 2}, {18, 1}}, {{18, 0}, {334, 0}}, {18}, nullptr},
        {"nothing forbidden", {{16, 2}, {263, 3}}, {{16, 2}, {263, 3}}, {}, nullptr},
    };
    // Worked case: "booklet from the bypass tray" already has duplex at 1, so only 341 is reset to
    // 0 and told; duplex keeps its value and is not reported.
    for (const Case& c : cases) {
        plainJob();
        for (auto [id, value] : c.record)
            set(id, value);
        std::vector<CnstSolved> solved;
        // CNST_DONE is expected whether or not anything was forbidden, as the last case shows with
        // an empty report.
        ASSERT_EQ(cnstDev_SolveDDD(&handle, &dm, &pd, &solved), CNST_DONE) << c.what;
        for (auto [id, value] : c.after)
            EXPECT_EQ(get(id), value) << c.what << ": setting " << id;
        std::vector<DDMID> told;
        for (const CnstSolved& s : solved) {
            told.push_back(s.id);
            // Every report carries a sentence, even where the case checks none.
            EXPECT_FALSE(s.reason.empty()) << c.what << ": setting " << s.id;
        }
        // Sorting compares only which settings were told, not the order they were reported in.
        std::sort(told.begin(), told.end());
        EXPECT_EQ(told, c.told) << c.what;
        if (c.reason) {
            ASSERT_FALSE(solved.empty()) << c.what;
            EXPECT_EQ(solved[0].reason, c.reason) << c.what;
        }
        // Settled: a second check changes nothing.
        std::vector<CnstSolved> again;
        // A second solve over the settled record must find nothing more to change.
        ASSERT_EQ(cnstDev_SolveDDD(&handle, &dm, &pd, &again), CNST_DONE) << c.what;
        EXPECT_TRUE(again.empty()) << c.what;
    }
}

} // namespace
