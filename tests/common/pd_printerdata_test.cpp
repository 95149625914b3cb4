// Printer data on an installed printer: chunked blobs, the printer-data
// block, and the value naming the spool-side module with the warning the
// property sheet gives when it is missing.
#include "printer_fixture.h"

#include "common/cddd.h"
#include "common/cmn_platform.h"
#include "common/pd_printerdata.h"
#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "standin/user32.h"
#include "standin/winspool.h"
#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

// Byte i is (i * 31 + seed) cut to a byte, so neighbouring bytes differ and blobs made with
// different seeds differ: seed 1 gives 1, 32, 63, 94 and so on.
std::vector<BYTE> pattern(size_t n, BYTE seed = 1) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (BYTE)(i * 31 + seed);
    return v;
}

// Opens the default printer twice. The user handle, with use rights only, goes to the calls under
// test and to every read. The admin handle, with every right, writes and deletes values directly
// to set up or break stored data. The count of live global blocks must be the same at TearDown as
// at SetUp.
class PrinterData : public ::testing::Test {
  public:
    void SetUp() override {
        machine = std::make_unique<qt::PrinterFixture>();
        user = machine->open(PRINTER_ACCESS_USE);
        admin = machine->open(PRINTER_ALL_ACCESS);
        ASSERT_NE(user, nullptr);
        ASSERT_NE(admin, nullptr);
        // Counted after both opens, so only blocks taken during the test body must be given back
        // by its end.
        global = Standin_GlobalLiveBlocks();
    }
    void TearDown() override {
        EXPECT_EQ(Standin_GlobalLiveBlocks(), global) << "global blocks leaked";
        ClosePrinter(user);
        ClosePrinter(admin);
        machine.reset();
    }

    // Takes two GetPrinterDataW calls. The first, with no buffer, learns the size; it answers
    // ERROR_MORE_DATA, or success for an empty value. The second fills a vector of that size. Any
    // other answer, such as a value not found, gives nullopt, so tests use has_value() as "the
    // value exists".
    std::optional<std::vector<BYTE>> raw(const std::u16string& name, DWORD* type = nullptr) {
        DWORD t = 0, needed = 0;
        // A copy, because GetPrinterDataW takes a non-const name pointer.
        std::u16string n = name;
        DWORD rc = GetPrinterDataW(user, n.data(), &t, nullptr, 0, &needed);
        if (rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) return std::nullopt;
        std::vector<BYTE> v(needed);
        if (GetPrinterDataW(user, n.data(), &t, v.data(), needed, &needed) != ERROR_SUCCESS)
            return std::nullopt;
        if (type) *type = t;
        return v;
    }
    // Writes through the admin handle. A refusal is a fatal assertion, but it returns only from
    // this helper, not from the calling test.
    void setRaw(const std::u16string& name, DWORD type, const std::vector<BYTE>& v) {
        std::u16string n = name;
        ASSERT_EQ(SetPrinterDataW(admin, n.data(), type, (LPBYTE)v.data(), (DWORD)v.size()),
                  (DWORD)ERROR_SUCCESS);
    }
    // Stores the four native-order bytes of size as REG_DWORD, so tests can plant any size, with
    // or without the generation bit.
    void setSize(const std::u16string& name, DWORD size) {
        std::vector<BYTE> v(4);
        std::memcpy(v.data(), &size, 4);
        setRaw(name, REG_DWORD, v);
    }
    // Reads a whole blob in the library's allocating mode. On failure the out pointer must still
    // be null, so nothing was handed out. On success the bytes are copied and the block freed with
    // cmn_Free, which keeps the global count balanced.
    std::optional<std::vector<BYTE>> read(DWORD index) {
        DWORD length = 0;
        void* blob = nullptr;
        if (!jvGetPrinterDataFromRegistry(user, &length, index, &blob, PD_READ_ALLOC, 0)) {
            EXPECT_EQ(blob, nullptr);
            return std::nullopt;
        }
        std::vector<BYTE> v((BYTE*)blob, (BYTE*)blob + length);
        cmn_Free(blob);
        return v;
    }

    std::unique_ptr<qt::PrinterFixture> machine;
    HANDLE user = nullptr, admin = nullptr;
    long global = 0;
};

