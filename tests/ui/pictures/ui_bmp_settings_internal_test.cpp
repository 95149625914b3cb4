// The pictures that follow the settings: the image-condition evaluator over
// a table of condition lists, the printer picture from a device-data fixture,
// the document-type sample's bitmap and name, and the colour-balance sample.
// The name and colour-balance pictures are written as PNG files under the
// build tree for a person to look at.
#include "pictures/ui_bmp.h"
#include "support/ui_frame_support.h"
#include "tables/ui_lcc_tables.h"
#include "support/ui_model.h"

#include "common/cmn_colour.h"
#include "common/ddd_records.h"
#include "common/dtf_presets.h"

#include "standin/gdi32.h"

#include <cstring>
#include <filesystem>
#include <iomanip>
#include <map>
#include <sstream>
#include <vector>

namespace {

// Folder for the pictures written for a person to look at; it is created on each call.
std::string pictureDir() {
    std::string dir = qt::buildDir() + "/pictures";
    std::filesystem::create_directories(dir);
    return dir;
}

// ---- The evaluator ----

// Settings of the evaluator's table: 10 is 1, 11 is 0x10001, 769 and 1029
// are 1; 99 cannot be read.
BOOL FakeReader(WORD ddmid, void*, DWORD* value) {
    // Only these four ids can be read; any other id, such as 99, makes the reader return FALSE
    // without touching value.
    static const std::map<WORD, DWORD> values = {{10, 1}, {11, 0x10001}, {769, 1}, {1029, 1}};
    auto it = values.find(ddmid);
    if (it == values.end()) return FALSE;
    *value = it->second;
    return TRUE;
}

// One entry of a list: the setting to read, the comparison type, the value to compare with, and
// the connector to the next entry.
struct Cond {
    WORD ddmid;
    BYTE type;
    DWORD value;
    BYTE connector;
};
// Shorthands: a condition that holds (T), one that fails (F), one of an
// unsupported type (U), one whose setting cannot be read (R), one on an
// installed option that holds (P).
Cond T(BYTE c) {
    return {10, 10, 1, c};
}
Cond F(BYTE c) {
    return {10, 10, 2, c};
}
Cond U(BYTE c) {
    return {10, 20, 1, c};
}
Cond R(BYTE c) {
    return {99, 10, 1, c};
}
Cond P(BYTE c) {
    return {769, 1, 1, c};
}

// values is sized before any pointer into it is taken, so the item pointers stay valid through the
// call; each item is 4 bytes long, and the reader gets a null context.
BmpResult evaluate(const std::vector<Cond>& list, BOOL optionPage, BOOL* shown) {
    std::vector<DWORD> values(list.size());
    std::vector<DddCondition> conditions(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        values[i] = list[i].value;
        DddCondition& c = conditions[i];
        c.item.ddmid = list[i].ddmid;
        c.item.type = list[i].type;
        c.item.length = 4;
        c.item.value = &values[i];
        c.connector = list[i].connector;
    }
    return bmp_CheckImConditions(conditions.data(), (WORD)conditions.size(), optionPage, FakeReader,
                                 nullptr, shown);
}

// Each case gives a list, whether the option page is asking, and the expected result and
// visibility; the case name states the rule being checked. For example, in {F(2), T(3)} the
// failing first alternative is rescued by the one that ends the chain.
TEST(BmpImConditions, TableOfConditionLists) {
    struct Case {
        const char* name;
        std::vector<Cond> list;
        BOOL optionPage;
        BmpResult result;
        BOOL shown;
    } cases[] = {
        {"empty", {}, FALSE, BMP_OK, TRUE},
        {"single holds", {T(0)}, FALSE, BMP_OK, TRUE},
        {"single fails", {F(0)}, FALSE, BMP_OK, FALSE},
        {"and holds", {T(0), T(3)}, FALSE, BMP_OK, TRUE},
        {"and, second fails", {T(0), F(3)}, FALSE, BMP_OK, FALSE},
        {"and, first fails", {F(0), T(3)}, FALSE, BMP_OK, FALSE},
        {"or holds only at its end", {F(2), T(3)}, FALSE, BMP_OK, TRUE},
        {"long or holds at its end", {F(2), F(2), T(4)}, FALSE, BMP_OK, TRUE},
        {"or holds first, rest skipped", {T(2), F(3)}, FALSE, BMP_OK, TRUE},
        {"or fails", {F(2), F(3)}, FALSE, BMP_OK, FALSE},
        {"or chain then and", {T(2), F(0), T(3)}, FALSE, BMP_OK, TRUE},
        {"or chain then failing and", {T(2), F(0), F(3)}, FALSE, BMP_OK, FALSE},
        {"list ends on a chain that held", {T(2), F(2)}, FALSE, BMP_OK, TRUE},
        {"list ends on a failed alternative", {T(0), F(2)}, FALSE, BMP_OK, FALSE},
        {"second group holds", {F(0), F(3), T(3)}, FALSE, BMP_OK, TRUE},
        {"second group runs out held", {F(3), T(0)}, FALSE, BMP_OK, TRUE},
        {"both groups fail", {F(3), T(0), F(4)}, FALSE, BMP_OK, FALSE},
        {"unsupported type never holds", {U(3)}, FALSE, BMP_OK, FALSE},
        {"unsupported alternative", {U(2), T(3)}, FALSE, BMP_OK, TRUE},
        {"16-bit values compare their low words", {{11, 5, 1, 3}}, FALSE, BMP_OK, TRUE},
        {"32-bit values compare whole", {{11, 11, 1, 3}}, FALSE, BMP_OK, FALSE},
        {"unreadable value", {R(3)}, FALSE, BMP_ERR_DEVMODE, FALSE},
        {"unreadable in a skipped group", {F(0), R(3), T(3)}, FALSE, BMP_OK, TRUE},
        {"option page: non-option field", {P(0), T(3)}, TRUE, BMP_OK, FALSE},
        {"option page: options only", {P(0), {1029, 6, 1, 3}}, TRUE, BMP_OK, TRUE},
        {"option page: another group", {T(3), P(3)}, TRUE, BMP_OK, TRUE},
        {"other page: every field", {P(0), T(3)}, FALSE, BMP_OK, TRUE},
        {"unknown connector means and", {T(7), F(3)}, FALSE, BMP_OK, FALSE},
    };
    for (const Case& c : cases) {
        // 7 is neither TRUE nor FALSE, so a call that never writes shown is caught; shown is
        // compared only when the result is BMP_OK.
        BOOL shown = 7;
        EXPECT_EQ(evaluate(c.list, c.optionPage, &shown), c.result) << c.name;
        if (c.result == BMP_OK) {
            EXPECT_EQ(shown, c.shown) << c.name;
        }
    }
    BOOL shown;
    // A null list with a count of 1 is refused before anything is read.
    EXPECT_EQ(bmp_CheckImConditions(nullptr, 1, FALSE, FakeReader, nullptr, &shown),
              BMP_ERR_ARGUMENT);
    // A value shorter than its type is never read past.
    DWORD v = 1;
    DddCondition shortValue{};
    shortValue.item = DddITEM{521, 0, 0, 10, 10, 2, &v};
    shortValue.connector = 3;
    EXPECT_EQ(bmp_CheckImConditions(&shortValue, 1, FALSE, FakeReader, nullptr, &shown), BMP_OK);
    EXPECT_FALSE(shown);
}

// ---- The printer picture ----

// A bitmap file of w x h at 24 bits, one colour; `cut` bytes short.
std::string bmpHex(int w, int h, uint32_t bgr, size_t cut = 0) {
    // The bytes are collected first so that `cut` can drop the tail before the hex encoding.
    std::vector<uint8_t> b;
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back((uint8_t)(v >> (8 * i)));
    };
    // For example, w 10 gives (240 + 31) / 32 * 4 = 32 bytes per row, 30 of pixels and 2 of
    // padding, and cut 20 turns a 54 + 32 * 8 = 310-byte file into 290 bytes.
    int stride = (w * 24 + 31) / 32 * 4;
    b.push_back('B');
    b.push_back('M');
    le((uint32_t)(54 + stride * h), 4);
    le(0, 4);
    le(54, 4);
    // Info header size, width and height, then one plane, 24 bits, and six zero fields.
    for (uint32_t v : {40u, (uint32_t)w, (uint32_t)h})
        le(v, 4);
    le(1, 2);
    le(24, 2);
    for (int i = 0; i < 6; ++i)
        le(0, 4);
    // Each pixel takes bgr's bytes lowest first, which is blue, green, red in file order: 0xFF0000
    // gives red, 0x00FF00 green, and 0xFF blue.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < stride; ++x)
            b.push_back(x < w * 3 ? (uint8_t)(bgr >> (8 * (x % 3))) : 0);
    b.resize(b.size() - cut);
    std::ostringstream o;
    for (uint8_t c : b)
        o << std::hex << std::setw(2) << std::setfill('0') << (int)c;
    return o.str();
}

