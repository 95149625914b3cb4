// Job settings from the command line: FIELD=VALUE, where FIELD is a DEVMODE
// field name or a DDMID number and VALUE is read by the field's type.
#pragma once

#include "common/devmode.h"

#include <string>
#include <vector>

namespace qp {

struct Setting {
    DDMID id = 0;
    WORD type = 0;
    DWORD size = 0;      // numbers: the field's width; texts: bytes with the terminator
    DWORD number = 0;    // a number in the field's width
    std::u16string wide; // a UTF-16 text
    std::string ansi;    // a text of the one ANSI field
    bool ansiField = false;
    std::string text; // as given, for messages
};

// The DDMID a field name stands for; 0 for no name.
DDMID fieldId(const std::string& name);

// False with a message for an unknown field, a field outside the DEVMODE, or
// a value that does not parse or does not fit the field.
bool parseSetting(const std::string& text, Setting& out, std::string& error);

// ddm_SetValue with the parsed value; false with a message when it refuses.
bool applySetting(const Setting& setting, VrmDevmode* devmode, std::string& error);

// The dmFields bits an application sets when it chooses a paper field: the
// form name, the paper size, or the width and length, each of which drops
// the other ways of naming the paper. Other fields leave dmFields alone.
void choosePaperField(const Setting& setting, VrmDevmode* devmode);

// One line for each setting whose field the driver kept at another value
// than asked ("FIELD=VALUE is not offered by this printer; KEPT is used");
// of a field set more than once only the last setting counts.
std::vector<std::string> settingsChanged(const std::vector<Setting>& settings,
                                         const VrmDevmode* kept);

} // namespace qp
