#include "qp_text_doc.h"

#include "qp_input.h"

#include "wide_text.h"

#include "shared/names.h"
#include "win/kernel32.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qp {

TextDocument::TextDocument(std::string path, std::u16string face, double points, std::string bytes)
    : path_(std::move(path)), bytes_(std::move(bytes)), face_(std::move(face)), points_(points) {}

TextDocument::~TextDocument() {
    if (font_) DeleteObject(font_);
}

bool TextDocument::check(std::string& error) {
    if (path_ == kStandardStream) {
        empty_ = bytes_.empty();
        in_ = std::make_unique<std::istringstream>(std::move(bytes_));
        bytes_.clear();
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
        if (file->bad()) {
            error = "cannot read the input " + path_;
            return false;
        }
        in_ = std::move(copy);
    }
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
    font_ = CreateFontW(-(int)std::lround(points_ * dpiY / 72.0), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                        DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        0, face_.c_str());
    if (!font_ || !SelectObject(dc, font_)) {
        error = gdiError("CreateFontW");
        return false;
    }
    // A face that is not installed maps onto another: the user asked for
    // this one.
    WCHAR mapped[LF_FACESIZE + 1] = {};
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
    lineHeight_ = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
    measured_ = dc;
    auto advance = [this](char32_t c) {
        auto found = widths_.find(c);
        if (found != widths_.end()) return found->second;
        int w = 0;
        bool ok;
        if (c < 0x10000) {
            ok = GetCharWidth32W(measured_, (UINT)c, (UINT)c, &w);
        } else {
            const char16_t pair[2] = {(char16_t)(0xD800 + ((c - 0x10000) >> 10)),
                                      (char16_t)(0xDC00 + ((c - 0x10000) & 0x3FF))};
            SIZE size{};
            ok = GetTextExtentPoint32W(measured_, pair, 2, &size);
            w = size.cx;
        }
        measureFailed_ = measureFailed_ || !ok;
        widths_.emplace(c, w);
        return w;
    };
    if (!in_) {
        error = "cannot read the input " + path_;
        return false;
    }
    layout_ = std::make_unique<TextLayout>(*in_, width, (unsigned)(height / lineHeight_), advance);
    if (!layout_->paginate(pages_, error)) return false;
    if (measureFailed_) {
        error = gdiError("GetCharWidth32W");
        return false;
    }
    return true;
}

bool TextDocument::drawPage(HDC dc, unsigned index, std::string& error) {
    if (!SelectObject(dc, font_) || SetBkMode(dc, TRANSPARENT) == 0 ||
        SetTextColor(dc, RGB(0, 0, 0)) == CLR_INVALID ||
        SetTextAlign(dc, TA_LEFT | TA_TOP) == GDI_ERROR) {
        error = gdiError("selecting the font");
        return false;
    }
    TextPage page;
    if (!layout_ || index >= pages_.size() || !layout_->page(pages_[index], page, error)) {
        if (error.empty()) error = "no such page";
        return false;
    }
    int y = 0;
    for (const std::u16string& line : page.lines) {
        if (!line.empty() && !TextOutW(dc, 0, y, line.c_str(), (int)line.size())) {
            error = gdiError("TextOutW");
            return false;
        }
        y += lineHeight_;
    }
    return true;
}

} // namespace qp
