// TrueType faces printed in the printer's own fonts, through the DDI host on
// a model with printer-font records and a font-substitution setting: a face
// the substitution table pairs with a printer font of its charset goes out
// by the printer font's name with its Unicode codes; everything the printer
// font cannot print is downloaded instead. The renderer's streams are read
// back raw, the jobs the port receives as printer jobs.
#include "interpreter.h"
#include "printer_fixture.h"

#include "gdi/xlpdev.h"

#include "common/ttsb_subst.h"

#include "standin/ddihost.h"
#include "standin/win32k_draw.h"
#include "standin/win32k_text.h"
#include "standin/winspool.h"
#include "win/spooljob.h"
#include "win/winspool.h"

#include "xldump.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

const char16_t* kPrinter = u"Qova XL";
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The default model with printer fonts of the test's in place of its own and
// the font-substitution setting, which pairs DejaVu Sans with Arial.
std::string model() {
    std::ifstream in(qt::sourceDir() + "/models/default.json");
    nlohmann::json j = nlohmann::json::parse(in);
    auto font = [](int id, const char* name, const char* xlName, int symbolSet, int coverage,
                   int charset) {
        return nlohmann::json{
            {"id", id},
            {"name", name},
            {"faces", id == 1 ? nlohmann::json{"DejaVu Sans"} : nlohmann::json::array()},
            {"xlName", xlName},
            {"v1", symbolSet},
            {"v2", coverage},
            {"xfm", {{"face", name}, {"charset", charset}}}};
    };
    j["fonts"] = {
        font(1, "Arial", "Arial           ", 629, 1, 0),
        font(2, "Symbol", "Symbol          ", 621, 1, 2),
        // The symbol font's row for text of another charset.
        font(3, "Symbol", "Symbol          ", 14, 1, 0),
        font(4, "House", "House Font      ", 277, 1, 0), // a coverage flag and no row
        font(5, "Gothic", "JVRFGothic     H", 0, 0, 128),
        font(6, "Mincho", "JVRFMincho     H", 579, 1, 128),
    };
    // In place of the model's own substitution setting, which names its fonts.
    auto& options = j["documentOptions"];
    for (auto it = options.begin(); it != options.end();)
        it = (*it)["id"] == 32772 ? options.erase(it) : it + 1;
    options.push_back(
        {{"id", 32772},
         {"name", "Font substitution"},
         {"method", 2},
         {"default", 1},
         {"items", {{{"name", "Arial"}, {"ref", {11, 1}}, {"type", 6}, {"value", 1}}}}});
    return j.dump();
}

// What a run of text became.
struct Printed {
    std::string font; // the name of the run's SetFont
    int symbolSet = -1;
    std::vector<double> codes; // the Text
    size_t headers = 0;        // fonts downloaded
    std::vector<uint8_t> port; // the printer job
};

struct TextRun {
    const char16_t* face; // null: the font's own name, DejaVu Sans
    BYTE charset;
    const char16_t* text;
    bool substOff = false; // DDMID 329 other than 1
};

struct Subst : ::testing::Test {
    qt::PrinterFixture fx{model()};
    STANDIN_DDI_DRIVER* drv = nullptr;

    void SetUp() override {
        if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << "font missing: " << kDejaVu;
        ASSERT_TRUE(fx.addRendererPrinter(kPrinter));
        ASSERT_TRUE(fx.sendThroughSpoolSide(kPrinter));
        drv = Standin_DdiHostLoadDriver(qt::W(qt::buildDir() + "/lib/libqovagdi.so").c_str(), 0, 0);
        ASSERT_NE(drv, nullptr);
    }
    void TearDown() override {
        if (drv) {
            EXPECT_TRUE(Standin_DdiHostUnloadDriver(drv));
        }
    }

