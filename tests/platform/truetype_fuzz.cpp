// Fuzz target of the GDI stand-in's font loading: any bytes as a TrueType
// font or collection file, added to the face table as an application adds
// a font, then each face realised by the engine's loader and asked for what
// text drawing asks of it: metrics, the character map, glyph metrics,
// outlines and bitmaps. Nothing of a file that does not load may be left.
#include "testkit/fuzz_driver.h"

#include "tt_builder.h"

#include "standin/kernel32.h"
#include "standin/win32k_text.h"
#include "win/gdi32.h"
#include "win/gdi_text.h"
#include "win/winddi_text.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string& root() {
    static const std::string dir = [] {
        std::string d = fuzz::scratchDir().string();
        Standin_SetSystemRoot(d.c_str());
        return d;
    }();
    return dir;
}

void useFace(const std::u16string& file, ULONG member) {
    STANDIN_FONT_DESC desc{};
    desc.file = file.c_str();
    desc.member = member;
    desc.xform = {0.5f, 0.f, 0.f, 0.5f};
    desc.resolution = {600, 600};
    FONTOBJ* font = Standin_CreateFont(&desc);
    if (!font) return;
    (void)FONTOBJ_pifi(font);
    ULONG ranges[2];
    (void)Standin_FontCodePages(font, ranges);
    const char16_t text[] = u" AB\u00E9\u4E00\uFFFD\0x";
    std::vector<HGLYPH> glyphs;
    for (char16_t c : text) {
        HGLYPH g = 0;
        if (!Standin_FontGlyphIndex(font, c, &g)) continue;
        glyphs.push_back(g);
        STANDIN_GLYPH_METRICS m{};
        (void)Standin_FontGlyphMetrics(font, g, &m);
        ULONG n = Standin_FontGlyphOutline(font, g, nullptr, nullptr, 0);
        if (n != FD_ERROR && n < 100000) {
            std::vector<POINTFIX> points(n + 1);
            std::vector<BYTE> kinds(n + 1);
            (void)Standin_FontGlyphOutline(font, g, points.data(), kinds.data(), n);
        }
    }
    // A few glyph numbers the map may not reach, the last the font's end.
    for (HGLYPH g : {0u, 1u, 5u, 0xFFFFu})
        glyphs.push_back(g);
    STANDIN_STRING_DESC s{};
    s.font = font;
    s.glyphs = glyphs.data();
    s.count = (ULONG)glyphs.size();
    s.withBits = TRUE;
    if (STROBJ* str = Standin_CreateString(&s)) {
        ULONG count = 0;
        GLYPHPOS* pos = nullptr;
        while (STROBJ_bEnum(str, &count, &pos)) {
        }
        Standin_DeleteString(str);
    }
    Standin_DeleteFont(font);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string host = root() + "/fuzz.ttf";
    {
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
    }
    // A host path is taken as it stands.
    const std::u16string file(host.begin(), host.end());
    const int faces = AddFontResourceW(file.c_str());
    if (faces > 0) RemoveFontResourceW(file.c_str());
    // The engine reads the file whole for every face.
    for (ULONG member = 0; member < 3; ++member)
        useFace(file, member);
    if (Standin_EngLiveFonts() != 0 || Standin_EngLiveStrings() != 0) std::abort();
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

// Fonts the suites build (with the tables text drawing reads, vertical
// metrics, long offsets, a symbol map, a collection of two) and an
// installed TrueType font, Liberation Mono, when it is there.
std::vector<fuzz::Bytes> seeds() {
    std::vector<fuzz::Bytes> out;
    out.push_back(qt::TtFont().bytes());
    qt::TtFont full;
    full.table("cvt ", {0, 1, 0, 2, 0, 3}).table("fpgm", {0xB0, 0}).table("prep", {0xB0, 1, 0x2C});
    out.push_back(full.verticalMetrics(true).longLoca(true).bytes());
    qt::TtFont symbol;
    symbol.unicodeMap({}).symbolMap({{0xF041, 2}, {0xF042, 3}}).name(1, u"Qova Symbol");
    out.push_back(symbol.bytes());
    qt::TtFont one, two;
    one.name(4, u"Qova One");
    two.name(4, u"Qova Two");
    out.push_back(qt::ttCollection({one, two}));
    std::ifstream in("/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
                     std::ios::binary);
    fuzz::Bytes real{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!real.empty()) out.push_back(real);
    return out;
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    return fuzz::run(argc, argv, seeds());
}
#endif
