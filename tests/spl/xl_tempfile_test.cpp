// The temporary files of job recording through their write-behind buffer:
// whatever the order of writes, seeks and reads, the file holds at every
// offset what plain positioned writes would have put there, and a disk that
// fills up is met when the gathered bytes go out.
#include "test_support.h"

#include "spl/xl_record.h"
#include "standin/file_controls.h"
#include "standin/kernel32.h"
#include "standin/user32.h"
#include "win/kernel32.h"
#include "win/spooljob.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes of the host file behind a temporary file as they are on disk now.
off_t onDisk(const TempFile* t) {
    char host[1024];
    if (!Standin_MapPath(t->path, host, sizeof host)) return -1;
    struct stat st {};
    return ::stat(host, &st) == 0 ? st.st_size : -1;
}

Bytes readBack(TempFile* t, DWORD from, DWORD n) {
    Bytes b(n);
    LONG got = TempFile_Read(t, from, b.data(), n);
    b.resize(got < 0 ? 0 : (size_t)got);
    return b;
}

struct TempFileTest : ::testing::Test {
    qt::FreshMachine machine;
};

// Writes at offsets chosen as recording does (appends) and as it never does
// (back over written bytes, past the end, straddling the buffer's size),
// mixed with reads; the file always equals the model.
TEST_F(TempFileTest, BytesAndOffsetsAreThoseOfPlainWrites) {
    struct Op {
        DWORD at, n; // n of 0x80000000 and above: a read of n & 0xFFFFFF bytes
    };
    constexpr DWORD R = 0x80000000;
    const DWORD W = XLREC_WRITE_BEHIND;
    struct Case {
        const char* what;
        std::vector<Op> ops;
    } cases[] = {
        {"appends of 30 bytes", {{0, 30}, {30, 30}, {60, 30}, {90, 30}}},
        {"appends that fill the buffer exactly and past it", {{0, W - 10}, {W - 10, 10}, {W, 7}}},
        {"a write as large as the buffer between small ones", {{0, 5}, {5, W}, {W + 5, 3}}},
        {"back over written bytes", {{0, 100}, {40, 10}, {100, 20}, {0, 1}}},
        {"past the end leaves zeros", {{0, 10}, {50, 10}}},
        {"reads between writes", {{0, 100}, {20 | R, 50}, {100, 50}, {0 | R, 150}, {150, 1}}},
        {"a read of bytes still gathered", {{0, 64}, {32 | R, 32}}},
        {"zero-length writes", {{0, 0}, {0, 10}, {10, 0}, {99, 0}, {10, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile* t = TempFile_Open();
        ASSERT_NE(t, nullptr);
        Bytes model;
        std::mt19937 rng(1);
        for (const Op& op : c.ops) {
            if (op.at & R) {
                const DWORD from = op.at & ~R;
                Bytes want(model.begin() + std::min<size_t>(from, model.size()),
                           model.begin() + std::min<size_t>(from + op.n, model.size()));
                EXPECT_EQ(readBack(t, from, op.n), want);
                continue;
            }
            Bytes b(op.n);
            for (auto& x : b)
                x = uint8_t(rng());
            ASSERT_EQ(TempFile_Write(t, op.at, b.data(), op.n), (LONG)op.n);
            if (op.n) {
                model.resize(std::max<size_t>(model.size(), op.at + op.n));
                std::copy(b.begin(), b.end(), model.begin() + op.at);
            }
        }
        ASSERT_EQ(TempFile_Flush(t), 1);
        EXPECT_EQ(onDisk(t), (off_t)model.size());
        EXPECT_EQ(readBack(t, 0, DWORD(model.size()) + 10), model);
        EXPECT_EQ(TempFile_Close(t), 1);
    }
}

// Small appends stay in memory until a seek, a read or a flush sends them;
// a full buffer sends itself.
TEST_F(TempFileTest, AppendsAreGatheredUntilASeekOrARead) {
    TempFile* t = TempFile_Open();
    ASSERT_NE(t, nullptr);
    const Bytes b(100, 7);
    ASSERT_EQ(TempFile_Write(t, 0, b.data(), 100), 100);
    ASSERT_EQ(TempFile_Write(t, 100, b.data(), 100), 100);
    EXPECT_EQ(onDisk(t), 0);
    ASSERT_EQ(TempFile_Write(t, 500, b.data(), 10), 10); // a seek
    EXPECT_EQ(onDisk(t), 200);
    EXPECT_EQ(readBack(t, 500, 10), Bytes(10, 7));
    EXPECT_EQ(onDisk(t), 510);
    for (DWORD at = 510; at < 510 + XLREC_WRITE_BEHIND; at += 100)
        ASSERT_EQ(TempFile_Write(t, at, b.data(), 100), 100);
    EXPECT_GT(onDisk(t), 510) << "a full buffer goes out by itself";
    EXPECT_EQ(TempFile_Close(t), 1);
}

// The disk is full when the gathered bytes go out: the box is shown there,
// an OK tries the same bytes again, a Cancel loses them and says so.
TEST_F(TempFileTest, FullDiskIsMetWhenTheBytesGoOut) {
    for (int oks : {0, 1}) {
        SCOPED_TRACE(oks);
        Standin_ResetMessageBoxes();
        std::vector<int> answers(oks, IDOK);
        answers.push_back(IDCANCEL);
        Standin_QueueMessageBoxAnswers(answers.data(), answers.size());
        TempFile* t = TempFile_Open();
        ASSERT_NE(t, nullptr);
        Standin_SetTemporaryFileLimit(50);
        const Bytes b(40, 1);
        EXPECT_EQ(TempFile_Write(t, 0, b.data(), 40), 40);
        EXPECT_EQ(TempFile_Write(t, 40, b.data(), 40), 40); // gathered: no box yet
        EXPECT_EQ(Standin_MessageBoxCount(), 0u);
        Bytes back(80);
        SetLastError(0);
        EXPECT_EQ(TempFile_Read(t, 0, back.data(), 80), -1);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRINT_CANCELLED);
        EXPECT_EQ(Standin_MessageBoxCount(), (size_t)oks + 1);
        Standin_SetTemporaryFileLimit(0);
        // Given up, the bytes are not written later behind the caller's back.
        EXPECT_EQ(TempFile_Flush(t), 1);
        EXPECT_EQ(onDisk(t), 0);
        EXPECT_EQ(TempFile_Close(t), 1);
    }
    Standin_ResetMessageBoxes();
}

} // namespace