    // The printer's own table in place of the model's.
    void storeTable(std::initializer_list<std::u16string> strings) {
        const std::u16string t = qt::substTable(strings);
        HANDLE admin = nullptr;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &all));
        EXPECT_TRUE(ttsb_SetTrueTypeSubstTable(admin, 0, t.c_str()));
        ClosePrinter(admin);
    }

    // One page with the run, printed through the spool side.
    Printed print(const TextRun& run) {
        Printed out;
        const std::u16string path = qt::W(kDejaVu);
        STANDIN_FONT_DESC fd{};
        fd.file = path.c_str();
        fd.xform = {100.0f / 2048, 0, 0, 100.0f / 2048};
        fd.charSet = run.charset;
        fd.resolution = {600, 600};
        FONTOBJ* font = Standin_CreateFont(&fd);
        EXPECT_NE(font, nullptr);
        if (!font) return out;
        if (run.face) {
            STANDIN_IFI_OVERRIDE o{};
            o.fields = STANDIN_IFI_FACENAME;
            o.faceName = run.face;
            EXPECT_TRUE(Standin_OverrideFontMetrics(font, &o));
        }
        STANDIN_STRING_DESC sd{};
        sd.font = font;
        sd.text = run.text;
        sd.count = (ULONG)std::u16string(run.text).size();
        sd.origin = {600, 700};
        STROBJ* str = Standin_CreateString(&sd);
        EXPECT_NE(str, nullptr);

        STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
        EXPECT_NE(dc, nullptr);
        VrmDevmode dm = ((XLPDEV*)Standin_DdiHostPdev(dc))->devmode;
        Standin_DdiHostDeleteDC(dc);
        dm.colorMode = 1;
        dm.dm.dmFields |= DM_TTOPTION;
        dm.dm.dmTTOption = DMTT_SUBDEV;
        dm.fontSubstitution = 1;
        dc = Standin_DdiHostCreateDC(drv, kPrinter, &dm.dm);
        EXPECT_NE(dc, nullptr);
        auto* pdev = (XLPDEV*)Standin_DdiHostPdev(dc);
        EXPECT_EQ(pdev->devmode.dm.dmTTOption, DMTT_SUBDEV);
        EXPECT_EQ(pdev->devmode.fontSubstitution, 1);
        if (run.substOff) pdev->devmode.fontSubstitution = 0;
        const DWORD job = Standin_DdiHostStartDoc(dc, u"Doc");
        EXPECT_NE(job, 0u);
        EXPECT_TRUE(Standin_DdiHostStartPage(dc));
        BRUSHOBJ* fore = Standin_DdiHostCreateSolidBrush(dc, 0x000000);
        POINTL origin{0, 0};
        EXPECT_TRUE(Standin_DdiHostTextOut(dc, str, font, nullptr, nullptr, nullptr, fore, nullptr,
                                           &origin, R2_COPYPEN));
        Standin_BrushDelete(fore);
        EXPECT_TRUE(Standin_DdiHostEndPage(dc));
        EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
        Standin_DdiHostDeleteDC(dc);
        Standin_DeleteString(str);
        Standin_DeleteFont(font);

        const xld::Dump raw = xld::parse(qt::jobData(job, STANDIN_JOB_SPOOLED), xld::Mode::Raw);
        EXPECT_TRUE(raw.ok()) << (raw.errors.empty() ? "" : raw.errors[0].message);
        out.port = qt::jobData(job, STANDIN_JOB_PORT);
        const xld::Dump printed = xld::parse(out.port, xld::Mode::Job);
        EXPECT_TRUE(printed.ok()) << (printed.errors.empty() ? "" : printed.errors[0].message);
        for (const xld::Op& op : raw.ops) {
            if (op.name() == "BeginFontHeader") ++out.headers;
            if (op.name() == "SetFont") {
                out.font = op.find(0xA8)->value.text();
                out.symbolSet = (int)op.find(0xAA)->value.at(0);
            }
            if (op.name() == "Text") out.codes = op.find(0xAB)->value.v;
        }
        return out;
    }
};

std::vector<double> codesOf(const std::u16string& s) {
    return std::vector<double>(s.begin(), s.end());
}

size_t length(const char16_t* s) {
    return std::u16string(s).size();
}

// Printed by the printer font: its name and symbol set, the text's own codes.
void expectPrinterFont(const Printed& p, const char* name, int symbolSet,
                       const std::vector<double>& codes) {
    EXPECT_EQ(p.headers, 0u);
    EXPECT_EQ(p.font, name);
    EXPECT_EQ(p.symbolSet, symbolSet);
    EXPECT_EQ(p.codes, codes);
}

// Downloaded: as TrueType outlines, or as bitmaps where a symbol font's
// codes pass 0xFF.
void expectDownload(const Printed& p, size_t glyphs) {
    EXPECT_EQ(p.headers, 1u);
    const bool outline = p.font.size() > 3 && p.font.substr(p.font.size() - 3) == ":OL";
    const bool bitmap = p.font.find(":BM") != std::string::npos;
    EXPECT_TRUE(outline || bitmap) << p.font;
    EXPECT_EQ(p.symbolSet, outline ? 590 : 309);
    ASSERT_EQ(p.codes.size(), glyphs);
    EXPECT_EQ(p.codes[0], 0); // the first downloaded glyph's code
}

