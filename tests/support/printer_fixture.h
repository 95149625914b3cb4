// A fresh machine with one printer: a new system root with the build's
// socket library in its system directory, a model compiled into the driver
// directory and a printer installed on it.
#pragma once

#include "test_support.h"

#include "dddc.h"
#include "driver_install.h"

#include "win/winspool.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qt {

class PrinterFixture {
  public:
    // `modelJson` empty: the default model of models/default.json.
    explicit PrinterFixture(const std::string& modelJson = {},
                            const std::string& printerName = "Qova Test Printer",
                            const std::string& driverName = "Qova Test Driver");
    // Leaves the default root, an administrator and the host's user behind.
    ~PrinterFixture();
    PrinterFixture(const PrinterFixture&) = delete;
    PrinterFixture& operator=(const PrinterFixture&) = delete;

    const std::string& root() const { return dir_.path(); }
    std::string driverDir() const { return qinst::driverDirectory(dir_.path()); }
    const std::u16string& printerName() const { return printer_; }
    const std::u16string& driverName() const { return driver_; }
    const dddc::Output& model() const { return model_; }

    // Opens the printer with the access asked for; null on failure.
    HANDLE open(ACCESS_MASK access = PRINTER_ACCESS_USE) const;

    // A second printer `name` on this model whose driver is the build's
    // renderer, copied into the driver directory as "qovagdi.dll", on port
    // "LPT2:" with `printerDefault` (null: none). FALSE when it fails.
    bool addRendererPrinter(const char16_t* name, const DEVMODEW* printerDefault = nullptr) const;
    // A printer `name` on this model as an application meets it: the build's
    // renderer and user interface copied into the driver directory as
    // "qovagdi.dll" and "qovaui.dll", the user interface's resource library
    // beside them, on port "LPT1:". FALSE when it fails.
    bool addUiPrinter(const char16_t* name) const;
    // The jobs of printer `name` go through the build's spool side to the
    // port. FALSE when it cannot be set.
    bool sendThroughSpoolSide(const char16_t* name) const;

  private:
    TempDir dir_;
    std::u16string printer_;
    std::u16string driver_;
    dddc::Output model_;
};

// What the spooler took from the driver (STANDIN_JOB_SPOOLED) or what
// reached the port (STANDIN_JOB_PORT) for a job.
std::vector<uint8_t> jobData(DWORD job, ULONG which);

} // namespace qt
