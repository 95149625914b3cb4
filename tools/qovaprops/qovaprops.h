// qovaprops: the printer's property sheets from the command line, as a user
// on this platform reaches them. It opens the document sheet (or, with
// --device, the printer sheet) headless on a system root, applies the
// actions given, prints what the windows show and the settings that
// changed, and writes the document sheet's DEVMODE for qovaprint --devmode.
// main.cpp and the tests run it through here.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qprops {

// Exit statuses beside qovaprint's 0 (OK), 1 (the sheet failed, an action
// was refused or a snapshot could not be written) and 2 (bad usage).
constexpr int kCancelled = 3;

struct Context {
    std::string buildDir; // the build tree that holds lib/ and models/
    // A user-interface library opened in place of the one the printer's
    // driver names (the printer is still installed and initialised through
    // its own); empty: the printer's own.
    std::string interfaceLibrary;
};

// The arguments without the program name. Listings and results go to
// `out`, messages to `err`. The exit status.
int run(const std::vector<std::string>& args, const Context& context, std::ostream& out,
        std::ostream& err);

} // namespace qprops
