// The whole-DEVMODE check over an installed printer: the paper by form name
// and by id, records a value has none of, the fixed order of the settings,
// the orientation step, the flags of mode 2, the change text, hostile
// DEVMODEs merged first, and exhausted memory.
#include "cdm_printer_fixture.h"
#include "cnst_fixture.h"

#include "common/cdm_forms.h"
#include "common/cmn_platform.h"
#include "common/cdm_merge.h"
#include "common/cnst_check.h"
#include "common/ddm_field.h"
#include "common/ddmid.h"

#include <random>

namespace {

using nlohmann::json;

json sol(int ddmid, long value, int type = 5) {
    return {{"ddmid", ddmid}, {"type", type}, {"value", value}};
}

// Papers A4 (9), Letter (1) and "Big sheet" (300). A4 is changed to Letter
// while duplex is Long; Long is switched off on Letter: which of the two
// wins shows the order. Portrait gets the other orientation's constraint
// (a condition that holds only while the step swaps it).
json checkModel() {
    json m = cf::baseModel();
    m["papers"] = json::parse(R"([
        {"id": 9, "name": "A4", "size": 1, "imageable": 1, "margins": 2},
        {"id": 1, "name": "Letter", "size": 1, "imageable": 1, "margins": 2},
        {"id": 300, "name": "Big sheet", "size": 4, "imageable": 4, "margins": 2}])");
    auto& paper = cf::option(m, 8);
    paper["default"] = 1;
    paper["items"] = json::parse(R"([
        {"name": "A4", "type": 5, "value": 9, "ref": [10, 9]},
        {"name": "Letter", "type": 5, "value": 1, "ref": [10, 1]},
        {"name": "Big", "type": 5, "value": 300, "ref": [10, 300]}])");
    m["documentOptions"].push_back(json::parse(R"({"id": 13, "name": "Source", "items": [
        {"name": "Tray 1", "type": 5, "value": 1}]})"));
    int a4 = cf::addDeviceConstraint(m, cf::constraint(8, CNST_ACT_CHANGE,
                                                       json::array({cf::cond(16, 0, 2, 3)}),
                                                       json::array({sol(8, 1)})));
    int duplex = cf::addDeviceConstraint(m, cf::constraint(16, CNST_ACT_CHANGE,
                                                           json::array({cf::cond(8, 0, 1, 3)}),
                                                           json::array({sol(16, 1)})));
    cf::item(m, 8, 0)["deviceConstraints"] = {a4};
    cf::item(m, 16, 1)["deviceConstraints"] = {duplex};
    return m;
}

// The resource libraries, loaded before any test makes a machine of its own.
HMODULE res = nullptr;
HMODULE sparse = nullptr;
void loadLibraries() {
    if (!res) res = LoadLibraryA((qt::buildDir() + "/lib/libcnstres.so").c_str());
    if (!sparse) sparse = LoadLibraryA((qt::buildDir() + "/lib/libcnstres_sparse.so").c_str());
    ASSERT_NE(res, nullptr) << GetLastError() << " " << qt::buildDir();
    ASSERT_NE(sparse, nullptr);
}

class WholeDevmode : public cx::PrinterTest {
  protected:
    static void SetUpTestSuite() { loadLibraries(); }
    void SetUp() override { install(checkModel()); }
    void start(const json& model) {
        reinstall(model);
        dm = VrmDevmode{};
        pd = PrinterDataBlock{};
        set(DDMID_PAPER_SIZE, 9);
        set(DDMID_ORIENTATION, 1);
        set(DDMID_DUPLEX, 1);
        set(DDMID_DEFAULT_SOURCE, 1);
    }
    void TearDown() override {
        Standin_FailGlobalAllocAfter(-1);
        cx::PrinterTest::TearDown();
    }
    void set(DDMID id, long v) {
        WORD type = 0;
        DWORD size = 0;
        CdmValue cell{};
        ASSERT_EQ(ddm_GetValue(id, &dm, &pd, &type, &size, &cell), DDM_OK);
        cell.dw = DWORD(v);
        ASSERT_EQ(ddm_SetValue(id, &dm, &pd, type, size, &cell), DDM_OK);
    }
    long get(DDMID id) { return SHORT(ddm_GetNumber(id, &dm, &pd)); }
    WORD check(BOOL byFormName, std::u16string* text = nullptr) {
        WCHAR* out = nullptr;
        WORD r = const_CheckAndSolveDEVMODE(byFormName, (HINSTANCE)res, printer, h, &dm, &pd, &out);
        if (r == CNST_CHANGED) {
            EXPECT_NE(out, nullptr);
            if (text && out) *text = out;
            if (out) GlobalFree(out);
        } else {
            EXPECT_EQ(out, nullptr);
        }
        return r;
    }
    // The form's number as the forms database counts it.
    WORD formNumber(const std::u16string& name) {
        for (WORD n = 1; n < 400; ++n) {
            WCHAR* form = GetFormNameByID(printer, n, h->main, h->linked);
            if (!form) break;
            bool same = name == form;
            cmn_Free(form);
            if (same) return n;
        }
        return 0;
    }
    VrmDevmode dm{};
    PrinterDataBlock pd{};
};

