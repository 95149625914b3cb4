// Fuzz targets of qovaprint's picture inputs: any bytes decoded whole as a
// PNG (QOVA_FUZZ_PNG) or a JPEG picture, with the readers' limits on size
// and scans. A picture that decodes has rows for every pixel it claims.
// Under libFuzzer a PNG's mutations keep their chunk checksums right, and
// one mutation in four edits the picture's rows inside their compression,
// so that they reach the decoding rather than stop at libpng's checks.
#include "testkit/fuzz_driver.h"

#include "fuzz_pictures.h"

#include "qp_picture.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qp::Picture picture;
    std::string error;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
#ifdef QOVA_FUZZ_PNG
    const bool decoded = qp::decodePng(bytes, picture, error);
#else
    const bool decoded = qp::decodeJpeg(bytes, picture, error);
#endif
    if (decoded) {
        if (picture.width <= 0 || picture.height <= 0 ||
            picture.rows.size() != picture.stride() * (size_t)picture.height)
            std::abort();
    } else if (error.empty() || !picture.rows.empty()) {
        std::abort(); // a refusal says why and keeps nothing
    }
    return 0;
}

#if defined(QOVA_LIBFUZZER) && defined(QOVA_FUZZ_PNG)
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

uint32_t be32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

void putBe32(fuzz::Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back((uint8_t)(v >> (24 - 8 * i)));
}

// The PNG's image data inflated, mutated and deflated again into one IDAT
// chunk where the first was; 0 when the bytes hold no image data that
// inflates, or the result does not fit.
size_t mutateImageData(uint8_t* data, size_t size, size_t maxSize) {
    fuzz::Bytes packed, before, after;
    size_t at = 8;
    bool seen = false;
    while (at + 12 <= size) {
        const uint32_t length = be32(data + at);
        if (length > size - at - 12) break;
        const uint8_t* chunk = data + at;
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0) {
            packed.insert(packed.end(), chunk + 8, chunk + 8 + length);
            seen = true;
        } else {
            (seen ? after : before)
                .insert((seen ? after : before).end(), chunk, chunk + 12 + length);
        }
        at += 12 + length;
    }
    if (!seen) return 0;
    after.insert(after.end(), data + at, data + size);
    fuzz::Bytes raw(1 << 16);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return 0;
    z.next_in = packed.data();
    z.avail_in = (uInt)packed.size();
    size_t made = 0;
    int rc = Z_OK;
    while (rc == Z_OK && made < (1u << 20)) {
        if (made == raw.size()) raw.resize(raw.size() * 2);
        z.next_out = raw.data() + made;
        z.avail_out = (uInt)(raw.size() - made);
        rc = inflate(&z, Z_NO_FLUSH);
        made = raw.size() - z.avail_out;
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    if (!made) return 0;
    raw.resize(made * 2 + 64);
    raw.resize(LLVMFuzzerMutate(raw.data(), made, raw.size()));
    uLongf deflated = compressBound((uLong)raw.size());
    fuzz::Bytes idat(deflated);
    if (compress2(idat.data(), &deflated, raw.data(), (uLong)raw.size(), 6) != Z_OK) return 0;
    fuzz::Bytes out(data, data + 8);
    out.insert(out.end(), before.begin(), before.end());
    putBe32(out, (uint32_t)deflated);
    out.insert(out.end(), {'I', 'D', 'A', 'T'});
    out.insert(out.end(), idat.begin(), idat.begin() + (long)deflated);
    putBe32(out, 0);
    out.insert(out.end(), after.begin(), after.end());
    if (out.size() > maxSize) return 0;
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    std::minstd_rand rng(seed);
    size_t n = rng() % 4 == 0 ? mutateImageData(data, size, maxSize) : 0;
    if (!n) n = LLVMFuzzerMutate(data, size, maxSize);
    qfp::fixPngChecksums(data, n);
    return n;
}
#endif

#ifndef QOVA_LIBFUZZER
namespace {

fuzz::Bytes sample(const char* name) {
    std::ifstream in(std::string(QOVA_SOURCE_DIR_DEFAULT) + "/samples/" + name, std::ios::binary);
    fuzz::Bytes b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (b.empty()) std::abort();
    return b;
}

// The sample picture of the checkout, and small ones of every kind the
// readers tell apart (JPEGs turned by an Exif block of either byte order
// among them).
std::vector<fuzz::Bytes> seeds() {
#ifdef QOVA_FUZZ_PNG
    std::vector<fuzz::Bytes> out = qfp::pngSeeds();
    out.insert(out.begin(), sample("picture.png"));
#else
    std::vector<fuzz::Bytes> out = qfp::jpegSeeds();
    out.insert(out.begin(), sample("picture.jpg"));
#endif
    return out;
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them (a PNG's with
// their chunk checksums put right).
int main(int argc, char** argv) {
#ifdef QOVA_FUZZ_PNG
    return fuzz::run(argc, argv, seeds(),
                     [](fuzz::Bytes& b) { qfp::fixPngChecksums(b.data(), b.size()); });
#else
    return fuzz::run(argc, argv, seeds());
#endif
}
#endif