TEST_F(PrinterData, TheBlockIsStoredInTwoChunksAndReadBack) {
    PrinterDataBlock block;
    std::vector<BYTE> bytes = pattern(sizeof block);
    std::memcpy(&block, bytes.data(), sizeof block);
    block.userName[32] = 0; // a block as the system builds it: strings terminated
    block.hostName[32] = 0;
    block.bannerTitle[32] = 0;
    for (auto& n : block.userPaperName)
        n[14] = 0;
    // Copies the terminated strings back into bytes, so the expected chunk contents are exactly
    // what pd_SetPrinterData writes.
    std::memcpy(bytes.data(), &block, sizeof block);

    // The user interface writes with a handle of the user's; the write opens
    // its own handle with every right.
    ASSERT_EQ(pd_SetPrinterData(user, &block), 1);
    DWORD type = 0;
    // The size value is a four-byte REG_DWORD holding the whole block size, 1204.
    auto size = raw(u"PrinterDataSize", &type);
    ASSERT_TRUE(size);
    EXPECT_EQ(type, REG_DWORD);
    ASSERT_EQ(size->size(), 4u);
    DWORD stored;
    std::memcpy(&stored, size->data(), 4);
    EXPECT_EQ(stored, 1204u);
    auto one = raw(u"PrinterData1", &type), two = raw(u"PrinterData2");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(type, REG_BINARY);
    // Chunks hold at most 768 bytes, so 1204 bytes become 768 plus 436, and no third chunk exists.
    EXPECT_EQ(*one, std::vector<BYTE>(bytes.begin(), bytes.begin() + 768));
    EXPECT_EQ(*two, std::vector<BYTE>(bytes.begin() + 768, bytes.end()));
    EXPECT_FALSE(raw(u"PrinterData3"));

    PrinterDataBlock back;
    // No device data is passed: the stored block alone must come back byte for byte.
    ASSERT_EQ(pd_GetPrinterData(user, &back, nullptr), 1);
    EXPECT_EQ(std::memcmp(&back, &block, sizeof block), 0);
}

TEST_F(PrinterData, StoredBlobsLongerOrShorterThanTheBlock) {
    std::vector<BYTE> longer = pattern(1300, 5);
    // The generic save takes any length. The block reader then keeps only sizeof(PrinterDataBlock)
    // bytes and sanitizes the strings.
    ASSERT_TRUE(jvSavePrinterDataToRegistry(user, longer.data(), 1300, PD_REG_PRINTERDATA, 0));
    PrinterDataBlock back;
    ASSERT_EQ(pd_GetPrinterData(user, &back, nullptr), 1);
    // Its first 1204 bytes, strings forced to end inside their fields.
    PrinterDataBlock expect;
    std::memcpy(&expect, longer.data(), sizeof expect);
    cdm_SanitizePrinterData(&expect);
    EXPECT_EQ(std::memcmp(&back, &expect, sizeof back), 0);

    // Zero apart from the size word and the last byte. The reader must copy the 1000 bytes and
    // leave the rest of the block zero.
    std::vector<BYTE> shorter(1000, 0);
    shorter[0] = 0xB4; // size word 1204
    shorter[1] = 0x04;
    shorter[999] = 0x77;
    ASSERT_TRUE(jvSavePrinterDataToRegistry(user, shorter.data(), 1000, PD_REG_PRINTERDATA, 0));
    ASSERT_EQ(pd_GetPrinterData(user, &back, nullptr), 1);
    const BYTE* b = (const BYTE*)&back;
    EXPECT_EQ(std::memcmp(b, shorter.data(), 1000), 0);
    for (size_t i = 1000; i < sizeof back; ++i)
        ASSERT_EQ(b[i], 0) << i;
    // The shorter blob went into the other generation and the longer one's
    // chunks are gone.
    EXPECT_TRUE(raw(u"PrinterData.2"));
    // The first save used generation 0 (names without a dot). The second took generation 1 and
    // deleted generation 0's chunks.
    EXPECT_FALSE(raw(u"PrinterData1"));
    EXPECT_FALSE(raw(u"PrinterData2"));
}