TEST_F(WholeDevmode, PaperByFormNameAndById) {
    start(checkModel());
    addRawForm(u"Big sheet", 400000, 500000);
    WORD big = formNumber(u"Big sheet");
    WORD a4 = formNumber(u"A4");
    ASSERT_NE(big, 0);
    ASSERT_NE(a4, 0);
    struct Case {
        BOOL byFormName;
        long paper;
        long expected;
        WORD result;
    } cases[] = {
        {TRUE, big, 300, CNST_NOCHANGE}, // the form's paper, not a change
        {TRUE, a4, 9, CNST_NOCHANGE},
        {TRUE, 9999, 9, CNST_CHANGED},    // no form: the default paper
        {TRUE, 300, 300, CNST_NOCHANGE},  // no form of that number, but a paper of the device
        {FALSE, 300, 300, CNST_NOCHANGE}, // a paper of the device
        {FALSE, 77, 9, CNST_CHANGED},     // none: the default paper
    };
    for (const Case& c : cases) {
        set(DDMID_PAPER_SIZE, c.paper);
        std::u16string text;
        EXPECT_EQ(check(c.byFormName, &text), c.result) << c.paper;
        EXPECT_EQ(get(DDMID_PAPER_SIZE), c.expected) << c.paper;
        if (c.result == CNST_CHANGED) {
            EXPECT_EQ(text, u"[updated]\n\tPaper : A4");
        }
    }
}

TEST_F(WholeDevmode, SettingsAreSettledInTheirOrder) {
    start(checkModel());
    // The paper comes before the duplex: A4 becomes Letter while duplex is
    // Long, and then Letter switches the duplex off.
    set(DDMID_DUPLEX, 2);
    std::u16string text;
    EXPECT_EQ(check(FALSE, &text), CNST_CHANGED);
    EXPECT_EQ(get(DDMID_PAPER_SIZE), 1);
    EXPECT_EQ(get(DDMID_DUPLEX), 1);
    EXPECT_EQ(text, u"[updated]\n\tPaper : Letter\n\tDuplex : Off");
    // Consistent now.
    EXPECT_EQ(check(FALSE), CNST_NOCHANGE);
}

TEST_F(WholeDevmode, ValuesWithoutAnItemAreSkipped) {
    start(checkModel());
    set(DDMID_DEFAULT_SOURCE, 99); // a tray an application made up
    set(DDMID_DUPLEX, 7);
    EXPECT_EQ(check(FALSE), CNST_NOCHANGE);
    EXPECT_EQ(get(DDMID_DEFAULT_SOURCE), 99);
}

TEST_F(WholeDevmode, OrientationStep) {
    // Portrait's constraint sees the swapped orientation: once with a
    // solution on the orientation, once with one on the duplex.
    for (bool onOrientation : {true, false}) {
        json m = checkModel();
        int c = cf::addDeviceConstraint(
            m, cf::constraint(7, CNST_ACT_CHANGE, json::array({cf::cond(7, 0, 2, 3)}),
                              json::array({onOrientation ? sol(7, 2) : sol(16, 3)})));
        cf::item(m, 7, 0)["deviceConstraints"] = {c};
        start(m);
        std::u16string text;
        EXPECT_EQ(check(FALSE, &text), CNST_CHANGED);
        if (onOrientation) {
            EXPECT_EQ(get(DDMID_ORIENTATION), 2) << "the solution's value stands";
            EXPECT_EQ(text, u"[updated]\n\tOrientation : Landscape");
        } else {
            EXPECT_EQ(get(DDMID_ORIENTATION), 1) << "the value read is written back";
            EXPECT_EQ(get(DDMID_DUPLEX), 3);
            EXPECT_EQ(text, u"[updated]\n\tDuplex : Short");
        }
    }
    // Without a record for the orientation it is written back too.
    json m = checkModel();
    start(m);
    set(DDMID_ORIENTATION, 5);
    EXPECT_EQ(check(FALSE), CNST_NOCHANGE);
    EXPECT_EQ(get(DDMID_ORIENTATION), 5);
}

