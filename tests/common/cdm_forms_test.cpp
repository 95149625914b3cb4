// The forms database as the driver sees it: prefixed user-defined sizes, the
// star on foreign forms that carry our names, lists and names by position,
// the form search with its tie-break and the paper check of the DEVMODE.
#include "cdm_printer_fixture.h"

#include "common/cdm_forms.h"
#include "common/cdm_papers.h"
#include "common/cdm_usersize.h"
#include "common/cmn_platform.h"
#include "common/ddm_field.h"
#include "common/textconv.h"

#include <vector>
#include "standin/kernel32.h"

namespace {

using cx::text;
using cx::wide;

// The names as an enumeration gives them, raw or through the wrapper.
std::vector<std::string> names(HANDLE printer, DddHandle* h, bool raw) {
    DWORD need = 0, got = 0;
    // The first call only asks for the size: with no buffer and a size of 0 it fills `need`, and
    // its result is ignored.
    if (raw)
        EnumFormsW(printer, 1, nullptr, 0, &need, &got);
    else
        XlEnumForms(printer, 1, nullptr, 0, &need, &got, h->main, h->linked);
    // The second call fills a buffer of exactly the size reported. Each name is turned into a
    // std::string while `buf` still lives, so the list returned does not depend on it.
    std::vector<BYTE> buf(need);
    BOOL ok = raw ? EnumFormsW(printer, 1, buf.data(), need, &need, &got)
                  : XlEnumForms(printer, 1, buf.data(), need, &need, &got, h->main, h->linked);
    EXPECT_TRUE(ok);
    std::vector<std::string> out;
    auto* forms = (FORM_INFO_1W*)buf.data();
    // Checking `ok` here means a failed enumeration reads nothing and gives an empty list, while
    // the EXPECT above records the failure.
    for (DWORD i = 0; ok && i < got; ++i)
        out.push_back(text(forms[i].pName));
    return out;
}

// An exact, case-sensitive linear search; "user size 1" does not match "User Size 1".
bool has(const std::vector<std::string>& list, const std::string& name) {
    for (const auto& n : list)
        if (n == name) return true;
    return false;
}

// `pName` borrows the buffer of `name`, so the string must outlive every use of the result. Sizes
// are in thousandths of a millimetre as in FORM_INFO_1W, so 100000 x 150000 is 100 x 150 mm. The
// imageable area is the whole sheet.
FORM_INFO_1W form(const std::u16string& name, LONG cx, LONG cy) {
    FORM_INFO_1W f{};
    f.pName = const_cast<WCHAR*>(name.c_str());
    f.Size = {cx, cy};
    f.ImageableArea = {0, 0, cx, cy};
    return f;
}

// A model whose paper option names no user-defined size: the sizes keep the
// built-in names "Custom Size n".
nlohmann::json modelWithoutUserNames(const std::string& prefix) {
    // The copy of the default model gets the prefix given. Then every item whose name begins with
    // "User" is dropped from the two options matched below.
    nlohmann::json m = cx::defaultModel();
    m["printer"]["customPaperPrefix"] = prefix;
    for (auto& o : m["documentOptions"])
        if (o["id"] == 8 || o["id"] == 261) {
            // The items array is rebuilt instead of erased in place while it is iterated.
            // rfind("User", 0) is 0 only for a name that starts with "User". For example, "User
            // Size 1" gives 0 and is dropped, while "Letter" gives npos and is kept.
            nlohmann::json kept = nlohmann::json::array();
            for (auto& item : o["items"])
                if (item["name"].get<std::string>().rfind("User", 0) != 0) kept.push_back(item);
            o["items"] = kept;
        }
    return m;
}

// The fixture adds nothing: `h`, `printer`, `addRawForm`, `reinstall` and `defaults` all come from
// cx::PrinterTest.
class Forms : public cx::PrinterTest {};

// Only "User Size 1" to "User Size 5" count as ours in the default model. Numbers outside 1..5, a
// missing number, other case, the stored prefixed form and a built-in name all answer false.
TEST_F(Forms, PrefixAndUserSizeNamesComeFromTheModel) {
    WCHAR prefix[10];
    ASSERT_TRUE(cdmGetCustomPaperPrefix(h->main, h->linked, prefix));
    EXPECT_EQ(text(prefix), "Custom");
    struct Case {
        const char* name;
        bool ours;
    } cases[] = {
        {"User Size 1", true},  {"User Size 5", true},        {"User Size 6", false},
        {"User Size 0", false}, {"User Size 12", false},      {"User Size ", false},
        {"user size 1", false}, {"CustomUser Size 1", false}, {"Letter", false},
    };
    // The temporary from wide() lives until the end of the full expression, so its c_str() stays
    // valid for the call.
    for (const Case& c : cases)
        EXPECT_EQ(cdmIsUserSizeFormName(h->main, h->linked, (const WCHAR*)wide(c.name).c_str()),
                  c.ours)
            << c.name;
    EXPECT_FALSE(cdmIsUserSizeFormName(h->main, h->linked, nullptr));
}

TEST_F(Forms, OurSizesAreStoredPrefixedAndForeignOnesStarred) {
    std::u16string ours = u"User Size 3";
    FORM_INFO_1W f = form(ours, 100000, 150000);
    // The wrapper stores the form under prefix plus name, so the database holds "CustomUser Size
    // 3".
    ASSERT_TRUE(XlAddForm(printer, 1, &f, h->main, h->linked));
    // addRawForm goes past the wrapper, so a second "User Size 3" of another size sits beside ours
    // under the plain name.
    addRawForm(u"User Size 3", 110000, 160000); // left by something else
    addRawForm(u"Custom 8x10", 203200, 254000);

    auto raw = names(printer, h, true);
    EXPECT_TRUE(has(raw, "CustomUser Size 3"));
    EXPECT_TRUE(has(raw, "User Size 3"));

    // Seen through the wrapper, our form loses its prefix. The foreign form that carries our name
    // has its first character replaced, so the two names stay distinct.
    auto seen = names(printer, h, false);
    EXPECT_TRUE(has(seen, "User Size 3"));
    EXPECT_TRUE(has(seen, "\xE2\x98\x85ser Size 3")); // U+2605 in front
    EXPECT_FALSE(has(seen, "CustomUser Size 3"));
    // The prefix is cut off as bare text, with no separator, so "Custom 8x10" comes back with its
    // leading space.
    EXPECT_TRUE(has(seen, " 8x10")); // the prefix comes off every name that has it
    // The wrapper renames entries but never hides or adds one. Index 8 here is position 9 in the
    // position-based calls further down.
    EXPECT_EQ(seen.size(), raw.size());
    EXPECT_EQ(seen[0], "Letter");
    EXPECT_EQ(seen[8], "A4");

    // Asked for by its plain name, the form is ours, not the foreign one.
    DWORD need = 0;
    // A query with no buffer fails with ERROR_INSUFFICIENT_BUFFER and reports the size needed.
    EXPECT_FALSE(XlGetForm(printer, ours.c_str(), 1, nullptr, 0, &need, h->main, h->linked));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buf(need);
    ASSERT_TRUE(XlGetForm(printer, ours.c_str(), 1, buf.data(), need, &need, h->main, h->linked));
    auto* got = (FORM_INFO_1W*)buf.data();
    // The width of 100000 shows that the prefixed form was read, not the foreign one of 110000.
    EXPECT_EQ(text(got->pName), "User Size 3");
    EXPECT_EQ(got->Size.cx, 100000);

    // Changing it changes ours only.
    FORM_INFO_1W bigger = form(ours, 120000, 170000);
    // Setting by the plain name writes the prefixed entry. The raw reads below confirm that the
    // foreign entry keeps its 110000.
    ASSERT_TRUE(XlSetForm(printer, ours.c_str(), 1, &bigger, h->main, h->linked));
    // `got` still points into `buf`, which is not resized between these reads.
    ASSERT_TRUE(GetFormW(printer, (LPWSTR)u"CustomUser Size 3", 1, buf.data(), need, &need));
    EXPECT_EQ(got->Size.cx, 120000);
    ASSERT_TRUE(GetFormW(printer, (LPWSTR)u"User Size 3", 1, buf.data(), need, &need));
    EXPECT_EQ(got->Size.cx, 110000);

    // Deleted meanwhile, our form is added again when it is set; a name that
    // is not one of ours is not.
    ASSERT_TRUE(DeleteFormW(printer, (LPWSTR)u"CustomUser Size 3"));
    FORM_INFO_1W again = form(ours, 130000, 170000);
    // After the raw delete, setting the form re-adds it under the prefixed name with the new size.
    ASSERT_TRUE(XlSetForm(printer, ours.c_str(), 1, &again, h->main, h->linked));
    // assign() may reallocate, so `got` is taken again from the new data pointer before it is
    // read.
    buf.assign(512, 0);
    got = (FORM_INFO_1W*)buf.data();
    ASSERT_TRUE(GetFormW(printer, (LPWSTR)u"CustomUser Size 3", 1, buf.data(), 512, &need));
    EXPECT_EQ(got->Size.cx, 130000);
    const std::u16string strangerName = u"No Such Form";
    FORM_INFO_1W stranger = form(strangerName, 130000, 170000);
    // A name outside our set is not added. The call fails and the last error says why.
    EXPECT_FALSE(XlSetForm(printer, strangerName.c_str(), 1, &stranger, h->main, h->linked));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FORM_NAME);

