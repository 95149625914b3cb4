// Whole images through the engine's entry points: the decision it takes and
// the corrected pixels, on small synthetic pictures.
#include "testkit/tpe_images.h"
#include "qovaenh.h"
#include "tpe_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace tpeimg;

namespace {

// Lets unique_ptr release engine handles through cil_Delete_Handle.
struct Deleter {
    void operator()(TpeEngineHandle* h) const { cil_Delete_Handle(h); }
};
using HandlePtr = std::unique_ptr<TpeEngineHandle, Deleter>;

// finish starts at -1 so an unset decision shows, and out starts as a copy of the input so an
// unchanged pass-through compares equal.
struct Result {
    HandlePtr handle;
    int16_t finish;
    Image out;
};

// Drives the engine in the order the tests rely on. Init resets the handle, Param reads the image,
// SetTPEMode picks the tuning, Finish takes the decision, and Correct writes the pixels. Every
// step but Finish must return 0.
Result correct(const Image& in, uint8_t mode = 0) {
    Result r{HandlePtr(cil_Create_Handle()), -1, in};
    TpeEngineHandle* h = r.handle.get();
    EXPECT_EQ(cil_Create_TPE_YC_Param_Init(h), 0);
    EXPECT_EQ(cil_Create_TPE_YC_Param(h, in.bgr.data(), (uint16_t)in.width, (uint16_t)in.height),
              0);
    EXPECT_EQ(cil_SetTPEMode(h, mode), 0);
    // Judging by the tests, Finish returns 1 when the image does not qualify and 0 when it is
    // corrected.
    r.finish = cil_Create_TPE_YC_Param_Finish(h);
    EXPECT_EQ(cil_TPE_YC_Correct(h, in.bgr.data(), r.out.bgr.data(), (uint16_t)in.width,
                                 (uint16_t)in.height),
              0);
    return r;
}

double meanLightness(const Image& im) {
    // Averages the three channel means into one lightness figure.
    return (im.mean(0) + im.mean(1) + im.mean(2)) / 3;
}

} // namespace

TEST(TpeCorrect, ImagesThatDoNotQualifyPassUnchanged) {
    struct Case {
        const char* name;
        Image in;
    } cases[] = {
        {"flat colour", flat(96, 96, 10, 100, 200)},
        // Every low clip point above 50, every high one below 175.
        {"low contrast", ramps(96, 96, 90, 160)},
    };
    for (Case& c : cases) {
        Result r = correct(c.in);
        // A flat or low-contrast image gives finish 1, leaves correct and satMode at 0, and passes
        // through byte for byte.
        EXPECT_EQ(r.finish, 1) << c.name;
        EXPECT_EQ(r.handle->correct, 0) << c.name;
        EXPECT_EQ(r.handle->satMode, 0) << c.name;
        EXPECT_EQ(r.out.bgr, c.in.bgr) << c.name;
    }
}

TEST(TpeCorrect, DarkImageIsStretchedAndLightened) {
    Image in = ramps(96, 96, 5, 100);
    Result r = correct(in);
    ASSERT_EQ(r.finish, 0);
    EXPECT_EQ(r.handle->correct, 1);
    EXPECT_EQ(r.handle->satMode, 0); // highlights under 170: no saturation work
    // The brightest input reaches white, black stays near black.
    for (const uint8_t* t : {r.handle->compositeR, r.handle->compositeG, r.handle->compositeB}) {
        EXPECT_GE(t[100], 250);
        EXPECT_LE(t[5], 12);
    }
    EXPECT_GT(meanLightness(r.out), 2.4 * meanLightness(in));
}

TEST(TpeCorrect, DarkShadowsLowerTheContrastCurve) {
    // After the stretch still more shadows than the reference: the curve's
    // point at 64 moves, its ends stay.
    Result r = correct(ramps(96, 96, 0, 120));
    ASSERT_EQ(r.finish, 0);
    // The curve's middle moves while its ends 0 and 255 stay fixed.
    EXPECT_NE(r.handle->contrast[64], 64);
    EXPECT_EQ(r.handle->contrast[0], 0);
    EXPECT_EQ(r.handle->contrast[255], 255);
}

