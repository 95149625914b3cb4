#include "win/kernel32.h"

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
    wrong.dwOSVersionInfoSize = sizeof wrong - 4;
    EXPECT_FALSE(GetVersionExW(&wrong));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(wrong.dwPlatformId, 0u);
    EXPECT_FALSE(GetVersionExW(nullptr));
}
