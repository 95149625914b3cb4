// The process-wide glyph sets: the default set made when the driver is
// enabled and the Shift-JIS set loaded once from the renderer's own
// resources, whichever device asks first. The first test runs while the
// Shift-JIS set is not loaded yet.
#include "devfont_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

using dft::FontDevice;

FD_GLYPHSET* askGlyphSet(FontDevice& d, ULONG face) {
    ULONG_PTR pid = 1;
    return (FD_GLYPHSET*)DrvQueryFontTree(d.dhpdev(), 0, face, QFT_GLYPHSET, &pid);
}

// A device whose face 1 is the Shift-JIS printer font and face 2 the Latin
// one, with the driver module the engine loaded for it.
struct SjisDevice : FontDevice {
    SjisDevice() {
        registerFonts({2, 1});
        loadDriverModule();
    }
};

// An image in the engine's 32-bit layout.
std::vector<BYTE> image(const std::vector<std::pair<WCHAR, std::vector<ULONG>>>& runs) {
    std::vector<BYTE> b(16);
    auto put = [&](size_t at, ULONG v, size_t n) {
        if (b.size() < at + n) b.resize(at + n);
        std::memcpy(b.data() + at, &v, n);
    };
    ULONG glyphs = 0;
    for (const auto& r : runs)
        glyphs += (ULONG)r.second.size();
    const size_t runsEnd = 16 + 8 * runs.size();
    put(0, (ULONG)runsEnd, 4);
    put(8, glyphs, 4);
    put(12, (ULONG)runs.size(), 4);
    size_t h = runsEnd;
    for (size_t i = 0; i < runs.size(); ++i) {
        put(16 + 8 * i, runs[i].first, 2);
        put(18 + 8 * i, (ULONG)runs[i].second.size(), 2);
        put(20 + 8 * i, 0xDEADBEEF, 4);
        for (ULONG g : runs[i].second) {
            put(h, g, 4);
            h += 4;
        }
    }
    return b;
}

} // namespace

TEST(ShiftJisGlyphSet, ConcurrentDevicesGetOneBlock) {
    ASSERT_TRUE(EnableDriverDeviceFonts());
    ASSERT_NE(hGlyphSetSemaphore, nullptr);
    ASSERT_EQ(gpGlyphSetArray[0].glyphSet, nullptr) << "must run before any load";

    // A device whose module has no such resource gets none, and the next
    // one still loads it.
    SjisDevice foreign;
    EngFreeModule(foreign.r->driverModule);
    const std::u16string other = qt::W(qt::buildDir() + "/lib/libqovaspl.so");
    foreign.r->driverModule = EngLoadModule((LPWSTR)other.c_str());
    ASSERT_NE(foreign.r->driverModule, nullptr);
    EXPECT_EQ(askGlyphSet(foreign, 1), nullptr);

    SjisDevice a, b;
    std::vector<FD_GLYPHSET*> got(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = askGlyphSet(i % 2 ? a : b, 1); });
    for (std::thread& t : threads)
        t.join();
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(std::set<FD_GLYPHSET*>(got.begin(), got.end()).size(), 1u);
    EXPECT_EQ(gpGlyphSetArray[0].glyphSet, got[0]);
    EXPECT_EQ(askGlyphSet(foreign, 1), got[0]) << "loaded once for every device";
    // The Latin face keeps the default set.
    EXPECT_EQ(askGlyphSet(a, 2), gpGlyphSet);
}

