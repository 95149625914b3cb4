// Fuzz target of the glyph-id tables of symbol fonts and vertical faces: the
// first byte picks 'cmap', 'mort' or 'GSUB', the rest is the table, read by
// the format-4 walk and lookup, the symbol mapping, the mort pairs and the
// 'vert' substitution. The table lies in a buffer of exactly its size so
// that a read past it is caught.
#include "tt_tables.h"

#include "testkit/fuzz_driver.h"

#include "gdi/xltext.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t n = size - 1;
    std::unique_ptr<BYTE[]> table(new BYTE[n ? n : 1]);
    std::copy(data + 1, data + size, table.get());
    const BYTE* t = table.get();

    static const WORD run[] = {0, 1, 3, 7, 0x41, 0x100, 0xFFFE, 0xFFFF};
    WORD glyphs[8];
    std::copy(run, run + 8, glyphs);
    switch (data[0] % 3) {
    case 0: {
        const BYTE* sub = nullptr;
        ULONG len = 0;
        WORD enc = 0;
        if (xltext_FindCmapSubtable4(t, (ULONG)n, &sub, &len, &enc)) {
            if (sub < t || sub + len > t + n) std::abort();
            static const char16_t text[] = u"A\u00FF\uF041\u0416\uFFFF\u0000\u0100\uF0FF";
            xltext_MapSymbolCodes(sub, len, u' ', 0x20, 0xFFFF, 8, text, glyphs);
        }
        for (WORD c : run) {
            WORD g = 0;
            xltext_LookupCmap4(t, (ULONG)n, c, &g);
        }
        break;
    }
    case 1:
        xltext_ApplyMortPairs(t, (ULONG)n, 8, glyphs);
        break;
    default:
        xltext_ApplyVerticalGSUB(nullptr, t, (ULONG)n, 8, glyphs);
        break;
    }
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

fuzz::Bytes tagged(uint8_t kind, const std::vector<uint8_t>& table) {
    fuzz::Bytes b{kind};
    b.insert(b.end(), table.begin(), table.end());
    return b;
}

std::vector<fuzz::Bytes> seeds() {
    const auto f4 = qt::ttCmapFormat4(
        {{0x41, 0x43, -0x40, {}}, {0x61, 0x64, 0, {7, 0, 9, 10}}, {0xF020, 0xF0FF, 5, {}}});
    const qt::TtCoverage list{{7, 3}, {}}, ranges{{}, {{3, 7, 0}}};
    qt::TtLookup liga{4, 0, {std::vector<uint8_t>{0, 1, 0, 0}}};
    auto gsub = [&](const std::vector<uint8_t>& sub) {
        return qt::ttGsub({{"liga", {0}}, {"vert", {1}}}, {liga, {1, 0, {sub}}});
    };
    return {
        tagged(0, qt::ttCmap({{1, 0, qt::ttCmapFormat0({1, 2})}, {3, 0, f4}, {3, 1, f4}})),
        tagged(1, qt::ttMort({{3, 30}, {7, 70}})),
        tagged(1, qt::ttMort({{3, 30}}, false)),
        tagged(2, gsub(qt::ttSingleSubst1(list, 2))),
        tagged(2, gsub(qt::ttSingleSubst1(ranges, -1))),
        tagged(2, gsub(qt::ttSingleSubst2(list, {5, 6}))),
        tagged(2, gsub(qt::ttSingleSubst2(ranges, {5, 6, 7, 8, 9}))),
    };
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    return fuzz::run(argc, argv, seeds());
}
#endif
