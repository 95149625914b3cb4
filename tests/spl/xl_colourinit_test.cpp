// Setting the colour stage up at BeginSession: the job's photo-correction
// engine from device-data message 3000 and the driver directory, and the
// per-object colour-adjustment blocks.
#include "colour_printer.h"
#include "xl_job.h"

#include "spl/spl_helpers.h"
#include "spl/xl_colour.h"
#include "spl/xl_stages.h"
#include "spl/xlcom.h"

#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Setting ids passed to xlt::setSetting in the cases below.
constexpr DDMID kRenderMode = 275, kGrayNoMatching = 276, kAdjustObjects = 279,
                kPhotoCorrection = 322, kOwnAdjustments = 330;

TEST(Engine, LoadedFromTheDriverDirectoryWhenPhotoCorrectionIsOn) {
    struct Case {
        const char* what;
        std::string message;
        bool engineFile, loader;
        int result;
    } cases[] = {
        {"present", "libqovaenh.so", true, true, 1},
        {"no message", "", true, true, 0},
        {"no engine file", "libqovaenh.so", false, true, 0},
        {"a message that is a path", "..\\2\\libqovaenh.so", true, true, 0},
        {"no loader", "libqovaenh.so", true, false, 0},
    };
    // Success (1) needs all of these: a message that is a bare file name, the engine file in the
    // driver directory, and a loader.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xlt::ColourPrinter printer({"", c.message, {}});
        // The engine file is a link in the printer's driver directory to the library in the build
        // tree.
        if (c.engineFile)
            fs::create_symlink(qt::buildDir() + "/lib/libqovaenh.so",
                               printer.driverDir() + "/libqovaenh.so");
        std::optional<xlt::TpeLoader> loader;
        // The loader exists only while this case runs.
        if (c.loader) loader.emplace();
        xlt::BareContext ctx;
        ctx->printer = printer.handle();
        xlt::setSetting(ctx, kPhotoCorrection, 1);
        EXPECT_EQ(InitXLCC(ctx), c.result);
        // An engine is kept only when InitXLCC succeeds.
        EXPECT_EQ(ctx->cc.tpe != nullptr, c.result == 1);
        // ExitXLCC returns 1 and releases the engine, even when none was loaded.
        EXPECT_EQ(ExitXLCC(ctx), 1);
        EXPECT_EQ(ctx->cc.tpe, nullptr);
    }
}

TEST(Engine, NotLoadedWhenPhotoCorrectionIsOff) {
    xlt::ColourPrinter printer({"", "", {}});
    xlt::BareContext ctx;
    ctx->printer = printer.handle();
    // With photo correction off, InitXLCC succeeds without a message or engine file.
    EXPECT_EQ(InitXLCC(ctx), 1);
    EXPECT_EQ(ctx->cc.tpe, nullptr);
}

// The six values of an object (or the common ones) in group order.
void setGroup(XlComContext* ctx, int object, short first) {
    // Object 0 is text and 2 is images, and the values of object 3 are used when own adjustments
    // are off. Each of the six values goes to its group's first id plus the object, as first,
    // first + 1, … first + 5.
    const DDMID group[6] = {DDMID_BRIGHTNESS_FIRST, DDMID_CHROMA_FIRST, DDMID_CONTRAST_FIRST,
                            DDMID_RED_FIRST,        DDMID_GREEN_FIRST,  DDMID_BLUE_FIRST};
    for (int g = 0; g < 6; ++g)
        xlt::setSetting(ctx, (DDMID)(group[g] + object), first + g);
}

TEST(ColourAdjustment, BlocksPerObjectFromTheirOwnOrTheCommonValues) {
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "own values" : "common values");
        xlt::BareContext ctx;
        // Graphics are not selected, so both of its blocks stay null. Of the selected objects,
        // only text gets a gray block.
        xlt::setSetting(ctx, kAdjustObjects, 1 | 4); // text and images
        xlt::setSetting(ctx, kOwnAdjustments, own ? 1 : 0);
        setGroup(ctx, 0, 10);
        setGroup(ctx, 2, 30);
        setGroup(ctx, 3, -40);
        ASSERT_EQ(InitXLCC(ctx), 1);
        ASSERT_NE(ctx->cc.lcc[XLCC_TEXT], nullptr);
        ASSERT_NE(ctx->cc.lccGray[XLCC_TEXT], nullptr);
        EXPECT_EQ(ctx->cc.lcc[XLCC_GRAPHIC], nullptr);
        EXPECT_EQ(ctx->cc.lccGray[XLCC_GRAPHIC], nullptr);
        ASSERT_NE(ctx->cc.lcc[XLCC_IMAGE], nullptr);
        EXPECT_EQ(ctx->cc.lccGray[XLCC_IMAGE], nullptr);
        // With own values off, text and images both take the values of object 3.
        short text = own ? 10 : -40, image = own ? 30 : -40;
        CilLccParam expect{};
        cil_Create_LCC_Param_sBGR(&expect, text, text + 1, text + 2, text + 3, text + 4, text + 5);
        EXPECT_EQ(std::memcmp(ctx->cc.lcc[XLCC_TEXT], &expect, sizeof expect), 0);
        cil_Create_LCC_Param_sBGR(&expect, image, image + 1, image + 2, image + 3, image + 4,
                                  image + 5);
        EXPECT_EQ(std::memcmp(ctx->cc.lcc[XLCC_IMAGE], &expect, sizeof expect), 0);
        CilLccGrayParam gray{};
        // The gray block is built only from brightness and contrast, the first and third values of
        // the group.
        cil_Create_LCC_Param_sGray(&gray, text, text + 2); // brightness, contrast
        EXPECT_EQ(ctx->cc.lccGray[XLCC_TEXT]->k, gray.k);
        EXPECT_EQ(ctx->cc.lccGray[XLCC_TEXT]->offset, gray.offset);
        // A second session starts over.
        EXPECT_EQ(InitXLCC(ctx), 1);
        // After a second InitXLCC the three blocks from the first are gone. Only the new text,
        // gray-text and image blocks are live.
        EXPECT_EQ(Standin_HeapLiveBlocks(ctx->heap), 3);
    }
}

TEST(ColourAdjustment, NoneForGrayWithoutMatchingAndOutOfMemoryFails) {
    xlt::BareContext ctx;
    xlt::setSetting(ctx, kAdjustObjects, 7);
    xlt::setSetting(ctx, kRenderMode, 1);
    xlt::setSetting(ctx, kGrayNoMatching, 1);
    ASSERT_EQ(InitXLCC(ctx), 1);
    // Gray without matching gets no adjustment block for any object.
    for (int i = 0; i < XLCC_OBJECTS; ++i)
        EXPECT_EQ(ctx->cc.lcc[i], nullptr);

    xlt::setSetting(ctx, kGrayNoMatching, 0);
    Standin_FailHeapAllocAfter(2);
    // InitXLCC fails once allocation is made to fail after 2 calls. ExitXLCC still returns 1 and
    // leaves no blocks live.
    EXPECT_EQ(InitXLCC(ctx), 0);
    Standin_FailHeapAllocAfter(-1);
    EXPECT_EQ(ExitXLCC(ctx), 1);
    EXPECT_EQ(Standin_HeapLiveBlocks(ctx->heap), 0);
}

} // namespace