    // Other names pass through as they are, errors as the spooler set them.
    ASSERT_TRUE(XlGetForm(printer, u"A4", 1, buf.data(), need, &need, h->main, h->linked));
    EXPECT_EQ(text(got->pName), "A4");
    EXPECT_FALSE(
        XlGetForm(printer, u"No Such Form", 1, buf.data(), need, &need, h->main, h->linked));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FORM_NAME);
}

// Here the built-in names start with the prefix itself. Ours is stored as "CustomCustom Size 3".
// The foreign "Custom Size 3" is starred before any prefix comes off, so it never turns into "
// Size 3".
TEST_F(Forms, TheStarComesBeforeThePrefixIsTakenOff) {
    // Built-in names "Custom Size n" begin with the prefix "Custom" itself.
    reinstall(modelWithoutUserNames("Custom"));
    std::u16string ours = u"Custom Size 3";
    FORM_INFO_1W f = form(ours, 100000, 150000);
    ASSERT_TRUE(XlAddForm(printer, 1, &f, h->main, h->linked));
    addRawForm(u"Custom Size 3", 110000, 160000);
    auto raw = names(printer, h, true);
    EXPECT_TRUE(has(raw, "CustomCustom Size 3"));
    auto seen = names(printer, h, false);
    EXPECT_TRUE(has(seen, "Custom Size 3"));
    EXPECT_TRUE(has(seen, "\xE2\x98\x85ustom Size 3"));
    EXPECT_FALSE(has(seen, " Size 3"));
}

