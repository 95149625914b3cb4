// The loader with the engine present, absent and missing entry points, and
// every photo-correction mode against the engine driven directly.
#include "testkit/tpe_images.h"
#include "qovaenh.h"
#include "qovaimg.h"
#include "test_support.h"

#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tpeimg;
namespace fs = std::filesystem;

namespace {

std::string enginePath() {
    return qt::buildDir() + "/lib/libqovaenh.so";
}
std::string partialPath() {
    return qt::buildDir() + "/lib/libtpe_partial_engine.so";
}

// The engine called without the loader, for reference results.
struct DirectEngine {
    HMODULE module = LoadLibraryA(enginePath().c_str());
    ~DirectEngine() { FreeLibrary(module); }

    // Finish's answer and the corrected pixels in the engine's tuning set.
    std::pair<SHORT, Image> run(const Image& in, int engineMode) {
        auto create = GetProcAddressAs<decltype(&cil_Create_Handle)>(module, "cil_Create_Handle");
        auto del = GetProcAddressAs<decltype(&cil_Delete_Handle)>(module, "cil_Delete_Handle");
        auto init = GetProcAddressAs<decltype(&cil_Create_TPE_YC_Param_Init)>(
            module, "cil_Create_TPE_YC_Param_Init");
        auto setMode = GetProcAddressAs<decltype(&cil_SetTPEMode)>(module, "cil_SetTPEMode");
        auto param =
            GetProcAddressAs<decltype(&cil_Create_TPE_YC_Param)>(module, "cil_Create_TPE_YC_Param");
        auto finish = GetProcAddressAs<decltype(&cil_Create_TPE_YC_Param_Finish)>(
            module, "cil_Create_TPE_YC_Param_Finish");
        auto correct =
            GetProcAddressAs<decltype(&cil_TPE_YC_Correct)>(module, "cil_TPE_YC_Correct");
        TpeEngineHandle* h = create();
        init(h);
        param(h, in.bgr.data(), (WORD)in.width, (WORD)in.height);
        setMode(h, (BYTE)engineMode);
        SHORT f = finish(h);
        Image out = in;
        correct(h, in.bgr.data(), out.bgr.data(), (WORD)in.width, (WORD)in.height);
        del(h);
        return {f, out};
    }
};

// One image through the loader in two bands: Finish's answer and the pixels.
std::pair<SHORT, Image> viaLoader(TpeLoaderHandle* h, BYTE mode, const Image& in) {
    EXPECT_EQ(TPE_CreateParam_Begin32(h, mode), 0);
    int half = in.height / 2;
    EXPECT_EQ(TPE_CreateParam32(h, in.bgr.data(), (WORD)in.width, (WORD)half), 0);
    EXPECT_EQ(TPE_CreateParam32(h, in.px(0, half), (WORD)in.width, (WORD)(in.height - half)), 0);
    SHORT f = TPE_CreateParam_End32(h);
    Image out = in;
    EXPECT_EQ(TPE_ColorConvert32(h, in.bgr.data(), out.bgr.data(), (WORD)in.width, (WORD)half), 0);
    EXPECT_EQ(TPE_ColorConvert32(h, in.px(0, half), out.px(0, half), (WORD)in.width,
                                 (WORD)(in.height - half)),
              0);
    EXPECT_EQ(TPE_DeleteParam32(h), 0);
    return {f, out};
}

} // namespace

TEST(TpeLoader, EveryModeDrivesTheEngineInItsTuningSet) {
    TpeLoaderHandle* h = TPE_LoadTPE32(qt::W(enginePath()).c_str());
    ASSERT_NE(h, nullptr);
    DirectEngine direct;
    ASSERT_NE(direct.module, nullptr);
    struct Case {
        BYTE mode;
        int engineMode;
    } cases[] = {{1, 0}, {3, 0}, {4, 1}, {5, 2}, {6, 3}};
    // Band heights of 48 keep both sampling grids the same as one band.
    for (const Image& in : {ramps(96, 96, 5, 100), ramps(96, 96, 0, 230, 0, 255, 0, 255)}) {
        for (const Case& c : cases) {
            auto [f, out] = viaLoader(h, c.mode, in);
            auto [wantF, want] = direct.run(in, c.engineMode);
            EXPECT_EQ(f, 0) << (int)c.mode;
            EXPECT_EQ(f, wantF) << (int)c.mode;
            EXPECT_EQ(out.bgr, want.bgr) << (int)c.mode;
            EXPECT_NE(out.bgr, in.bgr) << (int)c.mode;
        }
        // Mode 1 and mode 3 are the same tuning set.
        EXPECT_EQ(viaLoader(h, 1, in).second.bgr, viaLoader(h, 3, in).second.bgr);
    }
    // An image that does not qualify is answered 1 and passes unchanged.
    Image plain = flat(48, 48, 1, 2, 3);
    auto [f, out] = viaLoader(h, 5, plain);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(out.bgr, plain.bgr);
    EXPECT_EQ(TPE_FreeTPE32(h), 0);
}

