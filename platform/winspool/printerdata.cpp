// Printer data: the values under the printer's PrinterDriverData key. Every
// module of the process (user interface, spool side, the graphics engine's
// printer services) reads the same store.
#include "spool_internal.h"

#include "win/kernel32.h"

namespace {

std::u16string dataPath(const spool::Printer& p) {
    return spool::printerPath(p.name) + u"\\PrinterDriverData";
}

LPCWSTR nameOrDefault(LPWSTR name) {
    return name ? name : u"";
}

} // namespace

// The handle must exist for the current system root, but no right is required: any open handle may
// read its printer's data, while setting and deleting below need PRINTER_ACCESS_ADMINISTER.
QOVA_API DWORD GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data,
                               DWORD bytes, LPDWORD needed) {
    spool::Printer p;
    if (!spool::lookup(printer, 0, p)) return GetLastError();
    // `needed` is required; a null `data` is allowed only with `bytes` of 0, which makes the call
    // a pure size query.
    if (!needed || (!data && bytes)) return ERROR_INVALID_PARAMETER;
    spool::Key k;
    // A printer that has never had data written has no PrinterDriverData key yet, and reports the
    // same code as a missing value.
    if (k.open(dataPath(p), false) != ERROR_SUCCESS) return ERROR_FILE_NOT_FOUND;
    DWORD t = 0, size = 0;
    // The first query passes no buffer, so it learns only the value's type and byte size.
    LONG rc = RegQueryValueExW(k.get(), nameOrDefault(valueName), nullptr, &t, nullptr, &size);
    if (rc != ERROR_SUCCESS) return (DWORD)rc;
    *needed = size;
    if (type) *type = t;
    // `needed` and `type` are already filled in here, so a caller given ERROR_MORE_DATA can retry
    // with *needed bytes.
    if (bytes < size) return ERROR_MORE_DATA;
    DWORD got = bytes;
    rc = RegQueryValueExW(k.get(), nameOrDefault(valueName), nullptr, &t, data, &got);
    // The second read reports the byte count it actually copied, and `needed` takes that count.
    if (rc == ERROR_SUCCESS) *needed = got;
    return (DWORD)rc;
}

QOVA_API DWORD SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data,
                               DWORD bytes) {
    spool::Printer p;
    if (!spool::lookup(printer, PRINTER_ACCESS_ADMINISTER, p)) return GetLastError();
    if (!data && bytes) return ERROR_INVALID_PARAMETER;
    spool::Key k;
    // Opened with create set, so the first value written also makes the PrinterDriverData key.
    LONG rc = k.open(dataPath(p), true);
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExW(k.get(), nameOrDefault(valueName), 0, type, data, bytes);
    return (DWORD)rc;
}

QOVA_API DWORD DeletePrinterDataW(HANDLE printer, LPWSTR valueName) {
    spool::Printer p;
    if (!spool::lookup(printer, PRINTER_ACCESS_ADMINISTER, p)) return GetLastError();
    spool::Key k;
    if (k.open(dataPath(p), false) != ERROR_SUCCESS) return ERROR_FILE_NOT_FOUND;
    return (DWORD)RegDeleteValueW(k.get(), nameOrDefault(valueName));
}
