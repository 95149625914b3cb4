// The face a job's watermark prints in, weighed against its text: the user
// interface draws the watermark in that one face, so a character the face
// lacks prints as its missing glyph, which the job names as a text input
// names the characters no face holds.
#pragma once

#include "common/devmode.h"
#include "win/gdi32.h"

#include <ostream>
#include <set>
#include <string>

namespace qp {

// The family the watermark of `devmode` is realised in on `dc` and the
// characters of its text that face lacks. False when the job has no
// watermark or its face cannot be read (the page then fails as it is drawn).
bool watermarkLacks(HDC dc, const VrmDevmode& devmode, std::u16string& family,
                    std::set<char32_t>& lacks);

// The characters the watermark's face lacks, told once on `err`.
void tellWatermarkLacks(HDC dc, const VrmDevmode& devmode, std::ostream& err);

} // namespace qp