// Each save writes the generation that is not current and switches the size
// value to it; a reader goes by the size value alone.
TEST_F(PrinterData, SavesAlternateBetweenTwoGenerationsOfChunks) {
    // Reads FontSubTableSize as a DWORD. It gives 0 when the value is missing or is not four
    // bytes.
    const auto size = [&] {
        auto v = raw(u"FontSubTableSize");
        DWORD n = 0;
        if (v && v->size() == 4) std::memcpy(&n, v->data(), 4);
        return n;
    };
    std::vector<BYTE> a = pattern(2000, 1), b = pattern(800, 2), c = pattern(1600, 3);
    // No size value is stored yet, so this save goes to generation 0: 2000 bytes make chunks of
    // 768, 768 and 464, named FontSubTable1 to 3. The size value carries no generation bit.
    ASSERT_TRUE(jvSavePrinterDataToRegistry(user, a.data(), 2000, PD_REG_FONTSUBTABLE, 0));
    EXPECT_EQ(size(), 2000u);
    EXPECT_TRUE(raw(u"FontSubTable3"));
    // The second save goes to generation 1: its chunks are named with a dot, 800 bytes make 768
    // plus 32, and the size value carries PD_SIZE_GENERATION.
    ASSERT_TRUE(jvSavePrinterDataToRegistry(user, b.data(), 800, PD_REG_FONTSUBTABLE, 0));
    EXPECT_EQ(size(), 800u | PD_SIZE_GENERATION);
    EXPECT_EQ(raw(u"FontSubTable.1"), std::vector<BYTE>(b.begin(), b.begin() + 768));
    EXPECT_EQ(raw(u"FontSubTable.2"), std::vector<BYTE>(b.begin() + 768, b.end()));
    for (const char16_t* gone : {u"FontSubTable1", u"FontSubTable2", u"FontSubTable3"})
        EXPECT_FALSE(raw(gone));
    // The reader follows the generation bit to the dotted chunks.
    EXPECT_EQ(read(PD_REG_FONTSUBTABLE), b);
    // The third save goes back to generation 0. The bit is cleared and generation 1's chunks are
    // deleted.
    ASSERT_TRUE(jvSavePrinterDataToRegistry(user, c.data(), 1600, PD_REG_FONTSUBTABLE, 0));
    EXPECT_EQ(size(), 1600u);
    EXPECT_FALSE(raw(u"FontSubTable.1"));
    EXPECT_EQ(read(PD_REG_FONTSUBTABLE), c);

    // The size value sends the reader to its generation only.
    setSize(u"FontSubTableSize", 1600u | PD_SIZE_GENERATION);
    EXPECT_FALSE(read(PD_REG_FONTSUBTABLE)) << "generation 1 has no chunks";
    // Generation 1 chunks written by hand, 768, 768 and 64 bytes, make the redirected read succeed
    // again.
    setRaw(u"FontSubTable.1", REG_BINARY, std::vector<BYTE>(c.begin(), c.begin() + 768));
    setRaw(u"FontSubTable.2", REG_BINARY, std::vector<BYTE>(c.begin() + 768, c.begin() + 1536));
    setRaw(u"FontSubTable.3", REG_BINARY, std::vector<BYTE>(c.begin() + 1536, c.end()));
    EXPECT_EQ(read(PD_REG_FONTSUBTABLE), c);
    // A size value with a high bit set other than PD_SIZE_GENERATION is refused, even though the
    // chunks of both generations could serve it.
    setSize(u"FontSubTableSize", 1600u | 0x40000000u);
    EXPECT_FALSE(read(PD_REG_FONTSUBTABLE)) << "no generation but 0 and 1";
}

