// The table engine as the spool side uses it: loaded by file name, bound by
// name, pixels converted in place.
#include "qovadlut.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Dlut {
    void* lib = nullptr;
    PFN_DLUTFunc plain = nullptr;
    PFN_DLUTFunc mmx = nullptr;
    PFN_IsSupportCPUID cpuid = nullptr;
    PFN_IsSupportMMX hasMmx = nullptr;
};

const Dlut& engine() {
    static Dlut d = [] {
        Dlut e;
        e.lib = dlopen((qt::buildDir() + "/lib/libqovadlut.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!e.lib) return e;
        e.plain = reinterpret_cast<PFN_DLUTFunc>(dlsym(e.lib, "DLUTFunc"));
        e.mmx = reinterpret_cast<PFN_DLUTFunc>(dlsym(e.lib, "DLUTFuncMMX"));
        e.cpuid = reinterpret_cast<PFN_IsSupportCPUID>(dlsym(e.lib, "IsSupportCPUID"));
        e.hasMmx = reinterpret_cast<PFN_IsSupportMMX>(dlsym(e.lib, "IsSupportMMX"));
        return e;
    }();
    return d;
}

// Node words in the table's byte order, addressed as the format describes.
using Table = std::vector<WORD>;
size_t nodeIndex(int i0, int i1, int i2) {
    return size_t((i2 * 17 + i1) * 17 + i0);
}

// fn(i0, i1, i2, k) gives 16 x the output of byte k at a node.
template <class F> Table makeTable(F fn) {
    Table t(DLUT_NODES * 3);
    for (int i2 = 0; i2 < 17; ++i2)
        for (int i1 = 0; i1 < 17; ++i1)
            for (int i0 = 0; i0 < 17; ++i0)
                for (int k = 0; k < 3; ++k)
                    t[nodeIndex(i0, i1, i2) * 3 + (2 - k)] = WORD(fn(i0, i1, i2, k));
    return t;
}

using Px = std::array<BYTE, 3>;

std::vector<Px> run(PFN_DLUTFunc fn, std::vector<Px> px, const Table& t, int nSpecial = 0,
                    const BYTE* special = nullptr, const BYTE* pre = nullptr, int obj = 1) {
    fn(px.data()->data(), DWORD(px.size()), t.data(), SHORT(nSpecial), special, pre, SHORT(obj));
    return px;
}

class DlutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const Dlut& e = engine();
        ASSERT_NE(e.lib, nullptr) << dlerror();
        ASSERT_TRUE(e.plain && e.mmx && e.cpuid && e.hasMmx) << "an export is missing";
    }
    // Both forms, so that every behaviour is checked on each.
    std::array<PFN_DLUTFunc, 2> forms() const { return {engine().plain, engine().mmx}; }
};

TEST_F(DlutTest, ProcessorTests) {
#if defined(__x86_64__)
    // Every x86-64 processor has CPUID and MMX.
    EXPECT_TRUE(engine().cpuid());
    EXPECT_TRUE(engine().hasMmx());
#elif !defined(__i386__)
    EXPECT_FALSE(engine().cpuid());
    EXPECT_FALSE(engine().hasMmx());
#endif
}

TEST_F(DlutTest, IdentityTableKeepsGridColours) {
    const Table t = makeTable([](int i0, int i1, int i2, int k) {
        const int i = k == 0 ? i0 : k == 1 ? i1 : i2;
        return i < 16 ? 256 * i : 4080;
    });
    std::vector<Px> px;
    for (int a = 0; a < 240; a += 16)
        for (int b = 0; b < 240; b += 16)
            for (int c = 0; c < 240; c += 16)
                if (a | b | c) px.push_back({BYTE(a), BYTE(b), BYTE(c)});
    for (auto fn : forms())
        EXPECT_EQ(run(fn, px, t), px);
}

// Each output byte follows one input byte linearly (16 x 15 x index), so the
// interpolated result is exactly floor(240 x v / 256) for every pixel; the
// rotated table checks that the words feed the right bytes.
TEST_F(DlutTest, LinearTablesInterpolateExactly) {
    std::mt19937 rng(7);
    std::vector<Px> px(4000);
    for (auto& p : px)
        p = {BYTE(rng()), BYTE(rng()), BYTE(rng())};
    px.push_back({255, 0, 0});
    for (int rot = 0; rot < 3; ++rot) {
        const Table t = makeTable([rot](int i0, int i1, int i2, int k) {
            const int idx[3] = {i0, i1, i2};
            return 240 * idx[(k + rot) % 3];
        });
        for (auto fn : forms()) {
            const auto out = run(fn, px, t);
            for (size_t n = 0; n < px.size(); ++n) {
                if (px[n] == Px{255, 255, 255} || px[n] == Px{0, 0, 0}) continue;
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(out[n][k], 240 * px[n][(k + rot) % 3] / 256)
                        << "pixel " << n << " byte " << k << " rotation " << rot;
            }
        }
    }
}

