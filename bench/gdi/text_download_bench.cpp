// Glyphs per second through DrvTextOut for a line of a text page, outlines
// and bitmaps: each glyph downloaded for the first time (the cache emptied
// before every line), and glyphs the printer already holds.
#include "gdi/ddi.h"
#include "gdi/job.h"
#include "gdi/xl_path.h"
#include "gdi/xlfont_cache.h"
#include "gdi/xlpdev.h"

#include "standin/win32k_draw.h"
#include "standin/win32k_text.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

// Reports every byte as written and keeps nothing, so only the driver's own work is timed.
BOOL discard(void*, const void*, DWORD length, DWORD* written) {
    *written = length;
    return TRUE;
}

// A fixed system font path. TextLine skips the run when the file is absent.
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char16_t* kLine = u"The quick brown fox jumps over the lazy dog, 0123456789 times; "
                        u"PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS!";

// A zeroed record with a page open, writing to nowhere.
struct Device {
    std::unique_ptr<XLPDEV> p{new XLPDEV{}};
    SURFOBJ surface{};
    // Created during member initialisation and deleted in the destructor.
    BRUSHOBJ* brush = Standin_BrushCreateSolid(0);
    explicit Device(bool bitmaps) {
        std::memcpy(p->headMagic, XLPDEV_MAGIC, 4);
        std::memcpy(p->tailMagic, XLPDEV_MAGIC, 4);
        p->heap = HEAPCREATE();
        psinitbuf(&p->xl);
        XlInitCgs(p.get());
        p->xl.pfnWritePrinter = discard;
        p->physicalPage = 1;
        p->pageColorMode = XL_PCM_UNDECIDED;
        p->devmode.dm.dmPrintQuality = 600;
        p->devmode.dm.dmYResolution = 600;
        // Selects bitmap glyphs when range(0) is 1 and outlines otherwise.
        p->devmode.ttAsBitmap = bitmaps ? 1 : 0;
        // The glyph cache is set up after the record and released first in the destructor, before
        // the heap is destroyed.
        xlfont_InitCache(p.get());
        // DrvTextOut reaches the record through the surface's dhpdev.
        surface.dhpdev = (DHPDEV)p.get();
        surface.iType = STYPE_DEVICE;
    }
    ~Device() {
        xlfont_FreeCache(p.get());
        Standin_BrushDelete(brush);
        HEAPDESTROY(p->heap);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
};

// range(0): 1 bitmaps, 0 outlines; range(1): 1 cached, 0 first downloads.
void TextLine(benchmark::State& state) {
    struct stat st;
    if (::stat(kFont, &st) != 0) {
        state.SkipWithError("font missing");
        return;
    }
    const bool bitmaps = state.range(0) != 0, cached = state.range(1) != 0;
    Device d(bitmaps);
    // Widens the path one char at a time, which keeps it intact only because the path is ASCII.
    const std::u16string path(kFont, kFont + std::strlen(kFont));
    STANDIN_FONT_DESC fd{};
    fd.file = path.c_str();
    // Scales the font by 50/2048 (about 0.0244) on both axes, with no rotation.
    fd.xform = {50.0f / 2048, 0, 0, 50.0f / 2048};
    fd.resolution = {600, 600};
    FONTOBJ* font = Standin_CreateFont(&fd);
    STANDIN_STRING_DESC sd{};
    sd.font = font;
    sd.text = kLine;
    // The count covers every character of the line, spaces and punctuation included, and is the
    // item count per call.
    sd.count = (ULONG)std::char_traits<char16_t>::length(kLine);
    sd.origin = {300, 400};
    sd.withBits = bitmaps;
    // A string is only made when the font was created.
    STROBJ* str = font ? Standin_CreateString(&sd) : nullptr;
    // This untimed first line sends every glyph once, so the cached run times glyphs the printer
    // already holds.
    if (!str || !DrvTextOut(&d.surface, str, font, nullptr, nullptr, nullptr, d.brush, nullptr,
                            nullptr, R2_COPYPEN)) {
        state.SkipWithError("the first line failed");
    } else {
        for (auto _ : state) {
            // Emptying the cache each iteration makes every glyph a first download, and the
            // emptying is inside the timed region.
            if (!cached) xlfont_DeleteCache(d.p.get());
            benchmark::DoNotOptimize(DrvTextOut(&d.surface, str, font, nullptr, nullptr, nullptr,
                                                d.brush, nullptr, nullptr, R2_COPYPEN));
        }
        state.SetItemsProcessed(state.iterations() * (int64_t)sd.count);
    }
    // The string is deleted before the font it refers to.
    if (str) Standin_DeleteString(str);
    if (font) Standin_DeleteFont(font);
}
// Four runs: every combination of bitmaps and cached, each 0 or 1.
BENCHMARK(TextLine)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"bitmaps", "cached"});

} // namespace

BENCHMARK_MAIN();
