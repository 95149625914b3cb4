// Local time, UTC and the tick count, from the host clock or from a fixed
// clock that tests set so that dates, times and elapsed times in a job come
// out the same on every run.
#include "standin/kernel32.h"
#include "win/kernel32.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

// Shared fixed-clock state, read and written only under `lock`. `on` chooses between it and the
// host clock. `localMs` is the local wall time. `biasMinutes` is what GetSystemTime adds to get
// UTC (UTC = local + bias). `tick` moves separately from the calendar.
struct FixedClock {
    std::mutex lock;
    bool on = false;
    int64_t localMs = 0; // milliseconds since 1970-01-01 00:00, local
    LONG biasMinutes = 0;
    DWORD tick = 0;
};

// Made with new and never deleted, so calls made while statics are being destroyed still find it.
FixedClock& fixed() {
    static auto* c = new FixedClock;
    return *c;
}

using std::chrono::milliseconds;
using LocalMs = std::chrono::sys_time<milliseconds>; // the calendar, without a zone

// Reads `ms` as a zone-free calendar count. Flooring to whole days keeps times before 1970 right:
// ms = -1 gives the previous day at 23:59:59.999, not a negative time of day.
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

// Millisecond UTC from the realtime clock. When asked, also gives the host zone's offset in
// seconds at that instant, or 0 if localtime_r fails.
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

// A null time turns the fixed clock off and leaves the stored values as they are. Otherwise the
// fields must pass the same range checks as validTime, and the bias must lie within one day either
// way; a failed check changes nothing.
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
    // Local milliseconds since 1970 on the zone-free calendar, the form that toSystemTime reads
    // back.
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
    // Advancing has no effect while the host clock is in use.
    if (!c.on) return;
    // Local time and tick move together. The tick is a DWORD and wraps on its own, while localMs
    // does not.
    c.localMs += milliseconds;
    c.tick += milliseconds; // wraps like the real count
}

QOVA_API void GetLocalTime(LPSYSTEMTIME out) {
    if (!out) return;
    FixedClock& c = fixed();
    {
        std::lock_guard<std::mutex> g(c.lock);
        // The lock is held only to read the fixed state; the host clock is read after it is
        // released.
        if (c.on) {
            toSystemTime(c.localMs, out);
            return;
        }
    }
    long offset = 0;
    int64_t utc = hostUtcMs(&offset);
    // The host zone offset is in seconds, so it is scaled to milliseconds before it is added to
    // UTC.
    toSystemTime(utc + (int64_t)offset * 1000, out);
}