// Non-linear tables: within a cube whose three indices are equal, a table of
// max(i) leaves only the base node's weight 16 - f_a out and a table of min(i)
// gives only the far node's weight f_c, so both end weights are checked.
TEST_F(DlutTest, EndWeightsFollowFractionOrder) {
    const Table tmax = makeTable([](int i0, int i1, int i2, int) {
        return 240 * std::max({i0, i1, i2});
    });
    const Table tmin = makeTable([](int i0, int i1, int i2, int) {
        return 240 * std::min({i0, i1, i2});
    });
    std::vector<Px> px;
    for (int i = 0; i < 16; i += 5)
        for (int f0 = 0; f0 < 16; f0 += 3)
            for (int f1 = 0; f1 < 16; f1 += 2)
                for (int f2 = 0; f2 < 16; ++f2)
                    px.push_back({BYTE(16 * i + f0), BYTE(16 * i + f1), BYTE(16 * i + f2)});
    for (auto fn : forms()) {
        const auto hi = run(fn, px, tmax);
        const auto lo = run(fn, px, tmin);
        for (size_t n = 0; n < px.size(); ++n) {
            if (px[n] == Px{255, 255, 255} || px[n] == Px{0, 0, 0}) continue;
            const int i = px[n][0] >> 4;
            const int fmax = std::max({px[n][0] & 15, px[n][1] & 15, px[n][2] & 15});
            const int fmin = std::min({px[n][0] & 15, px[n][1] & 15, px[n][2] & 15});
            ASSERT_EQ(hi[n][0], 240 * (16 * i + fmax) / 256) << n;
            ASSERT_EQ(lo[n][2], 240 * (16 * i + fmin) / 256) << n;
        }
    }
}

TEST_F(DlutTest, WhiteAndBlack) {
    const Table t = makeTable([](int, int, int, int) { return 16 * 77; });
    BYTE special[8] = {255, 255, 255, 1, 2, 3, 0, 7};
    BYTE pre[256];
    std::memset(pre, 9, sizeof pre);
    for (auto fn : forms()) {
        for (int obj = 0; obj <= 2; ++obj) {
            EXPECT_EQ(run(fn, {{255, 255, 255}}, t, 1, special, pre, obj)[0], (Px{255, 255, 255}));
            const Px black = run(fn, {{0, 0, 0}}, t, 0, nullptr, nullptr, obj)[0];
            EXPECT_EQ(black, (obj == 2 ? Px{77, 77, 77} : Px{0, 0, 0})) << "object " << obj;
        }
        // Not white, so converted.
        EXPECT_EQ(run(fn, {{255, 0, 0}, {255, 255, 254}}, t),
                  (std::vector<Px>{{77, 77, 77}, {77, 77, 77}}));
    }
}

TEST_F(DlutTest, SpecialColours) {
    const Table t = makeTable([](int, int, int, int) { return 16 * 77; });
    // {in b0 b1 b2, out b0 b1 b2, spare, mask}
    const BYTE list[] = {
        10, 20, 30, 1, 1, 1, 0, DLUT_MASK_GRAPHICS,                  //
        10, 20, 30, 2, 2, 2, 0, DLUT_MASK_GRAPHICS | DLUT_MASK_TEXT, //
        10, 20, 30, 3, 3, 3, 0, DLUT_MASK_IMAGE,                     //
        40, 50, 60, 4, 4, 4, 0, DLUT_MASK_TEXT,                      //
    };
    struct Case {
        Px in;
        int obj;
        int n;
        Px out;
    } cases[] = {
        {{10, 20, 30}, 1, 4, {2, 2, 2}},    // the later of two matching entries
        {{10, 20, 30}, 0, 4, {2, 2, 2}},    //
        {{10, 20, 30}, 2, 4, {3, 3, 3}},    //
        {{10, 20, 30}, 1, 1, {1, 1, 1}},    // only the first entry counted
        {{40, 50, 60}, 1, 4, {77, 77, 77}}, // mask without graphics: table
        {{40, 50, 60}, 0, 4, {4, 4, 4}},    //
        {{10, 20, 30}, 1, 0, {77, 77, 77}}, // no list walk
        {{10, 20, 30}, 1, -3, {77, 77, 77}},
        {{10, 20, 30}, 3, 4, {77, 77, 77}}, // unknown object type matches nothing
    };
    for (auto fn : forms())
        for (const Case& c : cases)
            EXPECT_EQ(run(fn, {c.in}, t, c.n, list, nullptr, c.obj)[0], c.out)
                << int(c.in[0]) << " obj " << c.obj << " n " << c.n;
}

