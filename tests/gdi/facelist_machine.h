// The user-mode side of the face-list reader's suite: the fonts a machine
// lists, its user interface loaded as a process loads it (which writes the
// face-list file), and printers on given data files. The suite itself is
// kernel-mode code and sees none of the user-mode interfaces.
#pragma once

#include "win/types.h"

#include <string>
#include <vector>

namespace flm {

struct Face {
    std::u16string family, fullName;
};

// TrueType faces that font enumeration lists from now on, in this order.
void useFaces(const std::vector<Face>& faces);
// The installed fonts again.
void useInstalledFaces();
// Loads the built user interface (the loader starts it) and frees it again
// (the loader stops it); TRUE when it loaded.
bool loadUserInterface();
// A printer on `dataFile` (a bare name lies in the driver directory), opened
// for use; null when it cannot be added or opened.
HANDLE addPrinter(const std::u16string& name, const std::u16string& dataFile);
void closePrinter(HANDLE printer);

} // namespace flm
