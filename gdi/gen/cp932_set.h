// Code page 932 (Shift-JIS as Windows defines it) read from the host's
// iconv, for the generators that build the renderer's static tables at
// build time. The host's table is checked against what the renderer relies
// on, so a host whose iconv differs fails the build instead of shipping a
// different table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cp932 {

// One character of the code page and the code that stands for it: one byte
// (0x00-0xFF) or lead byte x 256 + trail byte.
struct Code {
    char16_t unicode;
    uint16_t code;
};

// Every code of the code page that decodes to exactly one character of the
// Basic Multilingual Plane, in code order; several codes may give one
// character.
bool allCodes(std::vector<Code>& out, std::string& error);

// The characters of the Shift-JIS glyph set in ascending order, each with
// its handle: every character the code page maps less the control
// characters U+0000-U+001F, U+007F, U+0080, the user-defined area
// U+E000-U+E757 and U+F8F0-U+F8F3. A character with several codes takes its
// JIS X 0208 code, else its NEC special-character code (lead byte 0x87),
// else its IBM extension code (lead bytes 0xFA-0xFC), never the
// NEC-selected IBM extension code (lead bytes 0xED, 0xEE). Fails when the
// host's table does not give the set's 7484 characters in 4247 runs with
// its known handles.
bool glyphSetCharacters(std::vector<Code>& out, std::string& error);

// Runs of consecutive characters in a list ascending by character.
size_t runCount(const std::vector<Code>& set);

} // namespace cp932
