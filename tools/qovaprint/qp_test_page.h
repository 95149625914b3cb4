// The printer's test page: every kind of drawing the renderer prints, text in
// several faces, sizes, styles and angles, and what the job prints with:
// the printer, its resolution and paper, and the driver's settings in words.
// The drawing cells are set in three, four or six columns and the settings
// under them or beside them, whichever shows the page largest on the
// printable area's shape.
#pragma once

#include "qp_document.h"
#include "qp_test_canvas.h"

namespace qp {

// How the test page is set, in units: the columns of drawing cells, and the
// settings' list under them or beside them.
struct TestPageShape {
    unsigned columns = 3;
    bool beside = false;
    unsigned listColumns = 0;
    size_t listRows = 0;
    double listWidth = 0; // of a column of the list
    double width = 0, height = 0;
};

class TestPage : public Document {
  public:
    bool showsSettings() const override { return true; }
    bool layout(HDC dc, const JobFacts& facts, std::string& error) override;
    unsigned pageCount() const override { return 1; }
    bool drawPage(HDC dc, unsigned index, std::string& error) override;

  private:
    // The widest of the settings' lines at their named size, pixels.
    double widestSetting(const Canvas& c) const;

    Canvas canvas_;
    int areaWidth_ = 0, areaHeight_ = 0;
    TestPageShape shape_;
    std::vector<std::string> facts_;    // the lines under the title
    std::vector<std::string> settings_; // "Name: choice"
};

// The job's colour as the test page reports it: dmColor and the colour mode
// (DDMID 275: automatic, gray scale or colour).
std::string colourFacts(const VrmDevmode& dm);

// The shape that shows the test page largest on a printable area of
// `width` x `height` pixels at `pixelsPerUnit` at most, with `settings`
// lines of settings, the widest `widest` units.
TestPageShape testPageShape(double width, double height, double pixelsPerUnit, size_t settings,
                            double widest);
// The columns of drawing cells of a test page without settings.
unsigned testPageColumns(double width, double height, double pixelsPerUnit);

} // namespace qp
