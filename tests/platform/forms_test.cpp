/*
 * Exercises the per-printer form database through the spooler and engine calls, on a printer the
 * fixture opens with full access. The enumerate helper drives the two-step size protocol and
 * copies each FORM_INFO_1W into a Form, so the tests compare plain values after the buffer is
 * gone. The tests cover the built-in table, the order and persistence of added forms, and the
 * refusals for bad names, sizes, flags and access. They also cover lookups by name and the
 * skipping of a stored value that does not read back. Each test expects the printer to hold only
 * the 118 built-in forms when it starts.
 */
#include "printer_fixture.h"

#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/win32k.h"
#include "win/winspool.h"

#include <gtest/gtest.h>

#include <set>
#include "standin/advapi32.h"
#include "standin/winspool.h"

namespace {

// A copy of one FORM_INFO_1W entry that owns its name, so it stays valid after the enumerate
// buffer is freed.
struct Form {
    std::u16string name;
    DWORD flags;
    SIZEL size;
    RECTL area;
};

// Runs an enumerate call three times: with no buffer to learn the size, with one byte too few, and
// with exactly the size asked for. The first two must fail. returned starts at 99 so the check
// that a failed call sets it to 0 means something. If the last call fails, an empty list comes
// back.
template <class Enum> std::vector<Form> enumerate(Enum call) {
    DWORD needed = 0, returned = 99;
    EXPECT_FALSE(call(nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(returned, 0u);
    // Pointer-sized elements keep the FORM_INFO_1W array at the start aligned for its pointer
    // field; the extra element covers a size that is not a multiple of the pointer size.
    std::vector<void*> buf(needed / sizeof(void*) + 1);
    EXPECT_FALSE(call((LPBYTE)buf.data(), needed - 1, &needed, &returned));
    std::vector<Form> out;
    if (!call((LPBYTE)buf.data(), needed, &needed, &returned)) return out;
    // The entries lie as an array at the buffer's start; each is copied out before the buffer goes
    // out of scope.
    auto* f = reinterpret_cast<FORM_INFO_1W*>(buf.data());
    for (DWORD i = 0; i < returned; ++i)
        out.push_back({f[i].pName, f[i].Flags, f[i].Size, f[i].ImageableArea});
    return out;
}

class Forms : public ::testing::Test {
  protected:
    qt::PrinterFixture fx;
    HANDLE h = nullptr;
    // Every test starts from a handle with full access; each test's first assertion checks that it
    // opened.
    void SetUp() override { h = fx.open(PRINTER_ALL_ACCESS); }
    void TearDown() override {
        if (h) ClosePrinter(h);
    }
    // Lists the forms of the printer given, or of the fixture's handle when none is given.
    std::vector<Form> forms(HANDLE p = nullptr) {
        p = p ? p : h;
        return enumerate([&](LPBYTE b, DWORD n, LPDWORD need, LPDWORD ret) {
            return EnumFormsW(p, 1, b, n, need, ret);
        });
    }
    // A user form whose imageable area is inset by 4000 on each side: for cx 100000 the area's
    // right edge is 96000.
    static FORM_INFO_1W info(const char16_t* name, LONG cx, LONG cy) {
        return FORM_INFO_1W{
            FORM_USER, const_cast<LPWSTR>(name), {cx, cy}, {4000, 4000, cx - 4000, cy - 4000}};
    }
};

TEST_F(Forms, BuiltInFormsStandAtTheirPaperSizeNumbers) {
    ASSERT_NE(h, nullptr);
    std::vector<Form> all = forms();
    // 118 built-in forms. A form's position in this list is its paper size number, so entry i
    // holds number i + 1.
    ASSERT_EQ(all.size(), 118u);
    struct Expect {
        int position;
        const char16_t* name;
        LONG cx, cy;
    };
    for (Expect e :
         {Expect{1, u"Letter", 215900, 279400}, Expect{5, u"Legal", 215900, 355600},
          Expect{7, u"Executive", 184150, 266700}, Expect{8, u"A3", 297000, 420000},
          Expect{9, u"A4", 210000, 297000}, Expect{11, u"A5", 148000, 210000},
          Expect{13, u"B5 (JIS)", 182000, 257000}, Expect{20, u"Envelope #10", 104775, 241300},
          Expect{27, u"Envelope DL", 110000, 220000},
          Expect{43, u"Japanese Postcard", 100000, 148000}, Expect{66, u"A2", 420000, 594000},
          Expect{70, u"A6", 105000, 148000}, Expect{77, u"A4 Rotated", 297000, 210000},
          Expect{88, u"B6 (JIS)", 128000, 182000},
          Expect{118, u"PRC Envelope #10 Rotated", 458000, 324000}}) {
        SCOPED_TRACE(e.position);
        const Form& f = all[(size_t)e.position - 1];
        EXPECT_EQ(f.name, e.name);
        EXPECT_EQ(f.flags, FORM_BUILTIN);
        EXPECT_EQ(f.size.cx, e.cx);
        EXPECT_EQ(f.size.cy, e.cy);
        // Built-in forms are printable to the edge: the area is the whole sheet.
        EXPECT_EQ(f.area.left, 0);
        EXPECT_EQ(f.area.top, 0);
        EXPECT_EQ(f.area.right, e.cx);
        EXPECT_EQ(f.area.bottom, e.cy);
    }
    // Names are unique regardless of case, or a lookup by name would be ambiguous.
    std::set<std::string> names;
    for (const Form& f : all) {
        // Upper-casing byte by byte makes the check catch names that differ only in ASCII case.
        std::string n = qt::U8(f.name);
        for (char& c : n)
            c = (char)std::toupper((unsigned char)c);
        EXPECT_TRUE(names.insert(n).second) << n;
    }
    // The engine answers from the same database.
    std::vector<Form> engine = enumerate([&](LPBYTE b, DWORD n, LPDWORD need, LPDWORD ret) {
        // The engine's enumerate follows the same size protocol as the spooler's.
        return EngEnumForms(h, 1, b, n, need, ret);
    });
    ASSERT_EQ(engine.size(), all.size());
    // Index 8 is position 9, A4, the same entry as in the spooler's list.
    EXPECT_EQ(engine[8].name, u"A4");
}

TEST_F(Forms, AddedFormsFollowInOrderAndKeepTheirPlaceWhenChanged) {
    ASSERT_NE(h, nullptr);
    FORM_INFO_1W a = info(u"QX Custom Size 1", 100000, 150000);
    FORM_INFO_1W b = info(u"Banner 8x40", 203200, 1016000);
    // The second form is added first, so the checks below show that added forms follow in the
    // order added, not by name.
    ASSERT_TRUE(AddFormW(h, 1, (LPBYTE)&b));
    ASSERT_TRUE(AddFormW(h, 1, (LPBYTE)&a));
    std::vector<Form> all = forms();
    // The two added forms come after the 118 built-in ones, at indices 118 and 119.
    ASSERT_EQ(all.size(), 120u);
    EXPECT_EQ(all[118].name, u"Banner 8x40");
    EXPECT_EQ(all[119].name, u"QX Custom Size 1");
    EXPECT_EQ(all[119].flags, FORM_USER);
    EXPECT_EQ(all[119].area.right, 96000);

    // The name is null because SetFormW takes the form's name as its own argument. The new area's
    // bottom is 170000 - 4000 = 166000.
    FORM_INFO_1W bigger = info(nullptr, 120000, 170000);
    std::u16string name = u"banner 8X40"; // caseless
    // The name differs in case from the stored one, yet the form is found, and the stored spelling
    // is kept.
    ASSERT_TRUE(SetFormW(h, name.data(), 1, (LPBYTE)&bigger));
    all = forms();
    EXPECT_EQ(all[118].name, u"Banner 8x40");
    EXPECT_EQ(all[118].size.cx, 120000);
    EXPECT_EQ(all[118].area.bottom, 166000);

    std::u16string letter = u"Letter";
    // A built-in form cannot be changed.
    EXPECT_FALSE(SetFormW(h, letter.data(), 1, (LPBYTE)&bigger));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

    // The forms outlive the process and belong to this printer only.
    ClosePrinter(h);
    Standin_RegistryReload();
    // A second printer with the same driver and model sees only the built-in forms.
    ASSERT_TRUE(Standin_AddPrinter(u"Other", fx.driverName().c_str(),
                                   qt::W(fx.model().mainName).c_str(), u"LPT2:"));
    h = fx.open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    all = forms();
    ASSERT_EQ(all.size(), 120u);
    EXPECT_EQ(all[119].name, u"QX Custom Size 1");
    HANDLE other = nullptr;
    std::u16string otherName = u"Other";
    ASSERT_TRUE(OpenPrinterW(otherName.data(), &other, nullptr));
    EXPECT_EQ(forms(other).size(), 118u);
    ClosePrinter(other);
}

TEST_F(Forms, AddingRefusesTakenNamesAndBadSizes) {
    ASSERT_NE(h, nullptr);
    // Names clash regardless of case, so a4 collides with the built-in A4.
    FORM_INFO_1W dup = info(u"a4", 210000, 297000);
    EXPECT_FALSE(AddFormW(h, 1, (LPBYTE)&dup));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
    FORM_INFO_1W mine = info(u"Mine", 90000, 90000);
    ASSERT_TRUE(AddFormW(h, 1, (LPBYTE)&mine));
    // Adding the same user form twice fails in the same way.
    EXPECT_FALSE(AddFormW(h, 1, (LPBYTE)&mine));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);

    struct Case {
        const char* what;
        FORM_INFO_1W form;
        DWORD error;
    };
    // A 64-character name is refused, so the limit lies below 64.
    const std::u16string longName(64, u'x');
    // Each case breaks one rule, in the name, the size or the area, or asks for the built-in flag;
    // all its other fields are valid.
    const Case cases[] = {
        {"no name", {0, nullptr, {1000, 1000}, {0, 0, 1000, 1000}}, ERROR_INVALID_FORM_NAME},
        {"empty name",
         {0, const_cast<LPWSTR>(u""), {1000, 1000}, {0, 0, 1000, 1000}},
         ERROR_INVALID_FORM_NAME},
        {"64 characters",
         {0, const_cast<LPWSTR>(longName.c_str()), {1000, 1000}, {0, 0, 1000, 1000}},
         ERROR_INVALID_FORM_NAME},
        {"zero width",
         {0, const_cast<LPWSTR>(u"Z"), {0, 1000}, {0, 0, 1000, 1000}},
         ERROR_INVALID_FORM_SIZE},
        {"negative margin",
         {0, const_cast<LPWSTR>(u"Z"), {1000, 1000}, {-1, 0, 1000, 1000}},
         ERROR_INVALID_FORM_SIZE},
        {"empty area",
         {0, const_cast<LPWSTR>(u"Z"), {1000, 1000}, {500, 0, 500, 1000}},
         ERROR_INVALID_FORM_SIZE},
        {"built-in flag",
         {FORM_BUILTIN, const_cast<LPWSTR>(u"Z"), {1000, 1000}, {0, 0, 1000, 1000}},
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(AddFormW(h, 1, (LPBYTE)&c.form));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // 118 built-in forms plus Mine: none of the refused forms was stored.
    EXPECT_EQ(forms().size(), 119u);
}

TEST_F(Forms, ChangesNeedAdministerAccessAndBuiltInFormsStay) {
    ASSERT_NE(h, nullptr);
    FORM_INFO_1W mine = info(u"Mine", 90000, 90000);
    ASSERT_TRUE(AddFormW(h, 1, (LPBYTE)&mine));

    // A second handle with use access only, to show that writes need administer access.
    HANDLE user = fx.open(PRINTER_ACCESS_USE);
    ASSERT_NE(user, nullptr);
    FORM_INFO_1W other = info(u"Other", 90000, 90000);
    std::u16string name = u"Mine";
    EXPECT_FALSE(AddFormW(user, 1, (LPBYTE)&other));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFormW(user, name.data()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(forms(user).size(), 119u); // reading is open to every user
    ClosePrinter(user);

    std::u16string a4 = u"A4", gone = u"Gone";
    // Deleting a built-in form fails with a different error from deleting a name that does not
    // exist.
    EXPECT_FALSE(DeleteFormW(h, a4.data()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(DeleteFormW(h, gone.data()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FORM_NAME);
    EXPECT_TRUE(DeleteFormW(h, name.data()));
    // Deleting Mine brings the list back to the built-in 118.
    EXPECT_EQ(forms().size(), 118u);
}

TEST_F(Forms, GetFormFindsAFormByNameWithTheSizeProtocol) {
    ASSERT_NE(h, nullptr);
    std::u16string name = u"envelope dl";
    DWORD needed = 0;
    // GetFormW follows the same protocol as the enumerate helper: a size query, a buffer one byte
    // short, then the exact size.
    EXPECT_FALSE(GetFormW(h, name.data(), 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    std::vector<void*> buf(needed / sizeof(void*) + 1);
    EXPECT_FALSE(GetFormW(h, name.data(), 1, (LPBYTE)buf.data(), needed - 1, &needed));
    ASSERT_TRUE(GetFormW(h, name.data(), 1, (LPBYTE)buf.data(), needed, &needed));
    auto* f = reinterpret_cast<FORM_INFO_1W*>(buf.data());
    // The lookup ignores case and returns the stored spelling.
    EXPECT_EQ(std::u16string(f->pName), u"Envelope DL");
    EXPECT_EQ(f->Size.cx, 110000);
    EXPECT_EQ(f->Size.cy, 220000);
    // The name is stored in the caller's buffer after the structure. Envelope DL's 11 characters
    // and its terminator, 12 char16_t in all, end within the size asked for.
    EXPECT_GT((BYTE*)f->pName, (BYTE*)buf.data());
    EXPECT_LE((BYTE*)(f->pName + 12), (BYTE*)buf.data() + needed);

    std::u16string unknown = u"Envelope XL";
    EXPECT_FALSE(GetFormW(h, unknown.data(), 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FORM_NAME);
    // The engine's lookup reports an unknown name with the same error.
    EXPECT_FALSE(EngGetForm(h, unknown.data(), 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FORM_NAME);
}

TEST_F(Forms, AStoredFormThatDoesNotReadBackIsLeftOut) {
    ASSERT_NE(h, nullptr);
    FORM_INFO_1W mine = info(u"Mine", 90000, 90000);
    ASSERT_TRUE(AddFormW(h, 1, (LPBYTE)&mine));
    HKEY k = nullptr;
    // Each printer's forms are values under a Forms key of its own.
    std::u16string path =
        u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + fx.printerName() + u"\\Forms";
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &k),
              ERROR_SUCCESS);
    // Ten zero bytes do not read back as a form. Enumeration leaves the value out instead of
    // failing, so Mine stays the last entry.
    BYTE shortData[10] = {};
    ASSERT_EQ(RegSetValueExW(k, u"Broken", 0, REG_BINARY, shortData, sizeof shortData),
              ERROR_SUCCESS);
    RegCloseKey(k);
    std::vector<Form> all = forms();
    ASSERT_EQ(all.size(), 119u);
    EXPECT_EQ(all.back().name, u"Mine");
}

} // namespace