// Five records: 1 always places image 900 at (5, 6); 2 places 901 at (20, 30) when setting 769 is
// 1; 3 places 901 at (40, 50) when setting 267 is 3; 4 points at the cut image 902, and 5 at 903,
// which does not exist.
std::string printerModel() {
    nlohmann::json m = qt::defaultModel();
    if (!m.contains("images")) m["images"] = nlohmann::json::array();
    m["images"].push_back(
        {{"id", 900}, {"width", 40}, {"height", 30}, {"bmp", bmpHex(40, 30, 0x808080)}});
    m["images"].push_back(
        {{"id", 901}, {"width", 10}, {"height", 8}, {"bmp", bmpHex(10, 8, 0xFF0000)}});
    m["images"].push_back(
        {{"id", 902}, {"width", 10}, {"height", 8}, {"bmp", bmpHex(10, 8, 0x00FF00, 20)}});
    m["imageConditions"] = nlohmann::json::array({
        {{"id", 1}, {"image", {{"x", 5}, {"y", 6}, {"id", 900}}}},
        {{"id", 2},
         {"conditions", {{{"ddmid", 769}, {"type", 1}, {"value", 1}, {"connector", 3}}}},
         {"image", {{"x", 20}, {"y", 30}, {"id", 901}}}},
        {{"id", 3},
         {"conditions", {{{"ddmid", 267}, {"type", 6}, {"value", 3}, {"connector", 3}}}},
         {"image", {{"x", 40}, {"y", 50}, {"id", 901}}}},
        // A block cut short: skipped, never read past.
        {{"id", 4}, {"image", {{"x", 60}, {"y", 70}, {"id", 902}}}},
        // An image that is not there: skipped.
        {{"id", 5}, {"image", {{"x", 80}, {"y", 90}, {"id", 903}}}},
    });
    return m.dump();
}

