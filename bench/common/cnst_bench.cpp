// Item states as a page activation recomputes them: the state of every
// setting as a whole and of every one of its items, over a model with a few
// hundred constraints, for candidates (mode 0) and for current values
// (mode 1, as after the Default button).
#include "common/cmn_platform.h"
#include "common/cnst_engine.h"
#include "common/ddm_field.h"
#include "dddc.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using nlohmann::json;

// 16-bit document settings without built-in rules.
const int kSettings[] = {261, 263, 264, 265, 267, 268, 269, 270, 272, 274, 276, 277,
                         294, 308, 309, 310, 341, 342, 343, 344, 345, 352, 353, 355};
// Eight items per setting: each setting's items take the values 0 to 7, conditions pick their
// compared value from the same range, and the result array gets 24 × (8 + 1) = 216 slots.
constexpr int kItems = 8;

// Every item carries two device constraints of three conditions on other
// settings, every setting one of its own: 408 constraints.
json model() {
    // The document starts with empty option and constraint arrays, and the code below appends to
    // both.
    json m = json::parse(R"({"main": {"file": "BENCH.DDD", "version": "BENCH:1.0.1",
                            "model": "Bench"}, "documentOptions": [], "deviceConstraints": []})");
    // Fixed seed for a linear congruential generator, so every run builds the same model.
    unsigned seed = 11;
    auto next = [&](unsigned n) {
        seed = seed * 1103515245 + 12345;
        // Takes the state's bits from 16 upward modulo n, giving 0 to n − 1. n must be nonzero.
        return (seed >> 16) % n;
    };
    const int n = sizeof kSettings / sizeof kSettings[0];
    auto constraint = [&](int self) {
        json conditions = json::array();
        // The first condition's connector is 2 or, half the time, 1. The second and third keep 1
        // and 3.
        int connectors[3] = {2, 1, 3};
        if (next(2)) connectors[0] = 1;
        for (int k = 0; k < 3; ++k) {
            // The offset runs from 1 to n − 1, so the condition never names its own setting. For
            // example, self 23 and a draw of 0 give index 24 % 24 = 0.
            int other = kSettings[(self + 1 + (int)next(n - 1)) % n];
            // The comparison is 0 two times in three and otherwise 2.
            conditions.push_back({{"ddmid", other},
                                  {"cmp", next(3) ? 0 : 2},
                                  {"type", 6},
                                  {"value", next(kItems)},
                                  {"connector", connectors[k]}});
        }
        // The action is drawn from 1 to 5, so every constraint has a nonzero action.
        m["deviceConstraints"].push_back({{"item", {{"ddmid", kSettings[self]}, {"type", 6}}},
                                          {"action", 1 + next(5)},
                                          {"conditions", conditions}});
        // Returns the array's size after the append. That is the 1-based number of the constraint
        // just added, which the option or item stores as its reference.
        return (int)m["deviceConstraints"].size();
    };
    // Each of the 24 settings adds 1 own constraint and 8 × 2 for its items: 24 × 17 = 408.
    for (int s = 0; s < n; ++s) {
        json option = {{"id", kSettings[s]}, {"name", "Setting"}, {"items", json::array()}};
        // The setting's own constraint is numbered before its items' constraints, so the numbers
        // of a setting are interleaved in creation order.
        option["deviceConstraints"] = {constraint(s)};
        for (int v = 0; v < kItems; ++v)
            option["items"].push_back({{"name", "Item"},
                                       {"type", 6},
                                       {"value", v},
                                       {"deviceConstraints", {constraint(s), constraint(s)}}});
        m["documentOptions"].push_back(option);
    }
    return m;
}

// Compiles the model once and owns a zero-allocated copy of the main image. The linked file stays
// zeroed apart from its selector.
class Pair {
  public:
    Pair() {
        dddc::Output out;
        std::string error;
        if (!dddc::compile(model().dump(), out, error)) std::fprintf(stderr, "%s\n", error.c_str());
        main_.selector = 2;
        linked_.selector = 1;
        // Allocated with cmn_AllocZero and released with cmn_Free in the destructor.
        main_.image = static_cast<BYTE*>(cmn_AllocZero(out.main.size()));
        std::memcpy(main_.image, out.main.data(), out.main.size());
        main_.size = (DWORD)out.main.size();
    }
    ~Pair() { cmn_Free(main_.image); }
    // The handle points into this object, so it is valid only while the Pair lives.
    DddHandle handle() { return DddHandle{&main_, &linked_}; }

  private:
    DddFile main_{};
    DddFile linked_{};
};

// For each setting in kSettings order, one call asks for the whole setting (type 0, no value) and
// then one call per item value 0 to 7. This fills 9 consecutive slots per setting in infos.
void recompute(benchmark::State& state, WORD mode) {
    Pair files;
    DddHandle h = files.handle();
    VrmDevmode dm{};
    PrinterDataBlock pd{};
    std::vector<ConstInfo> infos(sizeof kSettings / sizeof kSettings[0] * (kItems + 1));
    // Counts item results whose action is nonzero. It is handed to DoNotOptimize so the results
    // stay used.
    long applying = 0;
    for (auto _ : state) {
        size_t k = 0;
        for (int id : kSettings) {
            // A whole-setting result that is not CNST_DONE marks the run as failed, but the loop
            // still continues.
            if (const_UpdateConstDataX(mode, &h, &dm, &pd, nullptr, (DDMID)id, 0, nullptr,
                                       &infos[k++], nullptr) != CNST_DONE)
                state.SkipWithError("whole setting failed");
            for (WORD v = 0; v < kItems; ++v) {
                ConstInfo& info = infos[k++];
                if (const_UpdateConstDataX(mode, &h, &dm, &pd, nullptr, (DDMID)id, CDM_TYPE_WORD,
                                           &v, &info, nullptr) != CNST_DONE)
                    state.SkipWithError("item failed");
                applying += info.action != 0;
            }
        }
    }
    // The results are cleared once, after timing, so the cost of releasing them is not measured.
    for (ConstInfo& info : infos)
        cnstUtil_ClearConstInfo(&info);
    benchmark::DoNotOptimize(applying);
    // One item per filled slot: 216 per iteration.
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)infos.size());
}

void BM_PageStatesCandidates(benchmark::State& state) {
    // Candidate mode (0).
    recompute(state, CNST_MODE_CANDIDATE);
}
BENCHMARK(BM_PageStatesCandidates)->Unit(benchmark::kMillisecond);

void BM_PageStatesCurrentValues(benchmark::State& state) {
    // Current-value mode (1).
    recompute(state, CNST_MODE_CURRENT);
}
BENCHMARK(BM_PageStatesCurrentValues)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
