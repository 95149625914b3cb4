// Engine objects shared by the pieces of the graphics-engine stand-in: the
// engine device behind a printer DC, device surfaces and palettes. Each kind
// keeps a registry of its live objects so that a stale or foreign handle is
// refused instead of dereferenced.
#pragma once

#include "win/winddi_draw.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

// The driver's DrvCopyBits as the engine calls it for a device, logged by
// the DDI host like every other call into the driver.
using EngCopyBitsFn = std::function<BOOL(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*)>;

struct HDEV__ {
    HANDLE printer = nullptr;
    DHPDEV dhpdev = nullptr; // the driver's PDEV once DrvEnablePDEV has made it
    bool driverRead = false;
    std::u16string dataFile;   // empty: unknown
    std::u16string driverPath; // empty: unknown
    EngCopyBitsFn copyBits;    // empty: the driver has none
};

namespace eng {

// Engine devices (printer.cpp). A device made here is registered for the
// engine's printer services; the caller deletes it.
HDEV createDevice(HANDLE printer);
void deleteDevice(HDEV d);
bool isDevice(HDEV d);
void setDevicePdev(HDEV d, DHPDEV dhpdev);
DHPDEV devicePdev(HDEV d); // null for an unknown device
void setDeviceCopyBits(HDEV d, EngCopyBitsFn fn);
EngCopyBitsFn deviceCopyBits(HDEV d); // empty for an unknown device

// The live objects of one kind. Lookups compare pointer values only, so a
// stale or foreign pointer is never dereferenced.
template <class T> class Registry {
  public:
    void add(T* p) {
        std::lock_guard<std::mutex> g(lock_);
        live_.insert(p);
    }
    bool remove(T* p) {
        std::lock_guard<std::mutex> g(lock_);
        return live_.erase(p) != 0;
    }
    T* find(const void* p) {
        std::lock_guard<std::mutex> g(lock_);
        auto it = live_.find(static_cast<T*>(const_cast<void*>(p)));
        return it == live_.end() ? nullptr : *it;
    }
    long size() {
        std::lock_guard<std::mutex> g(lock_);
        return (long)live_.size();
    }

  private:
    std::mutex lock_;
    std::unordered_set<T*> live_;
};

// Device surfaces and bitmaps (surface.cpp, bitmap.cpp). The SURFOBJ comes
// first so that the engine's SURFOBJ pointer is the surface's address.
struct Surface {
    SURFOBJ so{};
    FLONG hooks = 0;
    bool associated = false;
    long locks = 0;
    void* ownBits = nullptr; // rows the engine allocated for a bitmap
};
// The surface behind a live handle, or null.
Surface* surface(HSURF h);
// The live surface whose SURFOBJ this is, or null.
Surface* surfaceOf(const SURFOBJ* so);
// Registers a new surface and gives it its handle.
HSURF addSurface(Surface* s);
// A live bitmap's SURFOBJ, or null with error 87.
SURFOBJ* bitmapObj(SURFOBJ* so);
bool putPixel(const SURFOBJ& so, LONG x, LONG y, ULONG value);
bool getPixel(const SURFOBJ& so, LONG x, LONG y, ULONG& value);

// Paths (path.cpp). A subpath keeps its points with what each one is: the
// start point, the end of a line, or one of a curve's three points.
enum : BYTE { PT_START, PT_LINE, PT_CURVE };
struct Subpath {
    std::vector<POINTFIX> pts;
    std::vector<BYTE> kinds;
    bool closed = false;
};
struct Path {
    PATHOBJ po{};
    std::vector<Subpath> subs;
    bool open = false; // the last subpath takes lines and curves
    ULONG batch = 256;
    size_t sub = 0, next = 0;        // where enumeration goes on
    std::unique_ptr<POINTFIX[]> out; // the batch handed out last
};
// The live path behind a PATHOBJ, or null.
Path* path(const PATHOBJ* po);
// Registers a path made by the engine and hands out its PATHOBJ.
PATHOBJ* addPath(std::unique_ptr<Path> p);
// The figures of a path, without its enumeration state.
std::unique_ptr<Path> copyFigures(const Path& p);
void closedRect(Path& p, FIX left, FIX top, FIX right, FIX bottom);

// The live object of each kind behind a pointer, or null (clip.cpp,
// xform.cpp, xlate.cpp, brush.cpp).
bool isClip(const CLIPOBJ* pco);
bool isXform(const XFORMOBJ* pxo);
bool isXlate(const XLATEOBJ* pxlo);
bool isBrush(const BRUSHOBJ* pbo);

// A brush whose realisation the maker supplies: realize calls the driver,
// release frees what the brush owns besides its realisation. A hatch or
// pattern brush also keeps its pattern and translation (the maker's), so
// that the engine can paint with it itself.
BRUSHOBJ* createBrush(ULONG solidColor, std::function<BOOL(BRUSHOBJ*)> realize,
                      std::function<void()> release, SURFOBJ* pattern = nullptr,
                      XLATEOBJ* patternXlate = nullptr);
// The pattern and translation of a live brush; false for a solid brush or
// one made without them.
bool brushPattern(const BRUSHOBJ* pbo, SURFOBJ** pattern, XLATEOBJ** xlate);

struct Palette {
    ULONG mode = 0;
    std::vector<ULONG> colors; // PAL_INDEXED
    FLONG red = 0, green = 0, blue = 0;
};
// A copy of the palette behind a live handle; false when there is none.
bool palette(HPALETTE h, Palette& out);

} // namespace eng