// With an empty prefix, the stored name equals the plain one. The only form of that name is ours,
// so it is listed without a mark and found by its name.
TEST_F(Forms, WithoutAPrefixOurFormsKeepTheirPlainNames) {
    reinstall(modelWithoutUserNames(""));
    std::u16string ours = u"Custom Size 2";
    FORM_INFO_1W f = form(ours, 100000, 150000);
    ASSERT_TRUE(XlAddForm(printer, 1, &f, h->main, h->linked));
    auto raw = names(printer, h, true);
    EXPECT_TRUE(has(raw, "Custom Size 2"));
    auto seen = names(printer, h, false);
    EXPECT_TRUE(has(seen, "Custom Size 2")); // no star: it is ours
    DWORD need = 0;
    // Only `need` matters from this call; its result is not checked.
    XlGetForm(printer, ours.c_str(), 1, nullptr, 0, &need, h->main, h->linked);
    std::vector<BYTE> buf(need);
    EXPECT_TRUE(XlGetForm(printer, ours.c_str(), 1, buf.data(), need, &need, h->main, h->linked));
}

// MyEnumForms allocates the list, and the caller frees it with cmn_Free. Its count matches the raw
// enumeration.
TEST_F(Forms, ListsAndNamesByPosition) {
    FORM_INFO_1W* list = nullptr;
    DWORD needed = 0, count = 0;
    ASSERT_EQ(MyEnumForms(printer, &list, &needed, &count, h->main, h->linked), CDM_FORMS_OK);
    auto raw = names(printer, h, true);
    EXPECT_EQ(count, raw.size());
    EXPECT_EQ(text(list[8].pName), "A4");
    cmn_Free(list);

    // Positions are 1-based: 1 is Letter, 9 is A4 and `count` is the last form. Position 0 and
    // `count + 1` answer CDM_FORMS_FEWER with a null name. `raw` outlives the loop, so its c_str()
    // stays valid.
    struct Case {
        WORD id;
        WORD result;
        const char* name;
    } cases[] = {
        {1, CDM_FORMS_OK, "Letter"},
        {9, CDM_FORMS_OK, "A4"},
        {WORD(count), CDM_FORMS_OK, raw.back().c_str()},
        {0, CDM_FORMS_FEWER, nullptr},
        {WORD(count + 1), CDM_FORMS_FEWER, nullptr},
    };
    for (const Case& c : cases) {
        WCHAR* name = nullptr;
        EXPECT_EQ(GetDatabaseFormNameByID(printer, c.id, &name, h->main, h->linked), c.result)
            << c.id;
        // A null name compares as "(null)" through text(). GetFormNameByID has to give the same
        // name or null as the database call.
        EXPECT_EQ(text(name), c.name ? c.name : "(null)") << c.id;
        cmn_Free(name);
        name = GetFormNameByID(printer, c.id, h->main, h->linked);
        EXPECT_EQ(text(name), c.name ? c.name : "(null)") << c.id;
        cmn_Free(name);
    }
    WCHAR* name = nullptr;
    // A null out-pointer answers CDM_FORMS_NOMEMORY. A null printer answers CDM_FORMS_FAILED and
    // leaves `name` null.
    EXPECT_EQ(GetDatabaseFormNameByID(printer, 1, nullptr, h->main, h->linked), CDM_FORMS_NOMEMORY);
    EXPECT_EQ(MyEnumForms(printer, nullptr, &needed, &count, h->main, h->linked),
              CDM_FORMS_NOMEMORY);
    EXPECT_EQ(GetDatabaseFormNameByID(nullptr, 1, &name, h->main, h->linked), CDM_FORMS_FAILED);
    EXPECT_EQ(name, nullptr);

    // Out of memory for the list, then for the copy of the name.
    for (long successes : {0L, 1L}) {
        // With 0 successes the first allocation fails (the list); with 1, the second (the copy of
        // the name). Either way the call answers CDM_FORMS_NOMEMORY with a null name.
        Standin_FailGlobalAllocAfter(successes);
        EXPECT_EQ(GetDatabaseFormNameByID(printer, 9, &name, h->main, h->linked),
                  CDM_FORMS_NOMEMORY)
            << successes;
        // The failure switch is reset before the next expectation, so later allocations succeed
        // again.
        Standin_FailGlobalAllocAfter(-1);
        EXPECT_EQ(name, nullptr);
    }
}

