// A text input printed in a TrueType font: the printable area filled line by
// line from its top, a line that starts left to right from the left margin
// and one that starts right to left from the right margin; characters the
// font lacks in the faces the system's font fallback names for them. The file is read again for
// each page, from where the page starts, so that only a page of it is held at a time.
#pragma once

#include "qp_document.h"
#include "qp_shape.h"
#include "qp_text.h"

#include <istream>
#include <memory>
#include <ostream>

namespace qp {

class TextDocument : public Document {
  public:
    // `path` "-" prints `bytes`, what standard input gave. Characters that
    // no installed face holds are told on `err`.
    TextDocument(std::string path, std::u16string face, double points, std::ostream& err,
                 std::string bytes = {});
    ~TextDocument() override;

    // Reads the text through before anything is printed: false with a
    // message when it cannot be read or is not UTF-8.
    bool check(std::string& error);
    // After check: the text has no byte at all.
    bool empty() const { return empty_; }
    bool layout(HDC dc, const JobFacts& facts, std::string& error) override;
    unsigned pageCount() const override { return (unsigned)pages_.size(); }
    void drawInOrder() override { inOrder_ = true; }
    bool hasPage(unsigned index, std::string& error) override;
    bool drawPage(HDC dc, unsigned index, std::string& error) override;

  private:
    std::string path_;
    std::string bytes_; // standard input's, until check
    bool empty_ = false;
    std::unique_ptr<std::istream> in_; // the file, or a copy of what a pipe gave
    std::u16string face_;
    double points_;
    std::ostream& err_;
    std::unique_ptr<Shaper> shaper_; // on the DC the document is laid out on
    int lineHeight_ = 0, ascent_ = 0, width_ = 0;
    std::unique_ptr<TextLayout> layout_;
    std::vector<PageStart> pages_;
    TextPage page_;        // the page drawn last
    bool inOrder_ = false; // laid out as drawn
    bool told_ = false;    // the missing characters
    void tellMissing();
};

} // namespace qp
