/*
 * Finds the external PCL XL interpreter, runs it on a job file so that it prints each page as a
 * raw PPM picture, and reads those pictures back to measure where ink falls. printWithInterpreter
 * gets its command from interpreter(), so on a machine without one it returns a Printout whose ran
 * is false. readPpm turns the written files into a Picture, and inkBox scans a Picture.
 */
#include "interpreter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <filesystem>

namespace qt {

std::string interpreter() {
#ifdef QOVA_GPCL6
    // A path configured at build time that does not exist on this machine counts as no
    // interpreter.
    if (std::filesystem::exists(QOVA_GPCL6)) return QOVA_GPCL6;
#endif
    return {};
}

Printout printWithInterpreter(const std::string& jobFile, const std::string& stem, int dpi) {
    Printout out;
    const std::string gpcl6 = interpreter();
    if (gpcl6.empty()) return out;
    // stderr is merged into stdout so that error lines reach `said`; the %d in the output name has
    // the interpreter number the pages 1, 2, ...
    const std::string cmd = gpcl6 + " -dNOPAUSE -dBATCH -dQUIET -sDEVICE=ppmraw -r" +
                            std::to_string(dpi) + " -sOutputFile=" + stem + "%d.ppm " + jobFile +
                            " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.said.append(buf, n);
    // Output is collected either way, but ran is true only for exit status 0.
    out.ran = pclose(p) == 0;
    return out;
}

Picture readPpm(const std::vector<uint8_t>& ppm) {
    // "P6", then width, height and maximum, with comments between.
    size_t at = 0;
    std::string fields[4];
    for (std::string& field : fields) {
        while (at < ppm.size() && (std::isspace(ppm[at]) || ppm[at] == '#')) {
            if (ppm[at] == '#') {
                while (at < ppm.size() && ppm[at] != '\n')
                    ++at;
            } else {
                ++at;
            }
        }
        while (at < ppm.size() && !std::isspace(ppm[at]))
            field += (char)ppm[at++];
    }
    // Skips the single whitespace byte after the maximum: for "P6 2 1 255\n" the 6 pixel bytes
    // start right after the newline.
    ++at;
    Picture pic;
    const long w = std::atol(fields[1].c_str()), h = std::atol(fields[2].c_str());
    // A header that is not P6, a maximum other than 255, or too few pixel bytes gives an empty
    // Picture.
    if (fields[0] != "P6" || fields[3] != "255" || w <= 0 || h <= 0 ||
        ppm.size() < at + (size_t)w * (size_t)h * 3)
        return pic;
    pic.width = (int)w;
    pic.height = (int)h;
    pic.rgb.assign(ppm.begin() + (long)at, ppm.begin() + (long)(at + (size_t)w * h * 3));
    return pic;
}

InkBox inkBox(const Picture& p, const InkBox* inside) {
    InkBox b;
    const InkBox all{0, p.width - 1, 0, p.height - 1};
    const InkBox& in = inside ? *inside : all;
    for (int y = std::max(0, in.top); y <= std::min(p.height - 1, in.bottom); ++y)
        for (int x = std::max(0, in.left); x <= std::min(p.width - 1, in.right); ++x) {
            const uint8_t* px = p.at(x, y);
            // A pixel is ink when its channel sum is below 384: (127,128,128) sums to 383 and is
            // ink, (128,128,128) is not.
            if (px[0] + px[1] + px[2] >= 3 * 128) continue;
            if (b.left < 0 || x < b.left) b.left = x;
            if (x > b.right) b.right = x;
            // Rows are scanned top down, so the first inked row fixes top and each later one moves
            // bottom.
            if (b.top < 0) b.top = y;
            b.bottom = y;
        }
    return b;
}

} // namespace qt
