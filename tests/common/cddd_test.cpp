// The device-data handle layer on printers installed in a fresh system root:
// opening from a printer handle and its failures, and every handle query by
// DDMID, with the error codes the user interface receives.
#include "ddd_query_fixture.h"
#include "printer_fixture.h"

#include "common/cddd.h"
#include "common/ddd_query.h"
#include "common/movemem.h"
#include "standin/kernel32.h"
#include "standin/winspool.h"
#include "win/kernel32.h"

#include <filesystem>
#include <functional>

namespace {

using fx::text;
using qx::dword;
using qx::word;

// Fixture that installs the query model on a fresh machine, opens a data handle on its printer in
// SetUp and, in TearDown, closes it and checks that moveable and global block counts are back at
// their values from before the open.
class Handle : public ::testing::Test {
  protected:
    void SetUp() override {
        machine = std::make_unique<qt::PrinterFixture>(qx::modelText());
        printer = machine->open();
        ASSERT_NE(printer, nullptr);
        // The counters are read after the printer is open but before cddd_Open, so the leak checks
        // in TearDown cover only what the handle layer allocates.
        cMoveMemGetCounters(&moveable, &locks);
        global = Standin_GlobalLiveBlocks();
        WORD error = 99;
        h = cddd_Open(printer, &error);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(error, CDDD_ERR_NONE);
    }
    void TearDown() override {
        // h stays null when the open in SetUp failed, and then there is nothing to close.
        if (h) {
            EXPECT_TRUE(cddd_Close(h));
        }
        long m, l;
        cMoveMemGetCounters(&m, &l);
        EXPECT_EQ(m, moveable) << "moveable blocks leaked";
        EXPECT_EQ(Standin_GlobalLiveBlocks(), global) << "global blocks leaked";
        // The printer is closed before the machine that holds it is torn down.
        ClosePrinter(printer);
        machine.reset();
    }

    // Installs a printer on a model compiled into the driver directory.
    HANDLE install(const std::string& name, const std::string& json) {
        // install compiles the JSON model into its data files in the driver directory and installs
        // a printer on the main file; compile or write errors are reported with their message but
        // installation still goes ahead.
        dddc::Output out;
        std::string error;
        EXPECT_TRUE(dddc::compile(json, out, error)) << error;
        EXPECT_TRUE(dddc::writeFiles(out, machine->driverDir(), error)) << error;
        return installOn(name, out.mainName);
    }
    // installOn adds a printer named `name`, with driver "<name> driver", on port LPT1 and the
    // given data file, then opens it for use; the handle is null if the open failed, which every
    // caller asserts on.
    HANDLE installOn(const std::string& name, const std::string& dataFile) {
        std::u16string printerName = qt::W(name), driver = qt::W(name + " driver");
        std::u16string file = qt::W(dataFile);
        EXPECT_TRUE(
            Standin_AddPrinter(printerName.c_str(), driver.c_str(), file.c_str(), u"LPT1:"));
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
        HANDLE p = nullptr;
        EXPECT_TRUE(OpenPrinterW(printerName.data(), &p, &defaults));
        return p;
    }

    std::unique_ptr<qt::PrinterFixture> machine;
    HANDLE printer = nullptr;
    DddHandle* h = nullptr;
    long moveable = 0, locks = 0, global = 0;
};

// Builds the smallest model JSON: main file name, version "SMALL:<version>", model "Small" and the
// printer colour byte. Example: smallModel("C1.DDD", 1) gives file C1.DDD, version SMALL:1.0.1 and
// colour 1.
std::string smallModel(const std::string& file, int color, const std::string& version = "1.0.1") {
    return R"({"main":{"file":")" + file + R"(","version":"SMALL:)" + version +
           R"(","model":"Small"},"printer":{"color":)" + std::to_string(color) + "}}";
}