TEST(TpeLoader, ModesOutsideTheRangeAndTheMissingFamily) {
    TpeLoaderHandle* h = TPE_LoadTPE32A(enginePath().c_str());
    ASSERT_NE(h, nullptr);
    Image im = ramps(24, 24, 0, 255);
    for (BYTE mode : {0, 7, 255}) {
        EXPECT_EQ(TPE_CreateParam_Begin32(h, mode), -3) << (int)mode;
        // No mode was stored: the image calls refuse it too.
        EXPECT_EQ(TPE_CreateParam32(h, im.bgr.data(), 24, 24), -3);
        EXPECT_EQ(TPE_CreateParam_End32(h), -3);
        EXPECT_EQ(TPE_ColorConvert32(h, im.bgr.data(), im.bgr.data(), 24, 24), -3);
        EXPECT_EQ(TPE_DeleteParam32(h), 0); // the engine handle was created
    }
    // Mode 2 needs the CB family, which this engine does not have.
    EXPECT_EQ(TPE_CreateParam_Begin32(h, 2), -1);
    EXPECT_EQ(TPE_CreateParam32(h, im.bgr.data(), 24, 24), -3);
    EXPECT_EQ(TPE_DeleteParam32(h), 0);
    // A refused start after a good one leaves the earlier image's mode
    // behind it: the image calls refuse the new image.
    for (BYTE refused : {7, 2}) {
        ASSERT_EQ(TPE_CreateParam_Begin32(h, 1), 0);
        EXPECT_NE(TPE_CreateParam_Begin32(h, refused), 0) << (int)refused;
        EXPECT_EQ(TPE_CreateParam32(h, im.bgr.data(), 24, 24), -3) << (int)refused;
        EXPECT_EQ(TPE_CreateParam_End32(h), -3);
        EXPECT_EQ(TPE_ColorConvert32(h, im.bgr.data(), im.bgr.data(), 24, 24), -3);
        EXPECT_EQ(TPE_DeleteParam32(h), 0);
    }
    EXPECT_EQ(TPE_FreeTPE32(h), 0);
}

TEST(TpeLoader, CallsOutOfOrderOrWithoutArguments) {
    TpeLoaderHandle* h = TPE_LoadTPE32(qt::W(enginePath()).c_str());
    ASSERT_NE(h, nullptr);
    Image im = ramps(24, 24, 0, 255);
    // No image begun: no mode and no engine handle.
    EXPECT_EQ(TPE_CreateParam32(h, im.bgr.data(), 24, 24), -3);
    EXPECT_EQ(TPE_CreateParam_End32(h), -3);
    EXPECT_EQ(TPE_ColorConvert32(h, im.bgr.data(), im.bgr.data(), 24, 24), -1);
    EXPECT_EQ(TPE_DeleteParam32(h), -1);

    ASSERT_EQ(TPE_CreateParam_Begin32(h, 1), 0);
    EXPECT_EQ(TPE_CreateParam32(h, nullptr, 24, 24), -1);
    EXPECT_EQ(TPE_CreateParam32(h, im.bgr.data(), 0, 24), -1); // the engine's answer
    EXPECT_EQ(TPE_ColorConvert32(h, nullptr, im.bgr.data(), 24, 24), -1);
    EXPECT_EQ(TPE_ColorConvert32(h, im.bgr.data(), nullptr, 24, 24), -1);
    EXPECT_EQ(TPE_DeleteParam32(h), 0);
    EXPECT_EQ(TPE_DeleteParam32(h), -1); // cleared
    // The mode of the deleted image stays; its engine handle does not.
    EXPECT_EQ(TPE_CreateParam32(h, im.bgr.data(), 24, 24), -1);
    EXPECT_EQ(TPE_CreateParam_End32(h), -1);
    EXPECT_EQ(TPE_ColorConvert32(h, im.bgr.data(), im.bgr.data(), 24, 24), -1);

    EXPECT_EQ(TPE_CreateParam_Begin32(nullptr, 1), -1);
    EXPECT_EQ(TPE_CreateParam32(nullptr, im.bgr.data(), 24, 24), -1);
    EXPECT_EQ(TPE_CreateParam_End32(nullptr), -1);
    EXPECT_EQ(TPE_DeleteParam32(nullptr), -1);
    EXPECT_EQ(TPE_ColorConvert32(nullptr, im.bgr.data(), im.bgr.data(), 24, 24), -1);
    EXPECT_EQ(TPE_FreeTPE32(nullptr), -1);
    EXPECT_EQ(TPE_FreeTPE32(h), 0);
}

