// Fixtures of the dither-pattern reader, shared by the renderer's suite and
// the spool side's: the default model with its item 1000 replaced by a
// written (or broken) set, and the checks both builds must pass. A `Side`
// reads the item its own way:
//   void use(const std::string& modelJson);  // the device data to read from
//   VrmDevmode& devmode();                   // the DEVMODE the reader follows
//   const BYTE* get(WORD*, WORD*, const BYTE**);
//   DitherCache& cache();
//   long liveBlocks();                       // blocks of the reader's memory
#pragma once

#include "test_support.h"
#include "testkit/dither_set.h"

#include "gdi/dither.h"

#include "common/cmn_bytes.h"
#include "common/ddm_field.h"
#include "common/devmode.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace qt {

// DEVMODE offsets of the document-type words the reader keys on.
constexpr size_t kDtQuality = 1098, kDtResolution = 1100, kDtImageScreen = 1176, kDtFlags = 1372;

inline void setDtWord(VrmDevmode& dm, size_t offset, WORD v) {
    cmn_PutLE16(reinterpret_cast<BYTE*>(&dm) + offset, v);
}

// A numeric setting in the field's own width.
inline void setDevmodeNumber(VrmDevmode& dm, DDMID id, LONG value) {
    WORD type = 0;
    DWORD size = 0;
    BYTE old[4] = {};
    ASSERT_EQ(ddm_GetValue(id, &dm, nullptr, &type, &size, old), DDM_OK);
    ASSERT_EQ(ddm_SetValue(id, &dm, nullptr, type, size, &value), DDM_OK);
}

inline void setDitherKey(VrmDevmode& dm, WORD resolution, WORD quality, WORD screen,
                         bool allowed = true) {
    setDtWord(dm, kDtResolution, resolution);
    setDtWord(dm, kDtQuality, quality);
    setDtWord(dm, kDtImageScreen, screen);
    setDtWord(dm, kDtFlags, allowed ? 1 : 0);
}

inline std::string hexOf(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// The default model with `item` as binary item 1000; without one, none.
inline std::string ditherModel(const std::vector<uint8_t>* item) {
    std::ifstream in(sourceDir() + "/models/default.json");
    nlohmann::json j = nlohmann::json::parse(in);
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& b : j["binaries"])
        if (b["id"] != 1000) kept.push_back(b);
    if (item) kept.push_back({{"id", 1000}, {"data", hexOf(*item)}});
    j["binaries"] = kept;
    return j.dump();
}

// One pattern for every key, each told apart by its size and contents:
// slot t (12 r + 4 q + s) names pattern 35 - t, whose matrix is filled with
// its number and whose tone table starts at it.
inline qtk::DitherSet markedDitherSet() {
    qtk::DitherSet set{};
    for (int r = 0; r < 3; ++r)
        for (int q = 0; q < 3; ++q)
            for (int s = 0; s < 4; ++s)
                set.index[r][q][s] = (int16_t)(35 - qtk::ditherSlot(r, q, s));
    for (int k = 0; k < 36; ++k) {
        qtk::DitherPattern p;
        p.width = (int16_t)(1 + k % 3);
        p.height = (int16_t)(1 + k % 2);
        p.matrix.assign((size_t)p.width * p.height, (uint8_t)k);
        for (int i = 0; i < 256; ++i)
            p.tone.push_back((uint8_t)(i + k));
        set.patterns.push_back(p);
    }
    return set;
}

// The key the broken forms are read with (600 dpi, quality 3, screen 1) and
// the pattern it names in the marked set.
constexpr int kBrokenR = 1, kBrokenQ = 2, kBrokenS = 0;
constexpr size_t kBrokenPattern = 35 - 20;

struct BrokenDither {
    const char* name;
    bool present; // false: the model has no item 1000
    std::vector<uint8_t> item;
};

