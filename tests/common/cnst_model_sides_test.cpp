// Every constraint between two settings is reachable from both: the engine
// looks only at the constraints of the item being chosen, so a rule on A
// whose conditions test B is missed when B is chosen second, unless the
// items of B that make it hold carry a rule on A, or A is a setting the
// whole-record check settles. This reads the compiled model and names each
// pair reachable from one side only; a fixture model shows that it finds one.
#include "cnst_fixture.h"

#include "common/cnst_check.h"
#include "common/ddd_file.h"
#include "common/ddd_query.h"
#include "common/ddd_records.h"

#include "test_support.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace {

using cf::EngineTest;
using nlohmann::json;

struct Carrier {
    DDMID setting;
    bool hasValue;
    DWORD value;
    std::vector<WORD> dev, doc;
};

DWORD numberOf(WORD type, WORD length, const void* value) {
    DWORD v = 0;
    if (!value || !length) return 0;
    std::memcpy(&v, value, std::min<size_t>(length, type == 5 || type == 6 ? 2 : 4));
    if (type == 5) v = DWORD(int32_t(int16_t(v)));
    return v;
}

class Sides : public EngineTest {
  protected:
    // The options of the compiled model with their items' values and lists.
    std::map<DDMID, std::vector<Carrier>> carriers() {
        std::map<DDMID, std::vector<Carrier>> out;
        for (WORD cat : {DDD_CAT_DOCOPTION, DDD_CAT_DEVOPTION}) {
            WORD n = ddd_GetNumOfData(handle.main, cat);
            for (WORD i = 1; i <= n; ++i) {
                void* rec = nullptr;
                if (ddd_GetDataByIndexX(1, handle.main, handle.linked, cat, i, &rec) != DDD_OK)
                    continue;
                const auto* o = static_cast<const DddOption*>(rec);
                DDMID id = o->head.id;
                auto& list = out[id];
                list.push_back({id, false, 0, {}, {}});
                for (WORD k = 0; o->devConstraints && k < o->devConstraintCount; ++k)
                    list.back().dev.push_back(o->devConstraints[k].id);
                for (WORD k = 0; o->docConstraints && k < o->docConstraintCount; ++k)
                    list.back().doc.push_back(o->docConstraints[k].id);
                for (WORD k = 1; k <= o->itemCount; ++k) {
                    void* it = nullptr;
                    WORD itemCat = 0;
                    if (ddd_GetItemDataByIndexX(1, 0, handle.main, handle.linked, o, k, &itemCat,
                                                &it) != DDD_OK)
                        continue;
                    const auto* item = static_cast<const DddOptionItem*>(it);
                    Carrier c{id,
                              item->length != 0,
                              numberOf(item->type, item->length, item->value),
                              {},
                              {}};
                    for (WORD m = 0; item->devConstraints && m < item->devConstraintCount; ++m)
                        c.dev.push_back(item->devConstraints[m].id);
                    for (WORD m = 0; item->docConstraints && m < item->docConstraintCount; ++m)
                        c.doc.push_back(item->docConstraints[m].id);
                    list.push_back(std::move(c));
                    ddd_Free(&it, itemCat);
                }
                ddd_Free(&rec, cat);
            }
        }
        return out;
    }

    struct Rule {
        WORD action = 0;
        std::vector<DddITEM> conditions; // copies; values as numbers below
        std::vector<DWORD> values;
    };
    Rule rule(WORD category, WORD id) {
        Rule r;
        void* rec = nullptr;
        EXPECT_EQ(ddd_GetDataByIDX(1, handle.main, handle.linked, category, id, 0, &rec), DDD_OK)
            << "constraint " << id;
        if (!rec) return r;
        const auto* c = static_cast<const DddConstraint*>(rec);
        r.action = c->action;
        for (WORD k = 0; c->conditions && k < c->conditionCount; ++k) {
            r.conditions.push_back(c->conditions[k].item);
            r.values.push_back(numberOf(c->conditions[k].item.type, c->conditions[k].item.length,
                                        c->conditions[k].item.value));
        }
        ddd_Free(&rec, category);
        return r;
    }

    // Whether a carrier's constraints test setting `a` in a condition.
    bool names(const Carrier& b, DDMID a) {
        for (WORD cat : {DDD_CAT_DEVCONSTRAINT, DDD_CAT_DOCCONSTRAINT})
            for (WORD id : cat == DDD_CAT_DEVCONSTRAINT ? b.dev : b.doc) {
                if (id == 0) continue;
                for (const DddITEM& c : rule(cat, id).conditions)
                    if (c.ddmid == a) return true;
            }
        return false;
    }

    // "A=a (rule N) against B=b" for every pair reachable from A's side only.
    std::vector<std::string> oneSided() {
        size_t n = 0;
        const DDMID* order = cnstDev_CheckOrder(&n);
        auto settled = [&](DDMID id) { return std::find(order, order + n, id) != order + n; };
        auto all = carriers();
        std::vector<std::string> found;
        for (const auto& [a, list] : all)
            for (const Carrier& carrier : list)
                for (WORD cat : {DDD_CAT_DEVCONSTRAINT, DDD_CAT_DOCCONSTRAINT})
                    for (WORD id : cat == DDD_CAT_DEVCONSTRAINT ? carrier.dev : carrier.doc) {
                        if (id == 0) continue;
                        Rule r = rule(cat, id);
                        WORD action = r.action & 0xFF;
                        // A margin confirmation forbids nothing; a rule the
                        // whole-record check leaves out does not forbid a record.
                        if (action == 0 || action == 5 || (r.action & 0x100)) continue;
                        if (settled(a)) continue;
                        for (size_t k = 0; k < r.conditions.size(); ++k) {
                            const DddITEM& c = r.conditions[k];
                            if (c.compare > 2 || c.ddmid == a || !all.count(c.ddmid)) continue;
                            for (const Carrier& b : all[c.ddmid]) {
                                if (!b.hasValue) continue;
                                bool equal = b.value == r.values[k];
                                if (equal != (c.compare != 2)) continue;
                                if (names(b, a)) continue;
                                found.push_back(std::to_string(a) + "=" +
                                                (carrier.hasValue ? std::to_string(carrier.value)
                                                                  : std::string("any")) +
                                                " (rule " + std::to_string(id) + ") against " +
                                                std::to_string(c.ddmid) + "=" +
                                                std::to_string(b.value));
                            }
                        }
                    }
        return found;
    }
};

TEST_F(Sides, EveryPairOfTheShippedModelIsReachedFromBothSides) {
    std::ifstream file(qt::sourceDir() + "/models/default.json");
    load(json::parse(file));
    std::vector<std::string> found = oneSided();
    std::string all;
    for (const std::string& f : found)
        all += "\n  " + f;
    EXPECT_TRUE(found.empty()) << "reachable from one side only:" << all;
}

TEST_F(Sides, AOneSidedRuleOfTheFixtureIsNamed) {
    std::ifstream file(qt::sourceDir() + "/tests/common/fixtures/cnst_one_sided.json");
    load(json::parse(file));
    std::vector<std::string> found = oneSided();
    // Fixed zoom On forbids 2 and 4 pages a sheet; only the 4-page item
    // carries the rule back; the whole-record check does not settle 262.
    EXPECT_EQ(found, (std::vector<std::string>{"262=1 (rule 1) against 263=1"}));
}

} // namespace
