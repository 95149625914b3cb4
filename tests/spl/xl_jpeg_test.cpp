// The hand-off of a band to the JPEG engine.
#include "spl/xl_compress.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

struct Call {
    BYTE* out;
    const BYTE* rgb;
    WORD h, w, q;
    DWORD capacity;
} last;

DWORD recorder(BYTE* out, const BYTE* rgb, WORD h, WORD w, WORD q, DWORD capacity) {
    last = {out, rgb, h, w, q, capacity};
    return 1234;
}

TEST(WriteJpegData, ForwardsTheBandWithHalfAgainAsMuchRoom) {
    Bytes out(10), rgb(10);
    EXPECT_EQ(Write_JPEG_Data(recorder, out.data(), rgb.data(), 116, 1000, 3), 1234u);
    EXPECT_EQ(last.out, out.data());
    EXPECT_EQ(last.rgb, rgb.data());
    EXPECT_EQ(last.h, 116);
    EXPECT_EQ(last.w, 1000);
    EXPECT_EQ(last.q, 3);
    // Room is the raw size times 1.5 in integer arithmetic: 116 x 1000 x 3 = 348000 raw bytes,
    // times 15 / 10 gives 522000.
    EXPECT_EQ(last.capacity, 116u * 1000 * 3 * 15 / 10);
    // A 3-pixel row: 9 bytes raw, 13 of room (13.5 truncated).
    Write_JPEG_Data(recorder, out.data(), rgb.data(), 1, 3, 1);
    // 1 x 3 x 3 = 9 raw bytes, 9 x 15 = 135, and 135 / 10 truncates to 13.
    EXPECT_EQ(last.capacity, 13u);
}

TEST(WriteJpegData, WithoutTheEngineThereIsNoJpeg) {
    Bytes out(100), rgb(300, 128);
    // With a null engine, Write_JPEG_Data returns 0 and writes no bytes, whatever the band holds.
    EXPECT_EQ(Write_JPEG_Data(nullptr, out.data(), rgb.data(), 10, 10, 2), 0u);
}

TEST(WriteJpegData, ThroughTheLoadedEngine) {
    void* lib = dlopen((qt::buildDir() + "/lib/libqovajpeg.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto fn = reinterpret_cast<PFN_JVXZJC>(dlsym(lib, "JVXZJC"));
    ASSERT_NE(fn, nullptr);
    const WORD rows = 16, width = 64;
    Bytes rgb(size_t(rows) * width * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = BYTE(i / 3 % 64 * 4);
    // The output buffer is sized with the same 1.5 factor the hand-off passes as its room.
    Bytes out(rgb.size() * 15 / 10);
    const DWORD n = Write_JPEG_Data(fn, out.data(), rgb.data(), rows, width, 2);
    ASSERT_GT(n, 4u);
    // A produced stream opens with the JPEG start-of-image marker FF D8, and its last byte closes
    // the end-of-image marker FF D9.
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xD8);
    EXPECT_EQ(out[n - 1], 0xD9);
    // A band so small that the stream's own tables pass its room: no JPEG.
    EXPECT_EQ(Write_JPEG_Data(fn, out.data(), rgb.data(), 1, 8, 1), 0u);
    dlclose(lib);
}

} // namespace
