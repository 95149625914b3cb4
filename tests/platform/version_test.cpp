/*
 * Checks GetVersionExW, which by default fills an OSVERSIONINFOW as Windows NT version 5.1, build
 * 2600, with an empty szCSDVersion. It refuses a record whose declared size it does not know, and
 * it refuses a null pointer. The second test replaces the answer with Standin_SetVersion and makes
 * the call fail with Standin_SetVersionUnreadable. It ends with Standin_ResetVersion so that later
 * callers see the default again.
 */
#include "win/kernel32.h"

#include <standin/kernel32_version.h>

#include <gtest/gtest.h>

TEST(GetVersionEx, AnswersWindowsNtForTheRecordSizeItKnows) {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.szCSDVersion[0], 0);

    OSVERSIONINFOW wrong = {};
    // The size field tells the call which record it was given. A size four bytes short matches no
    // record, so the call fails and leaves the record zeroed.
    wrong.dwOSVersionInfoSize = sizeof wrong - 4;
    EXPECT_FALSE(GetVersionExW(&wrong));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(wrong.dwPlatformId, 0u);
    EXPECT_FALSE(GetVersionExW(nullptr));
}

TEST(GetVersionEx, TestsCanPlayAnotherSystemOrAnUnreadableVersion) {
    Standin_SetVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 10, 2222);
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(info.dwMajorVersion, 4u);
    EXPECT_EQ(info.dwMinorVersion, 10u);
    EXPECT_EQ(info.dwBuildNumber, 2222u);

    Standin_SetVersionUnreadable(TRUE);
    OSVERSIONINFOW none = {};
    none.dwOSVersionInfoSize = sizeof none;
    EXPECT_FALSE(GetVersionExW(&none));
    EXPECT_EQ(none.dwMajorVersion, 0u);

    Standin_ResetVersion();
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwBuildNumber, 2600u);
}