// Several forms of one size: which one the size search takes.
class FormSearch : public cx::PrinterTest {
  protected:
    // SetUp adds a fixed size of 1010 x 1480 tenths of a millimetre (lower equals upper), a paper
    // "Postcard Q" of that size, and an item for it, then installs the model.
    void SetUp() override {
        nlohmann::json m = cx::defaultModel();
        m["sizes"].push_back({{"id", 40}, {"lower", {1010, 1480}}, {"upper", {1010, 1480}}});
        m["papers"].push_back({{"id", 300},
                               {"name", "Postcard Q"},
                               {"size", 40},
                               {"imageable", 40},
                               {"margins", 1},
                               {"arg", 0}});
        for (auto& o : m["documentOptions"])
            if (o["id"] == 8)
                o["items"].push_back(
                    {{"name", "Postcard Q"}, {"type", 5}, {"value", 300}, {"ref", {10, 300}}});
        install(m);
    }
    // Runs a size search and returns the 1-based position, or -1 when nothing is found. The name
    // is copied out before cdmFormSearchFree releases the result. Width and length must equal the
    // key's whenever a form is found.
    int search(const CdmFormKey& key, std::string* name) {
        CdmFormResult r{};
        BOOL found = cdmFormSearch(h, nullptr, nullptr, printer, CDM_FORMSEARCH_SIZE, &key, &r);
        *name = text(r.name);
        int pos = found ? r.position : -1;
        if (found) {
            EXPECT_EQ(r.width, key.width);
            EXPECT_EQ(r.length, key.length);
        }
        cdmFormSearchFree(&r);
        return pos;
    }
};

