// Fuzz target of the dither-pattern reader: any bytes as the device data's
// dither-pattern set, read for every key a DEVMODE can ask for. The reader
// is the one both libraries build; here its seam hands it the fuzzer's item
// in a block of exactly its size, so that a read past the item shows under
// the sanitizers. A pattern that is found lies whole inside the item.
#include "testkit/dither_set.h"
#include "testkit/fuzz_driver.h"

#include "gdi/dither.h"

#include "common/cmn_bytes.h"
#include "common/dtf_presets.h"

#include <cstring>
#include <memory>

// The context the reader is given: its cache, the DEVMODE it follows and
// the item it reads.
struct XlComContext {
    DitherCache cache{};
    VrmDevmode devmode{};
    const uint8_t* item = nullptr;
    size_t size = 0;
    long blocks = 0;
};

DitherCache* DitherCacheOf(XlComContext* c) {
    return &c->cache;
}
const VrmDevmode* DitherDevmodeOf(XlComContext* c) {
    return &c->devmode;
}
BYTE* GetDitherBinaryData(XlComContext* c, DWORD* size) {
    *size = 0;
    if (!c->size) return nullptr;
    BYTE* block = new BYTE[c->size];
    std::memcpy(block, c->item, c->size);
    *size = (DWORD)c->size;
    ++c->blocks;
    return block;
}
void FREEDITHER(XlComContext* c, void* block) {
    if (!block) return;
    delete[] static_cast<BYTE*>(block);
    --c->blocks;
}

namespace {

void setKey(VrmDevmode& dm, WORD resolution, WORD quality, WORD screen) {
    BYTE* block = dm.docTypeBlock;
    cmn_PutLE16(block + offsetof(DocTypeBlock, resolution), resolution);
    cmn_PutLE16(block + offsetof(DocTypeBlock, printQuality), quality);
    cmn_PutLE16(block + offsetof(DocTypeBlock, image) + offsetof(DtObjectRecord, screen), screen);
    cmn_PutLE16(block + offsetof(DocTypeBlock, flags), 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XlComContext c;
    c.item = data;
    c.size = size;
    // Every key, and a few that name no slot; each read twice, the second
    // time from the cache.
    const WORD resolutions[] = {1200, 600, 300, 0};
    for (WORD r : resolutions)
        for (WORD q = 0; q <= 4; ++q)
            for (WORD s = 0; s <= 5; ++s) {
                setKey(c.devmode, r, q, s);
                for (int twice = 0; twice < 2; ++twice) {
                    WORD w = 0, h = 0;
                    const BYTE* tone = nullptr;
                    const BYTE* m = GetDitherPattern(&c, &w, &h, &tone);
                    if (!m) continue;
                    const BYTE* item = c.cache.block;
                    if (!tone || !w || !h || m < item || tone < item ||
                        (size_t)(m - item) + (size_t)w * h > size ||
                        (size_t)(tone - item) + DITHER_TONE_BYTES > size)
                        std::abort();
                    // Touch every threshold and tone, for the sanitizers.
                    unsigned sum = 0;
                    for (size_t i = 0; i < (size_t)w * h; ++i)
                        sum += m[i];
                    for (size_t i = 0; i < DITHER_TONE_BYTES; ++i)
                        sum += tone[i];
                    (void)sum;
                }
            }
    FreeDitherPattern(&c);
    if (c.blocks != 0) std::abort(); // every block read was given back
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

// The default model's set, one with patterns of odd shapes and tone
// tables shared, and one with keys that name no pattern.
std::vector<fuzz::Bytes> seeds() {
    qtk::DitherSet odd{};
    for (auto& r : odd.index)
        for (auto& q : r)
            for (int s = 0; s < 4; ++s)
                q[s] = (int16_t)((s + 1) % 3);
    qtk::DitherPattern tall = qtk::bayerPattern(1);
    tall.height = 4;
    tall.matrix.resize(8, 77);
    odd.patterns = {qtk::bayerPattern(4), tall, qtk::bayerPattern(2)};
    qtk::DitherSet sparse = qtk::defaultDitherSet();
    sparse.index[1][2][3] = -1;
    sparse.index[0][0][0] = 5;
    return {qtk::writeDitherSet(qtk::defaultDitherSet()), qtk::writeDitherSet(odd),
            qtk::writeDitherSet(sparse)};
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    return fuzz::run(argc, argv, seeds());
}
#endif