TEST_F(Handle, OpensTheDataFileOfThePrinterDriver) {
    // An open handle holds both images, the main file and the linked file found beside it.
    ASSERT_NE(h->main->image, nullptr);
    EXPECT_NE(h->linked->image, nullptr); // QUERYL.DDD beside it
    WORD error = 99;
    WCHAR* model = cdddGetModelName(h, &error);
    EXPECT_EQ(text(model), "Query Model 9");
    EXPECT_EQ(error, CDDD_ERR_NONE);
    // The model name is handed out as a moveable block, so cMoveGetHandle finds its handle and
    // cMoveMemFree releases it.
    EXPECT_NE(cMoveGetHandle(model), nullptr); // a moveable copy
    cMoveMemFree(model);
    EXPECT_EQ(cdddGetMaxCopies(h), 250);
    EXPECT_EQ(cdddGetICMVersion(h), 4);

    // cdddGetFileName works from the printer handle, not the DddHandle, and returns a global block
    // with the full path; the last 10 characters are the length of "\QUERY.DDD".
    WCHAR* path = cdddGetFileName(printer);
    ASSERT_NE(path, nullptr);
    std::string p = text(path);
    EXPECT_EQ(p.substr(p.size() - 10), "\\QUERY.DDD") << p;
    GlobalFree(path);
}

TEST_F(Handle, SpoolerRecordsComeInOneBlockOfTheirSize) {
    // Each spooler record is freed with a single GlobalFree, which relies on the strings it points
    // to lying in the same block.
    auto* info = (PRINTER_INFO_2W*)MyGetPrinter(printer, 2);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(text(info->pPrinterName), "Qova Test Printer");
    EXPECT_EQ(text(info->pPortName), "LPT1:");
    GlobalFree(info);
    auto* driver = (DRIVER_INFO_2W*)MyGetPrinterDriver(printer, 2);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(text(driver->pName), "Qova Test Driver");
    GlobalFree(driver);
    // An unknown level, a null printer and a null printer for the file name all give null rather
    // than a partial record.
    EXPECT_EQ(MyGetPrinterDriver(printer, 7), nullptr); // the spooler refuses the level
    EXPECT_EQ(MyGetPrinter(nullptr, 2), nullptr);
    EXPECT_EQ(cdddGetFileName(nullptr), nullptr);
}

TEST_F(Handle, OpenFailuresGiveNullAndTheirCode) {
    // Each case installs a printer whose data file cannot be opened and expects a null handle with
    // the code the user interface would see.
    std::filesystem::path dir = machine->driverDir();
    // The model file alone in a folder of its own, by its full path.
    WCHAR* path = cdddGetFileName(printer);
    ASSERT_NE(path, nullptr);
    std::string alone = text(path);
    GlobalFree(path);
    // The last 9 characters are "QUERY.DDD", so "ALONE\" goes in just before them:
    // "<dir>\QUERY.DDD" becomes "<dir>\ALONE\QUERY.DDD".
    alone.insert(alone.size() - 9, "ALONE\\");
    struct Case {
        const char* name;
        std::function<HANDLE()> make;
        WORD error;
    } cases[] = {
        {"missing file", [&] { return installOn("Missing", "NONE.DDD"); }, CDDD_ERR_FAILED},
        {"empty file",
         [&] {
             // A zero-length data file.
             qt::writeFile((dir / "EMPTY.DDD").string(), {});
             return installOn("Empty", "EMPTY.DDD");
         },
         CDDD_ERR_FAILED},
        {"wrong version", [&] { return install("Version", smallModel("NEWER.DDD", 1, "1.1.0")); },
         CDDD_ERR_FAILED},
        {"extension not DDD", [&] { return install("Lower", smallModel("LOW.ddd", 1)); },
         CDDD_ERR_FAILED},
        {"linked file missing",
         [&] {
             // Only the main file is copied into ALONE, so the linked file it needs is not beside
             // it.
             std::filesystem::copy_file(dir / "QUERY.DDD", dir / "ALONE" / "QUERY.DDD");
             return installOn("Alone", alone);
         },
         CDDD_ERR_FAILED},
    };
    // The folder is made before the loop, since the lambdas that copy into it run only inside it.
    std::filesystem::create_directories(dir / "ALONE");
    for (const Case& c : cases) {
        HANDLE p = c.make();
        ASSERT_NE(p, nullptr) << c.name;
        WORD error = 99;
        // error is preset to 99 so each case shows that the open really wrote a code.
        EXPECT_EQ(cddd_Open(p, &error), nullptr) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        ClosePrinter(p);
    }
    WORD error = 99;
    EXPECT_EQ(cddd_Open(nullptr, &error), nullptr);
    EXPECT_EQ(error, CDDD_ERR_FAILED);

    // Out of memory at every step of the open: code 3 or a handle, nothing left.
    const long base = Standin_GlobalLiveBlocks();
    // Fault injection: allocation number n fails (0 is the first) and n grows until the open gets
    // through, so every global allocation of the open is failed once; each failed run must report
    // 3 or 1 and leave the live global count at base, so a partial open frees all it took.
    for (long n = 0;; n++) {
        Standin_FailGlobalAllocAfter(n);
        error = 99;
        DddHandle* opened = cddd_Open(printer, &error);
        // The failure is switched off right after the call, before the close and the checks.
        Standin_FailGlobalAllocAfter(-1);
        if (opened) {
            EXPECT_EQ(error, CDDD_ERR_NONE);
            EXPECT_TRUE(cddd_Close(opened));
            break;
        }
        // The spooler's own allocations fail as a general failure.
        EXPECT_TRUE(error == CDDD_ERR_NOMEMORY || error == CDDD_ERR_FAILED) << n;
        EXPECT_EQ(Standin_GlobalLiveBlocks(), base) << n;
    }
}

