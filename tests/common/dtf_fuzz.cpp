// Fuzz target of the preset-file loader: any bytes as a preset file of a
// driver directory, loaded alone and through the directory list, and a loaded
// preset applied to a DEVMODE. The input is the plain record: the target sets
// its CRC (for a file of the right size) and chains it as a writer would, so
// mutations reach the fields instead of stopping at the CRC.
#include "testkit/fuzz_driver.h"

#include "common/dtf_presets.h"
#include "dtf_writer.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

int g_loaded = 0; // inputs that loaded as a preset

const fs::path& dir() {
    return fuzz::scratchDir();
}

// A loaded text ends within its field.
void checkTerminated(const WCHAR* text, size_t chars) {
    for (size_t i = 0; i < chars; ++i)
        if (text[i] == 0) return;
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    if (image.size() == DTF_FILE_SIZE) {
        uint16_t crc = dtfw::crcBits(&image[8], DTF_FILE_SIZE - 8);
        std::memcpy(&image[6], &crc, 2);
    }
    image = dtfw::scramble(image);
    const fs::path file = dir() / "QOVAXL01.dtf";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write((const char*)image.data(), (std::streamsize)image.size());
    }
    DocTypeFileW one;
    const std::u16string path = file.u16string();
    if (LoadDocTypeFileV3((const WCHAR*)path.c_str(), &one) == 1) {
        ++g_loaded;
        checkTerminated(one.name, DTF_NAME_CHARS);
        checkTerminated(one.comment, DTF_COMMENT_CHARS);
        std::vector<uint8_t> devmode(VRM_DEVMODE_SIZE, 0);
        SetDefaultDTF(reinterpret_cast<VrmDevmode*>(devmode.data()), &one);
    }
    DocTypeFileW list[2];
    const std::u16string wdir = dir().u16string();
    int n = LoadDocTypeListV3((const WCHAR*)wdir.c_str(), u"QOVAXL", list, 2);
    if (n < 0 || n > 1) std::abort(); // one file in the directory
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

// Valid presets: one of the writer's defaults, and one with full-length texts.
std::vector<fuzz::Bytes> seeds() {
    dtfw::Preset a;
    dtfw::Preset b;
    b.name = std::string(DTF_NAME_CHARS, 'N');
    b.comment = std::string(DTF_COMMENT_CHARS, '\xe9');
    b.graphicsKind = 3;
    b.settings.assign(228, 0xFF);
    return {dtfw::plainImage(a), dtfw::plainImage(b)};
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    int rc = fuzz::run(argc, argv, seeds());
    if (fuzz::inputsRun() && g_loaded < 2) {
        std::fprintf(stderr, "the seeds did not load\n");
        return 1;
    }
    return rc;
}
#endif