QOVA_API void GetSystemTime(LPSYSTEMTIME out) {
    if (!out) return;
    FixedClock& c = fixed();
    {
        std::lock_guard<std::mutex> g(c.lock);
        if (c.on) {
            // With bias -120 (local two hours ahead of UTC), a local 12:00 gives 10:00 UTC.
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
    // The boot-time clock keeps counting through suspend. Cutting it to 32 bits makes the count
    // wrap about every 49.7 days.
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return (DWORD)((uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000);
}

namespace {

// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDiff = 116444736000000000LL;
// File times with the top bit set name no time, as on Windows.
constexpr uint64_t kLastFileTime = 0x7FFFFFFFFFFFFFFFULL;

uint64_t quad(const FILETIME& t) {
    return (uint64_t)t.dwHighDateTime << 32 | t.dwLowDateTime;
}

// The zone offset of the local time (minutes to add to UTC) at `utcMs`.
int64_t localOffsetMs(int64_t utcMs) {
    FixedClock& c = fixed();
    {
        std::lock_guard<std::mutex> g(c.lock);
        // Under the fixed clock the offset is the negated bias, the same at every instant.
        if (c.on) return -(int64_t)c.biasMinutes * 60000;
    }
    // On the host, the zone's offset at that instant applies, so daylight-saving changes are
    // followed.
    time_t t = (time_t)(utcMs / 1000);
    struct tm tm;
    return localtime_r(&t, &tm) ? (int64_t)tm.tm_gmtoff * 1000 : 0;
}

// Checks only the date fields or only the time fields, as `date` selects.
bool validTime(const SYSTEMTIME& t, bool date) {
    if (date) {
        std::chrono::year_month_day d{std::chrono::year{t.wYear}, std::chrono::month{t.wMonth},
                                      std::chrono::day{t.wDay}};
        return t.wYear >= 1601 && t.wYear <= 30827 && d.ok();
    }
    return t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59 && t.wMilliseconds <= 999;
}

void digits(std::u16string& out, unsigned value, int width) {
    char buf[8];
    // Zero-pads to `width`; every value passed here fits the eight-byte buffer.
    snprintf(buf, sizeof buf, "%0*u", width, value);
    for (const char* p = buf; *p; ++p)
        out.push_back((char16_t)*p);
}

// Shared by GetDateFormatW and GetTimeFormatW. Writes a fixed "YYYY/MM/DD" or "HH:MM:SS" text, and
// the count it returns includes the terminator (11 for a date, 9 for a time).
int formatted(DWORD flags, const SYSTEMTIME* given, LPCWSTR format, LPWSTR out, int chars,
              bool date) {
    if ((flags & ~LOCALE_NOUSEROVERRIDE) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // Any picture string is rejected; only the fixed layout is produced.
    if (format || chars < 0 || (chars > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SYSTEMTIME t;
    if (given)
        t = *given;
    else
        GetLocalTime(&t);
    if (!validTime(t, date)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string text;
    if (date) {
        digits(text, t.wYear, 4);
        text.push_back(u'/');
        digits(text, t.wMonth, 2);
        text.push_back(u'/');
        digits(text, t.wDay, 2);
    } else {
        digits(text, t.wHour, 2);
        text.push_back(u':');
        digits(text, t.wMinute, 2);
        text.push_back(u':');
        digits(text, t.wSecond, 2);
    }
    int need = (int)text.size() + 1;
    // A size of 0 asks only for the length needed, and nothing is written.
    if (chars == 0) return need;
    if (chars < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    text.copy(out, text.size());
    out[text.size()] = 0;
    return need;
}

} // namespace

QOVA_API BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local) {
    if (!utc || !local || quad(*utc) > kLastFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t t = (int64_t)quad(*utc);
    // The offset is asked for at the instant in milliseconds since 1970, then scaled back to
    // 100-ns units: +60 minutes = 3,600,000 ms = 36,000,000,000 intervals.
    int64_t shifted = t + localOffsetMs((t - kEpochDiff) / 10000) * 10000;
    // A shift that goes below zero or past the last valid file time fails.
    if (shifted < 0 || (uint64_t)shifted > kLastFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    local->dwLowDateTime = (DWORD)(uint64_t)shifted;
    local->dwHighDateTime = (DWORD)((uint64_t)shifted >> 32);
    return TRUE;
}

QOVA_API BOOL FileTimeToSystemTime(const FILETIME* time, LPSYSTEMTIME out) {
    if (!time || !out || quad(*time) > kLastFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t t = (int64_t)quad(*time);
    // Milliseconds from 1970, floored so that times before it land right.
    int64_t ms = (t - kEpochDiff) / 10000;
    // Division truncates toward zero. With t - kEpochDiff = -1, ms would be 0, and the negative
    // remainder moves it to -1, which is 23:59:59.999 of the day before 1970.
    if ((t - kEpochDiff) % 10000 < 0) --ms;
    toSystemTime(ms, out);
    return TRUE;
}

// The locale is ignored, and every locale gets the same layout.
QOVA_API int GetDateFormatW(LCID, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out,
                            int chars) {
    return formatted(flags, date, format, out, chars, true);
}

QOVA_API int GetTimeFormatW(LCID, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out,
                            int chars) {
    return formatted(flags, time, format, out, chars, false);
}