// A registry that stops taking writes at any point of a save leaves the old
// blob or the new one, never a mix, and the save answers FALSE with the
// store's error wherever the new one is not stored. After the failure a save
// that gets through leaves one generation's chunks alone.
TEST_F(PrinterData, ASaveFailingAtAnyWriteLeavesTheOldBlobOrTheNew) {
    // The old blob takes two chunks (768 plus 436); the new one takes three (768, 768, 464).
    const std::vector<BYTE> oldBlob = pattern(1204, 4), newBlob = pattern(2000, 6);
    // Counts which of chunks 1 to 4 exist in either generation, with names built by pd_ChunkName
    // as the library builds them.
    const auto chunksLeft = [&] {
        int n = 0;
        for (DWORD generation : {0u, 1u})
            for (DWORD k = 1; k <= 4; ++k) {
                WCHAR name[PD_CHUNK_NAME_CHARS];
                pd_ChunkName(name, PD_REG_PRINTERDATA, generation, k);
                n += raw(name).has_value();
            }
        return n;
    };
    // From each generation to the other.
    for (int saves : {1, 2}) {
        // point is the number of registry writes allowed before the store refuses. It rises until
        // the new save gets through, with 20 as the bound.
        bool done = false;
        for (long point = 0; !done; ++point) {
            SCOPED_TRACE("saved " + std::to_string(saves) + " times, failing after " +
                         std::to_string(point));
            // The size value was deleted at the end of the previous pass, so one save puts the old
            // blob in generation 0 and two saves put it in generation 1. The new save then targets
            // the other generation.
            for (int i = 0; i < saves; ++i)
                ASSERT_TRUE(
                    jvSavePrinterDataToRegistry(user, oldBlob.data(), 1204, PD_REG_PRINTERDATA, 0));
            // Every registry write after the first point writes fails, until -1 turns this off.
            Standin_FailRegistryWriteAfter(point);
            // Cleared, so the error read afterwards comes from this save alone.
            SetLastError(0);
            BOOL ok =
                jvSavePrinterDataToRegistry(user, newBlob.data(), 2000, PD_REG_PRINTERDATA, 0);
            DWORD error = GetLastError();
            // Turned off before reading back, so the check and the cleanup writes are not refused.
            Standin_FailRegistryWriteAfter(-1);
            auto now = read(PD_REG_PRINTERDATA);
            ASSERT_TRUE(now);
            // A failure may leave either blob, but never a mix. A result other than the new blob
            // must equal the old one exactly, with FALSE and ERROR_WRITE_FAULT from the save.
            if (*now != newBlob) {
                EXPECT_EQ(*now, oldBlob);
                EXPECT_FALSE(ok);
                EXPECT_EQ(error, (DWORD)ERROR_WRITE_FAULT);
            }
            done = ok;
            if (ok) {
                EXPECT_EQ(*now, newBlob);
            }
            ASSERT_LT(point, 20) << "the save never got through";
            // What a failure left is gone with the next save.
            ASSERT_TRUE(
                jvSavePrinterDataToRegistry(user, oldBlob.data(), 1204, PD_REG_PRINTERDATA, 0));
            // A good save of 1204 bytes leaves exactly its two chunks in one generation. Chunks
            // written by the failed save in the other generation must have been removed.
            EXPECT_EQ(chunksLeft(), 2);
            // Deleting the size value makes the next pass start with no stored blob, so its first
            // save writes generation 0 again.
            DeletePrinterDataW(admin, (LPWSTR)u"PrinterDataSize");
        }
    }
}

TEST_F(PrinterData, ChunkLimitOnWritingAndReading) {
    std::vector<BYTE> most = pattern(PD_MAX_BLOB_BYTES); // 99 chunks
    ASSERT_TRUE(
        jvSavePrinterDataToRegistry(user, most.data(), (DWORD)most.size(), PD_REG_FONTSUBTABLE, 0));
    // The largest blob fills chunks up to number 99.
    EXPECT_TRUE(raw(u"FontSubTable99"));
    EXPECT_EQ(read(PD_REG_FONTSUBTABLE), most);

    std::vector<BYTE> over = pattern(PD_MAX_BLOB_BYTES + 1, 9); // would need 100 chunks
    // One byte more is refused before any write: no chunk 100 appears and the stored blob is
    // unchanged.
    EXPECT_FALSE(
        jvSavePrinterDataToRegistry(user, over.data(), (DWORD)over.size(), PD_REG_FONTSUBTABLE, 0));
    EXPECT_FALSE(raw(u"FontSubTable100"));
    EXPECT_EQ(read(PD_REG_FONTSUBTABLE), most) << "a refused write changes nothing";

    // A size value claiming 100 chunks is refused even with the chunks there.
    setRaw(u"FontSubTable100", REG_BINARY, {1});
    // One byte over the largest blob, so the reader must refuse from the size alone.
    setSize(u"FontSubTableSize", PD_MAX_BLOB_BYTES + 1);
    EXPECT_FALSE(read(PD_REG_FONTSUBTABLE));
}