inline std::vector<BrokenDither> brokenDitherItems() {
    using qtk::putLE;
    const std::vector<uint8_t> good = qtk::writeDitherSet(markedDitherSet());
    const size_t rec = qtk::ditherRecordAt(kBrokenPattern), size = good.size();
    const size_t slotAt = qtk::ditherIndexAt(kBrokenR, kBrokenQ, kBrokenS);
    auto patched = [&](size_t at, uint32_t v, int bytes) {
        std::vector<uint8_t> b = good;
        putLE(b, at, v, bytes);
        return b;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    const uint32_t cells = qtk::getLE(good, rec, 2) * qtk::getLE(good, rec + 2, 2);
    return {
        {"no item", false, {}},
        {"empty item", true, {}},
        {"cut inside the index table", true, cut(40)},
        {"cut before the count's last byte", true, cut(77)},
        {"cut inside the records", true, cut(qtk::ditherRecordAt(36) - 1)},
        {"negative index", true, patched(slotAt, 0xFFFF, 2)},
        {"index past the count", true, patched(slotAt, 36, 2)},
        {"count below the index", true, patched(qtk::kDitherCountAt, kBrokenPattern, 2)},
        {"negative count", true, patched(qtk::kDitherCountAt, 0x8000, 2)},
        {"count of records past the end", true, patched(qtk::kDitherCountAt, 0x7FFF, 2)},
        {"zero width", true, patched(rec, 0, 2)},
        {"negative height", true, patched(rec + 2, 0xFFFE, 2)},
        {"matrix one byte past the end", true, patched(rec + 4, (uint32_t)(size - cells + 1), 4)},
        {"matrix offset far out", true, patched(rec + 4, 0xFFFFFFFF, 4)},
        {"tone table one byte past the end", true, patched(rec + 8, (uint32_t)(size - 255), 4)},
        {"tone table offset far out", true, patched(rec + 8, 0xFFFFFF80, 4)},
    };
}

// Every key finds its own pattern; keys outside the table and a document type
// that does not allow halftoning find none.
template <class Side> void expectPatternForEveryKey(Side& side) {
    const std::vector<uint8_t> item = qtk::writeDitherSet(markedDitherSet());
    side.use(ditherModel(&item));
    const WORD dpi[3] = {1200, 600, 300};
    for (int r = 0; r < 3; ++r)
        for (int q = 0; q < 3; ++q)
            for (int s = 0; s < 4; ++s) {
                SCOPED_TRACE(testing::Message()
                             << dpi[r] << " dpi, quality " << q + 1 << ", screen " << s + 1);
                setDitherKey(side.devmode(), dpi[r], (WORD)(q + 1), (WORD)(s + 1));
                const int k = 35 - (int)qtk::ditherSlot(r, q, s);
                WORD w = 0, h = 0;
                const BYTE* tone = nullptr;
                const BYTE* m = side.get(&w, &h, &tone);
                ASSERT_NE(m, nullptr);
                EXPECT_EQ(w, 1 + k % 3);
                EXPECT_EQ(h, 1 + k % 2);
                for (int i = 0; i < w * h; ++i)
                    EXPECT_EQ(m[i], k);
                ASSERT_NE(tone, nullptr);
                EXPECT_EQ(tone[0], k);
                EXPECT_EQ(tone[255], (BYTE)(255 + k));
            }
    struct Off {
        const char* name;
        WORD resolution, quality, screen;
        bool allowed;
    };
    const Off off[] = {
        {"halftoning not allowed", 600, 3, 1, false},
        {"400 dpi", 400, 3, 1, true},
        {"quality 0", 600, 0, 1, true},
        {"quality 4", 600, 4, 1, true},
        {"screen 0", 600, 3, 0, true},
        {"screen 5", 600, 3, 5, true},
    };
    const long before = side.liveBlocks();
    for (const Off& o : off) {
        SCOPED_TRACE(o.name);
        setDitherKey(side.devmode(), o.resolution, o.quality, o.screen, o.allowed);
        WORD w = 7, h = 7;
        const BYTE* tone = (const BYTE*)1;
        EXPECT_EQ(side.get(&w, &h, &tone), nullptr);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_EQ(tone, nullptr);
        EXPECT_EQ(side.cache().block, nullptr);
    }
    // The cached block went with the first miss.
    EXPECT_EQ(side.liveBlocks(), before - 1);
}

// Items that are cut short or whose numbers point outside give no pattern and
// leave nothing allocated.
template <class Side> void expectBrokenItemsRefused(Side& side) {
    for (const BrokenDither& b : brokenDitherItems()) {
        SCOPED_TRACE(b.name);
        side.use(ditherModel(b.present ? &b.item : nullptr));
        setDitherKey(side.devmode(), 600, 3, 1);
        const long before = side.liveBlocks();
        WORD w = 7, h = 7;
        const BYTE* tone = (const BYTE*)1;
        EXPECT_EQ(side.get(&w, &h, &tone), nullptr);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_EQ(tone, nullptr);
        EXPECT_EQ(side.cache().block, nullptr);
        EXPECT_EQ(side.liveBlocks(), before);
    }
}

// The same key answers from the cache; another key frees the block and reads
// the item again.
template <class Side> void expectKeyChangeRereads(Side& side) {
    const std::vector<uint8_t> item = qtk::writeDitherSet(markedDitherSet());
    side.use(ditherModel(&item));
    const long before = side.liveBlocks();
    setDitherKey(side.devmode(), 1200, 1, 1);
    const BYTE* first = side.get(nullptr, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[0], 35);
    EXPECT_EQ(side.liveBlocks(), before + 1);
    BYTE* block = side.cache().block;
    EXPECT_EQ(side.get(nullptr, nullptr, nullptr), first);
    EXPECT_EQ(side.cache().block, block);

    setDitherKey(side.devmode(), 300, 3, 4);
    const BYTE* other = side.get(nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other[0], 0);
    EXPECT_EQ(side.liveBlocks(), before + 1);
    EXPECT_EQ(side.cache().resolution, 300);
    EXPECT_EQ(side.cache().quality, 3);
    EXPECT_EQ(side.cache().screen, 4);

    setDitherKey(side.devmode(), 1200, 1, 1);
    const BYTE* again = side.get(nullptr, nullptr, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[0], 35);
    EXPECT_EQ(side.liveBlocks(), before + 1);
}

} // namespace qt
