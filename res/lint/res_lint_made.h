// What the lint's checks of a made dialog share: its controls as the dialog
// manager placed them, and which control a label stands beside.
#pragma once

#include "win/user32.h"

#include <functional>
#include <string>
#include <vector>

namespace reslint::made {

// How a check makes its dialog, inside the host it is given.
using Make = std::function<HWND(HWND host)>;

// From a template in memory.
Make fromTemplate(const void* data);

// From a module's resources, so that the template is read bounded by its resource.
Make fromModule(HMODULE module, int dialog);

// Makes the dialog as the sheet makes a page, a child window inside a popup host,
// with no handler of its own; hands it to `check` with the name its problems begin
// with ("template N"), then destroys both. A dialog that cannot be made is the one
// problem.
std::vector<std::string> inHost(
    const Make& make, int dialog,
    const std::function<void(HWND d, const std::string& where, std::vector<std::string>& problems)>&
        check);

struct Child {
    int id = 0;
    std::u16string cls, text;
    DWORD style = 0;
    RECT r{}; // in the dialog's client pixels; a combo box by its closed field
};

// The dialog's controls in template order.
std::vector<Child> childrenOf(HWND dialog);

// A group box or a frame: a control drawn round others.
bool holdsOthers(const Child& c);

// A static whose text ends in a colon: a label of the control beside it.
bool isLabel(const Child& c);

// A push button (plain, default or owner-drawn).
bool isPushButton(const Child& c);

// The control a label names by its place: of the nearest one whose row it
// shares and that begins just right of it and the nearest whose column it
// shares and that begins just under it, the nearer; -1 when neither. Group boxes, frames
// and the controls `away` excludes (shown in turn with the label) are not
// candidates.
int besideOf(HWND dialog, const std::vector<Child>& kids, size_t label,
             const std::function<bool(int id)>& away);

// A text in UTF-8.
std::string utf8(const std::u16string& s);

} // namespace reslint::made
