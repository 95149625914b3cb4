// A machine whose printer has a driver directory and a model with the colour
// stage's device data: the base name of the table files (message 1200), the
// photo-correction engine's file name (message 3000) and built-in tables
// (binary items 1100 + n). The printer is added with a driver file, so that
// the spooler can name the driver directory.
#pragma once

#include "printer_fixture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xlt {

struct ColourModel {
    std::string tableBase;                        // empty: no message 1200
    std::string engineFile;                       // empty: no message 3000
    std::map<int, std::vector<uint8_t>> binaries; // table number -> item 1100 + n
};

class ColourPrinter {
  public:
    explicit ColourPrinter(const ColourModel& model);
    ~ColourPrinter();
    ColourPrinter(const ColourPrinter&) = delete;
    ColourPrinter& operator=(const ColourPrinter&) = delete;

    HANDLE handle() const { return printer_; }
    // A new handle of the printer, for a job to own.
    HANDLE open(ACCESS_MASK access = PRINTER_ACCESS_USE) const;
    std::string driverDir() const { return fx_->driverDir(); }
    // Writes a file into the driver directory.
    void put(const std::string& name, const std::vector<uint8_t>& bytes) const;

  private:
    std::unique_ptr<qt::PrinterFixture> fx_;
    HANDLE printer_ = nullptr;
};

// The build's photo-correction loader, its entry points bound into the
// spool side's pointers as attach binds them, and unbound again at the end.
// The stand-in finds the library in the system root of a fixture: make the
// printer first.
class TpeLoader {
  public:
    TpeLoader();
    ~TpeLoader();
    TpeLoader(const TpeLoader&) = delete;
    TpeLoader& operator=(const TpeLoader&) = delete;

  private:
    HMODULE img_ = nullptr;
};

// A DLUT table whose first word is `marker`, the rest zero.
std::vector<uint8_t> markedTable(uint16_t marker, size_t bytes = 29478);

} // namespace xlt
