// The default model's faces on a machine set up by scripts/deps: its
// watermark face is one the watermark page's list offers, and its printer
// fonts take the place of a TrueType face the printer's substitution table
// pairs with one, so the page the independent interpreter prints shows that
// text in the printer's own font.
#include "interpreter.h"
#include "qovaprint_run.h"

#include "common/ttsb_subst.h"

#include "win/winspool.h"

#include <fontconfig/fontconfig.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The families fontconfig lists, as the face list of the watermark page
// enumerates them.
std::set<std::string> installedFamilies() {
    std::set<std::string> out;
    if (!FcInit()) return out;
    FcPattern* p = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fs = FcFontList(nullptr, p, os);
    for (int i = 0; fs && i < fs->nfont; ++i) {
        FcChar8* family = nullptr;
        for (int k = 0; FcPatternGetString(fs->fonts[i], FC_FAMILY, k, &family) == FcResultMatch;
             ++k)
            out.insert((const char*)family);
    }
    if (fs) FcFontSetDestroy(fs);
    FcObjectSetDestroy(os);
    FcPatternDestroy(p);
    return out;
}

TEST(QovaprintModelFonts, TheWatermarkFaceIsInstalledAndTheWatermarkPageShowsIt) {
    qt::QovaprintRun q;
    const qt::Printed p = q.run({"--list-settings"}, true);
    ASSERT_EQ(p.status, 0) << p.err;
    const size_t at = p.out.find("/Watermark Font = \"");
    ASSERT_NE(at, std::string::npos) << p.out;
    const size_t from = at + 19;
    const std::string face = p.out.substr(from, p.out.find('"', from) - from);
    EXPECT_TRUE(installedFamilies().count(face)) << face << " is not installed";

    const std::string tool = qt::buildDir() + "/bin/qovaprops";
    if (!fs::exists(tool)) GTEST_SKIP() << "qovaprops is not built";
    qt::TempDir dir;
    const std::string command = "'" + tool + "' --root '" + q.root() + "' page 3 list ok >'" +
                                dir.file("list.txt") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<uint8_t> bytes = qt::readFile(dir.file("list.txt"));
    const std::string listed(bytes.begin(), bytes.end());
    EXPECT_TRUE(has(listed, "control 16128 ComboBox visible enabled text \"" + face + "\""))
        << listed;
}

TEST(QovaprintModelFonts, ASubstitutedFacePrintsInThePrinterFont) {
    qt::QovaprintRun q;
    ASSERT_EQ(q.run({"--show-settings"}).status, 0); // installs the printer
    // The test page's text is DejaVu Sans; the printer's table pairs it with
    // the model's sans-serif printer font, as the Fonts dialog stores it.
    const std::u16string table = qt::substTable({u"DejaVu Sans", u"Qova Sans"});
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Qova XL"), &h, &all));
    EXPECT_TRUE(ttsb_SetTrueTypeSubstTable(h, 0, table.c_str()));
    ClosePrinter(h);

    const qt::Printed p = q.run({"--test-page"});
    ASSERT_EQ(p.status, 0) << p.err;
    const xld::Dump job = q.job();
    ASSERT_TRUE(job.ok());
    size_t printerFont = 0, text = 0;
    bool inPrinterFont = false;
    for (const xld::Op& op : job.ops) {
        if (op.name() == "SetFont") {
            const auto* name = op.find(0xA8);
            inPrinterFont = name && name->value.text() == "Arial           ";
            printerFont += inPrinterFont;
        }
        if (op.name() == "Text" && inPrinterFont) ++text;
    }
    EXPECT_GT(printerFont, 0u) << "no text went out in the printer font";
    EXPECT_GT(text, 0u);

    if (qt::interpreter().empty()) GTEST_SKIP() << "no interpreter on this machine";
    // The printer knows the font: no substitution of its own, and the text
    // is on the page.
    const qt::Printout out = qt::printWithInterpreter(q.output(), q.output() + "-page", 50);
    ASSERT_TRUE(out.clean()) << out.said;
    EXPECT_FALSE(has(out.said, "substituted")) << out.said;
    const qt::Picture page = qt::readPpm(qt::readFile(q.output() + "-page1.ppm"));
    ASSERT_GT(page.width, 0);
    // The title, "Test page" at the top left, is in the printer font.
    size_t ink = 0;
    for (int y = page.height / 100; y < page.height / 25; ++y)
        for (int x = page.width / 20; x < page.width / 4; ++x)
            ink += page.rgb[(size_t)(y * page.width + x) * 3] < 128;
    EXPECT_GT(ink, 50u);
}

} // namespace
