// Fuzz target of the ICC profile reader: any bytes as a profile file, read
// into a block that then converts a few pixels. For ctest it runs a fixed
// number of mutations of written profiles from a fixed seed; with
// QOVA_LIBFUZZER the same entry point serves a coverage-guided fuzzer.
#include "icc_writer.h"
#include "testkit/fuzz_driver.h"

#include "spl/xl_icc.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = (fuzz::scratchDir() / "profile.icc").string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    CilCstParam block{};
    if (cil_Create_CST_Param_Prof(&block, path.c_str()) == 0) {
        BYTE px[12] = {0, 0, 0, 255, 255, 255, 250, 251, 252, 1, 128, 254};
        cil_CST_Conv_sBGR(&block, px, px, 4);
    }
    cil_Dispose_CST_Param(&block);
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

std::vector<fuzz::Bytes> seeds() {
    const double colorant[3][3] = {
        {0.4361, 0.2225, 0.0139}, {0.3851, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7141}};
    const double white[3] = {0.9642, 1.0, 0.8249};
    std::vector<fuzz::Bytes> out;
    out.push_back(icc::matrixMonitor(icc::gamma(0x0233), colorant, white).bytes());
    out.push_back(icc::matrixMonitor(icc::curve({0, 1000, 30000, 65535}), colorant, white).bytes());
    for (bool wide : {true, false}) {
        icc::Profile p;
        p.cls = "scnr";
        p.pcs = wide ? "Lab " : "XYZ ";
        icc::Lut l;
        l.grid = 3;
        l.inLen = l.outLen = 4;
        p.add("A2B0", wide ? icc::lut16(l) : icc::lut8(l)).add("wtpt", icc::xyz(0.9642, 1, 0.8249));
        out.push_back(p.bytes());
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    return fuzz::run(argc, argv, seeds());
}
#endif
