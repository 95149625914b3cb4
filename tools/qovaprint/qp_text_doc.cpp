#include "qp_text_doc.h"

#include "wide_text.h"

#include "shared/names.h"
#include "win/kernel32.h"

#include <cmath>
#include <unordered_map>

namespace qp {

TextDocument::TextDocument(TextSource source, std::u16string face, double points)
    : source_(std::move(source)), face_(std::move(face)), points_(points) {}

TextDocument::~TextDocument() {
    if (font_) DeleteObject(font_);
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
    std::unordered_map<char32_t, int> widths;
    bool measured = true;
    auto advance = [&](char32_t c) {
        auto found = widths.find(c);
        if (found != widths.end()) return found->second;
        int w = 0;
        if (c < 0x10000) {
            measured = measured && GetCharWidth32W(dc, (UINT)c, (UINT)c, &w);
        } else {
            const char16_t pair[2] = {(char16_t)(0xD800 + ((c - 0x10000) >> 10)),
                                      (char16_t)(0xDC00 + ((c - 0x10000) & 0x3FF))};
            SIZE size{};
            measured = measured && GetTextExtentPoint32W(dc, pair, 2, &size);
            w = size.cx;
        }
        widths.emplace(c, w);
        return w;
    };
    pages_ = layoutText(source_, width, (unsigned)(height / lineHeight_), advance);
    if (!measured) {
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
    int y = 0;
    for (const std::u16string& line : pages_.at(index).lines) {
        if (!line.empty() && !TextOutW(dc, 0, y, line.c_str(), (int)line.size())) {
            error = gdiError("TextOutW");
            return false;
        }
        y += lineHeight_;
    }
    return true;
}

} // namespace qp