TEST_F(PrinterData, BrokenStoredBlobsAreNotRead) {
    std::vector<BYTE> blob = pattern(2000);
    struct Case {
        const char* what;
        void (*breakIt)(PrinterData&);
    };
    // Each case starts from a fresh 2000-byte blob in generation 0, in chunks of 768, 768 and 464.
    // Chunk lengths of 463 or 465, or a middle chunk of 767, do not fit that size. A size of 2400
    // needs a fourth chunk that does not exist.
    const Case cases[] = {
        {"size value missing",
         [](PrinterData& t) { DeletePrinterDataW(t.admin, (LPWSTR)u"PrinterDataSize"); }},
        {"size value 0", [](PrinterData& t) { t.setSize(u"PrinterDataSize", 0); }},
        {"size value of two bytes",
         [](PrinterData& t) {
             // The type says REG_DWORD but only two bytes are stored, so the reader must check the
             // length, not just the type.
             t.setRaw(u"PrinterDataSize", REG_DWORD, {0xD0, 0x07});
         }},
        {"size value of eight bytes",
         [](PrinterData& t) { t.setRaw(u"PrinterDataSize", REG_BINARY, std::vector<BYTE>(8, 1)); }},
        {"a chunk missing",
         [](PrinterData& t) { DeletePrinterDataW(t.admin, (LPWSTR)u"PrinterData2"); }},
        {"last chunk short",
         [](PrinterData& t) { t.setRaw(u"PrinterData3", REG_BINARY, pattern(463)); }},
        {"last chunk long",
         [](PrinterData& t) { t.setRaw(u"PrinterData3", REG_BINARY, pattern(465)); }},
        {"middle chunk short",
         [](PrinterData& t) { t.setRaw(u"PrinterData2", REG_BINARY, pattern(767)); }},
        {"size beyond the chunks", [](PrinterData& t) { t.setSize(u"PrinterDataSize", 2400); }},
    };
    for (const Case& c : cases) {
        // Without a stored blob the save writes generation 0.
        DeletePrinterDataW(admin, (LPWSTR)u"PrinterDataSize");
        ASSERT_TRUE(jvSavePrinterDataToRegistry(user, blob.data(), 2000, PD_REG_PRINTERDATA, 0));
        ASSERT_EQ(read(PD_REG_PRINTERDATA), blob);
        c.breakIt(*this);
        EXPECT_FALSE(read(PD_REG_PRINTERDATA)) << c.what;
        PrinterDataBlock back;
        // Filled with 0xCC so a zero size field shows that the failed read cleared the block.
        std::memset(&back, 0xCC, sizeof back);
        EXPECT_EQ(pd_GetPrinterData(user, &back, nullptr), 0) << c.what;
        EXPECT_EQ(back.size, 0) << c.what << ": the block is zeroed";
    }
}

TEST_F(PrinterData, ReadingIntoTheCallersBuffer) {
    std::vector<BYTE> blob = pattern(900);
    ASSERT_TRUE(jvSavePrinterDataToRegistry(user, blob.data(), 900, PD_REG_PRINTERDATA, 0));
    std::vector<BYTE> buffer(1000, 0xEE);
    void* p = buffer.data();
    DWORD length = 0;
    // A capacity of 899 is one byte short of the 900 stored, so the read is refused before
    // anything is copied.
    EXPECT_FALSE(
        jvGetPrinterDataFromRegistry(user, &length, PD_REG_PRINTERDATA, &p, PD_READ_BUFFER, 899));
    EXPECT_EQ(buffer[0], 0xEE) << "nothing written into a buffer that is too small";
    ASSERT_TRUE(
        jvGetPrinterDataFromRegistry(user, &length, PD_REG_PRINTERDATA, &p, PD_READ_BUFFER, 1000));
    EXPECT_EQ(length, 900u);
    EXPECT_EQ(p, buffer.data());
    EXPECT_EQ(std::memcmp(buffer.data(), blob.data(), 900), 0);
    EXPECT_EQ(buffer[900], 0xEE);
}

