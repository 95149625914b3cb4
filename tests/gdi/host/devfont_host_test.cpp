// Printer fonts and the font-stream cache of printer DCs that the engine
// makes through the DDI host: the tables the driver builds from its
// model's font records, and the cache a job keeps from its first page to
// its end, across a ResetDC.
#include "printer_fixture.h"

#include "gdi/devfont.h"
#include "gdi/xlfont_cache.h"
#include "gdi/xlpdev.h"

#include "standin/ddihost.h"
#include "standin/win32k.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

const char16_t* kPrinter = u"Qova XL";

// The default model with a font-stream cache of 100 bytes and two printer
// fonts of the test's in place of its own.
std::string fontModel() {
    std::ifstream f(qt::sourceDir() + "/models/default.json");
    nlohmann::json j = nlohmann::json::parse(f);
    j["printer"]["fontCacheSize"] = 100;
    j["fonts"] = nlohmann::json::parse(R"([
  {"id": 1, "name": "Courier", "xlName": "CourierNew      ", "v1": 0, "v2": 0,
   "xfm": {"charset": 0, "pitchAndFamily": 48, "avgWidth": 600, "maxWidth": 600,
           "firstChar": 32, "lastChar": 126, "face": "Courier New", "family": "Courier"}},
  {"id": 2, "name": "Gothic", "xlName": "JVRFGothic     H", "v1": 0, "v2": 1,
   "xfm": {"charset": 128, "pitchAndFamily": 48, "avgWidth": 500, "maxWidth": 1000,
           "firstChar": 32, "lastChar": 255, "face": "JVRF Gothic", "family": "Gothic"}}
 ])");
    // The model's substitution setting names its own fonts.
    auto& options = j["documentOptions"];
    for (auto it = options.begin(); it != options.end();)
        it = (*it)["id"] == 32772 ? options.erase(it) : it + 1;
    return j.dump();
}

const XLPDEV* pdevOf(STANDIN_DDI_DC* dc) {
    return (const XLPDEV*)Standin_DdiHostPdev(dc);
}

} // namespace

TEST(DeviceFontHost, TablesOfTheModelAndTheCacheOfAJob) {
    qt::PrinterFixture fx(fontModel());
    ASSERT_TRUE(fx.addRendererPrinter(kPrinter));
    STANDIN_DDI_DRIVER* drv =
        Standin_DdiHostLoadDriver(qt::W(qt::buildDir() + "/lib/libqovagdi.so").c_str(), 0, 0);
    ASSERT_NE(drv, nullptr);
    const long live = Standin_PoolLiveBlocks();
    STANDIN_DDI_DC* dc = Standin_DdiHostCreateDC(drv, kPrinter, nullptr);
    ASSERT_NE(dc, nullptr);
    const XLPDEV* p = pdevOf(dc);
    EXPECT_EQ(p->regDevFontCount, 0u);
    ASSERT_EQ(p->devFontCount, 2u);
    EXPECT_EQ(std::u16string(p->devFonts[0]->faceName), u"Courier New");
    EXPECT_EQ(std::u16string(p->devFonts[1]->faceName), u"JVRF Gothic");
    EXPECT_EQ(p->devFonts[1]->charset, 128);
    EXPECT_EQ(p->devFonts[1]->coverage, 1);
    EXPECT_EQ(p->fontStreamCache, nullptr);

    ASSERT_NE(Standin_DdiHostStartDoc(dc, u"Doc"), 0u);
    EXPECT_EQ(pdevOf(dc)->fontStreamCache, nullptr) << "made at the first page";
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    FtsCache* cache = pdevOf(dc)->fontStreamCache;
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->capacity, 64u);
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));

    // The record made by the reset builds its own tables and takes the cache.
    ASSERT_TRUE(Standin_DdiHostResetDC(dc, nullptr));
    ASSERT_NE(pdevOf(dc), p);
    EXPECT_EQ(pdevOf(dc)->devFontCount, 2u);
    EXPECT_EQ(pdevOf(dc)->fontStreamCache, cache);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    ASSERT_TRUE(Standin_DdiHostEndPage(dc));
    EXPECT_TRUE(Standin_DdiHostEndDoc(dc));
    EXPECT_EQ(pdevOf(dc)->fontStreamCache, nullptr) << "released at the end of the job";

    // A job that never ends leaves its cache to the record's release.
    ASSERT_NE(Standin_DdiHostStartDoc(dc, u"Doc"), 0u);
    ASSERT_TRUE(Standin_DdiHostStartPage(dc));
    EXPECT_NE(pdevOf(dc)->fontStreamCache, nullptr);
    Standin_DdiHostDeleteDC(dc);
    EXPECT_EQ(Standin_PoolLiveBlocks(), live);
    EXPECT_TRUE(Standin_DdiHostUnloadDriver(drv));
}