TEST_F(FormSearch, TieBreakOfFormsOfOneSize) {
    addRawForm(u"Alpha", 101000, 148000);
    std::u16string user = u"User Size 2";
    // 101040 and 148090 thousandths round down to 1010 and 1480 tenths, so this form is the same
    // size as the other two.
    FORM_INFO_1W f = form(user, 101040, 148090); // micrometres round down to tenths
    ASSERT_TRUE(XlAddForm(printer, 1, &f, h->main, h->linked));
    addRawForm(u"Postcard Q", 101000, 148000);
    auto all = names(printer, h, false);
    // The three forms are appended last, so counted from 1 they sit at all.size()-2, all.size()-1
    // and all.size(). For example, with 40 forms Alpha is at 38.
    SHORT alpha = SHORT(all.size() - 2), userPos = SHORT(all.size() - 1), post = SHORT(all.size());

    std::string name;
    CdmFormKey key{0, 1010, 1480, nullptr};
    // With no name or position in the key, the device data's paper wins even though it is last in
    // database order.
    EXPECT_EQ(search(key, &name), post);
    EXPECT_EQ(name, "Postcard Q"); // the device data's paper of that size

    key.name = u"Alpha"; // the key's own name first
    EXPECT_EQ(search(key, &name), alpha);
    key.name = u"Not there";
    key.position = userPos; // then the key's position
    EXPECT_EQ(search(key, &name), userPos);
    // A position whose form has another size is ignored, and the search falls back to the device
    // data's paper.
    key.position = 9; // A4 is not of this size
    EXPECT_EQ(search(key, &name), post);

    key = {0, 1010, 1480, nullptr};
    DeleteFormW(printer, (LPWSTR)u"Postcard Q");
    // Without Postcard Q, the user-defined size comes next, ahead of Alpha, which is earlier in
    // the database.
    EXPECT_EQ(search(key, &name), userPos);
    EXPECT_EQ(name, "User Size 2"); // a user-defined size's name
    DeleteFormW(printer, (LPWSTR)u"CustomUser Size 2");
    EXPECT_EQ(search(key, &name), alpha);
    EXPECT_EQ(name, "Alpha"); // the first in database order

    // A key one tenth wider, or with a width of 0, matches no form.
    key.width = 1011;
    EXPECT_EQ(search(key, &name), -1);
    key.width = 0;
    EXPECT_EQ(search(key, &name), -1);
}

