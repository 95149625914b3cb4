// Fuzz target of the device-font metrics readers: any bytes as a font
// record's XFM block, converted into an NTFM block as the device fonts are
// registered, and the width lookup over the block and over the NTFM's copy.
// The block is held in a buffer of exactly its size, so that a read past it
// shows under the sanitizers; an NTFM that is built must hold every part it
// names inside its own size.
#include "testkit/fuzz_driver.h"

#include "gdi/xfm.h"
#include "gdi/xlpdev.h"

#include "dddc.h"

#include <cstring>
#include <memory>

namespace {

// Codes of every kind the tables key: single bytes, double-byte lead areas,
// the extended ranges, the ends of the code space.
const WORD kCodes[] = {0,      1,      32,     65,     68,     127,    128,    255,    256,   300,
                       0x8140, 0x8145, 0x815C, 0x9000, 0x9FFF, 0xA000, 0xFFF0, 0xFFFE, 0xFFFF};

void lookup(VrmFontInfo* info) {
    for (WORD code : kCodes) {
        (void)xfm_getCharWidth(info, code);
        (void)xfmSearchCharWidth(info, code);
        (void)xfmSearchAreaWidth(info, code);
        (void)xfmSearchDefaultWidth(info, code);
    }
}

void inside(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::unique_ptr<BYTE[]> block(new BYTE[size ? size : 1]);
    if (size) std::memcpy(block.get(), data, size);
    const ULONG n = (ULONG)size;

    if (n >= XFM_BASE) {
        VrmFontInfo info{};
        if (setVrmFontInfo(block.get() + XFM_BASE, &info, n - XFM_BASE) == 0) lookup(&info);
    }
    WCHAR face[XFM_NAME_CHARS];
    (void)xfm_GetFaceName(block.get(), n, face);

    std::unique_ptr<XLPDEV> pdev(new XLPDEV{});
    pdev->heap = HEAPCREATE();
    if (NTFM* ntfm = pntfmConvertXfmToNtm(pdev.get(), block.get(), n)) {
        const uint64_t all = ntfm->cjThis;
        inside(all >= NTFM_HEADER_SIZE);
        inside((uint64_t)ntfm->loIFIMetrics + sizeof(IFIMETRICS) <= all);
        const IFIMETRICS* ifi = (const IFIMETRICS*)((const BYTE*)ntfm + ntfm->loIFIMetrics);
        inside((uint64_t)ntfm->loIFIMetrics + ifi->cjThis <= all);
        if (ntfm->loKernPairs)
            inside((uint64_t)ntfm->loKernPairs + (ntfm->cKernPairs + 1ull) * 6 <= all);
        if (ntfm->loXfm) inside((uint64_t)ntfm->loXfm + ntfm->cjXfm <= all);
        if (ntfm->bVrmReady) lookup(&ntfm->vrm);
    }
    HEAPDESTROY(pdev->heap);
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

// Blocks the device-data compiler makes: a proportional face with kerning,
// a double-byte face with every extended table, and a fixed-pitch one.
std::vector<fuzz::Bytes> seeds() {
    const char* models[] = {
        R"({"vertRes": 600, "horzRes": 300, "ascent": 800, "internalLeading": 50,
            "externalLeading": 120, "underline": 1, "weight": 0, "charset": 0,
            "pitchAndFamily": 33, "avgWidth": 0, "maxWidth": 900,
            "firstChar": 65, "lastChar": 68, "defaultChar": 1, "breakChar": 0,
            "face": "Abc", "family": "Fam01",
            "etm": {"minScale": 4, "capHeight": 700, "xHeight": 500, "lowerCaseAscent": 900,
                    "superScript": -300, "subScript": 150, "superScriptSize": 400,
                    "subScriptSize": 350, "underlineWidth": 51, "strikeOutWidth": 45},
            "widths": [500, 600, 33468, 401],
            "kerning": [[65, 86, -80], [128, 65, -20]]})",
        R"({"pitchAndFamily": 1, "firstChar": 65, "lastChar": 68, "avgWidth": 555,
            "charset": 128, "face": "Mincho",
            "widths": [500, 600, 33468, 401],
            "exactWidths": [[1024, 23], [512, 21], [768, 22], [1280, 24], [65520, 25]],
            "areas": [[33088, 33090, [31, 32, 33]], [33100, 33101, [41, 42]]],
            "defaultRanges": [[36864, 40959, 44], [36864, 65535, 45]],
            "kerning": [[194, 210, 7]]})",
        R"({"pitchAndFamily": 48, "firstChar": 32, "lastChar": 126, "avgWidth": 600,
            "maxWidth": 600, "face": "Courier"})",
    };
    std::vector<fuzz::Bytes> out;
    for (const char* json : models) {
        std::vector<uint8_t> block;
        std::string error;
        if (!dddc::buildXfm(json, block, error)) {
            std::fprintf(stderr, "seed: %s\n", error.c_str());
            std::abort();
        }
        out.push_back(block);
    }
    return out;
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    return fuzz::run(argc, argv, seeds());
}
#endif
