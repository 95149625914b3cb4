// The printer's test page: every kind of drawing the renderer prints, text in
// several faces, sizes, styles and angles, and what the job prints with:
// the printer, its resolution and paper, and the driver's settings in words.
// The drawing cells are set in three, four or six columns, whichever shows
// the page largest on the printable area's shape.
#pragma once

#include "qp_document.h"
#include "qp_test_canvas.h"

namespace qp {

class TestPage : public Document {
  public:
    bool showsSettings() const override { return true; }
    bool layout(HDC dc, const JobFacts& facts, std::string& error) override;
    unsigned pageCount() const override { return 1; }
    bool drawPage(HDC dc, unsigned index, std::string& error) override;

  private:
    Canvas canvas_;
    int areaWidth_ = 0, areaHeight_ = 0;
    unsigned columns_ = 3;                // of the drawing cells
    double boxWidth_ = 0, boxHeight_ = 0; // the page's box, units
    std::vector<std::string> facts_;      // the lines under the title
    std::vector<std::string> settings_;   // "Name: choice"
};

// The job's colour as the test page reports it: dmColor and the colour mode
// (DDMID 275: automatic, gray scale or colour).
std::string colourFacts(const VrmDevmode& dm);

// The columns of drawing cells the test page uses on a printable area of
// `width` x `height` pixels at `pixelsPerUnit` at most.
unsigned testPageColumns(double width, double height, double pixelsPerUnit);

} // namespace qp
