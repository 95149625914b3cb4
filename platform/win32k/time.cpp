// The engine's local time: the base services' clock, so that a clock fixed
// for a test reaches the driver as well.
#include "win/kernel32.h"
#include "win/win32k.h"

QOVA_API void EngQueryLocalTime(PENG_TIME_FIELDS out) {
    if (!out) return;
    SYSTEMTIME t{};
    GetLocalTime(&t);
    out->usYear = t.wYear;
    out->usMonth = t.wMonth;
    out->usDay = t.wDay;
    out->usHour = t.wHour;
    out->usMinute = t.wMinute;
    out->usSecond = t.wSecond;
    out->usMilliseconds = t.wMilliseconds;
    out->usWeekday = t.wDayOfWeek;
}
