// The engine's printer services over the spooler, and the least engine
// device that carries a printer handle.
#include "engine.h"

#include "win/kernel32.h"
#include "win/spooljob.h"
#include "win/winspool.h"

#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>
#include "standin/win32k.h"

namespace {

// Guards the set and the device fields read and written below.
std::mutex g_lock;
std::unordered_set<HDEV>& devices() {
    static auto* s = new std::unordered_set<HDEV>;
    return *s;
}

// Reads the driver's files once, as the engine does when it creates the
// device; later calls hand out the same strings.
HDEV__* device(HDEV d) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!devices().count(d)) return nullptr;
    // driverRead turns true only after a full read, so a failed read is tried again on the next
    // call.
    if (!d->driverRead) {
        DWORD needed = 0;
        // The first call only asks for the size; anything but ERROR_INSUFFICIENT_BUFFER ends the
        // attempt.
        if (!GetPrinterDriverW(d->printer, nullptr, 2, nullptr, 0, &needed) &&
            GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            // Pointer-sized elements keep DRIVER_INFO_2W and its pointers aligned; the extra
            // element covers a size that is not a multiple of sizeof(void*).
            std::vector<void*> buf(needed / sizeof(void*) + 1);
            auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buf.data());
            if (GetPrinterDriverW(d->printer, nullptr, 2, (LPBYTE)buf.data(),
                                  (DWORD)(buf.size() * sizeof(void*)), &needed)) {
                // The strings are copied into the device before the buffer goes; a null field
                // leaves its string empty.
                if (info->pDataFile) d->dataFile = info->pDataFile;
                if (info->pDriverPath) d->driverPath = info->pDriverPath;
                d->driverRead = true;
            }
        }
    }
    return d;
}

} // namespace

QOVA_API BOOL EngGetPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes,
                            LPDWORD needed) {
    return GetPrinterW(printer, level, buffer, bytes, needed);
}

QOVA_API DWORD EngGetPrinterData(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data,
                                 DWORD bytes, LPDWORD needed) {
    return GetPrinterDataW(printer, valueName, type, data, bytes, needed);
}

QOVA_API BOOL EngEnumForms(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed,
                           LPDWORD returned) {
    return EnumFormsW(printer, level, buffer, bytes, needed, returned);
}

QOVA_API BOOL EngGetForm(HANDLE printer, LPWSTR formName, DWORD level, LPBYTE buffer, DWORD bytes,
                         LPDWORD needed) {
    return GetFormW(printer, formName, level, buffer, bytes, needed);
}

QOVA_API LPWSTR EngGetPrinterDataFileName(HDEV d) {
    HDEV__* dev = device(d);
    // Empty gives null; the pointer stays valid until the device is deleted.
    if (!dev || dev->dataFile.empty()) return nullptr;
    return dev->dataFile.data();
}

QOVA_API LPWSTR EngGetDriverName(HDEV d) {
    HDEV__* dev = device(d);
    if (!dev || dev->driverPath.empty()) return nullptr;
    return dev->driverPath.data();
}

namespace eng {

HDEV createDevice(HANDLE printer) {
    // A null printer is refused; no other check is made on the handle.
    if (!printer) return nullptr;
    auto* d = new HDEV__;
    d->printer = printer;
    std::lock_guard<std::mutex> g(g_lock);
    devices().insert(d);
    return d;
}

void deleteDevice(HDEV d) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        // Unknown handles are ignored; erasing first means a second delete of the same handle does
        // nothing.
        if (!devices().erase(d)) return;
    }
    delete d;
}

bool isDevice(HDEV d) {
    std::lock_guard<std::mutex> g(g_lock);
    // Null is never a device.
    return d && devices().count(d) != 0;
}

void setDevicePdev(HDEV d, DHPDEV dhpdev) {
    std::lock_guard<std::mutex> g(g_lock);
    // Setters ignore unknown handles, and the getters below give an empty value for them.
    if (devices().count(d)) d->dhpdev = dhpdev;
}

DHPDEV devicePdev(HDEV d) {
    std::lock_guard<std::mutex> g(g_lock);
    return devices().count(d) ? d->dhpdev : nullptr;
}

void setDeviceCopyBits(HDEV d, EngCopyBitsFn fn) {
    std::lock_guard<std::mutex> g(g_lock);
    if (devices().count(d)) d->copyBits = std::move(fn);
}

EngCopyBitsFn deviceCopyBits(HDEV d) {
    std::lock_guard<std::mutex> g(g_lock);
    // A copy is returned, so the caller runs it outside the lock.
    return devices().count(d) ? d->copyBits : EngCopyBitsFn{};
}

} // namespace eng

QOVA_API HDEV Standin_CreateDevice(HANDLE printer) {
    return eng::createDevice(printer);
}

QOVA_API void Standin_DeleteDevice(HDEV d) {
    eng::deleteDevice(d);
}

QOVA_API BOOL EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
    return WritePrinter(hPrinter, pBuf, cbBuf, pcWritten);
}
