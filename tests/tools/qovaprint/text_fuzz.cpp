// Fuzz target of qovaprint's text input: any bytes decoded as UTF-8 text
// and laid out in pages. The first two bytes choose the printable width and
// the lines a page holds; a character's advance depends on the character, a
// few have none. Every laid-out line fits the width or is one character
// with the marks after it (characters of no advance), which the layout
// keeps together however narrow the line.
#include "testkit/fuzz_driver.h"

#include "qp_text.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

int advance(char32_t c) {
    if (c == U' ') return 5;
    if (c == 0x200B || c == 0x0301) return 0; // zero width, combining
    return 3 + (int)(c % 11);
}

int width(const std::u16string& line) {
    int w = 0;
    for (size_t i = 0, units = 1; i < line.size(); i += units)
        w += advance(qp::codePointAt(line, i, units));
    return w;
}

// One character, then only marks: characters of no advance that are not
// blanks.
bool oneCharacter(const std::u16string& line) {
    if (line.empty()) return false;
    size_t units = 1;
    qp::codePointAt(line, 0, units);
    for (size_t i = units; i < line.size(); i += units) {
        const char32_t c = qp::codePointAt(line, i, units);
        if (advance(c) != 0 || c == U' ' || c == 0x3000) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int lineWidth = 1 + data[0] * 2;
    const unsigned linesPerPage = 1 + data[1] % 40;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
    qp::TextLayout layout(in, lineWidth, linesPerPage, advance);
    std::vector<qp::PageStart> starts;
    std::string error;
    if (!layout.paginate(starts, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (starts.empty()) std::abort(); // an empty text is one empty page
    for (const qp::PageStart& start : starts) {
        qp::TextPage page;
        if (!layout.page(start, page, error)) std::abort(); // paginated text reads again
        if (page.lines.size() > linesPerPage) std::abort();
        if (page.rightToLeft.size() != page.lines.size()) std::abort();
        for (const std::u16string& line : page.lines)
            if (width(line) > lineWidth && !oneCharacter(line)) std::abort();
    }
    return 0;
}

#ifndef QOVA_LIBFUZZER
namespace {

fuzz::Bytes text(uint8_t width, uint8_t lines, const std::string& s) {
    fuzz::Bytes b(2 + s.size());
    b[0] = width;
    b[1] = lines;
    std::copy(s.begin(), s.end(), b.begin() + 2);
    return b;
}

// The sample letter of the checkout, and texts with every line end, form
// feeds, tabs, a byte-order mark, long words, characters beyond the basic
// plane and a letter with its mark on a line narrower than the letter.
std::vector<fuzz::Bytes> seeds() {
    std::ifstream in(std::string(QOVA_SOURCE_DIR_DEFAULT) + "/samples/letter.txt",
                     std::ios::binary);
    std::string letter{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (letter.empty()) std::abort();
    return {text(200, 30, letter),
            text(20, 3, "\xEF\xBB\xBFone\r\ntwo\rthree\n\tfour\x0C five\x0C\x0Csix\x0C"),
            text(6, 2, "averyveryverylongwordwithoutblanks and   some    blanks"),
            text(40, 5,
                 "caf\xC3\xA9 \xE2\x80\x8B\xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC "
                 "e\xCC\x81\n\n\n"),
            text(0, 0, "e\xCC\x81")};
}

} // namespace

// fuzz [RUNS [SEED]]: the seeds, then RUNS mutations of them.
int main(int argc, char** argv) {
    return fuzz::run(argc, argv, seeds());
}
#endif