TEST_F(PrinterData, ArgumentsAndRights) {
    BYTE one = 1;
    // Index 3 is refused, and so are a zero length, null data and a null handle.
    EXPECT_FALSE(jvSavePrinterDataToRegistry(user, &one, 1, 3, 0));
    EXPECT_FALSE(jvSavePrinterDataToRegistry(user, &one, 0, PD_REG_PRINTERDATA, 0));
    EXPECT_FALSE(jvSavePrinterDataToRegistry(user, nullptr, 1, PD_REG_PRINTERDATA, 0));
    EXPECT_FALSE(jvSavePrinterDataToRegistry(nullptr, &one, 1, PD_REG_PRINTERDATA, 0));
    DWORD length = 5;
    void* p = nullptr;
    // On reading, index 3, read mode 2 and a null length pointer are each refused.
    EXPECT_FALSE(jvGetPrinterDataFromRegistry(user, &length, 3, &p, PD_READ_ALLOC, 0));
    EXPECT_FALSE(jvGetPrinterDataFromRegistry(user, &length, PD_REG_PRINTERDATA, &p, 2, 0));
    EXPECT_FALSE(jvGetPrinterDataFromRegistry(user, nullptr, PD_REG_PRINTERDATA, &p, 0, 0));
    EXPECT_EQ(pd_SetPrinterData(user, nullptr), 0);
    PrinterDataBlock block{};
    EXPECT_EQ(pd_SetPrinterData(nullptr, &block), 0);
    EXPECT_EQ(pd_GetPrinterData(user, nullptr, nullptr), 0);

    // A user without the right to administer the printer writes nothing.
    Standin_SetUserIsAdministrator(FALSE);
    HANDLE mine = machine->open(PRINTER_ACCESS_USE);
    ASSERT_NE(mine, nullptr);
    block.size = 1204;
    EXPECT_EQ(pd_SetPrinterData(mine, &block), 0);
    // Neither the size value nor the module name is written for this user.
    EXPECT_FALSE(raw(u"PrinterDataSize"));
    EXPECT_FALSE(raw(u"SPLUserModePrinterDriver"));
    ClosePrinter(mine);
}

TEST_F(PrinterData, WithoutStoredDataTheDefaultsNeedTheDeviceData) {
    PrinterDataBlock back;
    EXPECT_EQ(pd_GetPrinterData(user, &back, nullptr), 0);
    DddHandle* ddd = cddd_Open(user, nullptr);
    ASSERT_NE(ddd, nullptr);
    // With no stored block, the read fails unless a device-data handle for the printer is passed.
    EXPECT_EQ(pd_GetPrinterData(user, &back, ddd), 1);
    cddd_Close(ddd);
}

TEST_F(PrinterData, WritingTheBlockNamesTheSpoolSideModule) {
    PrinterDataBlock block{};
    // Even an all-zero block makes pd_SetPrinterData also store the module name value.
    ASSERT_EQ(pd_SetPrinterData(user, &block), 1);
    DWORD type = 0;
    auto name = raw(u"SPLUserModePrinterDriver", &type);
    ASSERT_TRUE(name);
    EXPECT_EQ(type, REG_SZ);
    std::u16string expect = u"libqovaspl.so"; // message 3501 of the default model
    // A REG_SZ value of two bytes per character with no terminating zero.
    ASSERT_EQ(name->size(), expect.size() * 2) << "stored without a terminator";
    EXPECT_EQ(std::memcmp(name->data(), expect.data(), name->size()), 0);

    // Builds the same name and hands back a global block, which must be freed with GlobalFree to
    // keep the fixture's count balanced.
    WCHAR* made = MakeUMDllName(user);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::u16string(made), expect);
    GlobalFree(made);
}

TEST_F(PrinterData, AModelWithoutTheModuleNameWritesNone) {
    dddc::Output out;
    std::string error;
    // A model whose data holds no module name message, installed as its own printer, Bare.
    ASSERT_TRUE(dddc::compile(
        R"({"main":{"file":"BARE.DDD","version":"QOVA DEVICE DATA:1.0.7","model":"Bare"},
            "printer":{"maxCopies":9,"color":1,"customPaperPrefix":"B"}})",
        out, error))
        << error;
    ASSERT_TRUE(dddc::writeFiles(out, machine->driverDir(), error)) << error;
    ASSERT_TRUE(Standin_AddPrinter(u"Bare", u"Bare driver", u"BARE.DDD", u"LPT1:"));
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE bare = nullptr;
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"Bare", &bare, &use));
    // With no name in the model, MakeUMDllName gives null and SetSPLUMName fails.
    EXPECT_EQ(MakeUMDllName(bare), nullptr);
    EXPECT_FALSE(SetSPLUMName(bare));
    PrinterDataBlock block{};
    EXPECT_EQ(pd_SetPrinterData(bare, &block), 1) << "the block is stored all the same";
    DWORD needed = 0;
    EXPECT_EQ(
        GetPrinterDataW(bare, (LPWSTR)u"SPLUserModePrinterDriver", nullptr, nullptr, 0, &needed),
        (DWORD)ERROR_FILE_NOT_FOUND);
    ClosePrinter(bare);
}