TEST(TpeLoader, MissingEngineOrPathThatIsNotAbsolute) {
    qt::TempDir root;
    fs::create_directories(root.path() + "/system32");
    fs::create_symlink(enginePath(), root.path() + "/system32/qovaenh.dll");
    qt::writeFile(root.file("notalibrary.dll"), {1, 2, 3});
    Standin_SetSystemRoot(root.path().c_str());
    long live = Standin_GlobalLiveBlocks();

    struct Case {
        std::u16string path;
        DWORD error;
    } cases[] = {
        {qt::W(root.file("missing.dll")), ERROR_MOD_NOT_FOUND},
        {u"C:\\WINDOWS\\system32\\missing.dll", ERROR_MOD_NOT_FOUND},
        {qt::W(root.file("notalibrary.dll")), ERROR_BAD_EXE_FORMAT},
        // The engine exists under these names, but only a full path loads it.
        {u"qovaenh.dll", ERROR_INVALID_PARAMETER},
        {u"system32\\qovaenh.dll", ERROR_INVALID_PARAMETER},
        {u"\\system32\\qovaenh.dll", ERROR_INVALID_PARAMETER},
        {u"C:qovaenh.dll", ERROR_INVALID_PARAMETER},
        {u"\\\\server\\share\\qovaenh.dll", ERROR_INVALID_PARAMETER},
        {u"", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(TPE_LoadTPE32(c.path.c_str()), nullptr) << qt::U8(c.path);
        EXPECT_EQ(GetLastError(), c.error) << qt::U8(c.path);
    }
    EXPECT_EQ(TPE_LoadTPE32(nullptr), nullptr);
    EXPECT_EQ(TPE_LoadTPE32A("qovaenh.dll"), nullptr);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), live); // nothing left behind

    TpeLoaderHandle* h = TPE_LoadTPE32(u"C:\\WINDOWS\\System32\\QOVAENH.DLL");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(TPE_FreeTPE32(h), 0);
    h = TPE_LoadTPE32A("c:/windows/system32/qovaenh.dll");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(TPE_FreeTPE32(h), 0);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), live);

    Standin_FailGlobalAllocAfter(0);
    EXPECT_EQ(TPE_LoadTPE32(qt::W(enginePath()).c_str()), nullptr);
    Standin_FailGlobalAllocAfter(-1);
    Standin_SetSystemRoot(nullptr);
}

TEST(TpeLoader, EngineWithoutSomeEntryPoints) {
    HMODULE fake = LoadLibraryA(partialPath().c_str()); // to read its counters
    ASSERT_NE(fake, nullptr);
    auto live = GetProcAddressAs<int (*)()>(fake, "fake_LiveHandles");
    auto params = GetProcAddressAs<int (*)()>(fake, "fake_ParamCalls");
    ASSERT_NE(live, nullptr);

    TpeLoaderHandle* h = TPE_LoadTPE32(qt::W(partialPath()).c_str());
    ASSERT_NE(h, nullptr);
    Image im = ramps(24, 24, 0, 255);
    // Mode 1 needs no mode setter: only the correction is missing.
    ASSERT_EQ(TPE_CreateParam_Begin32(h, 1), 0);
    EXPECT_EQ(TPE_CreateParam32(h, im.bgr.data(), 24, 24), 0);
    EXPECT_EQ(params(), 1);
    EXPECT_EQ(TPE_CreateParam_End32(h), 0);
    EXPECT_EQ(TPE_ColorConvert32(h, im.bgr.data(), im.bgr.data(), 24, 24), -1);
    EXPECT_EQ(TPE_DeleteParam32(h), 0);
    EXPECT_EQ(live(), 0);

    // Modes 3..6 set the engine's mode first, which this engine cannot.
    for (BYTE mode : {3, 4, 5, 6}) {
        ASSERT_EQ(TPE_CreateParam_Begin32(h, mode), 0);
        EXPECT_EQ(TPE_CreateParam_End32(h), -1) << (int)mode;
    }
    // Beginning again without deleting gave the earlier handles back.
    EXPECT_EQ(live(), 1);
    // Freeing the loader releases the engine handle of the open image.
    EXPECT_EQ(TPE_FreeTPE32(h), 0);
    EXPECT_EQ(live(), 0);
    FreeLibrary(fake);
}
