/*
 * Puts one picture on a page of its own. layout reads the printable area and stores in place_ the
 * rectangle that fitPicture gives, so it must run before drawPage. drawPage first offers the kept
 * JPEG bytes to passJpeg. When it has no such bytes, the JPEG is not plain, or the printer
 * refuses, it builds a DIB header and sends the decoded rows through StretchDIBits, then frees the
 * rows.
 */
#include "qp_picture_doc.h"

#include "qp_jpeg_pass.h"

#include <algorithm>
#include <cstring>

namespace qp {

RECT fitPicture(int width, int height, int areaWidth, int areaHeight) {
    // The side that meets the area's edge first decides, in exact integers.
    int64_t w = areaWidth, h = (int64_t)height * areaWidth / width;
    // This compares width/height with areaWidth/areaHeight without dividing. For 300 x 400 in 1000
    // x 1000, 300000 < 400000, so the height fills: h = 1000, w = 750.
    if ((int64_t)width * areaHeight < (int64_t)height * areaWidth) {
        h = areaHeight;
        w = (int64_t)width * areaHeight / height;
    }
    w = std::max<int64_t>(1, w);
    h = std::max<int64_t>(1, h);
    // The spare space is halved on each side: 750 wide in 1000 leaves a left edge of 125.
    const LONG left = (LONG)((areaWidth - w) / 2), top = (LONG)((areaHeight - h) / 2);
    return RECT{left, top, left + (LONG)w, top + (LONG)h};
}

PictureDocument::PictureDocument(Picture picture, std::string jpeg, std::ostream& notes)
    : picture_(std::move(picture)), jpeg_(std::move(jpeg)), notes_(notes) {}

bool PictureDocument::layout(HDC dc, const JobFacts&, std::string& error) {
    const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    if (width <= 0 || height <= 0) {
        error = "the printer gives no printable area";
        return false;
    }
    place_ = fitPicture(picture_.width, picture_.height, width, height);
    return true;
}

bool PictureDocument::drawPage(HDC dc, unsigned, std::string& error) {
    const int w = place_.right - place_.left, h = place_.bottom - place_.top;
    // Empty bytes mean only rows are sent. A JPEG that is not plain is noted, and the code falls
    // through to the rows.
    if (!jpeg_.empty()) {
        if (!picture_.plainJpeg) {
            notes_ << "qovaprint: the JPEG is not sent as it is: " << picture_.notPlainWhy
                   << "; it is sent as pixels\n";
        } else {
            const PassPlace place{place_.left, place_.top, w, h, picture_.width, picture_.height};
            switch (passJpeg(dc, jpeg_, place, error)) {
            case PassResult::kSent:
                return true;
            case PassResult::kFailed:
                return false;
            case PassResult::kRefused:
                notes_ << "qovaprint: the printer took no JPEG pass-through: " << error
                       << "; the picture is sent as pixels\n";
                // The refusal's text has been reported on notes_, so it is cleared before the rows
                // are drawn.
                error.clear();
                break;
            }
        }
    }
    // A bitmap header with a gray palette behind it for a gray picture.
    const size_t colours = picture_.gray ? 256 : 0;
    std::vector<uint8_t> header(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD), 0);
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biWidth = picture_.width;
    // A negative height marks a top-down DIB, which matches the row order of Picture.
    bih.biHeight = -picture_.height; // top row first
    bih.biPlanes = 1;
    bih.biBitCount = picture_.gray ? 8 : 24;
    bih.biCompression = BI_RGB;
    bih.biSizeImage = (DWORD)picture_.rows.size();
    bih.biClrUsed = (DWORD)colours;
    std::memcpy(header.data(), &bih, sizeof bih);
    for (size_t i = 0; i < colours; ++i) {
        const RGBQUAD q{(BYTE)i, (BYTE)i, (BYTE)i, 0};
        std::memcpy(header.data() + sizeof bih + i * sizeof q, &q, sizeof q);
    }
    // In HALFTONE mode, GDI averages source pixels when it stretches, rather than dropping them.
    SetStretchBltMode(dc, HALFTONE);
    const int drawn =
        StretchDIBits(dc, place_.left, place_.top, w, h, 0, 0, picture_.width, picture_.height,
                      picture_.rows.data(), reinterpret_cast<const BITMAPINFO*>(header.data()),
                      DIB_RGB_COLORS, SRCCOPY);
    // A scan count of zero or less is taken as failure.
    if (drawn <= 0) {
        error = gdiError("StretchDIBits");
        return false;
    }
    // The page is drawn once: its rows go while the spool side takes the
    // page's image in.
    picture_.rows = PictureRows();
    return true;
}

} // namespace qp
