// The printer's constraints over a job's settings: what a person chose on
// the command line is checked as the property pages check a choice, and
// where the model's constraints change other settings (or refuse the choice
// and put another value in its place), their solutions are written and each
// change is told with the constraint's message.
#pragma once

#include "qp_choices.h"
#include "qp_settings.h"

#include <string>
#include <vector>

namespace qp {

struct Resolution {
    DDMID id;
    DWORD before, after;
    std::string reason; // the constraint's message
};

// For each setting given (the last of a field set more than once), the item
// of its value in the job's record: the solutions of every constraint that
// applies to it are written into `devmode` (or the printer's data); a paper
// they choose takes its form from the printer's forms (`printerHandle`).
// False with a message when the device data cannot be read.
bool resolveConstraints(PrinterChoices& printer, HANDLE printerHandle, VrmDevmode& devmode,
                        const std::vector<Setting>& settings, std::vector<Resolution>& changes,
                        std::string& error);

// "dmDuplex: Long Edge changed to Off: The duplex unit is not installed."
std::string resolutionLine(const PrinterChoices& printer, const Resolution& change);

} // namespace qp
