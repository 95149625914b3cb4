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
// applies to it are written into `devmode` (or the printer's data); then the
// whole record, as merged from a --devmode record and the settings, is
// checked as the document sheet's OK checks it, and what that changes is
// told too. A paper they choose takes its form from the printer's forms
// (`printerHandle`). False with a message when the device data cannot be
// read or the record holds a conflict the constraints cannot resolve; in the
// latter case `conflict` is set, since the settings asked for are at fault.
bool resolveConstraints(PrinterChoices& printer, HANDLE printerHandle, VrmDevmode& devmode,
                        const std::vector<Setting>& settings, std::vector<Resolution>& changes,
                        std::string& error, bool& conflict);

// "dmDuplex: Long Edge changed to Off: The duplex unit is not installed."
std::string resolutionLine(const PrinterChoices& printer, const Resolution& change);

} // namespace qp

namespace qp {

// The settings written into the job's record as the document sheet writes a
// choice and applies it on OK: each setting of the record in the order given
// with the follow-ups of its choice (a watermark colour of the list becomes
// the colour in force; the user-defined colour is the custom colour, as the
// colour chooser would give it back), then, when any private setting was
// given, the sheet's conversions of Apply (common/cdm_apply.h), then the
// public fields an application sets, which the conversions must not
// overwrite. Settings of the printer's data are left out. False with a
// message.
bool applySettings(const PrinterChoices& printer, HANDLE printerHandle,
                   const std::vector<Setting>& settings, VrmDevmode& devmode, std::string& error);

// A line for each setting given (the last of a field) that has no effect in
// the job's record without another: "Zoom has no effect without Fixed
// Zoom=On".
std::vector<std::string> settingNotes(const PrinterChoices& printer,
                                      const std::vector<Setting>& settings,
                                      const VrmDevmode& devmode);

// A line for each setting of the printer's data given (the last of a
// field), which is stored with the printer and stays for later jobs.
std::vector<std::string> storedNotes(const std::vector<Setting>& settings,
                                     const std::string& printerName);

} // namespace qp