TEST_F(Handle, CloseFreesTheHandleEvenWhenClosingFails) {
    // Closing null reports failure.
    EXPECT_FALSE(cddd_Close(nullptr));
    // Opened without an error pointer; a second handle on the same printer.
    DddHandle* other = cddd_Open(printer);
    ASSERT_NE(other, nullptr);
    // A handle whose linked record went missing: closing reports failure,
    // the main image and the handle are released all the same.
    DddFile* linked = other->linked;
    // With the linked record detached, close fails but still releases the main image and the
    // handle; the test then closes and frees the linked file itself so TearDown's leak checks
    // hold.
    other->linked = nullptr;
    EXPECT_FALSE(cddd_Close(other));
    ddd_CloseFile(linked, linked);
    cMoveMemFree(linked);
}

// cdddErrSet maps a DDD status to the user-interface code, stores it through the pointer and
// returns it: not found 2, no memory 3, general error and bad version both 1; with a null pointer
// it still returns the code.
TEST_F(Handle, ErrorCodes) {
    struct Case {
        WORD status, code;
    } cases[] = {{DDD_NOTFOUND, 2}, {DDD_NOMEMORY, 3}, {DDD_ERROR, 1}, {DDD_BADVERSION, 1}};
    for (const Case& c : cases) {
        WORD error = 99;
        EXPECT_EQ(cdddErrSet(c.status, &error), c.code);
        EXPECT_EQ(error, c.code);
    }
    EXPECT_EQ(cdddErrSet(DDD_NOTFOUND, nullptr), 2);
}

// Colour byte 0 gives -1, bytes 1 and 3 give 1, byte 2 gives 2; the small model sets no copy limit
// and reports 999 copies.
TEST_F(Handle, PrinterColourAsDmColor) {
    struct Case {
        int byte;
        SHORT color;
        const char* file;
    } cases[] = {{0, -1, "C0.DDD"}, {1, 1, "C1.DDD"}, {2, 2, "C2.DDD"}, {3, 1, "C3.DDD"}};
    for (const Case& c : cases) {
        std::string name = std::string("Colour ") + c.file;
        HANDLE p = install(name, smallModel(c.file, c.byte));
        DddHandle* small = cddd_Open(p);
        ASSERT_NE(small, nullptr) << name;
        EXPECT_EQ(cdddGetPrinterColor(small), c.color) << name;
        EXPECT_EQ(cdddGetMaxCopies(small), 999);
        EXPECT_TRUE(cddd_Close(small));
        ClosePrinter(p);
    }
    EXPECT_EQ(cdddGetPrinterColor(h), 1); // byte 3
    // A null handle gives -1 for colour and ICM version and 0 for copies.
    EXPECT_EQ(cdddGetPrinterColor(nullptr), -1);
    EXPECT_EQ(cdddGetICMVersion(nullptr), -1);
    EXPECT_EQ(cdddGetMaxCopies(nullptr), 0);
}

