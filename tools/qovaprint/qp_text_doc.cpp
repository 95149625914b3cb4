/*
 * Prints a text input through a Shaper on a GDI device context. check reads the text through once
 * and settles which stream every later walk reads. layout measures the font on the printer's DC
 * and builds a TextLayout over that stream. Pages are then either all found at once, or found one
 * at a time as hasPage asks for them. drawPage reads a page again from its PageStart and draws its
 * lines one line height apart, from the top down. Characters that no face holds are reported on
 * err_ once, when pagination has ended.
 */
#include "qp_text_doc.h"

#include "qp_input.h"

#include "wide_text.h"

#include "internal/standin_names.h"
#include "win/kernel32.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qp {

TextDocument::TextDocument(std::string path, std::u16string face, double points, std::ostream& err,
                           std::string bytes)
    : path_(std::move(path)), bytes_(std::move(bytes)), face_(std::move(face)), points_(points),
      err_(err) {}

TextDocument::~TextDocument() = default;

bool TextDocument::check(std::string& error) {
    // Standard input's bytes move into a string stream that later walks can seek back in; bytes_
    // is cleared after the move so it is left holding nothing.
    if (path_ == kStandardStream) {
        empty_ = bytes_.empty();
        in_ = std::make_unique<std::istringstream>(std::move(bytes_));
        bytes_.clear();
        // With width 0 and no advance, nothing is wrapped: this walk only checks that each line is
        // UTF-8.
        TextLayout text(*in_, 0, 1, nullptr);
        return text.check(error);
    }
    auto file = std::make_unique<std::ifstream>(path_, std::ios::binary);
    if (!file->is_open()) {
        error = "cannot read the input " + path_;
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_regular_file(path_, ec)) {
        in_ = std::move(file);
    } else {
        // A pipe cannot be read again from a page's start: it is kept.
        auto copy = std::make_unique<std::stringstream>();
        *copy << file->rdbuf();
        // Only bad() counts as a failed copy; a source that merely ran to its end sets eof and
        // fail, not bad.
        if (file->bad()) {
            error = "cannot read the input " + path_;
            return false;
        }
        in_ = std::move(copy);
    }
    // Rewound so that peek sees the first byte; empty_ is true only for a text with no byte at
    // all.
    in_->seekg(0);
    empty_ = in_->peek() == std::char_traits<char>::eof();
    TextLayout text(*in_, 0, 1, nullptr);
    return text.check(error);
}

bool TextDocument::layout(HDC dc, const JobFacts&, std::string& error) {
    const int dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    if (dpiY <= 0 || width <= 0 || height <= 0) {
        error = "the printer gives no printable area";
        return false;
    }
    // The font height is in device pixels: at 600 dpi, 10 points gives 10 * 600 / 72 = 83.3,
    // rounded to 83.
    shaper_ = std::make_unique<Shaper>(dc, face_, (int)std::lround(points_ * dpiY / 72.0));
    if (!shaper_->ready() || !SelectObject(dc, shaper_->font())) {
        error = gdiError("CreateFontW");
        return false;
    }
    // A face that is not installed maps onto another: the user asked for
    // this one.
    WCHAR mapped[LF_FACESIZE + 1] = {};
    // A mapped face whose name differs from face_ fails the layout, rather than letting the text
    // print in a substitute.
    if (GetTextFaceW(dc, LF_FACESIZE + 1, mapped) <= 0 ||
        !standin::equalNoCase(std::u16string(mapped), face_)) {
        error = "the font \"" + qinst::toUtf8(face_) + "\" is not installed";
        return false;
    }
    TEXTMETRICW tm{};
    if (!GetTextMetricsW(dc, &tm)) {
        error = gdiError("GetTextMetricsW");
        return false;
    }
    // The line height includes the external leading and is kept at least 1, so the division below
    // never divides by zero.
    lineHeight_ = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
    ascent_ = tm.tmAscent;
    width_ = width;
    if (!in_) {
        error = "cannot read the input " + path_;
        return false;
    }
    Shaper* shaper = shaper_.get();
    // A printable height of 6400 with lines of 100 gives 64 lines; a line taller than the page
    // still gives 1.
    const unsigned linesPerPage = (unsigned)std::max(1, height / lineHeight_);
    layout_ = std::make_unique<TextLayout>(
        *in_, width, linesPerPage,
        LineWidths([shaper](const std::u16string& line) { return shaper->widths(line); }));
    // In order, only the start of the walk is set up here; hasPage finds pages as they are needed,
    // and reports missing characters once the walk has ended.
    if (inOrder_) {
        // A page's lines are measured just before they are drawn: the
        // shaper keeps them (and the parts of wrapped ones) for the drawing.
        shaper_->keep(std::min<size_t>(2 * (size_t)linesPerPage + 4, 1024));
        layout_->beginPages(pages_);
        return true;
    }
    // paginate measures every line, so the shaper's set of missing characters is complete when it
    // is told.
    if (!layout_->paginate(pages_, error)) return false;
    tellMissing();
    return true;
}

void TextDocument::tellMissing() {
    // Said once: what no face has prints as the face's missing glyph.
    if (told_) return;
    told_ = true;
    if (!shaper_->missing().empty())
        err_ << missingCharacters("no installed font has", shaper_->missing());
}

bool TextDocument::hasPage(unsigned index, std::string& error) {
    error.clear();
    if (!inOrder_ || !layout_) return index < pages_.size();
    // Asking for index + 1 starts makes the page at index final: for index 0, the walk goes on
    // until a second start exists or the text ends.
    if (!layout_->morePages(pages_, (size_t)index + 1, error)) return false;
    if (layout_->pagesEnded()) tellMissing();
    return index < pages_.size();
}

bool TextDocument::drawPage(HDC dc, unsigned index, std::string& error) {
    if (!shaper_ || !SelectObject(dc, shaper_->font()) || SetBkMode(dc, TRANSPARENT) == 0 ||
        SetTextColor(dc, RGB(0, 0, 0)) == CLR_INVALID ||
        SetTextAlign(dc, TA_LEFT | TA_BASELINE) == GDI_ERROR) {
        error = gdiError("selecting the font");
        return false;
    }
    // page_ is reused, so its vectors keep their capacity from one page to the next.
    TextPage& page = page_; // its lines keep their room from page to page
    if (!layout_ || index >= pages_.size() || !layout_->page(pages_[index], page, error)) {
        // A missing layout or an index out of range leaves error empty, so it gets a generic
        // message.
        if (error.empty()) error = "no such page";
        return false;
    }
    int y = 0;
    // Empty lines draw nothing but still move y down; with TA_BASELINE, each line is drawn at its
    // top plus the ascent.
    for (size_t i = 0; i < page.lines.size(); ++i) {
        const std::u16string& line = page.lines[i];
        if (!line.empty() &&
            !shaper_->draw(dc, line, page.rightToLeft[i], 0, width_, y + ascent_, error))
            return false;
        y += lineHeight_;
    }
    return true;
}

} // namespace qp