TEST_F(DlutTest, PreTableComesBeforeTheTable) {
    const Table t = makeTable([](int i0, int i1, int i2, int k) {
        const int idx[3] = {i0, i1, i2};
        return 240 * idx[k];
    });
    BYTE pre[256];
    for (int v = 0; v < 256; ++v)
        pre[v] = BYTE(255 - v);
    const BYTE list[] = {100, 100, 100, 5, 6, 7, 0, DLUT_MASK_GRAPHICS};
    for (auto fn : forms()) {
        // 255 - 16 = 239 -> 240 x 239 / 256 = 224; a special colour skips the pre-table.
        EXPECT_EQ(run(fn, {{16, 32, 64}, {100, 100, 100}}, t, 1, list, pre),
                  (std::vector<Px>{{224, 209, 179}, {5, 6, 7}}));
    }
}

// The spool side takes either form by the processor tests, so they must agree
// on every node and everywhere between them for any valid table.
TEST_F(DlutTest, MmxAgreesWithPlain) {
    std::mt19937 rng(42);
    std::vector<Px> px;
    for (int a = 0; a <= 256; a += 16)
        for (int b = 0; b <= 256; b += 16)
            for (int c = 0; c <= 256; c += 16)
                px.push_back(
                    {BYTE(std::min(a, 255)), BYTE(std::min(b, 255)), BYTE(std::min(c, 255))});
    for (int n = 0; n < 50000; ++n)
        px.push_back({BYTE(rng()), BYTE(rng()), BYTE(rng())});
    BYTE pre[256];
    for (auto& v : pre)
        v = BYTE(rng());
    std::vector<BYTE> list;
    for (int n = 0; n < 16; ++n) {
        const Px& p = px[rng() % px.size()];
        list.insert(list.end(),
                    {p[0], p[1], p[2], BYTE(rng()), BYTE(rng()), BYTE(rng()), 0, BYTE(rng() & 7)});
    }
    for (int round = 0; round < 4; ++round) {
        // Random valid words, with the extremes on the last round.
        const Table t = makeTable([&](int, int, int, int) {
            return round == 3 ? (rng() & 1) * 4080 : int(rng() % 4081);
        });
        const BYTE* p = round % 2 ? pre : nullptr;
        for (int obj = 0; obj <= 2; ++obj)
            ASSERT_EQ(run(engine().plain, px, t, 16, list.data(), p, obj),
                      run(engine().mmx, px, t, 16, list.data(), p, obj))
                << "round " << round << " object " << obj;
    }
}

// Beyond valid words the two forms part: the MMX sums saturate, the plain
// sums keep their low byte.
TEST_F(DlutTest, OutOfRangeWords) {
    const Table t = makeTable([](int, int, int, int) { return 4096; });
    // Fraction 8 on one axis splits the weight 8 + 8: sum 65536.
    EXPECT_EQ(run(engine().plain, {{8, 0, 0}}, t)[0], (Px{0, 0, 0}));
    EXPECT_EQ(run(engine().mmx, {{8, 0, 0}}, t)[0], (Px{255, 255, 255}));
}

TEST_F(DlutTest, TableAtAnyAddressAndEmptyCalls) {
    const Table t = makeTable([](int i0, int i1, int i2, int k) {
        const int idx[3] = {i0, i1, i2};
        return 240 * idx[k];
    });
    // A table read straight out of a file image need not be aligned.
    std::vector<BYTE> raw(DLUT_TABLE_BYTES + 1);
    std::memcpy(raw.data() + 1, t.data(), DLUT_TABLE_BYTES);
    const WORD* odd = reinterpret_cast<const WORD*>(raw.data() + 1);
    for (auto fn : forms()) {
        Px p = {200, 100, 50};
        fn(p.data(), 1, odd, 0, nullptr, nullptr, 1);
        EXPECT_EQ(p, (Px{187, 93, 46}));
        // Nothing to do, nothing touched.
        fn(nullptr, 10, t.data(), 0, nullptr, nullptr, 1);
        p = {1, 2, 3};
        fn(p.data(), 1, nullptr, 0, nullptr, nullptr, 1);
        fn(p.data(), 0, t.data(), 0, nullptr, nullptr, 1);
        EXPECT_EQ(p, (Px{1, 2, 3}));
    }
}

} // namespace