TEST(BmpHardware, LayersAndPositionsByOptionsAndPage) {
    ft::loadResources();
    qt::PrinterFixture fx(printerModel());
    ft::Session s(fx, fx.printerName());
    // Expected layer positions: with media 3, record 3 appears on control 1187 but never on 1310;
    // record 2 follows option 769 on both controls; records 4 and 5 never give a layer.
    struct Case {
        int control;
        DWORD option, media;
        std::vector<std::pair<LONG, LONG>> at;
    } cases[] = {
        {1187, 0, 3, {{5, 6}, {40, 50}}}, {1187, 1, 3, {{5, 6}, {20, 30}, {40, 50}}},
        {1187, 1, 0, {{5, 6}, {20, 30}}}, {1310, 1, 3, {{5, 6}, {20, 30}}},
        {1310, 0, 3, {{5, 6}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ft::setNumber(769, s.dm(), s.pd(), c.option));
        ASSERT_TRUE(ft::setNumber(DDMID_PRIVATE_MEDIA_TYPE, s.dm(), s.pd(), c.media));
        BmpPaintContext ctx{ghInstance, nullptr, GetDesktopWindow(), c.control, s.lp, 120, 100};
        BmpLayer* layers = nullptr;
        ASSERT_EQ(bmp_MakeLayerHardware(ctx, &layers, nullptr), BMP_OK) << c.control;
        std::vector<std::pair<LONG, LONG>> at;
        // The layers end at the first null bitmap.
        for (BmpLayer* l = layers; l->bitmap; ++l)
            at.push_back({l->x, l->y});
        EXPECT_EQ(at, c.at) << c.control << " " << c.option << "/" << c.media;
        HBITMAP picture = nullptr;
        // The layers are composed over 0xC0C0C0 and saved as
        // printer_<control>_<option>_<media>.png.
        EXPECT_EQ(bmp_ComposeLayers(ghInstance, layers, 120, 100, 0xC0C0C0, &picture), BMP_OK);
        std::string name = pictureDir() + "/printer_" + std::to_string(c.control) + "_" +
                           std::to_string(c.option) + "_" + std::to_string(c.media) + ".png";
        EXPECT_TRUE(Standin_SavePng(picture, name.c_str()));
        DeleteObject(picture);
        bmp_FreeBitmap(layers);
    }
    // Without device data the picture fails with 4.
    DddHandle* ddd = s.lp->uiData->ddd;
    // The device data handle is taken away to reach the failure, then put back so the session ends
    // with its own handle.
    s.lp->uiData->ddd = nullptr;
    BmpPaintContext ctx{ghInstance, nullptr, GetDesktopWindow(), 1187, s.lp, 120, 100};
    // A non-null sentinel shows that the failing call resets layers to null.
    BmpLayer* layers = (BmpLayer*)1;
    EXPECT_EQ(bmp_MakeLayerHardware(ctx, &layers, nullptr), BMP_ERR_DEVDATA);
    EXPECT_EQ(layers, nullptr);
    s.lp->uiData->ddd = ddd;
}

TEST(BmpHardware, ManyRecordsGrowTheArray) {
    nlohmann::json m = qt::defaultModel();
    if (!m.contains("images")) m["images"] = nlohmann::json::array();
    m["images"].push_back({{"id", 900}, {"width", 2}, {"height", 2}, {"bmp", bmpHex(2, 2, 0xFF)}});
    m["imageConditions"] = nlohmann::json::array();
    // 23 unconditional records place image 900 at x = 1 to 23, so the array must hold 23 layers
    // plus its null end, in record order.
    for (int i = 1; i <= 23; ++i)
        m["imageConditions"].push_back({{"id", i}, {"image", {{"x", i}, {"y", 1}, {"id", 900}}}});
    qt::PrinterFixture fx(m.dump());
    ft::Session s(fx, fx.printerName());
    BmpPaintContext ctx{ghInstance, nullptr, GetDesktopWindow(), 1187, s.lp, 40, 40};
    BmpLayer* layers = nullptr;
    ASSERT_EQ(bmp_MakeLayerHardware(ctx, &layers, nullptr), BMP_OK);
    int n = 0;
    for (BmpLayer* l = layers; l->bitmap; ++l)
        EXPECT_EQ(l->x, ++n);
    EXPECT_EQ(n, 23);
    bmp_FreeBitmap(layers);
}

// ---- The document-type sample ----

TEST(BmpDocType, BitmapByRenderModeKindAndPicture) {
    // In these cases render mode 1 gives the 22xx ids and mode 2 the 21xx ids; modes 0 and 3
    // choose by kind, with 2 giving 22xx, 3 giving 21xx and the rest 20xx. The last two digits are
    // the picture number, and 0, 17 and 0xFFFFFFFF give 01.
    struct Case {
        DWORD render, picture;
        WORD kind;
        int id;
    } cases[] = {
        {1, 5, 1, 2205},  {2, 5, 2, 2105}, {0, 5, 2, 2205}, {0, 5, 3, 2105},
        {0, 5, 1, 2005},  {0, 5, 0, 2005}, {0, 0, 1, 2001}, {0, 17, 1, 2001},
        {1, 16, 3, 2216}, {2, 1, 1, 2101}, {3, 7, 3, 2107}, {0, 0xFFFFFFFF, 2, 2201},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bmp_DocTypeBitmapId(c.render, c.picture, c.kind), c.id)
            << c.render << " " << c.picture << " " << c.kind;
}

// The pixels of a 32-bit picture.
std::vector<COLORREF> pixels(HDC dc, int w, int h) {
    // Reads from the top row down, so index y * w + x is pixel (x, y).
    std::vector<COLORREF> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(GetPixel(dc, x, y));
    return out;
}

// The colours of an 8-bit bitmap of `module` as drawn, top row first.
std::vector<COLORREF> dibColours(HMODULE module, int id, LONG* w, LONG* h) {
    // Returns empty unless the resource exists at 8 bits per pixel; callers treat empty as
    // failure.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
    if (!found) return {};
    auto* dib = (const BITMAPINFOHEADER*)LockResource(LoadResource(module, found));
    if (!dib || dib->biBitCount != 8) return {};
    *w = dib->biWidth;
    *h = dib->biHeight;
    // The colour table starts right after the biSize-byte header; each pixel byte indexes a 4-byte
    // entry of blue, green, red and reserved.
    const BYTE* table = (const BYTE*)dib + dib->biSize;
    const BYTE* bits = (const BYTE*)bmp_DibBits(dib);
    // 8-bit rows are padded to a multiple of 4 bytes; for example, width 10 gives a stride of 12.
    LONG stride = (*w + 3) / 4 * 4;
    std::vector<COLORREF> out;
    // With a positive height the rows are stored bottom-up, so reading from row h - 1 downward
    // gives the top row first, the same order as pixels().
    for (LONG y = *h - 1; y >= 0; --y)
        for (LONG x = 0; x < *w; ++x) {
            const BYTE* q = table + 4 * bits[y * stride + x];
            out.push_back(RGB(q[2], q[1], q[0]));
        }
    return out;
}

// The colours of a device bitmap.
std::vector<COLORREF> bitmapColours(HBITMAP bitmap, LONG w, LONG h) {
    // The bitmap is selected into a memory DC to be read, and the old object is put back before
    // the DC is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::vector<COLORREF> out = pixels(dc, w, h);
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

class BmpGraphics : public ::testing::Test {
  protected:
    // Two default presets are installed so that index 1 is valid; build() overwrites preset 1's
    // fields on each call.
    void SetUp() override {
        ft::loadResources();
        session_ = std::make_unique<ft::Session>(fx_, fx_.printerName());
        presets_.resize(2);
        s().lp->uiData->docTypes = presets_.data();
        s().lp->uiData->docTypeCount = (int)presets_.size();
    }
    // The preset pointers are cleared before the session ends, because presets_ belongs to the
    // fixture and not to the session.
    void TearDown() override {
        s().lp->uiData->docTypes = nullptr;
        s().lp->uiData->docTypeCount = 0;
        session_.reset();
    }
    ft::Session& s() { return *session_; }
    // The sample of preset 1 with picture number `picture` and graphics
    // kind `kind` in render mode `render`, built from `module`.
    BmpResult build(HINSTANCE module, DWORD render, DWORD picture, WORD kind, BmpLayer** layers,
                    HPALETTE* palette) {
        // Preset 1 is selected and given the picture and kind; the module is a parameter so that a
        // test can pass a library other than ghInstance.
        presets_[1].picture = picture;
        presets_[1].graphicsKind = kind;
        EXPECT_TRUE(ft::setNumber(DDMID_RENDER_MODE, s().dm(), s().pd(), render));
        EXPECT_TRUE(ft::setNumber(DDMID_DOC_TYPE_PRESET, s().dm(), s().pd(), 1));
        BmpPaintContext ctx{module, nullptr, GetDesktopWindow(), 1285, s().lp, 120, 100};
        return bmp_MakeLayerGraphics(ctx, layers, palette);
    }
    // The one centred layer of a built sample, with its palette, holding
    // bitmap `id` of `module` as drawn; written to `png` under the build tree.
    void expectSample(BmpLayer* layers, HPALETTE palette, HMODULE module, int id,
                      const std::string& png) {
        ASSERT_NE(layers, nullptr) << id;
        ASSERT_NE(layers[0].bitmap, nullptr) << id;
        EXPECT_EQ(layers[1].bitmap, nullptr) << id;
        // The single layer sits at (0, 0) and comes with a palette.
        EXPECT_EQ(layers[0].x, 0);
        EXPECT_EQ(layers[0].y, 0);
        EXPECT_NE(palette, nullptr) << id;
        LONG w = 0, h = 0;
        // The expected colours are the resource's own pixels looked up through its table, so the
        // layer must match the resource in size and in every pixel.
        std::vector<COLORREF> want = dibColours(module, id, &w, &h);
        ASSERT_FALSE(want.empty()) << "bitmap " << id << " is not an 8-bit bitmap of the library";
        BITMAP info{};
        ASSERT_EQ(GetObjectW(layers[0].bitmap, sizeof info, &info), (int)sizeof info);
        EXPECT_EQ(info.bmWidth, w) << id;
        EXPECT_EQ(info.bmHeight, h) << id;
        EXPECT_EQ(bitmapColours(layers[0].bitmap, w, h), want) << id;
        EXPECT_TRUE(Standin_SavePng(layers[0].bitmap, (pictureDir() + "/" + png).c_str()));
    }
    qt::PrinterFixture fx_;
    std::unique_ptr<ft::Session> session_;
    std::vector<DocTypeFileW> presets_;
};

TEST_F(BmpGraphics, PresetChecks) {
    // With no list or a count of 0 the result is BMP_ERR_DEVMODE; an index equal to the count or
    // above it is BMP_ERR_ARGUMENT.
    struct Case {
        bool list;
        int count;
        DWORD index;
        BmpResult result;
    } cases[] = {
        {false, 0, 0, BMP_ERR_DEVMODE},
        {true, 0, 0, BMP_ERR_DEVMODE},
        {true, 2, 2, BMP_ERR_ARGUMENT},
        {true, 2, 0xFFFFFFFF, BMP_ERR_ARGUMENT},
    };
    ASSERT_TRUE(ft::setNumber(DDMID_RENDER_MODE, s().dm(), s().pd(), 0));
    for (const Case& c : cases) {
        s().lp->uiData->docTypes = c.list ? presets_.data() : nullptr;
        s().lp->uiData->docTypeCount = c.count;
        // An index the model refuses to store is skipped.
        if (!ft::setNumber(DDMID_DOC_TYPE_PRESET, s().dm(), s().pd(), c.index)) continue;
        BmpPaintContext ctx{ghInstance, nullptr, GetDesktopWindow(), 1285, s().lp, 120, 100};
        // Sentinels show that both outputs are reset to null on failure.
        BmpLayer* layers = (BmpLayer*)1;
        HPALETTE palette = (HPALETTE)1;
        EXPECT_EQ(bmp_MakeLayerGraphics(ctx, &layers, &palette), c.result)
            << c.count << "/" << c.index;
        EXPECT_EQ(layers, nullptr);
        EXPECT_EQ(palette, nullptr);
    }
}

TEST_F(BmpGraphics, EachRenderModeAndKindLoadsItsBitmap) {
    // gray is set for exactly the 22xx ids in this table.
    struct Case {
        DWORD render, picture;
        WORD kind;
        int id;
        bool gray;
    } cases[] = {
        {0, 1, 1, 2001, false}, {0, 6, 0, 2006, false},  {0, 16, 1, 2016, false},
        {0, 3, 2, 2203, true},  {0, 4, 3, 2104, false},  {1, 2, 1, 2202, true},
        {1, 16, 3, 2216, true}, {2, 8, 2, 2108, false},  {2, 15, 1, 2115, false},
        {0, 0, 2, 2201, true},  {2, 17, 3, 2101, false}, {1, 0xFFFFFFFF, 1, 2201, true},
    };
    for (const Case& c : cases) {
        BmpLayer* layers = nullptr;
        HPALETTE palette = nullptr;
        ASSERT_EQ(build(ghInstance, c.render, c.picture, c.kind, &layers, &palette), BMP_OK)
            << c.id;
        std::string png = "doctype_" + std::to_string(c.render) + "_" + std::to_string(c.kind) +
                          "_" + std::to_string(c.id) + ".png";
        expectSample(layers, palette, ghInstance, c.id, png);
        // Every pixel of a grey sample must have equal red, green and blue.
        if (layers && layers[0].bitmap && c.gray) {
            BITMAP info{};
            GetObjectW(layers[0].bitmap, sizeof info, &info);
            for (COLORREF px : bitmapColours(layers[0].bitmap, info.bmWidth, info.bmHeight))
                ASSERT_TRUE(GetRValue(px) == GetGValue(px) && GetGValue(px) == GetBValue(px))
                    << c.id << " has colour " << std::hex << px;
        }
        // The caller owns the palette and deletes it along with the layers.
        if (palette) DeleteObject(palette);
        bmp_FreeBitmap(layers);
    }
}

TEST_F(BmpGraphics, MissingBitmapFallsBackToTheFirstPicture) {
    // The sparse library lacks the colour series' picture 5.
    HMODULE sparse = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqovares_sparse.so").c_str());
    ASSERT_NE(sparse, nullptr);
    // The library must really lack 2105, the id that render 2 with picture 5 selects.
    ASSERT_EQ(FindResourceW(sparse, MAKEINTRESOURCEW(2105), RT_BITMAP), nullptr);
    BmpLayer* layers = nullptr;
    HPALETTE palette = nullptr;
    // The call still succeeds, with the sample built from BMP_DOC_TYPE_FALLBACK instead.
    ASSERT_EQ(build(sparse, 2, 5, 1, &layers, &palette), BMP_OK);
    expectSample(layers, palette, sparse, BMP_DOC_TYPE_FALLBACK, "doctype_fallback_2001.png");
    // The fallback is not the picture the full library gives for the same choice.
    LONG w = 0, h = 0;
    std::vector<COLORREF> chosen = dibColours(ghInstance, 2105, &w, &h);
    ASSERT_FALSE(chosen.empty());
    EXPECT_NE(bitmapColours(layers[0].bitmap, w, h), chosen);
    if (palette) DeleteObject(palette);
    bmp_FreeBitmap(layers);
    EXPECT_TRUE(FreeLibrary(sparse));

    // A library holding neither the chosen bitmap nor the fallback.
    HMODULE bare = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqova_test_nores.so").c_str());
    ASSERT_NE(bare, nullptr);
    layers = (BmpLayer*)1;
    palette = (HPALETTE)1;
    // Failure also resets both outputs, shown through the sentinels.
    EXPECT_EQ(build(bare, 2, 5, 1, &layers, &palette), BMP_ERR_RESOURCE);
    EXPECT_EQ(layers, nullptr);
    EXPECT_EQ(palette, nullptr);
    EXPECT_TRUE(FreeLibrary(bare));
}

TEST(BmpDocType, NameDrawnOverTheTileAtTheBottom) {
    ft::loadResources();
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    const int w = 160, h = 40;
    HDC dc = CreateCompatibleDC(nullptr);
    // The tile pattern is painted alone on a 160 by 40 bitmap, giving the background each drawn
    // picture is compared against pixel by pixel.
    HBITMAP tileOnly = CreateBitmap(w, h, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, tileOnly);
    RECT area{0, 0, w, h};
    HBITMAP tile = LoadBitmapW(ghInstance, MAKEINTRESOURCEW(BMP_TILE_BITMAP));
    HBRUSH brush = CreatePatternBrush(tile);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    DeleteObject(tile);
    std::vector<COLORREF> background = pixels(dc, w, h);

    std::vector<DocTypeFileW> presets(1);
    // sizeof includes the terminating null: 6 UTF-16 units, 12 bytes.
    std::memcpy(presets[0].name, u"Photo", sizeof(u"Photo"));
    struct Case {
        const char* file;
        bool presets;
    } cases[] = {{"doctype_name_none.png", false}, {"doctype_name_photo.png", true}};
    std::vector<std::vector<COLORREF>> drawn;
    // The first case has no preset list, the second a single preset named Photo; both select index
    // 0.
    for (const Case& c : cases) {
        s.lp->uiData->docTypes = c.presets ? presets.data() : nullptr;
        s.lp->uiData->docTypeCount = c.presets ? 1 : 0;
        ASSERT_TRUE(ft::setNumber(DDMID_DOC_TYPE_PRESET, s.dm(), s.pd(), 0));
        // The new bitmap has no content of its own, so matching the tile everywhere except the
        // text means bmp_DrawDocTypeName paints the tile as well.
        HBITMAP picture = CreateBitmap(w, h, 1, 32, nullptr);
        SelectObject(dc, picture);
        ASSERT_EQ(bmp_DrawDocTypeName(ghInstance, dc, area, s.lp), BMP_OK) << c.file;
        drawn.push_back(pixels(dc, w, h));
        // Text, in white, only in the lower half.
        int changed = 0;
        for (int i = 0; i < w * h; ++i)
            if (drawn.back()[i] != background[i]) {
                ++changed;
                EXPECT_EQ(drawn.back()[i], BMP_WHITE) << c.file << " at " << i;
                // Index i is row i / w, so every changed pixel must lie in row 20 or below.
                EXPECT_GE(i / w, h / 2) << c.file;
            }
        EXPECT_GT(changed, 10) << c.file;
        // The picture is deselected before it is saved and deleted.
        SelectObject(dc, tileOnly);
        EXPECT_TRUE(Standin_SavePng(picture, (pictureDir() + "/" + c.file).c_str()));
        DeleteObject(picture);
    }
    EXPECT_NE(drawn[0], drawn[1]); // "Nothing" and the preset's name
    s.lp->uiData->docTypes = nullptr;
    s.lp->uiData->docTypeCount = 0;
    // Without the library: no tile, no font.
    EXPECT_EQ(bmp_DrawDocTypeName(nullptr, dc, area, s.lp), BMP_ERR_RESOURCE);
    SelectObject(dc, old);
    DeleteObject(tileOnly);
    DeleteDC(dc);
}

// ---- The colour-balance sample ----

struct Bgr {
    // One colour-table entry, in file order.
    BYTE b, g, r;
    bool operator==(const Bgr&) const = default;
};

// Entry i sits 4 * i bytes after the header; the reserved fourth byte is not read.
Bgr entry(const BITMAPINFOHEADER* dib, DWORD i) {
    const BYTE* q = (const BYTE*)dib + dib->biSize + i * 4;
    return {q[0], q[1], q[2]};
}

// The entries of the unchanged table f..l adjusted with the six values.
std::vector<Bgr> adjusted(const BITMAPINFOHEADER* dib, DWORD f, DWORD l, const short (&v)[6],
                          bool gray) {
    // Recomputes entries f to l as the sample should: packs them into blue, green, red triples,
    // converts them only when some value is nonzero, then flattens them to grey if asked. For
    // example, f 98 and l 113 give 16 entries.
    std::vector<BYTE> t;
    for (DWORD i = f; i <= l; ++i) {
        Bgr e = entry(dib, i);
        t.insert(t.end(), {e.b, e.g, e.r});
    }
    CilLccParam p{};
    cil_Create_LCC_Param_sBGR(&p, v[0], v[1], v[2], v[3], v[4], v[5]);
    bool any = false;
    for (short x : v)
        any = any || x;
    if (any) cil_LCC_Conv_sBGR(&p, t.data(), t.data(), l - f + 1);
    std::vector<Bgr> out;
    std::vector<BYTE> g(l - f + 1);
    if (gray) cil_ColorToFlatGray(t.data(), g.data(), (WORD)(l - f + 1), 1);
    for (DWORD i = 0; i <= l - f; ++i)
        out.push_back(gray ? Bgr{g[i], g[i], g[i]} : Bgr{t[i * 3], t[i * 3 + 1], t[i * 3 + 2]});
    return out;
}

void setFields(ft::Session& s, const WORD* fields, const short (&v)[6]) {
    // Each short passes through LONG into DWORD, so -30 is stored as 0xFFFFFFE2.
    for (int i = 0; i < UI_LCC_FIELDS; ++i)
        ASSERT_TRUE(ft::setNumber(fields[i], s.dm(), s.pd(), (DWORD)(LONG)v[i])) << fields[i];
}

class BmpLcc : public ::testing::Test {
  protected:
    // Each test starts with a built sample, all four field sets zeroed, and render mode and
    // DDMID_GRAY_NO_MATCHING at 0, so only the settings the test changes alter the table.
    void SetUp() override {
        ft::loadResources();
        session_ = std::make_unique<ft::Session>(fx_, fx_.printerName());
        ASSERT_EQ(bmp_CreateLccSample(ghInstance, s().lp->uiData), BMP_OK);
        sample_ = s().lp->uiData->colourSample;
        ASSERT_NE(sample_, nullptr);
        const short zero[6] = {};
        for (WORD sel = 0; sel <= 3; ++sel)
            setFields(s(), uiLccFields(sel), zero);
        ASSERT_TRUE(ft::setNumber(DDMID_RENDER_MODE, s().dm(), s().pd(), 0));
        ASSERT_TRUE(ft::setNumber(DDMID_GRAY_NO_MATCHING, s().dm(), s().pd(), 0));
    }
    void TearDown() override {
        // Releasing the sample also clears its pointer, and this happens before the session goes.
        bmp_ReleaseLccSample(s().lp->uiData);
        EXPECT_EQ(s().lp->uiData->colourSample, nullptr);
        session_.reset();
    }
    ft::Session& s() { return *session_; }
    // Builds the picture and checks the working table against `expect`.
    void check(const std::vector<Bgr>& expect, const char* png) {
        // The working table must have as many entries as expect before the entries are compared
        // one by one; check deletes the palette it received.
        BmpPaintContext ctx{ghInstance, nullptr, GetDesktopWindow(), 1282, s().lp, 100, 60};
        BmpLayer* layers = nullptr;
        HPALETTE palette = nullptr;
        ASSERT_EQ(bmp_MakeLayerLCC(ctx, &layers, &palette), BMP_OK);
        ASSERT_NE(layers[0].bitmap, nullptr);
        EXPECT_EQ(layers[1].bitmap, nullptr);
        EXPECT_NE(palette, nullptr);
        ASSERT_EQ(bmp_DibColours(sample_->working), expect.size());
        for (DWORD i = 0; i < expect.size(); ++i)
            EXPECT_EQ(entry(sample_->working, i), expect[i]) << png << " entry " << i;
        EXPECT_TRUE(Standin_SavePng(layers[0].bitmap, (pictureDir() + "/" + png).c_str()));
        DeleteObject(palette);
        bmp_FreeBitmap(layers);
    }
    // The unchanged table of the sample, entry by entry.
    std::vector<Bgr> original() {
        std::vector<Bgr> out;
        for (DWORD i = 0; i < bmp_DibColours(sample_->original); ++i)
            out.push_back(entry(sample_->original, i));
        return out;
    }
    // Overwrites the entries from index f onward with part.
    void put(std::vector<Bgr>& table, DWORD f, const std::vector<Bgr>& part) {
        for (size_t i = 0; i < part.size(); ++i)
            table[f + i] = part[i];
    }
    qt::PrinterFixture fx_;
    std::unique_ptr<ft::Session> session_;
    LccSample* sample_ = nullptr;
};

TEST_F(BmpLcc, AllObjectsChangeOnlyTheirRange) {
    // With per-object adjustment off, only the wDDMIDALL values count, applied from AllData.first
    // to AllData.last.
    ASSERT_TRUE(ft::setNumber(DDMID_ADJUST_EACH_OBJECT, s().dm(), s().pd(), 0));
    const short v[6] = {40, 20, 10, -30, 0, 25};
    setFields(s(), wDDMIDALL, v);
    // The text fields are not the ones of all objects.
    const short other[6] = {-90, 0, 0, 0, 0, 0};
    setFields(s(), wDDMIDTEXT, other);
    std::vector<Bgr> expect = original();
    put(expect, AllData.first, adjusted(sample_->original, AllData.first, AllData.last, v, false));
    // Makes sure the values really change the table, otherwise the check would prove nothing.
    EXPECT_NE(expect, original());
    check(expect, "colour_balance_all.png");
    // A second paint starts again from the unchanged bitmap.
    check(expect, "colour_balance_all.png");
}

TEST_F(BmpLcc, PerObjectRangesAndGrayScale) {
    // Per object, the image values apply to entries 2 to 97, text to 98 to 113 and graph to 114 to
    // 127; entries 0 and 1 stay as in the original.
    ASSERT_TRUE(ft::setNumber(DDMID_ADJUST_EACH_OBJECT, s().dm(), s().pd(), 1));
    const short text[6] = {60, 0, 0, 0, 0, 0}, graph[6] = {-60, 0, 0, 0, 0, 0},
                image[6] = {0, 50, 0, 50, 0, 0};
    setFields(s(), wDDMIDTEXT, text);
    setFields(s(), wDDMIDGRAPH, graph);
    setFields(s(), wDDMIDIMAGE, image);
    std::vector<Bgr> expect = original();
    put(expect, 2, adjusted(sample_->original, 2, 97, image, false));
    put(expect, 98, adjusted(sample_->original, 98, 113, text, false));
    put(expect, 114, adjusted(sample_->original, 114, 127, graph, false));
    check(expect, "colour_balance_objects.png");

    // Grey scale: chroma and balance count as 0, the entries turn gray.
    ASSERT_TRUE(ft::setNumber(DDMID_RENDER_MODE, s().dm(), s().pd(), 1));
    // The image values set only the two fields that count as 0 in grey scale, so the image range
    // is only flattened to grey.
    const short textGray[6] = {60, 0, 0, 0, 0, 0}, graphGray[6] = {-60, 0, 0, 0, 0, 0},
                none[6] = {};
    expect = original();
    put(expect, 2, adjusted(sample_->original, 2, 97, none, true));
    put(expect, 98, adjusted(sample_->original, 98, 113, textGray, true));
    put(expect, 114, adjusted(sample_->original, 114, 127, graphGray, true));
    check(expect, "colour_balance_gray.png");

    // With 276 on as well, nothing is adjusted but every entry still turns gray.
    ASSERT_TRUE(ft::setNumber(DDMID_GRAY_NO_MATCHING, s().dm(), s().pd(), 1));
    ASSERT_TRUE(ft::setNumber(DDMID_ADJUST_EACH_OBJECT, s().dm(), s().pd(), 0));
    expect = original();
    // With per-object adjustment off as well, the single range 2 to 127 is expected unadjusted and
    // grey.
    put(expect, 2, adjusted(sample_->original, 2, 127, none, true));
    for (DWORD i = 2; i <= 127; ++i)
        EXPECT_TRUE(expect[i].b == expect[i].g && expect[i].g == expect[i].r);
    check(expect, "colour_balance_gray_plain.png");
}

TEST_F(BmpLcc, FourBitTableIsNeverWrittenPastItsEnd) {
    // A 4-bit bitmap of 16 colours, with guard bytes after the working table.
    std::vector<BYTE> original(40 + 16 * 4 + 4 * 2, 0);
    // The original holds 40 header bytes, 16 four-byte entries and 8 bytes of pixels, since a 4 by
    // 2 image at 4 bits has (16 + 31) / 32 * 4 = 4 bytes per row.
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 4;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 4;
    std::memcpy(original.data(), &h, sizeof h);
    // Entry i is grey at level i * 16, from 0 to 240.
    for (int i = 0; i < 16; ++i)
        original[40 + i * 4] = original[40 + i * 4 + 1] = original[40 + i * 4 + 2] = (BYTE)(i * 16);
    // The working copy takes the header and table, followed by 512 bytes of 0xAB that every call
    // must leave alone.
    std::vector<BYTE> working(40 + 16 * 4 + 512, 0xAB);
    std::memcpy(working.data(), original.data(), 40 + 16 * 4);
    LccSample fake{nullptr, (BITMAPINFOHEADER*)working.data(),
                   (const BITMAPINFOHEADER*)original.data()};
    ASSERT_TRUE(ft::setNumber(DDMID_ADJUST_EACH_OBJECT, s().dm(), s().pd(), 1));
    const short v[6] = {50, 0, 0, 0, 0, 0};
    // All four field sets get the same values, so both modes should give the same result over
    // entries 2 to 15.
    for (WORD sel = 0; sel <= 3; ++sel)
        setFields(s(), uiLccFields(sel), v);
    for (DWORD perObject : {0u, 1u}) {
        ASSERT_TRUE(ft::setNumber(DDMID_ADJUST_EACH_OBJECT, s().dm(), s().pd(), perObject));
        EXPECT_EQ(bmp_ApplyLccSample(&fake, s().dm(), s().pd()), BMP_OK);
        for (size_t i = 40 + 16 * 4; i < working.size(); ++i)
            ASSERT_EQ(working[i], 0xAB) << "byte " << i;
        // In both modes the adjusted range stops at entry 15, the last entry of the table, and
        // entry 1 keeps its original colour.
        std::vector<Bgr> expect = adjusted(fake.original, 2, 15, v, false);
        for (DWORD i = 2; i < 16; ++i)
            EXPECT_EQ(entry(fake.working, i), expect[i - 2]) << i;
        EXPECT_EQ(entry(fake.working, 1), entry(fake.original, 1));
    }
}

TEST_F(BmpLcc, BuiltOnceAndFailures) {
    LccSample* first = s().lp->uiData->colourSample;
    // A second create while a sample exists keeps the same sample.
    EXPECT_EQ(bmp_CreateLccSample(ghInstance, s().lp->uiData), BMP_OK);
    EXPECT_EQ(s().lp->uiData->colourSample, first);
    UiData empty{};
    // Without a module nothing is built: the result is BMP_ERR_GDI and the pointer stays null;
    // releasing that empty UiData is called all the same.
    EXPECT_EQ(bmp_CreateLccSample(nullptr, &empty), BMP_ERR_GDI);
    EXPECT_EQ(empty.colourSample, nullptr);
    bmp_ReleaseLccSample(&empty);
    // No sample yet: nothing is drawn.
    LccSample* kept = s().lp->uiData->colourSample;
    // The sample is hidden to reach the no-sample path, then put back so that TearDown releases
    // it.
    s().lp->uiData->colourSample = nullptr;
    BmpPaintContext ctx{ghInstance, nullptr, GetDesktopWindow(), 1282, s().lp, 100, 60};
    BmpLayer* layers = nullptr;
    HPALETTE palette = nullptr;
    EXPECT_EQ(bmp_MakeLayerLCC(ctx, &layers, &palette), BMP_ERR_GDI);
    s().lp->uiData->colourSample = kept;
    // A setting that cannot be read stops the picture with 3.
    EXPECT_EQ(bmp_ApplyLccSample(kept, nullptr, nullptr), BMP_ERR_DEVMODE);
}

} // namespace
