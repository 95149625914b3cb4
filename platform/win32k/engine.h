// Engine objects shared by the pieces of the graphics-engine stand-in: the
// engine device behind a printer DC, device surfaces and palettes. Each kind
// keeps a registry of its live objects so that a stale or foreign handle is
// refused instead of dereferenced.
#pragma once

#include "win/winddi.h"

#include <string>
#include <vector>

struct HDEV__ {
    HANDLE printer = nullptr;
    DHPDEV dhpdev = nullptr; // the driver's PDEV once DrvEnablePDEV has made it
    bool driverRead = false;
    std::u16string dataFile;   // empty: unknown
    std::u16string driverPath; // empty: unknown
};

namespace eng {

// Engine devices (printer.cpp). A device made here is registered for the
// engine's printer services; the caller deletes it.
HDEV createDevice(HANDLE printer);
void deleteDevice(HDEV d);
bool isDevice(HDEV d);
void setDevicePdev(HDEV d, DHPDEV dhpdev);
DHPDEV devicePdev(HDEV d); // null for an unknown device

struct Surface {
    SURFOBJ so{};
    FLONG hooks = 0;
    bool associated = false;
};
// The surface behind a live handle, or null.
Surface* surface(HSURF h);

struct Palette {
    ULONG mode = 0;
    std::vector<ULONG> colors; // PAL_INDEXED
    FLONG red = 0, green = 0, blue = 0;
};
// A copy of the palette behind a live handle; false when there is none.
bool palette(HPALETTE h, Palette& out);

} // namespace eng
