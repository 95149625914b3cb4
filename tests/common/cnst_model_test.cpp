// The shipped model's constraints through the engine: for a job whose other
// settings conflict, the item a person would pick gets the state of each
// kind the engine knows (dim out, forbidden, warning, change, margin
// confirmation), from device options, tray and paper sizes, and from a
// document constraint; without the conflict it is free.
#include "cnst_fixture.h"

#include "test_support.h"

#include <fstream>

namespace {

using cf::EngineTest;
using cf::Info;
using nlohmann::json;

class ShippedModel : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::ifstream file(qt::sourceDir() + "/models/default.json");
        load(json::parse(file));
    }
    // The printer as installed, a plain one-sided A4 job.
    void plainJob() {
        for (auto [id, value] : {std::pair<DDMID, long>{7, 1},
                                 {8, 9},
                                 {16, 1},
                                 {18, 0},
                                 {261, 267},
                                 {263, 0},
                                 {264, 7},
                                 {265, 1},
                                 {267, 0},
                                 {268, 0},
                                 {275, 0},
                                 {322, 0},
                                 {341, 0},
                                 {262, 0},
                                 {769, 1},
                                 {775, 1}})
            set(id, value);
        setUserPaper(1, 2000, 2500);
    }
};

TEST_F(ShippedModel, EachKindOfConflictIsFound) {
    struct Case {
        const char* what;
        std::vector<std::pair<DDMID, long>> job;
        DDMID id;
        long value;
        WORD action;
        BYTE sizeResult;
    } cases[] = {
        {"free", {}, 16, 2, CNST_ACT_NONE, 0},
        {"duplex without its unit", {{775, 0}}, 16, 2, CNST_ACT_DIMOUT, 0},
        {"duplex from the bypass tray", {{264, 4}}, 16, 3, CNST_ACT_FORBIDDEN, 0},
        {"duplex onto transparencies", {{267, 3}}, 16, 2, CNST_ACT_FORBIDDEN, 0},
        {"duplex with a binding margin", {{268, 1}}, 16, 2, CNST_ACT_MARGIN, 0},
        {"booklet without the duplex unit", {{775, 0}}, 341, 4, CNST_ACT_DIMOUT, 0},
        {"booklet on one side", {}, 341, 4, CNST_ACT_CHANGE, 0},
        {"poster with N-up", {{263, 3}}, 341, 3, CNST_ACT_WARNING, 0},
        {"face-up tray with collation", {{18, 1}}, 265, 2, CNST_ACT_WARNING, 0},
        {"transparencies face down", {}, 267, 3, CNST_ACT_CHANGE, 0},
        {"tray 2 without its unit", {{769, 0}}, 264, 2, CNST_ACT_DIMOUT, 0},
        {"photo correction in gray", {{322, 1}}, 275, 1, CNST_ACT_CHANGE, 0},
        {"user size from tray 1", {{264, 1}}, 8, 262, CNST_ACT_CHANGE, 0x0A},
        {"user size outside the range", {{1033, 500}}, 8, 262, CNST_ACT_FORBIDDEN, 0x02},
        {"fixed zoom with N-up", {{263, 3}}, 262, 1, CNST_ACT_CHANGE, 0},
    };
    for (const Case& c : cases) {
        plainJob();
        for (auto [id, value] : c.job)
            set(id, value);
        Info info;
        ASSERT_EQ(state(CNST_MODE_CANDIDATE, c.id, &c.value, &info.ci), CNST_DONE) << c.what;
        EXPECT_EQ(info.ci.action, c.action) << c.what;
        EXPECT_EQ(info.ci.sizeResult & c.sizeResult, c.sizeResult) << c.what;
        if (c.action != CNST_ACT_NONE) {
            EXPECT_GT(info.ci.devIds.count + info.ci.docIds.count, 0) << c.what;
        }
    }
}

} // namespace