// Each case names a DDMID, whether a default is found, its CDM type, the error code and a check on
// the value cell.
TEST_F(Handle, DefaultsOfSettings) {
    struct Case {
        WORD ddmid;
        BOOL ok;
        WORD type;
        WORD error;
        std::function<void(const CdmValue&)> check;
    } cases[] = {
        {7, TRUE, 5, 0, [](const CdmValue& c) { EXPECT_EQ(c.s, 2); }},
        {283, TRUE, 10, 0, [](const CdmValue& c) { EXPECT_EQ(c.l, 0); }},
        {769, TRUE, 1, 0, [](const CdmValue& c) { EXPECT_EQ(c.l, 1); }},
        {16, TRUE, 20, 0, [](const CdmValue& c) { EXPECT_EQ(text((const WCHAR*)c.str), "Final"); }},
        {261, FALSE, 0, CDDD_ERR_NOTFOUND, nullptr}, // the default choice has no value
        {259, FALSE, 0, CDDD_ERR_FAILED, nullptr},   // default index 0
        {263, FALSE, 0, CDDD_ERR_NOTFOUND, nullptr}, // its item is not in the file
        {2, FALSE, 0, CDDD_ERR_FAILED, nullptr},
    };
    for (const Case& c : cases) {
        CdmValue cell;
        // Cell, type and error are preset to junk so that every result must be written by the
        // call; on failure type comes back 0.
        cell.dw = 0xDEAD;
        WORD type = 99, error = 99;
        EXPECT_EQ(cdddGetDefaultDataInfo(h, c.ddmid, &cell, &type, &error), c.ok) << c.ddmid;
        EXPECT_EQ(type, c.type) << c.ddmid;
        EXPECT_EQ(error, c.error) << c.ddmid;
        if (c.check) c.check(cell);
        // Freeing succeeds after failures too; for a string type it nulls str, so a second free
        // finds nothing and still reports success.
        EXPECT_TRUE(cdddGetDefaultDataFree(&cell, type));
        if (type == CDM_TYPE_STRING) {
            EXPECT_EQ(cell.str, nullptr);
            // Released once only, however often it is asked.
            EXPECT_TRUE(cdddGetDefaultDataFree(&cell, type));
        }
    }
    // A text that is not a string default is left alone.
    CdmValue foreign;
    // A string from cMoveMemAlloc that cdddGetDefaultDataInfo did not hand out is refused, and the
    // caller must free it.
    foreign.str = cMoveMemAlloc(32);
    EXPECT_FALSE(cdddGetDefaultDataFree(&foreign, CDM_TYPE_STRING));
    cMoveMemFree((void*)foreign.str);

    WORD type, error = 99;
    // A null handle fails with code 1; a null cell fails even without an error pointer.
    EXPECT_FALSE(cdddGetDefaultDataInfo(nullptr, 7, &foreign, &type, &error));
    EXPECT_EQ(error, CDDD_ERR_FAILED);
    EXPECT_FALSE(cdddGetDefaultDataInfo(h, 7, nullptr, &type, nullptr));
    EXPECT_FALSE(cdddGetDefaultDataFree(nullptr, 6));

    void* value = nullptr;
    error = 99;
    // The default of DDMID 8 comes as its own block holding WORD 9, the A4 choice, freed with
    // cdddGetDefaultPDEVFree.
    ASSERT_TRUE(cdddGetDefaultPDEV(h, 8, &value, &error));
    EXPECT_EQ(word(value), 9);
    EXPECT_TRUE(cdddGetDefaultPDEVFree(value));
    // 261's default choice has no value (not found); 260 is a general failure and leaves value
    // null.
    EXPECT_FALSE(cdddGetDefaultPDEV(h, 261, &value, &error));
    EXPECT_EQ(error, CDDD_ERR_NOTFOUND);
    EXPECT_FALSE(cdddGetDefaultPDEV(h, 260, &value, &error));
    EXPECT_EQ(error, CDDD_ERR_FAILED);
    EXPECT_EQ(value, nullptr);
    EXPECT_FALSE(cdddGetDefaultPDEVFree(nullptr));
}

