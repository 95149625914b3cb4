// The constraint messages over a compiled model: an owner window whose
// module is a resource library with texts that show their arguments (or
// its sparse variant), and the message boxes as the stand-in recorded them.
//
// Duplex "Long" (2) carries two warnings about A4 paper (the second also
// about portrait; both list the paper) with solutions, and a document
// constraint that sets the input tray; duplex "Short" (3) a margin
// confirmation with a condition on the margin shift; "User 1" paper (262)
// is forbidden outside its size range and with the bypass tray.
#pragma once

#include "cnst_fixture.h"

#include "common/cnst_msg.h"
#include "common/ddmid.h"
#include "standin/user32.h"
#include "win/user32.h"

#include <string>

namespace cm {

using nlohmann::json;

// A solution entry: the setting to change, the value it is set to, and the type code, which
// defaults to 5 as in cf::cond.
inline json sol(int ddmid, long value, int type = 5) {
    return {{"ddmid", ddmid}, {"type", type}, {"value", value}};
}

// Extends baseModel, which has no device constraints, so the four added here get positions 1 to 4
// in order: a=1, b=2, margin=3, size=4. The items' lists below refer to them by these numbers.
inline json msgModel() {
    json m = cf::baseModel();
    auto& opts = m["documentOptions"];
    opts.push_back(json::parse(R"({"id": 13, "name": "Paper source\nwhere sheets come from",
        "items": [{"name": "Tray 1", "type": 5, "value": 1}, {"name": "Bypass", "type": 5, "value": 4}]})"));
    opts.push_back(json::parse(R"({"id": 264, "name": "Input tray", "items": [
        {"name": "Auto", "type": 6, "value": 258}, {"name": "Bypass", "type": 6, "value": 4},
        {"name": "Tray 1", "type": 6, "value": 1}]})"));
    opts.push_back(json::parse(R"({"id": 261, "name": "Output paper", "items": [
        {"name": "Same as paper", "type": 6, "value": 267}, {"name": "A4", "type": 6, "value": 9},
        {"name": "User 1", "type": 6, "value": 262, "size": 2}]})"));
    opts.push_back(json::parse(R"({"id": 268, "name": "Margin shift", "items": [
        {"name": "None", "type": 6, "value": 0}, {"name": "Left", "type": 6, "value": 1}]})"));
    // Options with method 3 list only a Min and a Max item.
    opts.push_back(json::parse(R"({"id": 12, "name": "Copies", "method": 3, "items": [
        {"name": "Min", "type": 5, "value": 1}, {"name": "Max", "type": 5, "value": 999}]})"));
    opts.push_back(json::parse(R"({"id": 270, "name": "Back shift", "method": 3, "items": [
        {"name": "Min", "type": 6, "value": 0}, {"name": "Max", "type": 6, "value": 300}]})"));
    opts.push_back(json::parse(R"({"id": 416, "name": "Tiles", "items": [
        {"name": "2 x 2", "type": 6, "value": 2}, {"name": "3 x 3", "type": 6, "value": 3}]})"));
    opts.push_back(json::parse(R"({"id": 262, "name": "Zoom", "items": [
        {"name": "Off", "type": 1, "value": 0}, {"name": "On", "type": 1, "value": 1}]})"));
    opts.push_back(json::parse(R"({"id": 332, "name": "Scale", "method": 3, "items": [
        {"name": "Min", "type": 6, "value": 25}, {"name": "Max", "type": 6, "value": 400}]})"));
    opts.push_back(json::parse(R"({"id": 265, "name": "Output bin", "items": [
        {"name": "Face down", "type": 6, "value": 1}, {"name": "Face up", "type": 6, "value": 2}]})"));

    // First warning: paper equals 9 and orientation equals 1. Its solutions set orientation to 2
    // and paper to 1.
    int a = cf::addDeviceConstraint(
        m, cf::constraint(16, CNST_ACT_WARNING,
                          json::array({cf::cond(8, 0, 9, 1), cf::cond(7, 0, 1, 3)}),
                          json::array({sol(7, 2), sol(8, 1)})));
    // Second warning: the paper condition alone, with orientation 2 as its only solution.
    int b = cf::addDeviceConstraint(m, cf::constraint(16, CNST_ACT_WARNING,
                                                      json::array({cf::cond(8, 0, 9, 3)}),
                                                      json::array({sol(7, 2)})));
    // Margin confirmation: it holds while setting 268 is 0 (type 6), and its solution sets 268 to
    // 1.
    int margin = cf::addDeviceConstraint(m, cf::constraint(16, CNST_ACT_MARGIN,
                                                           json::array({cf::cond(268, 0, 0, 3, 6)}),
                                                           json::array({sol(268, 1, 6)})));
    // User paper outside the item's size range, and on the bypass tray
    // whose range it leaves.
    int size = cf::addDeviceConstraint(
        m, cf::constraint(8, CNST_ACT_FORBIDDEN,
                          json::array({cf::cond(8, 9, 262, 1), cf::cond(264, 7, 4, 3, 6)})));
    // Document constraints are named by id, not position. This one changes the input tray to 4
    // when duplex is 2.
    m["documentConstraints"].push_back(
        {{"id", 60},
         {"item", {{"ddmid", 16}, {"cmp", 0}, {"type", 5}, {"value", 2}}},
         {"action", CNST_ACT_CHANGE},
         {"solutions", json::array({sol(264, 4, 6)})}});
    // Item index 1 of option 16 is "Long" (value 2). It carries both warnings and document
    // constraint 60.
    cf::item(m, 16, 1)["deviceConstraints"] = {a, b};
    cf::item(m, 16, 1)["documentConstraints"] = {60};
    // Index 2 is "Short" (value 3), which carries only the margin confirmation.
    cf::item(m, 16, 2)["deviceConstraints"] = {margin};
    // Index 2 of the paper option is "User 1" (value 262), whose item names size entry 2.
    cf::item(m, 8, 2)["deviceConstraints"] = {size};
    return m;
}

