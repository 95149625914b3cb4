// A printer model with font records for the device-font suites: a bare
// device record over the compiled files, its device-font tables, and a way
// to register fonts with the engine, which the renderer itself never does.
#pragma once

#include "dither_fixture.h"
#include "xl_pdev_record.h"

#include "gdi/devfont.h"
#include "gdi/xfm.h"

#include "common/ddd.h"

#include "standin/win32k.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dft {

// Two printer fonts: a proportional Latin font with kerning pairs and its
// own symbol set left to the default, and a fixed-pitch Shift-JIS font
// whose PCL XL name is longer than a name may be.
inline std::string fontModel() {
    return qt::minimalModel("QOVA DEVICE DATA:1.0.7", R"(,
"fonts": [
 {"id": 1, "name": "Century", "xlName": "Century         ", "v1": 0, "v2": 0,
  "xfm": {"vertRes": 600, "horzRes": 600, "ascent": 800, "internalLeading": 50,
          "externalLeading": 120, "weight": 400, "charset": 0,
          "pitchAndFamily": 33, "avgWidth": 0, "maxWidth": 900,
          "firstChar": 65, "lastChar": 68, "defaultChar": 1, "breakChar": 0,
          "face": "Century", "family": "Century",
          "etm": {"lowerCaseAscent": 900, "underlineWidth": 51, "strikeOutWidth": 45},
          "widths": [500, 600, 33468, 401],
          "kerning": [[65, 86, -80], [84, 111, -40]]}},
 {"id": 2, "name": "Mincho", "xlName": "JVRFMincho     H-long", "v1": 579, "v2": 1,
  "xfm": {"vertRes": 600, "horzRes": 600, "ascent": 880, "internalLeading": 0,
          "externalLeading": 0, "weight": 400, "charset": 128,
          "pitchAndFamily": 48, "avgWidth": 500, "maxWidth": 1000,
          "firstChar": 32, "lastChar": 255, "defaultChar": 0, "breakChar": 0,
          "face": "JVRF Mincho", "family": "Mincho"}}
])");
}

// A record over compiled device-data files; its tables are built by
// enable() and go with its heap.
struct FontDevice {
    xlt::Record r;
    qt::TempDir dir;
    DddFile main{}, linked{};
    BOOL enabled = FALSE;

    explicit FontDevice(const std::string& json = fontModel(), bool enable = true) {
        const std::u16string path = qt::compileInto(dir, json);
        EXPECT_EQ(ddd_OpenFile((const WCHAR*)path.c_str(), 0, &main, &linked), DDD_OK);
        r->dddMain = &main;
        r->dddLinked = &linked;
        qt::setDevmodeNumber(r->devmode, DDMID_Y_RESOLUTION, 600);
        if (enable) enabled = EnablePDEVDeviceFonts(r);
    }
    ~FontDevice() {
        if (r->driverModule) EngFreeModule(r->driverModule);
        ddd_CloseFile(&main, &linked);
    }
    FontDevice(const FontDevice&) = delete;
    FontDevice& operator=(const FontDevice&) = delete;

    // Registers the fonts of the given records as faces 1, 2, ...
    void registerFonts(const std::vector<WORD>& records) {
        r->ntfmTable = (NTFM**)HEAPALLOC(r->heap, records.size() * sizeof(NTFM*));
        ASSERT_NE(r->ntfmTable, nullptr);
        for (size_t i = 0; i < records.size(); ++i) {
            BYTE* xfm = nullptr;
            ULONG size = 0;
            CHAR name[18];
            WORD symbolSet, coverage;
            ASSERT_TRUE(GetXFM(r, &xfm, &size, records[i], name, &symbolSet, &coverage));
            r->ntfmTable[i] = pntfmConvertXfmToNtm(r, xfm, size);
            EngFreeMem(xfm);
            ASSERT_NE(r->ntfmTable[i], nullptr);
        }
        r->regDevFontCount = (ULONG)records.size();
    }
    // The driver module the engine loaded for the record: the built renderer,
    // which carries the glyph-set resource.
    void loadDriverModule() {
        const std::u16string path = qt::W(qt::buildDir() + "/lib/libqovagdi.so");
        r->driverModule = EngLoadModule((LPWSTR)path.c_str());
        ASSERT_NE(r->driverModule, nullptr);
    }
    DHPDEV dhpdev() { return (DHPDEV)(XLPDEV*)r; }
    const IFIMETRICS* ifi(ULONG face) {
        const NTFM* n = r->ntfmTable[face - 1];
        return (const IFIMETRICS*)((const BYTE*)n + n->loIFIMetrics);
    }
};

} // namespace dft
