// A picture input on a page of its own, as large as the printable area lets
// it be with its shape kept, centred: sent as rows through StretchDIBits, or
// a JPEG as it is through the printer's pass-through when asked and offered.
#pragma once

#include "qp_document.h"
#include "qp_picture.h"

#include <ostream>

namespace qp {

// Where a picture of `width` x `height` pixels goes in an area of
// `areaWidth` x `areaHeight`.
RECT fitPicture(int width, int height, int areaWidth, int areaHeight);

class PictureDocument : public Document {
  public:
    // `jpeg`: the file's bytes, kept for the pass-through (empty: rows only).
    // What the pass-through did not take is said on `notes`.
    PictureDocument(Picture picture, std::string jpeg, std::ostream& notes);

    bool layout(HDC dc, const JobFacts& facts, std::string& error) override;
    unsigned pageCount() const override { return 1; }
    bool drawPage(HDC dc, unsigned index, std::string& error) override;

  private:
    Picture picture_;
    std::string jpeg_;
    std::ostream& notes_;
    RECT place_{};
};

} // namespace qp
