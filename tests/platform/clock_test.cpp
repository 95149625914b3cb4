#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Leaves every other field zero and sets the weekday to 6, which no expected string in these tests
// has, so a clock that echoed it back would fail.
SYSTEMTIME at(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms) {
    SYSTEMTIME t{};
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    t.wMilliseconds = ms;
    t.wDayOfWeek = 6; // wrong on purpose: the clock works it out
    return t;
}

std::string show(const SYSTEMTIME& t) {
    char buf[64];
    // Zero-padded fixed widths make equal times give equal strings, e.g. "2024-01-01 00:30:00.000
    // dow 1".
    snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow %u", t.wYear, t.wMonth,
             t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek);
    return buf;
}

struct FixedClock : ::testing::Test {
    void TearDown() override { Standin_SetClock(nullptr, 0, 0); }
    std::string local() {
        SYSTEMTIME t;
        GetLocalTime(&t);
        return show(t);
    }
    std::string utc() {
        SYSTEMTIME t;
        GetSystemTime(&t);
        return show(t);
    }
};

} // namespace

// UTC is local time plus the bias in minutes: 23:59:59.999 with -540 gives 14:59:59.999 the same
// day, while 00:30 on 2024-01-01 with -60 crosses back to 23:30 on Sunday 2023-12-31, so date and
// weekday move with the hour. The 1601 case is the earliest date accepted, since the next test
// refuses 1600-12-31.
TEST_F(FixedClock, AnswersTheTimeItWasGivenWithItsDayOfTheWeek) {
    struct Case {
        SYSTEMTIME local;
        LONG bias;
        const char* wantLocal;
        const char* wantUtc;
    } cases[] = {
        {at(2024, 2, 29, 23, 59, 59, 999), -540, "2024-02-29 23:59:59.999 dow 4",
         "2024-02-29 14:59:59.999 dow 4"},
        {at(2024, 1, 1, 0, 30, 0, 0), 60, "2024-01-01 00:30:00.000 dow 1",
         "2024-01-01 01:30:00.000 dow 1"},
        {at(2024, 1, 1, 0, 30, 0, 0), -60, "2024-01-01 00:30:00.000 dow 1",
         "2023-12-31 23:30:00.000 dow 0"},
        {at(1601, 1, 1, 0, 0, 0, 0), 0, "1601-01-01 00:00:00.000 dow 1",
         "1601-01-01 00:00:00.000 dow 1"},
        {at(1900, 3, 1, 12, 0, 0, 0), 0, "1900-03-01 12:00:00.000 dow 4",
         "1900-03-01 12:00:00.000 dow 4"},
        {at(2000, 2, 29, 8, 0, 0, 0), 0, "2000-02-29 08:00:00.000 dow 2",
         "2000-02-29 08:00:00.000 dow 2"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Standin_SetClock(&c.local, c.bias, 1234));
        EXPECT_EQ(local(), c.wantLocal);
        EXPECT_EQ(utc(), c.wantUtc);
        // The tick count is the fixed value handed to Standin_SetClock, independent of the time.
        EXPECT_EQ(GetTickCount(), 1234u);
    }
}

TEST_F(FixedClock, MovesOnlyWhenAdvancedAndWrapsTheTickCount) {
    SYSTEMTIME t = at(2023, 12, 31, 23, 59, 59, 999);
    ASSERT_TRUE(Standin_SetClock(&t, -540, 0xFFFFFFFFu));
    Sleep(5); // a fixed clock ignores real time
    EXPECT_EQ(local(), "2023-12-31 23:59:59.999 dow 0");
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
    // Two milliseconds from 23:59:59.999 carry through seconds, minutes, hours, day, month and
    // year to 00:00:00.001 on 2024-01-01; the tick count moves by the same amount, wrapping
    // 0xFFFFFFFF + 2 to 1 modulo 2^32.
    Standin_AdvanceClock(2);
    EXPECT_EQ(local(), "2024-01-01 00:00:00.001 dow 1");
    // UTC follows the bias of -540: 00:00:00.001 minus nine hours is 15:00:00.001 on the 31st,
    // still Sunday.
    EXPECT_EQ(utc(), "2023-12-31 15:00:00.001 dow 0");
    EXPECT_EQ(GetTickCount(), 1u);
}

