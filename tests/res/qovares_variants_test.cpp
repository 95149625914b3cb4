// The sparse and broken resource libraries, installed under the full one's
// name: exactly their listed gaps and faults, found by the lookups and the
// lint, and nothing else.
#include "res_fixture.h"
#include "res_lint.h"

#include "standin/kernel32.h"
#include "standin/user32.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

namespace {

using rest::joined;

class Variant : public ::testing::Test {
  protected:
    void install(const char* file) {
        Standin_User32Reset();
        module = rest::installLibrary(root, file);
        ASSERT_NE(module, nullptr);
        expected =
            reslint::readExpectations(qt::sourceDir() + "/res/expected_controls.csv", problems);
        ASSERT_TRUE(problems.empty()) << joined(problems);
        Standin_ResetResourceMisses();
    }
    void TearDown() override {
        if (module) FreeLibrary(module);
        Standin_SetSystemRoot(nullptr);
        Standin_ResetResourceMisses();
        Standin_User32Reset();
    }
    // The names (as "type name") of every miss logged for the module.
    std::set<std::string> misses() {
        std::set<std::string> out;
        HMODULE m;
        const WCHAR *type, *name;
        for (size_t i = 0; Standin_ResourceMiss(i, &m, &type, &name); ++i) {
            EXPECT_EQ(m, module);
            std::u16string both = std::u16string(type) + u" " + name;
            out.insert(std::string(both.begin(), both.end()));
        }
        return out;
    }
    qt::TempDir root;
    HMODULE module = nullptr;
    std::vector<reslint::Expectation> expected;
    std::vector<std::string> problems;
};

TEST_F(Variant, SparseLacksExactlyItsListedResources) {
    install("libqovares_sparse.so");
    // Every string the interface asks for, every picture and every stamp.
    const std::pair<UINT, UINT> asked[] = {
        {60, 62},     {76, 82},     {261, 265},   {270, 288},    {372, 401},   {422, 470},
        {530, 530},   {1679, 1681}, {1819, 1823}, {1839, 1839},  {2000, 2002}, {3004, 3082},
        {5008, 5055}, {5500, 5505}, {5510, 5510}, {11910, 11918}};
    for (auto [first, last] : asked)
        for (UINT id = first; id <= last; ++id) {
            WCHAR text[4];
            LoadStringW(module, id, text, 4);
        }
    for (WORD id : {222, 223, 224, 225, 226, 314, 315, 316, 317, 373, 374, 3000, 3001, 3005, 3006})
        FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
    for (WORD series : {2000, 2100, 2200})
        for (WORD n = 1; n <= 16; ++n)
            FindResourceW(module, MAKEINTRESOURCEW(series + n), RT_BITMAP);
    for (WORD id : {126, 127, 252, 253, 254})
        FindResourceW(module, MAKEINTRESOURCEW(id), RT_GROUP_ICON);
    for (WORD id = 256; id <= 275; ++id)
        FindResourceW(module, MAKEINTRESOURCEW(id), u"RCWM");
    std::set<std::string> want = {"#6 #77",   "#6 #78",   "#6 #81",   "#6 #3050",
                                  "#6 #3057", "#6 #3058", "#6 #3059", "#6 #5018",
                                  "#2 #316",  "#2 #374",  "#2 #2105", "#14 #127"};
    for (int id = 258; id <= 275; ++id)
        want.insert("RCWM #" + std::to_string(id));
    EXPECT_EQ(misses(), want); // 77 and 78 are in no library
    // The texts kept are all there.
    WCHAR text[64];
    for (UINT id : {76u, 265u, 3056u, 3060u, 5017u, 5505u})
        EXPECT_GT(LoadStringW(module, id, text, 64), 0) << id;

    // Its templates are whole; its line-height ratio divides by zero.
    EXPECT_EQ(joined(reslint::checkTemplates(module, expected)), "");
    EXPECT_EQ(joined(reslint::checkCustom(module)), "UIASCENTPARAM #5001: divisor 0\n");
}

TEST_F(Variant, BrokenFailsExactlyWhereItIsBroken) {
    install("libqovares_broken.so");
    std::vector<std::string> found = reslint::checkTemplates(module, expected);
    EXPECT_EQ(joined(found), "template 101: cannot be created\ntemplate 505: cannot be created\n");
    EXPECT_EQ(Standin_User32LogCount("template"), 2u);
    EXPECT_EQ(Standin_User32WindowCount(), 0u);
    EXPECT_EQ(joined(reslint::checkCustom(module)), "RCWM 256: shorter than its fields\n"
                                                    "UILOGFONT #5000: shorter than its fields\n"
                                                    "UIASCENTPARAM #5001: not two u16\n");
    // Bitmap 226 declares rows its data does not hold.
    HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(226), RT_BITMAP);
    ASSERT_NE(r, nullptr);
    const BYTE* dib = static_cast<const BYTE*>(LockResource(LoadResource(module, r)));
    int32_t w, h;
    std::memcpy(&w, dib + 4, 4);
    std::memcpy(&h, dib + 8, 4);
    EXPECT_LT(SizeofResource(module, r), 40u + (size_t)((w * 24 + 31) / 32 * 4) * (size_t)h);
    // Nothing is missing: everything is there, and broken.
    EXPECT_EQ(Standin_ResourceMissCount(), 0u);
}

} // namespace
