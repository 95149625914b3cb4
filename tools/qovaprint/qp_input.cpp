#include "qp_input.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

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

// The kind of a picture by its signature; text else.
InputKind kindOf(const std::string& first) {
    if (startsWith(first, "\x89PNG\r\n\x1a\n")) return InputKind::kPng;
    if (startsWith(first, "\xFF\xD8\xFF")) return InputKind::kJpeg;
    return InputKind::kText;
}

// Standard input, read whole: it cannot be read again from a page's start.
bool readStandardInput(std::istream& in, Input& input, std::string& error) {
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        input.bytes.append(block, (size_t)in.gcount());
        if (input.bytes.size() > kInputMost) {
            error = "the standard input is larger than 1 GiB";
            return false;
        }
    }
    if (in.bad()) {
        error = "cannot read the standard input";
        return false;
    }
    input.kind = kindOf(input.bytes);
    return true;
}

} // namespace

bool readInput(const std::string& path, std::istream& stdIn, Input& input, std::string& error) {
    input = Input{};
    input.path = path;
    if (path == kStandardStream) return readStandardInput(stdIn, input, error);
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
    // The kind from the first bytes; a text is read by its document a page
    // at a time, a picture whole.
    char head[8] = {};
    in.read(head, sizeof head);
    const std::string first(head, (size_t)in.gcount());
    if (in.bad()) {
        error = "cannot read the input " + path;
        return false;
    }
    input.kind = kindOf(first);
    if (input.kind != InputKind::kText) {
        input.bytes = first;
        // A picture's bytes in blocks, sized once by the file's size where
        // it has one (not a character at a time through an iterator).
        if (!ec && size > first.size()) input.bytes.reserve((size_t)size);
        char block[1 << 16];
        while (input.bytes.size() <= kInputMost &&
               (in.read(block, sizeof block) || in.gcount() > 0))
            input.bytes.append(block, (size_t)in.gcount());
        if (in.bad() || input.bytes.size() > kInputMost) {
            error = in.bad() ? "cannot read the input " + path
                             : "the input " + path + " is larger than 1 GiB";
            return false;
        }
    }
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
