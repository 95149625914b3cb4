#include "qp_input.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qp {

unsigned pageCount(std::string_view text) {
    unsigned feeds = (unsigned)std::count(text.begin(), text.end(), '\f');
    return feeds + 1 - (!text.empty() && text.back() == '\f' ? 1 : 0);
}

bool readInput(const std::string& path, std::string& text, std::string& error) {
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
    if (!in) {
        error = "cannot read the input " + path;
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read the input " + path;
        return false;
    }
    return true;
}

} // namespace qp
