// Local time, UTC and the tick count, from the host clock or from a fixed
// clock that tests set so that dates, times and elapsed times in a job come
// out the same on every run.
#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>

namespace {

struct FixedClock {
    std::mutex lock;
    bool on = false;
    int64_t localMs = 0; // milliseconds since 1970-01-01 00:00, local
    LONG biasMinutes = 0;
    DWORD tick = 0;
};

FixedClock& fixed() {
    static auto* c = new FixedClock;
    return *c;
}

using std::chrono::milliseconds;
using LocalMs = std::chrono::sys_time<milliseconds>; // the calendar, without a zone

void toSystemTime(int64_t ms, SYSTEMTIME* out) {
    LocalMs t{milliseconds{ms}};
    auto day = std::chrono::floor<std::chrono::days>(t);
    std::chrono::year_month_day date{day};
    std::chrono::hh_mm_ss<milliseconds> time{t - day};
    out->wYear = (WORD)(int)date.year();
    out->wMonth = (WORD)(unsigned)date.month();
    out->wDay = (WORD)(unsigned)date.day();
    out->wDayOfWeek = (WORD)std::chrono::weekday{day}.c_encoding(); // Sunday 0
    out->wHour = (WORD)time.hours().count();
    out->wMinute = (WORD)time.minutes().count();
    out->wSecond = (WORD)time.seconds().count();
    out->wMilliseconds = (WORD)time.subseconds().count();
}

int64_t hostUtcMs(long* gmtOffsetSeconds) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    if (gmtOffsetSeconds) {
        struct tm tm;
        time_t t = ts.tv_sec;
        *gmtOffsetSeconds = localtime_r(&t, &tm) ? tm.tm_gmtoff : 0;
    }
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

QOVA_API BOOL Standin_SetClock(const SYSTEMTIME* localTime, LONG utcBiasMinutes, DWORD tickCount) {
    FixedClock& c = fixed();
    if (!localTime) {
        std::lock_guard<std::mutex> g(c.lock);
        c.on = false;
        return TRUE;
    }
    const SYSTEMTIME& t = *localTime;
    std::chrono::year_month_day date{std::chrono::year{t.wYear}, std::chrono::month{t.wMonth},
                                     std::chrono::day{t.wDay}};
    if (t.wYear < 1601 || t.wYear > 30827 || !date.ok() || t.wHour > 23 || t.wMinute > 59 ||
        t.wSecond > 59 || t.wMilliseconds > 999 || utcBiasMinutes < -24 * 60 ||
        utcBiasMinutes > 24 * 60)
        return FALSE;
    LocalMs at = std::chrono::sys_days{date} + std::chrono::hours{t.wHour} +
                 std::chrono::minutes{t.wMinute} + std::chrono::seconds{t.wSecond} +
                 milliseconds{t.wMilliseconds};
    int64_t ms = at.time_since_epoch().count();
    std::lock_guard<std::mutex> g(c.lock);
    c.on = true;
    c.localMs = ms;
    c.biasMinutes = utcBiasMinutes;
    c.tick = tickCount;
    return TRUE;
}

QOVA_API void Standin_AdvanceClock(DWORD milliseconds) {
    FixedClock& c = fixed();
    std::lock_guard<std::mutex> g(c.lock);
    if (!c.on) return;
    c.localMs += milliseconds;
    c.tick += milliseconds; // wraps like the real count
}

QOVA_API void GetLocalTime(LPSYSTEMTIME out) {
    if (!out) return;
    FixedClock& c = fixed();
    {
        std::lock_guard<std::mutex> g(c.lock);
        if (c.on) {
            toSystemTime(c.localMs, out);
            return;
        }
    }
    long offset = 0;
    int64_t utc = hostUtcMs(&offset);
    toSystemTime(utc + (int64_t)offset * 1000, out);
}

QOVA_API void GetSystemTime(LPSYSTEMTIME out) {
    if (!out) return;
    FixedClock& c = fixed();
    {
        std::lock_guard<std::mutex> g(c.lock);
        if (c.on) {
            toSystemTime(c.localMs + (int64_t)c.biasMinutes * 60000, out);
            return;
        }
    }
    toSystemTime(hostUtcMs(nullptr), out);
}

QOVA_API DWORD GetTickCount(void) {
    FixedClock& c = fixed();
    {
        std::lock_guard<std::mutex> g(c.lock);
        if (c.on) return c.tick;
    }
    struct timespec ts;
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return (DWORD)((uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000);
}