// The name-less position cases expect the forms that sit at those positions. The position search
// ignores the key's name, so {1, u"A4"} still gives Letter. The name search is exact and
// case-sensitive, and method 3 finds nothing.
TEST_F(FormSearch, ByPositionAndByName) {
    addRawForm(u"A name far too long for a DEVMODE form name", 100000, 148000);
    DWORD count = (DWORD)names(printer, h, false).size();
    struct Case {
        WORD method;
        CdmFormKey key;
        int position;
        const char* name;
    } cases[] = {
        {CDM_FORMSEARCH_POSITION, {9, 0, 0, nullptr}, 9, "A4"},
        {CDM_FORMSEARCH_POSITION, {1, 0, 0, u"A4"}, 1, "Letter"},
        {CDM_FORMSEARCH_POSITION, {0, 0, 0, nullptr}, -1, nullptr},
        {CDM_FORMSEARCH_POSITION, {-3, 0, 0, nullptr}, -1, nullptr},
        {CDM_FORMSEARCH_POSITION, {SHORT(count + 1), 0, 0, nullptr}, -1, nullptr},
        // Its name does not fit dmFormName, so the last form is never taken.
        {CDM_FORMSEARCH_POSITION, {SHORT(count), 0, 0, nullptr}, -1, nullptr},
        {CDM_FORMSEARCH_NAME, {0, 0, 0, u"Legal"}, 5, "Legal"},
        {CDM_FORMSEARCH_NAME, {0, 0, 0, u"legal"}, -1, nullptr}, // exactly
        {CDM_FORMSEARCH_NAME, {0, 0, 0, u""}, -1, nullptr},
        {3, {9, 2100, 2970, u"A4"}, -1, nullptr}, // no such method
    };
    for (const Case& c : cases) {
        CdmFormResult r{};
        BOOL found = cdmFormSearch(h, nullptr, nullptr, printer, c.method, &c.key, &r);
        EXPECT_EQ(found ? r.position : -1, c.position) << c.method << " " << c.key.position;
        EXPECT_EQ(text(r.name), c.name ? c.name : "(null)");
        // A4 reports its size in tenths of a millimetre: 2100 x 2970.
        if (found && c.position == 9) {
            EXPECT_EQ(r.width, 2100);
            EXPECT_EQ(r.length, 2970);
        }
        cdmFormSearchFree(&r);
    }
    CdmFormResult r{};
    // A null printer fails even for a name that is found otherwise.
    EXPECT_FALSE(cdmFormSearch(h, nullptr, nullptr, nullptr, CDM_FORMSEARCH_NAME, &cases[6].key,
                               &r)); // no database
}

// The DEVMODE's paper fields after a check with a mask.
class PaperCheck : public cx::PrinterTest {
  protected:
    struct Paper {
        SHORT size, length, width;
        const char* name;
    };
    struct Got {
        SHORT size, length, width;
        std::string name;
    };
    Got paper(const VrmDevmode& dm) {
        return {dm.dm.dmPaperSize, dm.dm.dmPaperLength, dm.dm.dmPaperWidth, text(dm.dm.dmFormName)};
    }
    // A form of one of our user-defined sizes; its position in the list.
    SHORT addUserForm(const std::u16string& name, LONG cx, LONG cy) {
        FORM_INFO_1W f = form(name, cx, cy);
        EXPECT_TRUE(XlAddForm(printer, 1, &f, h->main, h->linked));
        return SHORT(names(printer, h, false).size());
    }
    void expectPaper(const VrmDevmode& dm, const Paper& want, const char* what) {
        Got got = paper(dm);
        EXPECT_EQ(got.size, want.size) << what;
        EXPECT_EQ(got.length, want.length) << what;
        EXPECT_EQ(got.width, want.width) << what;
        EXPECT_EQ(got.name, want.name) << what;
    }
    void set(VrmDevmode& dm, const Paper& p) {
        dm.dm.dmPaperSize = p.size;
        dm.dm.dmPaperLength = p.length;
        dm.dm.dmPaperWidth = p.width;
        // At most 32 WCHARs are copied, the size of dmFormName.
        CopyStringW(dm.dm.dmFormName, (const WCHAR*)wide(p.name).c_str(), 32);
    }
};

