// The input: a text file, or a PNG or JPEG picture, told apart by the bytes
// it starts with.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace qp {

enum class InputKind { kText, kPng, kJpeg };

struct Input {
    std::string path;
    InputKind kind = InputKind::kText;
    // A picture's, or all of standard input; a text file's document reads
    // the file itself.
    std::string bytes;
};

// The input's name for standard input.
constexpr char kStandardStream[] = "-";

// The largest input read, in bytes.
constexpr uint64_t kInputMost = 1ull << 30;

// False with a message when the file cannot be read, is too large, or is
// named as a picture of a kind its bytes are not. The path "-" reads `stdIn`
// to its end.
bool readInput(const std::string& path, std::istream& stdIn, Input& input, std::string& error);

} // namespace qp
