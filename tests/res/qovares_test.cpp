// The resource library, loaded by its path as the user interface loads it,
// holds the texts the code asks for.
#include "test_support.h"

#include "standin/kernel32.h"
#include "ui/uires.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ResourceLibrary, HoldsTheTextsAskedFor) {
    qt::TempDir root;
    std::filesystem::create_directories(root.file("system32"));
    std::filesystem::copy_file(qt::buildDir() + "/lib/libqovares.so",
                               root.file("system32/qovares.dll"));
    Standin_SetSystemRoot(root.path().c_str());
    HMODULE res = LoadLibraryW(u"C:\\WINDOWS\\system32\\QOVARES.DLL");
    ASSERT_NE(res, nullptr);

    for (UINT id :
         {IDS_WARNING_CAPTION, IDS_SPLNAME_MISSING_USER, IDS_SPLNAME_MISSING_USER_HINT,
          IDS_SPLNAME_MISSING_ADMIN, IDS_SPLNAME_MISSING_ADMIN_HINT, IDS_ADJUST_OBJECT_FIRST,
          IDS_ADJUST_OBJECT_FIRST + 1, IDS_ADJUST_OBJECT_LAST, IDS_DEFAULT_SET_ERROR}) {
        WCHAR text[512];
        int n = LoadStringW(res, id, text, 512);
        EXPECT_GT(n, 0) << id;
        EXPECT_LT(n, 511) << id; // whole, not cut by the buffer
    }
    // The user and the administrator are told different things.
    const WCHAR *user = nullptr, *admin = nullptr;
    LoadStringW(res, IDS_SPLNAME_MISSING_USER_HINT, (LPWSTR)&user, 0);
    LoadStringW(res, IDS_SPLNAME_MISSING_ADMIN_HINT, (LPWSTR)&admin, 0);
    EXPECT_NE(std::u16string(user), std::u16string(admin));
    EXPECT_TRUE(FreeLibrary(res));
    Standin_SetSystemRoot(nullptr);
}