// Each case starts from the defaults. The mask chooses what is tried: position first, then name,
// then size. When nothing matches, the defaults' A4 comes back. For example, {9, "Letter"} gives
// A4 because the position wins, while {900, "Legal"} falls through to the name.
TEST_F(PaperCheck, MethodsInOrderAndWhatIsKeptWhenNothingMatches) {
    VrmDevmode base;
    PrinterDataBlock pd;
    defaults(base, pd);
    const Paper a4{9, 2970, 2100, "A4"};
    ASSERT_EQ(paper(base).name, "A4"); // the model's default paper
    struct Case {
        const char* what;
        Paper in;
        DWORD mask;
        Paper out;
    } cases[] = {
        {"position", {5, 0, 0, ""}, DM_PAPERSIZE, {5, 3556, 2159, "Legal"}},
        {"position before name", {9, 1, 1, "Letter"}, DM_PAPERSIZE | DM_FORMNAME, a4},
        {"name", {0, 0, 0, "Letter"}, DM_FORMNAME, {1, 2794, 2159, "Letter"}},
        {"name when the position is past the end",
         {900, 0, 0, "Legal"},
         DM_PAPERSIZE | DM_FORMNAME,
         {5, 3556, 2159, "Legal"}},
        // Letter, Letter Small and Note share the size; the model knows Letter.
        {"size", {0, 2794, 2159, ""}, DM_PAPERWIDTH, {1, 2794, 2159, "Letter"}},
        {"custom size kept", {700, 2345, 1234, ""}, DM_PAPERLENGTH, {700, 2345, 1234, ""}},
        // The user-defined paper takes 90..304.8 x 148..457.2 mm.
        {"custom size at the range's corner",
         {256, 4572, 3048, ""},
         DM_PAPERLENGTH | DM_PAPERWIDTH,
         {256, 4572, 3048, ""}},
        {"custom size wider than the range", {256, 2500, 3049, ""}, DM_PAPERWIDTH, a4},
        {"custom size shorter than the range", {256, 1479, 1000, ""}, DM_PAPERLENGTH, a4},
        {"one side only is no size", {700, 2345, 0, ""}, DM_PAPERLENGTH | DM_PAPERWIDTH, a4},
        {"position past the end", {900, 0, 0, ""}, DM_PAPERSIZE, a4},
        {"position 0", {0, 0, 0, ""}, DM_PAPERSIZE, a4},
        {"negative position", {-3, 0, 0, ""}, DM_PAPERSIZE, a4},
        {"unknown name", {0, 0, 0, "Nope"}, DM_FORMNAME, a4},
        {"nothing asked", {5, 0, 0, "Legal"}, 0, a4},
    };
    // Each case works on a fresh copy of `base`, so an earlier case cannot leak into a later one.
    for (const Case& c : cases) {
        VrmDevmode dm = base;
        set(dm, c.in);
        EXPECT_TRUE(cdmCheckPaperSize_NT(h, &dm, &pd, printer, c.mask)) << c.what;
        expectPaper(dm, c.out, c.what);
    }
    // The value form of the same check answers 1 whatever happened.
    VrmDevmode dm = base;
    set(dm, {5, 0, 0, ""});
    // The value form takes the mask in a CdmValue tagged as a DWORD.
    CdmValue mask{};
    mask.dw = DM_PAPERSIZE;
    EXPECT_EQ(cdmCheckPaperSize(h, &dm, &pd, printer, &mask, CDM_TYPE_DWORD), 1);
    EXPECT_EQ(paper(dm).name, "Legal");
    // A null DEVMODE is refused.
    EXPECT_FALSE(cdmCheckPaperSize_NT(h, nullptr, &pd, printer, DM_PAPERSIZE));
}

TEST_F(PaperCheck, FormNameFromThePaperId) {
    VrmDevmode dm;
    PrinterDataBlock pd;
    defaults(dm, pd);
    // The form is 120000 x 180000 thousandths, which is 1200 x 1800 tenths.
    SHORT userPos = addUserForm(u"User Size 4", 120000, 180000);

    dm.dm.dmPaperSize = 265;
    // Paper id 265 becomes the form "User Size 4". dmPaperSize becomes that form's list position,
    // and the sizes come from the form.
    ASSERT_TRUE(cdmConvertPaperSize_NT(h, printer, &dm, &pd));
    EXPECT_EQ(paper(dm).name, "User Size 4");
    EXPECT_EQ(dm.dm.dmPaperSize, userPos);
    EXPECT_EQ(dm.dm.dmPaperWidth, 1200);
    EXPECT_EQ(dm.dm.dmPaperLength, 1800);

    dm.dm.dmPaperSize = 5;
    ASSERT_TRUE(cdmConvertPaperSize_NT(h, printer, &dm, &pd));
    EXPECT_EQ(paper(dm).name, "Legal");
    EXPECT_EQ(dm.dm.dmPaperSize, 5);

    // A paper the model does not have, or a user size without its form.
    dm.dm.dmPaperSize = 7;
    // Paper 7 is not in the model, so the call fails. Paper 262 succeeds but, with no form of its
    // name, falls back to the defaults.
    EXPECT_FALSE(cdmConvertPaperSize_NT(h, printer, &dm, &pd));
    dm.dm.dmPaperSize = 262;
    ASSERT_TRUE(cdmConvertPaperSize_NT(h, printer, &dm, &pd));
    EXPECT_EQ(paper(dm).name, "A4"); // no form of that name: the defaults
}

