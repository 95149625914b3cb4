// Fuzz target of the TrueType table reader and the font header: any file
// image through the table info, then, for a font it accepts, the header of
// each table list, which the dumper must read as a well-formed font header.
// The first input byte picks the face name; the rest is the font file, held
// in a block of exactly its size so that a read past it is a report.
#include "xl_pdev_record.h"

#include "testkit/fuzz_driver.h"
#include "tt_builder.h"

#include "gdi/xlfont_header.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::u16string faces[] = {u"Qova Test", u"@Qova Test", u"Qova Two", u""};
    const std::u16string& face = faces[data[0] % 4];
    const size_t n = size - 1;
    std::unique_ptr<BYTE[]> file(new BYTE[n ? n : 1]);
    if (n) std::memcpy(file.get(), data + 1, n);

    TTTableInfo info;
    if (xltext_ReadTableInfo(nullptr, file.get(), (ULONG)n, (const WCHAR*)face.data(),
                             (ULONG)face.size(), &info))
        return 0;
    for (ULONG tag : TableInfoNames) {
        ULONG length = 0, sum = 0;
        const BYTE* table = nullptr;
        if (xltext_GetTable(nullptr, &info, tag, &length, &table) == 0)
            xltext_CalcCheckSum(nullptr, length, table, &sum);
    }
    for (DWORD spacing : {0u, 1u << (DEBUG_FONT_HEADER_SPACING - DEBUG_EXT_DEVICE_CAPS)}) {
        xlt::Record r;
        r->devmode.DebugField = spacing;
        FontGS gs{};
        std::strcpy(gs.fontName, "Fuzz:OL");
        gs.symbolSet = XL_SYMSET_TRUETYPE;
        if (xltext_SendFontHeader_TT(r, info.numGlyphs, &gs, &info)) continue;
        const xld::Dump d = xld::parse(r.bytes(), xld::Mode::Fragment, xld::Keep::ErrorsOnly);
        if (!d.ok() || d.fonts.size() != 1) {
            std::fprintf(stderr, "header the dumper refuses: %s\n",
                         d.errors.empty() ? "no font" : d.errors[0].message.c_str());
            std::abort();
        }
    }
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

// Fonts of the shapes the reader meets: plain, with the header's own
// tables, vertical, with long 'loca', and a collection of two.
std::vector<fuzz::Bytes> seeds() {
    std::vector<fuzz::Bytes> out;
    auto add = [&](uint8_t face, const fuzz::Bytes& font) {
        fuzz::Bytes b{face};
        b.insert(b.end(), font.begin(), font.end());
        out.push_back(b);
    };
    add(0, qt::TtFont().bytes());
    qt::TtFont full;
    full.table("cvt ", {0, 1, 0, 2, 0, 3}).table("fpgm", {0xB0, 0}).table("prep", {0xB0, 1, 0x2C});
    add(0, full.bytes());
    add(1, qt::TtFont(full).verticalMetrics(true).longLoca(true).bytes());
    qt::TtFont one, two;
    one.name(4, u"Qova One");
    two.name(4, u"Qova Two");
    add(2, qt::ttCollection({one, two}));
    return out;
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    return fuzz::run(argc, argv, seeds());
}
#endif