TEST_F(WholeDevmode, FlagsOfTheCheck) {
    json m = checkModel();
    // Ignored by the check although its condition holds.
    int ignored = cf::addDeviceConstraint(
        m, cf::constraint(16, CNST_ACT_CHANGE | CNST_FLAG_NOT_DEVMODE,
                          json::array({cf::cond(7, 0, 1, 3)}), json::array({sol(7, 2)})));
    // Applied whatever its flags: it has no conditions.
    int always =
        cf::addDeviceConstraint(m, cf::constraint(16, CNST_ACT_CHANGE | CNST_FLAG_NOT_DEVMODE,
                                                  json::array(), json::array({sol(13, 1)})));
    cf::item(m, 16, 0)["deviceConstraints"] = {ignored, always};
    start(m);
    set(DDMID_DEFAULT_SOURCE, 99);
    std::u16string text;
    EXPECT_EQ(check(FALSE, &text), CNST_CHANGED);
    EXPECT_EQ(get(DDMID_ORIENTATION), 1);
    EXPECT_EQ(get(DDMID_DEFAULT_SOURCE), 1);
    EXPECT_EQ(text, u"[updated]\n\tSource : Tray 1");
}

TEST_F(WholeDevmode, ErrorsAndExhaustedMemory) {
    start(checkModel());
    WCHAR* text = reinterpret_cast<WCHAR*>(1);
    EXPECT_EQ(const_CheckAndSolveDEVMODE(FALSE, (HINSTANCE)res, printer, h, nullptr, &pd, &text),
              CNST_ERROR);
    EXPECT_EQ(text, nullptr);
    // Without the change text's heading the text cannot be built.
    set(DDMID_DUPLEX, 2);
    EXPECT_EQ(const_CheckAndSolveDEVMODE(FALSE, (HINSTANCE)sparse, printer, h, &dm, &pd, &text),
              CNST_ERROR);

    for (long n = 0;; ++n) {
        ASSERT_LT(n, 500);
        set(DDMID_PAPER_SIZE, 9);
        set(DDMID_DUPLEX, 2);
        Standin_FailGlobalAllocAfter(n);
        WCHAR* out = nullptr;
        WORD r = const_CheckAndSolveDEVMODE(FALSE, (HINSTANCE)res, printer, h, &dm, &pd, &out);
        Standin_FailGlobalAllocAfter(-1);
        if (r == CNST_CHANGED) {
            GlobalFree(out);
            break;
        }
        EXPECT_TRUE(r == CNST_NOMEMORY || r == CNST_ERROR) << n << ": " << r;
        EXPECT_EQ(out, nullptr);
    }
}

// The default model, its defaults and DEVMODEs of applications merged into
// them first, as the pages merge them.
class HostileDevmode : public cx::PrinterTest {
  protected:
    static void SetUpTestSuite() { loadLibraries(); }
};

TEST_F(HostileDevmode, NeverCrashesAndKeepsTheDefaultsConsistent) {
    VrmDevmode base{};
    PrinterDataBlock pd{};
    defaults(base, pd);
    {
        VrmDevmode dm = base;
        WCHAR* text = nullptr;
        WORD r = const_CheckAndSolveDEVMODE(TRUE, (HINSTANCE)res, printer, h, &dm, &pd, &text);
        EXPECT_TRUE(r == CNST_NOCHANGE || r == CNST_CHANGED) << r;
        if (text) GlobalFree(text);
    }
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        VrmDevmode input = base;
        auto* bytes = reinterpret_cast<BYTE*>(&input);
        // Every public field and a part of the private one scrambled.
        for (size_t i = 0; i < sizeof input; ++i)
            if (round % 3 == 0 ? (i < 220) : (random() % 5 == 0)) bytes[i] = BYTE(random());
        if (round % 2) std::memset(bytes + 220, 0xFF, sizeof input - 220);
        input.dm.dmSize = 220;
        input.dm.dmDriverExtra = WORD(sizeof input - 220);
        VrmDevmode dm = base;
        PrinterDataBlock merged = pd;
        if (!cdm_ModifyDevmode(h, &dm, &input.dm, &merged, printer, 15)) continue;
        WCHAR* text = nullptr;
        WORD r =
            const_CheckAndSolveDEVMODE(round % 2, (HINSTANCE)res, printer, h, &dm, &merged, &text);
        EXPECT_NE(r, CNST_NOMEMORY);
        if (text) GlobalFree(text);
    }
}

} // namespace