// Copies the resource library into the machine's system32 and loads it, so CheckRegistryData can
// show its message texts. The message box log is cleared before and after each test.
class ModuleNameCheck : public PrinterData {
  protected:
    void SetUp() override {
        PrinterData::SetUp();
        std::string lib = machine->root() + "/system32/qovares.dll";
        std::filesystem::copy_file(qt::buildDir() + "/lib/libqovares.so", lib);
        res = LoadLibraryW(u"C:\\WINDOWS\\system32\\qovares.dll");
        ASSERT_NE(res, nullptr);
        Standin_ResetMessageBoxes();
    }
    void TearDown() override {
        Standin_ResetMessageBoxes();
        FreeLibrary(res);
        PrinterData::TearDown();
    }
    // LoadStringW with a buffer length of 0 puts a read-only pointer to the resource text into p.
    // A missing string gives an empty result.
    std::u16string text(UINT id) {
        const WCHAR* p = nullptr;
        LoadStringW(res, id, (LPWSTR)&p, 0);
        return p ? std::u16string(p) : std::u16string();
    }
    // Exactly two boxes must have been shown, in order, each with caption 265, the given text, a
    // warning icon and only an OK button.
    void expectBoxes(UINT first, UINT second) {
        ASSERT_EQ(Standin_MessageBoxCount(), 2u);
        UINT ids[] = {first, second};
        for (size_t i = 0; i < 2; ++i) {
            STANDIN_MESSAGEBOX box;
            ASSERT_TRUE(Standin_GetMessageBox(i, &box));
            EXPECT_EQ(std::u16string(box.caption), text(265));
            EXPECT_EQ(std::u16string(box.text), text(ids[i]));
            EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONWARNING);
            EXPECT_EQ(box.type & MB_TYPEMASK, MB_OK);
        }
    }
    HMODULE res = nullptr;
};

TEST_F(ModuleNameCheck, MissingValueWarnsAnAdministratorAndIsWrittenAgain) {
    // A freshly installed printer lacks the value, so the check reports the flag back and warns
    // the administrator with texts 399 and 400.
    EXPECT_EQ(CheckRegistryData(user, res, PD_CHECK_SPLNAME, 0), PD_CHECK_SPLNAME);
    expectBoxes(399, 400);
    // ValidateRegistryData writes the missing value, after which the check is silent and reports
    // 0.
    EXPECT_TRUE(ValidateRegistryData(user, PD_CHECK_SPLNAME));
    EXPECT_TRUE(raw(u"SPLUserModePrinterDriver"));
    Standin_ResetMessageBoxes();
    EXPECT_EQ(CheckRegistryData(user, res, PD_CHECK_SPLNAME, 0), 0);
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
}

TEST_F(ModuleNameCheck, AnEmptyValueWarnsAUserWhoCannotRepairIt) {
    // An empty value counts as missing. A non-administrator is warned with texts 397 and 398
    // instead and cannot write it.
    setRaw(u"SPLUserModePrinterDriver", REG_SZ, {});
    Standin_SetUserIsAdministrator(FALSE);
    EXPECT_EQ(CheckRegistryData(user, res, PD_CHECK_SPLNAME, 0), PD_CHECK_SPLNAME);
    expectBoxes(397, 398);
    EXPECT_FALSE(ValidateRegistryData(user, PD_CHECK_SPLNAME)) << "the user may not write it";
}

TEST_F(ModuleNameCheck, AnAdministratorsGroupForDenyOnlyIsNoAdministrator) {
    // A filtered token lists the group but may not use it: the user is told
    // to ask an administrator, and indeed cannot write the value.
    Standin_SetAdministratorsDenyOnly();
    EXPECT_EQ(CheckRegistryData(user, res, PD_CHECK_SPLNAME, 0), PD_CHECK_SPLNAME);
    expectBoxes(397, 398);
    EXPECT_FALSE(ValidateRegistryData(user, PD_CHECK_SPLNAME));
    EXPECT_FALSE(raw(u"SPLUserModePrinterDriver"));
}

TEST_F(ModuleNameCheck, OtherFlagsCheckNothing) {
    // With the flag absent, no check runs: no box, success, and nothing is written.
    EXPECT_EQ(CheckRegistryData(user, res, 0, 0), 0);
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
    EXPECT_TRUE(ValidateRegistryData(user, 0));
    EXPECT_FALSE(raw(u"SPLUserModePrinterDriver"));
}

} // namespace