// The printer prints the text in its own font.
TEST_F(Subst, TheModelsSettingPairsAFaceWithAPrinterFont) {
    const Printed p = print({nullptr, 0, u"Qova"});
    expectPrinterFont(p, "Arial           ", 629, codesOf(u"Qova"));
    if (qt::interpreter().empty()) return;
    const std::string stem = fx.root() + "/resident";
    qt::writeFile(stem + ".prn", p.port);
    const qt::Printout out = qt::printWithInterpreter(stem + ".prn", stem, 75);
    ASSERT_TRUE(out.clean()) << out.said;
    const qt::Picture page = qt::readPpm(qt::readFile(stem + "1.ppm"));
    size_t marked = 0;
    for (size_t at = 0; at + 2 < page.rgb.size(); at += 3)
        marked += page.rgb[at] != 0xFF || page.rgb[at + 1] != 0xFF || page.rgb[at + 2] != 0xFF;
    EXPECT_GT(marked, 0u);
}

TEST_F(Subst, WhatThePrinterFontCannotPrintIsDownloaded) {
    storeTable({u"Face Arial", u"Arial", u"Face Symbol", u"Symbol", u"Face House", u"House",
                u"Face Lost", u"Nowhere"});
    expectPrinterFont(print({u"Face Arial", 0, u"Qova"}), "Arial           ", 629,
                      codesOf(u"Qova"));
    struct Case {
        const char* what;
        TextRun run;
    };
    const std::vector<Case> cases = {
        {"a character the row lacks", {u"Face Arial", 0, u"Qov\u0100"}},
        {"a code outside the row's range", {u"Face Symbol", 0, u"Q\uF041"}},
        {"a charset that differs", {u"Face Arial", 238, u"Qova"}},
        {"a face with no pair", {u"Face Other", 0, u"Qova"}},
        {"a pair with no printer font", {u"Face Lost", 0, u"Qova"}},
        {"a coverage flag and no row", {u"Face House", 0, u"Qova"}},
        {"the model's pair, now the printer's table has none", {nullptr, 0, u"Qova"}},
        {"DDMID 329 other than 1", {u"Face Arial", 0, u"Qova", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectDownload(print(c.run), length(c.run.text));
    }
}

// The Shift-JIS fonts take a no-break space as a space, the symbol fonts
// the symbol area's codes as single bytes; the codes are then checked (a
// Shift-JIS font with a coverage flag against its row).
TEST_F(Subst, CharsetCodesOfShiftJisAndSymbolFonts) {
    storeTable({u"Face Symbol", u"Symbol", u"Face Gothic", u"Gothic", u"Face Mincho", u"Mincho"});
    struct Case {
        TextRun run;
        const char* font; // null: downloaded
        int symbolSet;
        const char16_t* codes;
    };
    const std::vector<Case> cases = {
        {{u"Face Gothic", 128, u"A\u00A0B\u00A0"}, "JVRFGothic     H", 590, u"A B "},
        {{u"Face Gothic", 128, u"\uF041\u3000"}, "JVRFGothic     H", 590, u"\uF041\u3000"},
        {{u"Face Mincho", 128, u"\u3042\u4E00A\u00A0"}, "JVRFMincho     H", 579, u"\u3042\u4E00A "},
        {{u"Face Mincho", 128, u"\u3042\uFF65"}, nullptr, 0, nullptr}, // removed from the set
        {{u"Face Mincho", 128, u"\u00A2"}, nullptr, 0, nullptr},       // not in the set
        {{u"Face Symbol", 2, u"\uF041\uF020A\uF0FE"}, "Symbol          ", 621, u"A A\u00FE"},
        {{u"Face Symbol", 2, u"\u00A0"}, nullptr, 0, nullptr}, // U+00A0 is no symbol
        {{u"Face Symbol", 2, u"\uF0FF"}, nullptr, 0, nullptr}, // 0xFF is not in the font
        {{u"Face Symbol", 2, u"\uF100"}, nullptr, 0, nullptr}, // above the symbol area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.run.charset << " " << length(c.run.text));
        const Printed p = print(c.run);
        if (c.font)
            expectPrinterFont(p, c.font, c.symbolSet, codesOf(c.codes));
        else
            expectDownload(p, length(c.run.text));
    }
}

} // namespace
