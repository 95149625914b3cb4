// Installing the driver into a system root: its files copied from the build
// into the driver directory, a printer added on them, and the new printer
// initialised through qovaui as the spooler initialises one.
#pragma once

#include "ui_module.h"

#include <string>
#include <vector>

namespace qinst {

// The resource library, installed beside qovaui, which loads it from there.
constexpr char kResourceLibrary[] = "libqovares.so";

// The driver directory of a system root (its version folder), as a host path.
std::string driverDirectory(const std::string& root);

// The driver's files by their names in the driver directory.
struct DriverFiles {
    std::string renderer;
    std::string userInterface;
    std::string dataFile;
    // Everything else the driver loads: the model's linked file, the spool
    // side, the resources and the helper engines the build has.
    std::vector<std::string> dependent;
    bool changed = false; // a file was new or replaced
};

// Copies the compiled default model (buildDir/models) and the libraries
// (buildDir/lib) into the root: into the driver directory, and the socket
// stand-in into system32, where bare library names are looked up. A file that
// is there with the same bytes is left alone; any other is replaced whole.
// The helper engines and the socket stand-in are copied when the build has
// them. False with a message naming what failed.
bool installDriverFiles(const std::string& buildDir, const std::string& root, DriverFiles& files,
                        std::string& error);

// The files of the build that installDriverFiles copies into a root, by
// their paths below the build directory: the libraries of lib/ (those it
// copies when the build has them too) and the compiled model of models/
// (the model's linked file and presets come with it).
std::vector<std::string> filesFromBuild();

// Adds a printer on the installed files (it must not exist yet).
bool addPrinter(const std::u16string& printer, const std::u16string& driver,
                const std::u16string& port, const DriverFiles& files, std::string& error);

// What the spooler does after adding a printer: the initialise event, then
// the upgrade. The event answers TRUE whatever happens; the upgrade's answer
// tells whether the printer data, which names the spool side, was written.
bool initialisePrinter(const UiModule& ui, const std::u16string& printer, std::string& error);

// What the spooler does for a printer whose driver files were replaced.
bool upgradePrinter(const UiModule& ui, const std::u16string& printer, std::string& error);

} // namespace qinst
