// The input: a text file, or a PNG or JPEG picture, told apart by the bytes
// it starts with.
#pragma once

#include <cstdint>
#include <string>

namespace qp {

enum class InputKind { kText, kPng, kJpeg };

struct Input {
    std::string path;
    InputKind kind = InputKind::kText;
    std::string bytes; // a picture's; a text's document reads the file itself
};

// The largest input read, in bytes.
constexpr uint64_t kInputMost = 1ull << 30;

// False with a message when the file cannot be read, is too large, or is
// named as a picture of a kind its bytes are not.
bool readInput(const std::string& path, Input& input, std::string& error);

} // namespace qp
