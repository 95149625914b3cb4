// Writes the well-formed profiles the ICC tests read, made with LittleCMS at
// build time: icc_lcms_profiles <directory>.
//   monitor_gamma.icc  version-2 matrix/TRC monitor, a pure gamma 2.2 curve
//   monitor_table.icc  version-2 matrix/TRC monitor, a tabulated curve (1024)
//   scanner_lut16.icc  version-2 scanner, A2B0 lut16 (Lab), white point
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Sets version 2.1 before saving, so every profile written here is version 2. The profile is
// closed whether or not the write succeeds, so the caller must not touch p afterwards.
bool save(cmsHPROFILE p, const std::string& path) {
    cmsSetProfileVersion(p, 2.1);
    const bool ok = cmsSaveProfileToFile(p, path.c_str()) != 0;
    cmsCloseProfile(p);
    if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
}

// Takes ownership of curve and frees it right after profile creation, even when creation failed.
// White is 6504 K, and the same curve serves all three channels.
bool monitor(const std::string& path, cmsToneCurve* curve, const cmsCIExyYTRIPLE& primaries) {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    if (!p) return false;
    cmsSetDeviceClass(p, cmsSigDisplayClass);
    return save(p, path);
}

// sRGB to Lab D50 sampled into the table: a scanner that sees as sRGB.
struct Sampler {
    cmsHTRANSFORM toLab;
};
// Called by cmsStageSampleCLut16bit once per grid node with that node's RGB. It converts them to
// Lab and stores the version-2 16-bit Lab encoding, to suit the version-2 file. Returning nonzero
// lets sampling go on.
int sample(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    auto* s = static_cast<Sampler*>(cargo);
    cmsCIELab lab;
    cmsDoTransform(s->toLab, in, &lab, 1);
    cmsFloat2LabEncodedV2(out, &lab);
    return 1;
}

// A 17-point grid over three inputs gives 17^3 = 4913 nodes, each sampled through sRGB to Lab. The
// grid is the pipeline's only stage.
bool scanner(const std::string& path) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    Sampler s{cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                 cmsFLAGS_NOCACHE)};
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    // Both source profiles are already closed, so a failed transform leaves nothing to release.
    if (!s.toLab) return false;
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetDeviceClass(p, cmsSigInputClass);
    cmsSetColorSpace(p, cmsSigRgbData);
    cmsSetPCS(p, cmsSigLabData);
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 17, 3, 3, nullptr);
    cmsStageSampleCLut16bit(clut, sample, &s, 0);
    cmsPipelineInsertStage(lut, cmsAT_BEGIN, clut);
    // The pipeline is freed whatever the outcome of the writes, and the transform with it.
    bool ok = cmsWriteTag(p, cmsSigAToB0Tag, lut) &&
              cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(lut);
    cmsDeleteTransform(s.toLab);
    if (!ok) {
        cmsCloseProfile(p);
        return false;
    }
    return save(p, path);
}

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the output directory; anything else exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: icc_lcms_profiles <directory>\n");
        return 2;
    }
    const std::string dir = argv[1];
    const cmsCIExyYTRIPLE srgb = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    const cmsCIExyYTRIPLE wide = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    // The sRGB decoding curve in 1024 steps, scaled to 0..65535. For i = 512, v is about 0.5005,
    // which gives lin of about 0.2145 and an entry of about 14,057.
    cmsUInt16Number table[1024];
    for (int i = 0; i < 1024; ++i) {
        const double v = i / 1023.0;
        const double lin = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        table[i] = (cmsUInt16Number)std::lround(lin * 65535);
    }
    // The && chain stops at the first failure, so later files are not written and the exit code is
    // 1.
    bool ok = monitor(dir + "/monitor_gamma.icc", cmsBuildGamma(nullptr, 2.2), srgb) &&
              monitor(dir + "/monitor_table.icc",
                      cmsBuildTabulatedToneCurve16(nullptr, 1024, table), wide) &&
              scanner(dir + "/scanner_lut16.icc");
    return ok ? 0 : 1;
}