// A user-defined size is a variable paper: named together with a size of
// its own that the printer takes, that size stands; a fixed form keeps its
// size.
TEST_F(PaperCheck, AUserSizeNamedWithItsOwnSizeKeepsThatSize) {
    VrmDevmode base;
    PrinterDataBlock pd;
    defaults(base, pd);
    // 210000 x 297000 thousandths is 2100 x 2970 tenths, the size used when the given one does not
    // fit.
    SHORT userPos = addUserForm(u"User Size 2", 210000, 297000);
    const DWORD mask = DM_FORMNAME | DM_PAPERWIDTH | DM_PAPERLENGTH;
    struct Case {
        const char* what;
        Paper in;
        Paper out;
    } cases[] = {
        {"own size", {0, 2500, 2000, "User Size 2"}, {userPos, 2500, 2000, "User Size 2"}},
        {"own size outside the range",
         {0, 2500, 5000, "User Size 2"},
         {userPos, 2970, 2100, "User Size 2"}},
        {"a fixed form", {0, 2500, 2000, "Letter"}, {1, 2794, 2159, "Letter"}},
    };
    // A width of 5000 is past the range's 3048, so the form's own 2970 x 2100 returns. Letter
    // keeps its fixed size whatever is given.
    for (const Case& c : cases) {
        VrmDevmode dm = base;
        set(dm, c.in);
        EXPECT_TRUE(cdmCheckPaperSize_NT(h, &dm, &pd, printer, mask)) << c.what;
        expectPaper(dm, c.out, c.what);
    }
}

TEST_F(Forms, UserSizeTableAndPrinterData) {
    EXPECT_EQ(cdmGetMaxDefineNum(), 5);
    // Fills the global CdmUserName table. Entry 4 is "User Size 5", and entry 2 carries paper id
    // 264.
    ASSERT_TRUE(CdmSetCdmUserName(h->main, h->linked));
    EXPECT_EQ(text(CdmUserName[4].name), "User Size 5");
    EXPECT_EQ(CdmUserName[2].paperId, 264);

    VrmDevmode dm;
    PrinterDataBlock pd;
    defaults(dm, pd);
    WORD width = 1500, length = 2500;
    // The width and length are written through ids 1035 and 1040, each 2 bytes, for the info
    // search below to read.
    ASSERT_TRUE(cdm_SetValue(1035, &dm, &pd, 2, CDM_TYPE_WORD, &width));
    ASSERT_TRUE(cdm_SetValue(1040, &dm, &pd, 2, CDM_TYPE_WORD, &length));

    WORD id = 264;
    DDMID w = 0, l = 0, n = 0;
    const WCHAR* display = nullptr;
    // For paper 264, the search returns the three ids of its width, length and name, and its
    // display name.
    ASSERT_TRUE(cdmSearchDefineId(h, &id, CDM_TYPE_WORD, &w, &l, &n, &display));
    EXPECT_EQ(w, 1035);
    EXPECT_EQ(l, 1040);
    EXPECT_EQ(n, 1045);
    EXPECT_EQ(text(display), "User Size 3");

    CdmDefineInfo info{};
    // The info search reads the width and length just stored in `dm`.
    ASSERT_TRUE(cdmSearchDefineInfo(h, &dm, &pd, &id, CDM_TYPE_WORD, &info, &display));
    EXPECT_EQ(info.paperId, 264);
    EXPECT_EQ(info.width, 1500);
    EXPECT_EQ(info.length, 2500);
    EXPECT_EQ(text(info.name), "User Size 3");

    for (WORD other : {261, 267, 9}) {
        id = other;
        // Ids that are not in the table answer false.
        EXPECT_FALSE(cdmSearchDefineId(h, &id, CDM_TYPE_WORD, &w, &l, &n, &display)) << other;
    }
    id = 262;
    // A null printer-data block makes the info search fail.
    EXPECT_FALSE(cdmSearchDefineInfo(h, &dm, nullptr, &id, CDM_TYPE_WORD, &info, &display));
}

} // namespace