// Every handle of the set is the code page 932 code of its character, as
// the host's code page decodes it again.
TEST(ShiftJisGlyphSet, HandlesDecodeToTheirCharacters) {
    ASSERT_TRUE(EnableDriverDeviceFonts());
    SjisDevice d;
    const FD_GLYPHSET* gs = askGlyphSet(d, 1);
    ASSERT_NE(gs, nullptr);
    EXPECT_EQ(gs->cGlyphsSupported, 7484u);
    EXPECT_EQ(gs->cRuns, 4247u);
    EXPECT_EQ(gs->flAccel, 0u);
    ULONG total = 0;
    std::vector<std::pair<WCHAR, ULONG>> handles;
    WCHAR previous = 0;
    for (ULONG r = 0; r < gs->cRuns; ++r) {
        const WCRUN& run = gs->awcrun[r];
        ASSERT_GT(run.cGlyphs, 0);
        if (r) {
            ASSERT_GT(run.wcLow, previous) << "runs ascend without overlap";
        }
        for (USHORT g = 0; g < run.cGlyphs; ++g) {
            const WCHAR c = (WCHAR)(run.wcLow + g);
            const HGLYPH h = run.phg[g];
            handles.push_back({c, h});
            char bytes[2];
            int n = 0;
            if (h > 0xFF) bytes[n++] = (char)(h >> 8);
            bytes[n++] = (char)h;
            WCHAR back[2] = {};
            ASSERT_EQ(EngMultiByteToWideChar(932, back, sizeof back, bytes, n), 2) << std::hex << h;
            ASSERT_EQ(back[0], c) << std::hex << "handle " << h;
            const BYTE lead = (BYTE)(h >> 8);
            EXPECT_FALSE(lead == 0xED || lead == 0xEE) << std::hex << h;
            previous = c;
        }
        total += run.cGlyphs;
    }
    EXPECT_EQ(total, gs->cGlyphsSupported);
    auto handleOf = [&](WCHAR c) -> long {
        for (const auto& [ch, h] : handles)
            if (ch == c) return (long)h;
        return -1;
    };
    const std::pair<WCHAR, long> known[] = {
        {u' ', 0x20},     {u'~', 0x7E},     {0xFF61, 0xA1},   {0xFF9F, 0xDF},
        {0x3000, 0x8140}, {0x00A7, 0x8198}, {0xFFE5, 0x818F}, {0x2252, 0x81E0},
        {0x2160, 0x8754}, {0x2170, 0xFA40}, {0x001F, -1},     {0x007F, -1},
        {0x0080, -1},     {0xE000, -1},     {0xE757, -1},     {0xF8F0, -1},
    };
    for (const auto& [c, h] : known)
        EXPECT_EQ(handleOf(c), h) << std::hex << "U+" << (unsigned)c;
}

TEST(ShiftJisGlyphSet, DefaultSetIsMadeOnce) {
    ASSERT_TRUE(EnableDriverDeviceFonts());
    FD_GLYPHSET* first = gpGlyphSet;
    ASSERT_NE(first, nullptr);
    // The system code page's bytes: 'A' is its own handle.
    bool found = false;
    for (ULONG r = 0; r < first->cRuns; ++r) {
        const WCRUN& run = first->awcrun[r];
        if (u'A' >= run.wcLow && u'A' < run.wcLow + run.cGlyphs)
            found = run.phg[u'A' - run.wcLow] == 0x41;
    }
    EXPECT_TRUE(found);
    ASSERT_TRUE(EnableDriverDeviceFonts());
    EXPECT_EQ(gpGlyphSet, first);
}

TEST(ShiftJisGlyphSet, ImagesAreCheckedAndGetNativeRuns) {
    const std::vector<BYTE> good = image({{0x41, {0x41, 0x42}}, {0x3000, {0x8140}}});
    FD_GLYPHSET* gs = GlyphSetFromImage(good.data(), (ULONG)good.size());
    ASSERT_NE(gs, nullptr);
    EXPECT_EQ(gs->cRuns, 2u);
    EXPECT_EQ(gs->cGlyphsSupported, 3u);
    EXPECT_EQ(gs->awcrun[0].wcLow, 0x41);
    EXPECT_EQ(gs->awcrun[0].phg[1], 0x42u);
    EXPECT_EQ(gs->awcrun[1].wcLow, 0x3000);
    EXPECT_EQ(gs->awcrun[1].phg, gs->awcrun[0].phg + 2);
    EXPECT_EQ(gs->awcrun[1].phg[0], 0x8140u);
    EngFreeMem(gs);

    // The image with one byte changed, or `extra` bytes more or fewer.
    auto patched = [&](size_t at, BYTE v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    auto resized = [&](long extra) {
        return std::vector<BYTE>(good.begin(), good.begin() + (long)good.size() + extra);
    };
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    } broken[] = {
        {"shorter than its header", resized(-(long)good.size() + 12)},
        {"a handle missing", resized(-4)},
        {"a handle too many",
         [&] {
             auto b = good;
             b.resize(b.size() + 4);
             return b;
         }()},
        {"runs adding up to more", patched(18, 3)},
        {"runs end elsewhere", patched(0, (BYTE)(good[0] + 8))},
        {"a run count beyond the image", patched(15, 0x40)},
    };
    for (const Case& c : broken)
        EXPECT_EQ(GlyphSetFromImage(c.bytes.data(), (ULONG)c.bytes.size()), nullptr) << c.what;
    EXPECT_EQ(GlyphSetFromImage(nullptr, 0), nullptr);

    Standin_FailPoolAllocAfter(0);
    EXPECT_EQ(GlyphSetFromImage(good.data(), (ULONG)good.size()), nullptr);
    Standin_FailPoolAllocAfter(-1);
}