TEST(TpeCorrect, BrightAndFlatImagesAreSpreadToTheFullRange) {
    struct Case {
        int lo, hi;
    } cases[] = {{150, 250}, {60, 200}};
    for (const Case& c : cases) {
        Image in = ramps(96, 96, c.lo, c.hi);
        Result r = correct(in);
        ASSERT_EQ(r.finish, 0) << c.lo;
        for (int ch = 0; ch < 3; ++ch) {
            // Both the bright range and the mid range must stretch each channel to at most 5 at
            // the bottom and at least 250 at the top.
            EXPECT_LE(r.out.minOf(ch), 5) << c.lo << " channel " << ch;
            EXPECT_GE(r.out.maxOf(ch), 250) << c.lo << " channel " << ch;
        }
    }
    Image bright = ramps(96, 96, 150, 250);
    // Stretching 150..250 also darkens the image by more than 25 on average.
    EXPECT_LT(meanLightness(correct(bright).out), meanLightness(bright) - 25);
}

TEST(TpeCorrect, ColourCastIsRemovedByPerChannelStretch) {
    // Red ends at 230 where green and blue reach 255: a cyan cast.
    Image in = ramps(96, 96, 0, 230, 0, 255, 0, 255);
    Result r = correct(in);
    ASSERT_EQ(r.finish, 0);
    // Differing red and green level tables show the stretch is done per channel. The red-green
    // mean gap falls from above 12 to below 1.
    EXPECT_NE(std::memcmp(r.handle->levelR, r.handle->levelG, 256), 0);
    EXPECT_GT(std::fabs(in.mean(2) - in.mean(1)), 12.0);
    EXPECT_LT(std::fabs(r.out.mean(2) - r.out.mean(1)), 1.0);
    EXPECT_GE(r.out.maxOf(2), 250);
}

TEST(TpeCorrect, SaturationTableMatchesTheFunction) {
    // Over 4,096 sampled pixels with the full saturation correction: the
    // 65,536-byte table is built, and without it the function gives the same.
    Image in = ramps(288, 256, 0, 255);
    // Mode 2 at 288 x 256 yields satMode 1 and more than 4096 sampled pixels, and the 65,536-byte
    // table is built.
    Result r = correct(in, 2);
    ASSERT_EQ(r.finish, 0);
    ASSERT_EQ(r.handle->satMode, 1);
    ASSERT_GT(r.handle->sampled, 4096u);
    ASSERT_NE(r.handle->satTable, nullptr);
    EXPECT_GT(r.handle->k1, 0.1f);

    // Freeing and nulling the table by hand forces Correct onto the function path, so equal pixels
    // show that the table and the function agree.
    std::free(r.handle->satTable);
    r.handle->satTable = nullptr;
    Image viaFunction = in;
    ASSERT_EQ(cil_TPE_YC_Correct(r.handle.get(), in.bgr.data(), viaFunction.bgr.data(), 288, 256),
              0);
    EXPECT_EQ(viaFunction.bgr, r.out.bgr);
    // Correcting in place gives the same pixels.
    Image inPlace = in;
    // Source and destination are the same buffer here and still give the same result.
    cil_TPE_YC_Correct(r.handle.get(), inPlace.bgr.data(), inPlace.bgr.data(), 288, 256);
    EXPECT_EQ(inPlace.bgr, r.out.bgr);
}

TEST(TpeCorrect, SmallImagesUseTheFunction) {
    Result r = correct(ramps(96, 96, 0, 180));
    ASSERT_EQ(r.finish, 0);
    ASSERT_EQ(r.handle->satMode, 1);
    EXPECT_EQ(r.handle->satTable, nullptr);
}

