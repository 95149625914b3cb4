// UTF-8 <-> UTF-16 through the stand-in's code-page conversion, for names
// and paths that cross into the system.
#pragma once

#include "win/types.h"

#include <string>
#include <string_view>

namespace qinst {

// Empty for empty input; text that is not valid UTF-8 converts with
// replacement characters, as MultiByteToWideChar does.
std::u16string toWide(const std::string& utf8);
std::string toUtf8(const std::u16string& wide);
// False for text that is not valid UTF-8 (or longer than a conversion takes);
// `wide` is then empty.
bool toWideExact(std::string_view utf8, std::u16string& wide);

// A message's text as UTF-8 on one line, as it reads: each run of blanks and
// line ends one space, none at either end; empty for no text.
std::string oneLine(const WCHAR* text);

} // namespace qinst
