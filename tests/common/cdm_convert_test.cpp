// DEVMODE conversion: versions by size, the copy between records of other
// sizes, and every mode of the conversion entry with its size errors.
#include "common/cdm_convert.h"

#include "win/errors.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A DEVMODEW of `size` public and `extra` private bytes, every byte set to `fill`, then the
// version and size fields written over the header.
struct Record {
    std::vector<BYTE> bytes;
    Record(WORD size, WORD extra, BYTE fill, WORD spec = 0x0401, WORD driver = 0x1001)
        : bytes(size + extra, fill) {
        auto* dm = get();
        dm->dmSpecVersion = spec;
        dm->dmDriverVersion = driver;
        dm->dmSize = size;
        dm->dmDriverExtra = extra;
    }
    DEVMODEW* get() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
};

// These values return in the results: 1852 as the current private size, and 0x0351 with 100 as the
// 3.51 driver version and private size.
const CdmDriverVersionInfo kInfo{0x1001, 1852, 0x0351, 100};

// 188, 212 and 220 bytes give 0x0320, 0x0400 and 0x0401 whatever the spec field says; other sizes,
// as 300 and 150 here, give the record's own dmSpecVersion back.
TEST(Convert, VersionFromTheSize) {
    struct Case {
        WORD size, spec, version;
    } cases[] = {{188, 0x0401, 0x0320},  {212, 0x0320, 0x0400}, {220, 0x0320, 0x0401},
                 {2072, 0x0401, 0x0401}, {300, 0, 0},           {150, 0x0500, 0x0500}};
    for (const Case& c : cases) {
        Record r(c.size, 0, 0, c.spec);
        EXPECT_EQ(CheckDevmodeVersion(r.get()), c.version) << c.size;
    }
    EXPECT_EQ(CheckDevmodeVersion(nullptr), 0);
}

// Only the smaller public part and the smaller private part are copied, each to its own place, and
// the result counts them: 188 + 100 = 288 here, while out keeps its own header.
TEST(Convert, CopiesWhatBothRecordsHold) {
    Record in(220, 1852, 0x11);
    in.bytes[220] = 0x77; // first private byte
    Record out(188, 100, 0xEE, 0x0320, 0x0351);
    EXPECT_EQ(ConvertDevmode(in.get(), out.get()), 188 + 100);
    EXPECT_EQ(out.get()->dmSpecVersion, 0x0320);
    EXPECT_EQ(out.get()->dmDriverVersion, 0x0351);
    EXPECT_EQ(out.get()->dmSize, 188);
    EXPECT_EQ(out.get()->dmDriverExtra, 100);
    EXPECT_EQ(out.bytes[100], 0x11); // public bytes copied
    EXPECT_EQ(out.bytes[188], 0x77); // private part behind each public part
    EXPECT_EQ(out.bytes[187 + 100], 0x11);

    // Into a larger record the rest stays as it was.
    Record small(188, 0, 0x22, 0x0320);
    Record big(220, 1852, 0xEE);
    // Small into big copies 188 + min(0, 1852) = 188 bytes and leaves the rest of big and its
    // header unchanged.
    EXPECT_EQ(ConvertDevmode(small.get(), big.get()), 188);
    EXPECT_EQ(big.bytes[187], 0x22);
    EXPECT_EQ(big.bytes[188], 0xEE);
    EXPECT_EQ(big.get()->dmSize, 220);

    // A record of unknown version, or a null input or output, gives -1.
    Record odd(300, 0, 0, 0);
    EXPECT_EQ(ConvertDevmode(odd.get(), big.get()), -1);
    EXPECT_EQ(ConvertDevmode(in.get(), nullptr), -1);
    EXPECT_EQ(ConvertDevmode(nullptr, big.get()), -1);
}

// Result 1 means converted, 2 a default or an unhandled mode, 0 failure with a last error; size is
// the buffer size going in and, on success or a short buffer, the size needed coming out.
TEST(Convert, EveryModeAndItsSizeErrors) {
    struct Case {
        const char* what;
        DWORD mode;
        WORD outSize, outExtra; // 0, 0: no output
        LONG size;
        int result;
        LONG sizeAfter;
        DWORD error;
    } cases[] = {
        {"convert", CDM_CONVERT, 220, 1852, 2072, 1, 2072, 0},
        {"convert, room to spare", CDM_CONVERT, 220, 1852, 5000, 1, 2072, 0},
        {"convert, too small", CDM_CONVERT, 220, 1852, 2071, 0, 2071, ERROR_INVALID_PARAMETER},
        {"convert, no output", CDM_CONVERT, 0, 0, 2072, 0, 2072, ERROR_INVALID_PARAMETER},
        {"3.51", CDM_CONVERT351, 220, 1852, 288, 1, 288, 0},
        {"3.51, too small", CDM_CONVERT351, 220, 1852, 287, 0, 288, ERROR_INSUFFICIENT_BUFFER},
        {"3.51, size asked", CDM_CONVERT351, 0, 0, 0, 0, 288, ERROR_INSUFFICIENT_BUFFER},
        {"default", CDM_DRIVER_DEFAULT, 220, 1852, 2072, 2, 2072, 0},
        {"default, too small", CDM_DRIVER_DEFAULT, 220, 1852, 2071, 0, 2072,
         ERROR_INSUFFICIENT_BUFFER},
        {"default, size asked", CDM_DRIVER_DEFAULT, 0, 0, 0, 0, 2072, ERROR_INSUFFICIENT_BUFFER},
        {"other mode", 8, 220, 1852, 10, 2, 10, 0},
    };
    for (const Case& c : cases) {
        Record in(220, 1852, 0x33);
        // outSize 0 means no output: a full record is still built but null is passed.
        Record out(c.outSize ? c.outSize : 220, c.outSize ? c.outExtra : 1852, 0xEE);
        LONG size = c.size;
        // Cleared so a stale code cannot pass the check.
        SetLastError(0);
        int r = CommonDrvConvertDevmode(u"P", in.get(), c.outSize ? out.get() : nullptr, &size,
                                        c.mode, &kInfo);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(size, c.sizeAfter) << c.what;
        if (!r) {
            EXPECT_EQ(GetLastError(), c.error) << c.what;
        }
        // A 3.51 conversion writes a 188-byte public part with spec 0x0320 and the private bytes
        // right behind it; 288 = 188 + 100 is also the size it asks for.
        if (r == 1 && c.mode == CDM_CONVERT351) {
            EXPECT_EQ(out.get()->dmSpecVersion, 0x0320);
            EXPECT_EQ(out.get()->dmSize, 188);
            EXPECT_EQ(out.get()->dmDriverVersion, 0x0351);
            EXPECT_EQ(out.get()->dmDriverExtra, 100);
            EXPECT_EQ(out.bytes[188], 0x33);
        }
    }
    SetLastError(0);
    Record in(220, 1852, 0);
    // A null size pointer fails with invalid parameter.
    EXPECT_EQ(CommonDrvConvertDevmode(u"P", in.get(), in.get(), nullptr, CDM_CONVERT, &kInfo), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // A conversion that cannot be made is no success.
    Record out(220, 1852, 0);
    LONG size = 5000;
    // A null input, even with room to spare in 3.51 mode, fails with invalid parameter.
    EXPECT_EQ(CommonDrvConvertDevmode(u"P", nullptr, out.get(), &size, CDM_CONVERT351, &kInfo), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

} // namespace
