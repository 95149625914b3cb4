#include "qp_input.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace qp {
namespace {

bool startsWith(const std::string& bytes, std::string_view head) {
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

std::string lowerExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return (char)std::tolower(c); });
    return ext;
}

} // namespace

bool readInput(const std::string& path, Input& input, std::string& error) {
    input = Input{};
    input.path = path;
    std::error_code ec;
    std::ifstream in;
    // A directory opens as a stream of nothing; it is no input.
    errno = 0;
    const bool directory = fs::is_directory(path, ec);
    if (!directory) in.open(path, std::ios::binary);
    if (!in.is_open() || !in) {
        const int why = directory ? EISDIR : errno;
        error =
            "cannot read the input " + path + (why ? ": " + std::string(std::strerror(why)) : "");
        return false;
    }
    const auto size = fs::file_size(path, ec);
    if (!ec && size > kInputMost) {
        error = "the input " + path + " is larger than 1 GiB";
        return false;
    }
    input.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad() || input.bytes.size() > kInputMost) {
        error = in.bad() ? "cannot read the input " + path
                         : "the input " + path + " is larger than 1 GiB";
        return false;
    }
    if (startsWith(input.bytes, "\x89PNG\r\n\x1a\n"))
        input.kind = InputKind::kPng;
    else if (startsWith(input.bytes, "\xFF\xD8\xFF"))
        input.kind = InputKind::kJpeg;
    // A picture's name with other bytes is a damaged picture, not a text.
    const std::string ext = lowerExtension(path);
    if (ext == ".png" && input.kind != InputKind::kPng) {
        error = "the input " + path + " is not a PNG picture";
        return false;
    }
    if ((ext == ".jpg" || ext == ".jpeg" || ext == ".jpe") && input.kind != InputKind::kJpeg) {
        error = "the input " + path + " is not a JPEG picture";
        return false;
    }
    return true;
}

} // namespace qp
