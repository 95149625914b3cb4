// The independent PCL XL interpreter beside the project (../shared/tools),
// which plays the printer: jobs printed by it into binary pictures that the
// tests read. Without it the checks that need it skip.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qt {

// The interpreter's path, empty when this machine has none.
std::string interpreter();

// What a run of the interpreter left: whether it ran and exited 0, what it
// said (a "PCL XL error" line for a stream it could not print), and the
// pictures `stem`1.ppm, `stem`2.ppm, ... a page each.
struct Printout {
    bool ran = false;
    std::string said;
    bool clean() const { return ran && said.find("PCL XL error") == std::string::npos; }
};
Printout printWithInterpreter(const std::string& jobFile, const std::string& stem, int dpi);

// A binary picture ("P6", three bytes a pixel); empty when it is not one.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return rgb.data() + ((size_t)y * width + x) * 3; }
};
Picture readPpm(const std::vector<uint8_t>& bytes);
// The first and last column and row with ink (darker than mid-gray), all -1
// on a blank picture; only within `inside` (its edges included) when given.
struct InkBox {
    int left = -1, right = -1, top = -1, bottom = -1;
};
InkBox inkBox(const Picture& p, const InkBox* inside = nullptr);
inline std::pair<int, int> inkColumns(const Picture& p) {
    const InkBox b = inkBox(p);
    return {b.left, b.right};
}

} // namespace qt
