// Fuzz targets of qovaprint's picture inputs: any bytes decoded whole as a
// PNG (QOVA_FUZZ_PNG) or a JPEG picture, with the readers' limits on size
// and scans. A picture that decodes has rows for every pixel it claims.
#include "testkit/fuzz_driver.h"

#include "exif_block.h"

#include "qp_picture.h"
#include "sample_pictures.h"

#include <fstream>
#include <iterator>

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
    return {sample("picture.png"), qsample::samplePng(12, 9, false),
            qsample::samplePng(7, 5, true)};
#else
    return {sample("picture.jpg"),
            qsample::sampleJpeg(12, 9, false),
            qsample::sampleJpeg(7, 5, true),
            qsample::sampleJpeg(20, 18, false, true),
            qt::withApp1(qsample::sampleJpeg(12, 9, false), qt::exifBlock(6)),
            qt::withApp1(qsample::sampleJpeg(7, 5, true), qt::exifBlock(7, true))};
#endif
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    return fuzz::run(argc, argv, seeds());
}
#endif