TEST_F(FixedClock, InvalidTimesAreRefusedAndLeaveTheClockAlone) {
    SYSTEMTIME good = at(2024, 5, 6, 7, 8, 9, 10);
    ASSERT_TRUE(Standin_SetClock(&good, 0, 5));
    // Each bad time breaks one rule: Feb 29 in a non-leap year, a day past the month's end, month
    // or day out of range, hour 24, minute or second 60, millisecond 1000, or a date before 1601.
    SYSTEMTIME bad[] = {
        at(2023, 2, 29, 0, 0, 0, 0),   at(2024, 2, 30, 0, 0, 0, 0), at(2024, 4, 31, 0, 0, 0, 0),
        at(2024, 13, 1, 0, 0, 0, 0),   at(2024, 0, 1, 0, 0, 0, 0),  at(2024, 1, 0, 0, 0, 0, 0),
        at(2024, 1, 1, 24, 0, 0, 0),   at(2024, 1, 1, 0, 60, 0, 0), at(2024, 1, 1, 0, 0, 60, 0),
        at(2024, 1, 1, 0, 0, 0, 1000), at(1600, 12, 31, 0, 0, 0, 0)};
    for (const SYSTEMTIME& b : bad)
        EXPECT_FALSE(Standin_SetClock(&b, 0, 99)) << show(b);
    EXPECT_FALSE(Standin_SetClock(&good, 25 * 60, 99)); // no zone is a day away
    // Neither refused call changed the clock: local time and the tick count 5 are those of the
    // good setting, not 99.
    EXPECT_EQ(local(), "2024-05-06 07:08:09.010 dow 1");
    EXPECT_EQ(GetTickCount(), 5u);
}

TEST(HostClock, FollowsTheHostsTimeAndZone) {
    // Drops any fixed clock so the calls below read the host.
    Standin_SetClock(nullptr, 0, 0);
    // A zone far from UTC, so that local and UTC cannot agree by accident.
    const char* oldTz = getenv("TZ");
    // A later setenv may invalidate the pointer getenv returned, so the old value is copied before
    // TZ changes.
    std::string savedTz = oldTz ? oldTz : "";
    // A POSIX zone string nine hours ahead of UTC; tzset makes the C library take it up before the
    // conversions below.
    setenv("TZ", "JST-9", 1);
    tzset();
    time_t before = time(nullptr);
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    GetLocalTime(&local);
    time_t after = time(nullptr);
    // Compare at minute precision, taking the host's own conversion as truth.
    struct tm u, l;
    gmtime_r(&before, &u);
    localtime_r(&before, &l);
    bool sameMinute = before / 60 == after / 60;
    if (sameMinute) {
        EXPECT_EQ(utc.wYear, u.tm_year + 1900);
        EXPECT_EQ(utc.wMonth, u.tm_mon + 1);
        EXPECT_EQ(utc.wDay, u.tm_mday);
        EXPECT_EQ(utc.wDayOfWeek, u.tm_wday);
        EXPECT_EQ(utc.wHour, u.tm_hour);
        EXPECT_EQ(utc.wMinute, u.tm_min);
        EXPECT_EQ(local.wDay, l.tm_mday);
        EXPECT_EQ(local.wHour, l.tm_hour);
        EXPECT_EQ(local.wHour, (utc.wHour + 9) % 24);
        EXPECT_EQ(local.wMinute, l.tm_min);
    }
    if (oldTz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    // Restoring and re-reading the zone keeps the change from reaching later tests.
    tzset();
    DWORD t0 = GetTickCount();
    Sleep(20);
    // Unsigned DWORD subtraction gives the elapsed time even if the count wraps between the two
    // reads.
    DWORD elapsed = GetTickCount() - t0;
    EXPECT_GE(elapsed, 19u); // whole milliseconds, truncated
}