TEST(TpeCorrect, ModesChooseDifferentTuning) {
    Image in = ramps(96, 96, 5, 100);
    Result m0 = correct(in, 0), m1 = correct(in, 1);
    ASSERT_EQ(m0.finish, 0);
    ASSERT_EQ(m1.finish, 0);
    // Mode 1 lifts the lightness curve harder (gain 50, peak 50).
    EXPECT_GT(m1.handle->lightness[128], m0.handle->lightness[128]);
    EXPECT_NE(m0.out.bgr, m1.out.bgr);
}

TEST(TpeCorrect, InitStartsAFreshImage) {
    // A full mode-2 run leaves a saturation table, so the following Init must release it.
    Result r = correct(ramps(288, 256, 0, 255), 2);
    TpeEngineHandle* h = r.handle.get();
    ASSERT_NE(h->satTable, nullptr);
    ASSERT_EQ(cil_Create_TPE_YC_Param_Init(h), 0);
    EXPECT_EQ(h->satTable, nullptr); // released
    EXPECT_EQ(h->mode, 0);
    EXPECT_EQ(h->sampled, 0u);
    EXPECT_EQ(h->colourCount, 0);
    EXPECT_EQ(h->correct, 0);
    // Init sets k2 to 0.1 and the composite tables back to identity, as well as clearing mode,
    // counts and the correct flag.
    EXPECT_FLOAT_EQ(h->k2, 0.1f);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(h->compositeR[i], i);
}

TEST(TpeCorrect, BadArgumentsAreRefusedAndChangeNothing) {
    HandlePtr owner(cil_Create_Handle());
    TpeEngineHandle* h = owner.get();
    ASSERT_NE(h, nullptr);
    Image im = ramps(12, 12, 0, 255);
    uint8_t out[12 * 12 * 3] = {};
    // A byte snapshot of the untouched handle, compared at the end to show that no refused call
    // changed it.
    TpeEngineHandle before;
    std::memcpy(&before, h, sizeof before);

    EXPECT_EQ(cil_Delete_Handle(nullptr), -1);
    EXPECT_EQ(cil_Create_TPE_YC_Param_Init(nullptr), -1);
    EXPECT_EQ(cil_SetTPEMode(nullptr, 0), -1);
    // Mode 4 is refused while mode 3 is accepted below.
    EXPECT_EQ(cil_SetTPEMode(h, 4), -1);
    EXPECT_EQ(cil_Create_TPE_YC_Param(nullptr, im.bgr.data(), 12, 12), -1);
    EXPECT_EQ(cil_Create_TPE_YC_Param(h, nullptr, 12, 12), -1);
    // A zero width or height is refused just like a null pointer.
    EXPECT_EQ(cil_Create_TPE_YC_Param(h, im.bgr.data(), 0, 12), -1);
    EXPECT_EQ(cil_Create_TPE_YC_Param(h, im.bgr.data(), 12, 0), -1);
    EXPECT_EQ(cil_Create_TPE_YC_Param_Finish(nullptr), -1);
    EXPECT_EQ(cil_TPE_YC_Correct(nullptr, im.bgr.data(), out, 12, 12), -1);
    EXPECT_EQ(cil_TPE_YC_Correct(h, nullptr, out, 12, 12), -1);
    EXPECT_EQ(cil_TPE_YC_Correct(h, im.bgr.data(), nullptr, 12, 12), -1);
    EXPECT_EQ(cil_TPE_YC_Correct(h, im.bgr.data(), out, 0, 12), -1);
    EXPECT_EQ(cil_TPE_YC_Correct(h, im.bgr.data(), out, 12, 0), -1);
    EXPECT_EQ(std::memcmp(&before, h, sizeof before), 0);
    EXPECT_EQ(out[0], 0);

    EXPECT_EQ(cil_SetTPEMode(h, 3), 0);
    EXPECT_EQ(h->mode, 3);
}