TEST_F(Handle, OptionOfASetting) {
    // The compiled model gives each record's length, keyed by category and record id.
    const dddc::Output& out = machine->model();
    struct Case {
        WORD ddmid;
        BOOL ok;
        // kind and count are the option's kind and its number of choices, record the id of the
        // option record returned, and category the key used to find that record's compiled length.
        WORD kind, count, record;
        WORD category;
    } cases[] = {
        {8, TRUE, 2, 3, 8, 4},   {283, TRUE, 3, 3, 284, 4}, {769, TRUE, 1, 2, 769, 3},
        {1, FALSE, 0, 0, 0, 0},  {2, FALSE, 0, 0, 0, 0},    {DDMID_PAPER, FALSE, 0, 0, 0, 0},
        {23, FALSE, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        WORD kind = 99, count = 99, error = 99;
        DWORD lead = 99;
        // rec and lead are preset to non-zero so a failure must clear them to null and 0.
        void* rec = (void*)1;
        EXPECT_EQ(cdddGetSelectItemInfo(h, c.ddmid, &kind, &count, &lead, &rec, &error), c.ok)
            << c.ddmid;
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(count, c.count);
        // Example: a record compiled at 40 bytes must report lead 36.
        if (c.ok) {
            // The record's leading u32: its length behind that u32.
            EXPECT_EQ(lead, out.records.at({c.category, c.record}).length - 4);
            EXPECT_EQ(((DddOption*)rec)->head.id, c.record);
            EXPECT_EQ(error, CDDD_ERR_NONE);
            EXPECT_TRUE(cdddSelectItemInfoFree(rec));
        } else {
            EXPECT_EQ(rec, nullptr);
            EXPECT_EQ(lead, 0u);
            EXPECT_NE(error, CDDD_ERR_NONE);
        }
    }
    // Freeing null reports failure.
    EXPECT_FALSE(cdddSelectItemInfoFree(nullptr));
}

TEST_F(Handle, ChoicesWithNamesAndValues) {
    std::vector<std::pair<std::string, WORD>> got;
    // Choices are numbered from 1; the index climbs until the call fails with not found, which
    // marks the end of the list and leaves value and name null.
    for (WORD i = 1;; i++) {
        void* value = (void*)1;
        WCHAR* name = (WCHAR*)1;
        WORD type = 99, error = 99;
        if (!cdddGetSelectItemData(h, 8, i, &value, &name, &type, &error)) {
            EXPECT_EQ(error, CDDD_ERR_NOTFOUND);
            EXPECT_EQ(value, nullptr);
            EXPECT_EQ(name, nullptr);
            break;
        }
        // Every DDMID 8 choice has type 6 and its value is read as a WORD.
        EXPECT_EQ(type, 6);
        got.emplace_back(text(name), word(value));
        EXPECT_TRUE(cdddSelectItemDataFree(value, name));
    }
    // DDMID 8's choices in file order with their paper ids.
    std::vector<std::pair<std::string, WORD>> want = {{"A4", 9}, {"Letter", 1}, {"User size", 262}};
    EXPECT_EQ(got, want);

    void* value;
    WCHAR* name;
    WORD type, error = 99;
    // DDMID 16's second choice is type 20, a string whose value is the text itself.
    ASSERT_TRUE(cdddGetSelectItemData(h, 16, 2, &value, &name, &type, &error));
    EXPECT_EQ(type, 20);
    EXPECT_EQ(text((WCHAR*)value), "Final");
    EXPECT_TRUE(cdddSelectItemDataFree(value, name));
    // A choice without a value: the name alone comes back, and releasing
    // reports that one of the two was missing.
    ASSERT_TRUE(cdddGetSelectItemData(h, 261, 1, &value, &name, &type, &error));
    EXPECT_EQ(value, nullptr);
    EXPECT_FALSE(cdddSelectItemDataFree(value, name));
    // Index 0 is a general failure, not not-found, so it can never be taken for the end of a list.
    EXPECT_FALSE(cdddGetSelectItemData(h, 8, 0, &value, &name, &type, &error));
    EXPECT_EQ(error, CDDD_ERR_FAILED);
    // A null value pointer fails.
    EXPECT_FALSE(cdddGetSelectItemData(h, 8, 1, nullptr, &name, &type, &error));
}

TEST_F(Handle, ValueIsOneOfTheChoices) {
    // Values go by pointer in their type: WORD for 8, the paper and the tray, LONG for 283, UTF-16
    // text for 16.
    WORD a4 = 9, lost = 99, user = 262, seven = 7;
    LONG less = -2;
    struct Case {
        WORD ddmid;
        const void* value;
        BOOL found;
    } cases[] = {
        {8, &a4, TRUE},
        {8, &lost, FALSE},
        {283, &less, TRUE},
        {16, u"Draft", TRUE},
        {16, u"draft", FALSE},
        {DDMID_PAPER, &user, TRUE},
        {DDMID_TRAY, &seven, TRUE},
        {DDMID_TRAY, &a4, FALSE},
        {1, u"Query Model 9", FALSE},
        {2, &a4, FALSE},
        {8, nullptr, FALSE},
    };
    // 99 is not an A4 id; "draft" differs from "Draft" only in case and is not found, so text
    // matching is exact; DDMIDs 1 and 2 have no choices to match, and a null value is never found.
    for (const Case& c : cases)
        EXPECT_EQ(cdddSearchItemData(h, c.ddmid, c.value), c.found) << c.ddmid;
    // A null handle finds nothing.
    EXPECT_FALSE(cdddSearchItemData(nullptr, 8, &a4));
}

TEST_F(Handle, PaperSizes) {
    // The type word tells how the value is read: 6 and 5 both look up a paper id, 99 is a general
    // failure, and the text "A4" as type 20 finds no paper.
    WORD w6 = 6, w5 = 5, w20 = 20, w99 = 99;
    WORD a4 = 9, user = 262, letter = 1, lost = 77;
    SHORT landscape = 2;
    struct Case {
        WORD ddmid;
        const void* value;
        const WORD* type;
        BOOL ok;
        WORD error;
        // w and l are the size, mw and ml its maximum; a fixed size repeats them, while "User
        // size" spans 900 x 1480 up to 3302 x 65000.
        WORD w, l, mw, ml;
    } cases[] = {
        {8, &a4, &w6, TRUE, 0, 2100, 2970, 2100, 2970},
        {8, &user, &w6, TRUE, 0, 900, 1480, 3302, 65000}, // a range, from the linked file
        {8, &letter, &w5, TRUE, 0, 2159, 2794, 2159, 2794},
        {DDMID_PAPER, &user, &w6, TRUE, 0, 900, 1480, 3302, 65000},
        {8, &lost, &w6, FALSE, CDDD_ERR_NOTFOUND, 0, 0, 0, 0},
        {8, &a4, &w99, FALSE, CDDD_ERR_FAILED, 0, 0, 0, 0},
        {8, u"A4", &w20, FALSE, CDDD_ERR_NOTFOUND, 0, 0, 0, 0},
        {7, &landscape, &w5, FALSE, CDDD_ERR_FAILED, 0, 0, 0, 0}, // refers to no paper
        {8, &a4, nullptr, FALSE, CDDD_ERR_FAILED, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        WORD w = 1, l = 1, mw = 1, ml = 1, error = 99;
        EXPECT_EQ(cdddGetPaperSize(h, c.ddmid, c.value, &w, &l, &mw, &ml, c.type, &error), c.ok)
            << c.ddmid;
        EXPECT_EQ(error, c.error) << c.ddmid;
        if (c.ok) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(l, c.l);
            EXPECT_EQ(mw, c.mw);
            EXPECT_EQ(ml, c.ml);
        }
    }
    // Every output may be left out.
    EXPECT_TRUE(cdddGetPaperSize(h, 8, &a4, nullptr, nullptr, nullptr, nullptr, &w6, nullptr));

    WORD error = 99;
    // Returns the paper record itself, category DDD_CAT_PAPER with its name, freed by
    // cdddGetPaperSizeInfoFree.
    void* paper = cdddGetPaperSizeInfo(h, 8, &user, &w6, &error);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(((DddPaper*)paper)->head.category, DDD_CAT_PAPER);
    EXPECT_EQ(text(((DddPaper*)paper)->name), "User size");
    EXPECT_TRUE(cdddGetPaperSizeInfoFree(paper));
    // Freeing null reports failure.
    EXPECT_FALSE(cdddGetPaperSizeInfoFree(nullptr));
}

TEST_F(Handle, DefaultPaper) {
    WORD w = 0, l = 0, error = 99;
    // DDMID 8 defaults to A4, 2100 x 2970.
    ASSERT_TRUE(cdddGetDefaultPaperSize(h, 8, &w, &l, &error));
    EXPECT_EQ(w, 2100);
    EXPECT_EQ(l, 2970);
    WCHAR* name = cdddGetDefaultPaperName(h, 8, &error);
    EXPECT_EQ(text(name), "A4");
    EXPECT_EQ(error, CDDD_ERR_NONE);
    // The default name is a moveable copy.
    EXPECT_NE(cMoveGetHandle(name), nullptr);
    cMoveMemFree(name);
    // The default choice of 264 refers to a paper the file does not have.
    EXPECT_FALSE(cdddGetDefaultPaperSize(h, 264, &w, &l, &error));
    EXPECT_EQ(error, CDDD_ERR_NOTFOUND);
    EXPECT_EQ(cdddGetDefaultPaperName(h, 261, &error), nullptr);
    EXPECT_EQ(error, CDDD_ERR_NOTFOUND);
    // A missing width pointer fails.
    EXPECT_FALSE(cdddGetDefaultPaperSize(h, 8, nullptr, &l, &error));

    // The copy of the name cannot be made: 3.
    for (long n = 0;; n++) {
        // Global allocation n fails until the name comes back; every failed attempt must report no
        // memory.
        Standin_FailGlobalAllocAfter(n);
        name = cdddGetDefaultPaperName(h, 8, &error);
        Standin_FailGlobalAllocAfter(-1);
        if (name) {
            cMoveMemFree(name);
            break;
        }
        EXPECT_EQ(error, CDDD_ERR_NOMEMORY) << n;
    }
}

// Finds a paper in a setting's choices by id, by exact width and length, or by name, and returns
// its id, size and a copy of its name.
TEST_F(Handle, SamePaperInEveryMode) {
    char16_t a4Name[] = u"A4", userName[] = u"User size", letterName[] = u"Letter", none[] = u"B5";
    struct Case {
        WORD ddmid, mode;
        CdddPaperInfo key;
        BOOL found;
        WORD error;
        // want holds the expected paperId, width, length and name in CdddPaperInfo's field order.
        CdddPaperInfo want;
    } cases[] = {
        {8, CDDD_SAME_ID, {262, 0, 0, nullptr}, TRUE, 0, {262, 900, 1480, userName}},
        {8, CDDD_SAME_SIZE, {0, 2159, 2794, nullptr}, TRUE, 0, {1, 2159, 2794, letterName}},
        {8, CDDD_SAME_NAME, {0, 0, 0, a4Name}, TRUE, 0, {9, 2100, 2970, a4Name}},
        {DDMID_PAPER, CDDD_SAME_NAME, {0, 0, 0, userName}, TRUE, 0, {262, 900, 1480, userName}},
        {8, CDDD_SAME_NAME, {0, 0, 0, none}, FALSE, CDDD_ERR_NOTFOUND, {}},
        {8, CDDD_SAME_SIZE, {0, 2100, 2971, nullptr}, FALSE, CDDD_ERR_NOTFOUND, {}},
        {8, CDDD_SAME_NAME, {9, 2100, 2970, nullptr}, FALSE, CDDD_ERR_FAILED, {}},
        {8, 4, {9, 0, 0, nullptr}, FALSE, CDDD_ERR_FAILED, {}},
        // "Same as paper" has no paper and is passed over; "Lost" cannot be read.
        {264, CDDD_SAME_ID, {9, 0, 0, nullptr}, FALSE, CDDD_ERR_FAILED, {}},
        {7, CDDD_SAME_ID, {9, 0, 0, nullptr}, FALSE, CDDD_ERR_NOTFOUND, {}},
    };
    for (const Case& c : cases) {
        // answer is preset to 7s and a bogus name, so a failure must zero it: the {} expected
        // values and a null name.
        CdddPaperInfo answer{7, 7, 7, (WCHAR*)1};
        WORD error = 99;
        EXPECT_EQ(cdddSamePaper(h, c.ddmid, c.mode, &c.key, &answer, &error), c.found)
            << c.ddmid << " mode " << c.mode;
        EXPECT_EQ(error, c.error) << c.ddmid << " mode " << c.mode;
        EXPECT_EQ(answer.paperId, c.want.paperId);
        EXPECT_EQ(answer.width, c.want.width);
        EXPECT_EQ(answer.length, c.want.length);
        if (c.found) {
            EXPECT_EQ(text(answer.name), text(c.want.name));
            cdddSamePaperFree(&answer);
            // cdddSamePaperFree releases the name and nulls it.
            EXPECT_EQ(answer.name, nullptr);
        } else {
            EXPECT_EQ(answer.name, nullptr);
        }
    }
    CdddPaperInfo key{9, 0, 0, nullptr}, answer;
    WORD error = 99;
    // A null handle is a general failure.
    EXPECT_FALSE(cdddSamePaper(nullptr, 8, CDDD_SAME_ID, &key, &answer, &error));
    EXPECT_EQ(error, CDDD_ERR_FAILED);
}

// Each call lacks a handle or a required pointer and must fail with code 1.
TEST_F(Handle, MissingPointersFailWithCodeOne) {
    WORD w, type = 6, error;
    void* rec;
    WCHAR* name;
    DWORD lead;
    CdmValue cell;
    WORD a4 = 9;
    // Calls that return pointers are turned into BOOL by testing for non-null, so the loop can
    // treat every call alike.
    std::function<BOOL()> calls[] = {
        [&] { return cdddGetDefaultDataInfo(nullptr, 7, &cell, &type, &error); },
        [&] { return cdddGetSelectItemInfo(nullptr, 8, &w, &w, &lead, &rec, &error); },
        [&] { return cdddGetSelectItemInfo(h, 8, &w, nullptr, &lead, &rec, &error); },
        [&] { return cdddGetSelectItemData(nullptr, 8, 1, &rec, &name, &w, &error); },
        [&] { return cdddGetPaperSize(nullptr, 8, &a4, &w, &w, &w, &w, &type, &error); },
        [&] { return cdddGetPaperSize(h, 8, nullptr, &w, &w, &w, &w, &type, &error); },
        [&] { return cdddGetDefaultPDEV(nullptr, 8, &rec, &error); },
        [&] { return cdddGetDefaultPDEV(h, 8, nullptr, &error); },
        [&] { return cdddGetDefaultPaperSize(nullptr, 8, &w, &w, &error); },
        [&] { return (BOOL)(cdddGetModelName(nullptr, &error) != nullptr); },
        [&] { return (BOOL)(cdddGetDefaultPaperName(nullptr, 8, &error) != nullptr); },
        [&] { return (BOOL)(cdddGetPaperSizeInfo(h, 8, &a4, nullptr, &error) != nullptr); },
    };
    for (size_t i = 0; i < std::size(calls); i++) {
        error = 99;
        EXPECT_FALSE(calls[i]()) << "call " << i;
        EXPECT_EQ(error, CDDD_ERR_FAILED) << "call " << i;
    }
}

} // namespace