// Resource libraries are looked up under the build directory as lib<name>.so.
inline std::string libPath(const char* name) {
    return qt::buildDir() + "/lib/lib" + name + ".so";
}

// A null string becomes "<null>", so a null can be compared and printed instead of being passed to
// the u16string constructor.
inline std::u16string str(const WCHAR* s) {
    return s ? std::u16string(s) : std::u16string(u"<null>");
}

inline LRESULT ownerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcW(h, m, w, l);
}

// A compiled msgModel with a set job, two owner windows (full and sparse resources) and access to
// the recorded message boxes.
class MsgTest : public cf::EngineTest {
  protected:
    // Both libraries are loaded once per suite and shared by every test through the static
    // handles.
    static void SetUpTestSuite() {
        res = LoadLibraryA(libPath("cnstres").c_str());
        sparse = LoadLibraryA(libPath("cnstres_sparse").c_str());
        ASSERT_NE(res, nullptr);
        ASSERT_NE(sparse, nullptr);
    }
    static void TearDownTestSuite() {
        FreeLibrary(res);
        FreeLibrary(sparse);
    }
    // The user32 recorder is reset before the base SetUp takes its count of live blocks. The
    // settings must follow load, because load zeroes dm and pd.
    void SetUp() override {
        Standin_User32Reset();
        cf::EngineTest::SetUp();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = u"CnstOwner";
        RegisterClassExW(&wc);
        owner = makeOwner(res);
        sparseOwner = makeOwner(sparse);
        load(msgModel());
        set(DDMID_ORIENTATION, 1);
        set(DDMID_PAPER_SIZE, 9);
        set(DDMID_DUPLEX, 1);
        set(DDMID_DEFAULT_SOURCE, 1);
        set(DDMID_INPUT_TRAY, 258);
        set(DDMID_OUTPUT_PAPER, 267);
        set(DDMID_MARGIN_SHIFT, 0);
        set(DDMID_COPIES, 1);
        set(DDMID_OUTPUT_BIN, 1);
        set(DDMID_POSTER_SIZE, 2);
        set(DDMID_FIXED_ZOOM, 1);
        set(DDMID_SCALE_PERCENT, 100);
        // A width of 2500 lies above 2000, the first upper bound of size entry 2 that "User 1"
        // names.
        setUserPaper(1, 2500, 2800);
        userName(1, u"Poster sheet");
    }
    // The base TearDown runs first, so the leak check sees the state before the recorder is reset.
    void TearDown() override {
        cf::EngineTest::TearDown();
        Standin_User32Reset();
    }
    // The owner's GWLP_HINSTANCE is replaced by the given module, so each window carries one of
    // the two resource libraries.
    HWND makeOwner(HMODULE module) {
        HWND w = CreateWindowExW(0, u"CnstOwner", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(w, nullptr);
        SetWindowLongPtrW(w, GWLP_HINSTANCE, (LONG_PTR)module);
        return w;
    }
    // `n` is 1-based: user name n is DDMID_USER_PAPER_NAME_FIRST + n - 1. The name is written into
    // the printer data only; no DEVMODE is passed.
    void userName(int n, const WCHAR* name) {
        CdmValue cell{};
        cell.str = name;
        ASSERT_EQ(ddm_SetValue(DDMID(DDMID_USER_PAPER_NAME_FIRST + n - 1), nullptr, &pd,
                               CDM_TYPE_STRING, 4, &cell),
                  DDM_OK);
    }
    // The state of an item in mode 0, as the pages compute it.
    void itemState(DDMID id, long value, ConstInfo* info) {
        ASSERT_EQ(state(CNST_MODE_CANDIDATE, id, &value, info), CNST_DONE);
    }
    // With no module given, the full resource library res is used.
    CnstMsgContext ctx(HMODULE module = nullptr) {
        return CnstMsgContext{(HINSTANCE)(module ? module : res), &handle, &dm, &pd};
    }
    // A value in a setting's own type, for the calls that take one.
    struct Value {
        WORD type = 0;
        CdmValue cell{};
        // Returns the cell's data as the setting's type `type` reads it.
        const void* p() const { return cdmSetValueData(type, &cell); }
    };
    // The current value is read only to learn the setting's type and is then dropped; the number
    // is put into cell.dw, as EngineTest::state does.
    Value value(DDMID id, long v) {
        Value out;
        DWORD size = 0;
        CdmValue scratch{};
        EXPECT_EQ(ddm_GetValue(id, &dm, &pd, &out.type, &size, &scratch), DDM_OK);
        out.cell.dw = (DWORD)v;
        return out;
    }
    // Returns the i-th recorded box. If there is none, the expectation fails and a zeroed box is
    // returned.
    static STANDIN_MESSAGEBOX box(size_t i) {
        STANDIN_MESSAGEBOX b{};
        EXPECT_TRUE(Standin_GetMessageBox(i, &b)) << "no box " << i;
        return b;
    }
    static void answer(int id) { Standin_QueueMessageBoxAnswers(&id, 1); }

    static HMODULE res;
    static HMODULE sparse;
    HWND owner = nullptr;
    HWND sparseOwner = nullptr;
};

// The static handles stay null until SetUpTestSuite loads the libraries.
inline HMODULE MsgTest::res = nullptr;
inline HMODULE MsgTest::sparse = nullptr;

} // namespace cm
