// Local time, UTC and the tick count, from the host clock or from a fixed
// clock that tests set so that dates, times and elapsed times in a job come
// out the same on every run.
#include "standin/kernel32.h"
#include "win/kernel32.h"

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

constexpr int64_t kDayMs = 86400000;

// Days since 1970-01-01 in the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = (unsigned)(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (int64_t)doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = (unsigned)(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = (int64_t)yoe + era * 400 + (m <= 2);
}

unsigned daysInMonth(int64_t y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

void toSystemTime(int64_t ms, SYSTEMTIME* out) {
    int64_t days = ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs);
    int64_t rest = ms - days * kDayMs;
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    out->wYear = (WORD)y;
    out->wMonth = (WORD)m;
    out->wDay = (WORD)d;
    out->wDayOfWeek = (WORD)(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    out->wHour = (WORD)(rest / 3600000);
    out->wMinute = (WORD)(rest / 60000 % 60);
    out->wSecond = (WORD)(rest / 1000 % 60);
    out->wMilliseconds = (WORD)(rest % 1000);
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
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > daysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 ||
        t.wSecond > 59 || t.wMilliseconds > 999 || utcBiasMinutes < -24 * 60 ||
        utcBiasMinutes > 24 * 60)
        return FALSE;
    int64_t ms = daysFromCivil(t.wYear, t.wMonth, t.wDay) * kDayMs +
                 ((int64_t)t.wHour * 3600 + t.wMinute * 60 + t.wSecond) * 1000 + t.wMilliseconds;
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
