// A text input printed in a TrueType font: the printable area filled line by
// line from its top left corner.
#pragma once

#include "qp_document.h"
#include "qp_text.h"

namespace qp {

class TextDocument : public Document {
  public:
    TextDocument(TextSource source, std::u16string face, double points);
    ~TextDocument() override;

    bool layout(HDC dc, const JobFacts& facts, std::string& error) override;
    unsigned pageCount() const override { return (unsigned)pages_.size(); }
    bool drawPage(HDC dc, unsigned index, std::string& error) override;

  private:
    TextSource source_;
    std::u16string face_;
    double points_;
    HFONT font_ = nullptr;
    int lineHeight_ = 0;
    std::vector<TextPage> pages_;
};

} // namespace qp
