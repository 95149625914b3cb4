// The spooler's check of a job's DEVMODE before it prints, and the small
// formatter that writes its answer into the spooler's buffer.
#include "entry/ui_internal.h"

#include "common/cddd.h"
#include "common/cdm_merge.h"

#include "win/user32.h"

namespace {

// Writes into a bounded buffer and counts everything, written or not.
struct Out {
    LPWSTR buffer;
    DWORD capacity;
    DWORD written = 0;
    DWORD total = 0;

    // Full when one more character would leave no room for the terminator. With a capacity of 4,
    // writing stops after 3 characters, so index 3 is free for the 0. A null buffer always counts
    // as full.
    bool full() const { return !buffer || written + 1 >= capacity; }
    void put(WCHAR c) {
        // Every offered character is counted, even one that is dropped, so that `total` gives the
        // length of the whole text after truncation.
        ++total;
        if (buffer && written + 1 < capacity) buffer[written++] = c;
    }
    void put(const WCHAR* s) {
        while (*s)
            put(*s++);
    }
};

// A number in base 10 or 16; a negative one is given as its magnitude.
void putNumber(Out& out, unsigned long long v, unsigned base, bool upper, bool negative) {
    // 24 places are enough, since a 64-bit value has at most 20 digits in base 10.
    WCHAR digits[24];
    int n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // The do/while writes "0" for zero. Digits are collected from the least significant up and
    // written in reverse: 255 in base 16 becomes 'f','f'.
    do {
        digits[n++] = (WCHAR)set[v % base];
        v /= base;
    } while (v);
    if (negative) out.put(u'-');
    while (n)
        out.put(digits[--n]);
}

} // namespace

DWORD DQPvsprintf(HINSTANCE module, LPWSTR buffer, DWORD capacity, DWORD* needed,
                  const WCHAR* format, va_list args) {
    Out out{buffer, capacity};
    if (format) {
        for (const WCHAR* p = format; *p; ++p) {
            // A full buffer ends the walk unless the caller wants the length.
            if (!needed && out.full()) break;
            if (*p != u'%') {
                out.put(*p);
                continue;
            }
            WCHAR d = *++p;
            // A '%' at the very end of the format ends the text without writing anything.
            if (!d) break;
            switch (d) {
            case u'!': {
                UINT id = va_arg(args, UINT);
                WCHAR text[257] = {};
                if (LoadStringW(module, id, text, 257) > 0) out.put(text);
                break;
            }
            case u'd': {
                int v = va_arg(args, int);
                // The value is widened before negating, so INT_MIN's magnitude 2147483648 fits;
                // negating it as an int would overflow.
                long long wide = v;
                putNumber(out, (unsigned long long)(wide < 0 ? -wide : wide), 10, false, v < 0);
                break;
            }
            case u'u':
                putNumber(out, va_arg(args, unsigned), 10, false, false);
                break;
            case u'x':
                putNumber(out, va_arg(args, unsigned), 16, false, false);
                break;
            case u'X':
                putNumber(out, va_arg(args, unsigned), 16, true, false);
                break;
            case u's': {
                const WCHAR* s = va_arg(args, const WCHAR*);
                out.put(s ? s : u" ");
                break;
            }
            case u'c':
                out.put((WCHAR)va_arg(args, int));
                break;
            default:
                out.put(d);
                break;
            }
        }
    }
    // `written` is at most capacity - 1 here, because put checks for room, so the terminator
    // always lands inside the buffer.
    if (buffer && capacity) buffer[out.written] = 0;
    // The + 1 makes room for the terminator.
    if (needed) *needed = out.total + 1;
    return out.written;
}

DWORD DQPsprintf(HINSTANCE module, LPWSTR buffer, DWORD capacity, DWORD* needed,
                 const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    DWORD n = DQPvsprintf(module, buffer, capacity, needed, format, args);
    va_end(args);
    return n;
}

QOVA_API BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info) {
    if (!info) return FALSE;
    // A job with no DEVMODE has nothing to check, so it is accepted.
    if (!info->pDevMode) return TRUE;
    DddHandle* ddd = cddd_Open(info->hPrinter);
    if (!ddd) return FALSE;
    VrmDevmode devmode{};
    PrinterDataBlock printerData{};
    // The job's DEVMODE is merged over a complete default record. Only a failed merge is reported
    // to the user as an invalid DEVMODE.
    BOOL ok = uiDefaultRecords(info->hPrinter, ddd, &devmode, &printerData);
    if (ok && !cdm_ModifyDevmode(ddd, &devmode, info->pDevMode, &printerData, info->hPrinter,
                                 UI_MERGE_ALL)) {
        DQPsprintf(ghInstance, info->pszErrorStr, info->cchErrorStr, &info->cchNeeded,
                   u"Invalid DEVMODE structure.");
        ok = FALSE;
    }
    cddd_Close(ddd);
    return ok;
}
