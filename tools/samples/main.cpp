// qovasamples DIR: writes the sample pictures picture.png and picture.jpg
// into DIR.
#include "sample_pictures.h"

#include <cstdio>
#include <string>

namespace {

// Writes the whole buffer in binary mode. An empty buffer counts as a failure and no file is
// created. A failing fclose also counts, so an error that only shows when the file is flushed is
// still reported. Any failure names the path on stderr.
bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = bytes.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "qovasamples: cannot write %s\n", path.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qovasamples DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    using namespace qsample;
    // The && stops at the first failed write, so picture.jpg is not tried when picture.png fails;
    // either failure exits with 1.
    return write(dir + "/picture.png", samplePng(kWidth, kHeight, false)) &&
                   write(dir + "/picture.jpg", sampleJpeg(kWidth, kHeight, false))
               ? 0
               : 1;
}
