// The picture road against another PCL XL writer: a photograph-like picture
// of 4000 x 3000 pixels as a colour JPEG, a gray JPEG and a colour PNG,
// printed by qovaprint and, when `gs` is installed, placed on an A4 page at
// 600 dpi by its colour (`pxlcolor`) or monochrome (`pxlmono`) PCL XL device
// from PostScript that decodes the same file (the JPEG through DCTDecode,
// the PNG's image data through FlateDecode with the PNG predictors). The two
// run in interleaved pairs, the order turned each round; each figure is the
// median of the rounds, with the least and the most: wall time and peak
// resident memory, and their ratios gs / qovaprint.
//
//   bench_tools_picture_vs_gs [--rounds N] [--size WxH] [--gs PATH] [--keep DIR]
//
// qovaprint is the one beside this program; the pictures, the system root
// and the jobs are made in a temporary folder (or DIR, kept), so it runs
// from any folder.
#include "bench_runs.h"
#include "sample_pictures.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

namespace fs = std::filesystem;

namespace {

using benchrun::median;
using benchrun::Run;

using Bytes = std::vector<uint8_t>;

// A photograph-like picture: broad shaded shapes with fine texture and
// noise over them, so that it compresses as a photograph does rather than
// as a chart. RGB, or gray, top row first.
Bytes photograph(int width, int height, bool gray) {
    const int n = gray ? 1 : 3;
    Bytes px((size_t)width * height * n);
    uint32_t seed = 12345;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (int)(seed >> 28) - 8; // -8..7
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = (double)x / width, v = (double)y / height;
            const double d = std::hypot(u - 0.5, v - 0.45);
            const double texture = 20 * std::sin(x * 0.07) * std::sin(y * 0.05);
            double rgb[3] = {200 * (1 - v) + 40 * u, 120 + 90 * std::sin(6 * u + 3 * v),
                             60 + 150 * v * (d < 0.3 ? 1.0 : 0.4)};
            uint8_t* p = px.data() + ((size_t)y * width + x) * n;
            if (gray) {
                const double l = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
                p[0] = (uint8_t)std::clamp<int>((int)(l + texture) + noise(), 0, 255);
            } else {
                for (int c = 0; c < 3; ++c)
                    p[c] = (uint8_t)std::clamp<int>((int)(rgb[c] + texture) + noise(), 0, 255);
            }
        }
    return px;
}

void put32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back((uint8_t)(v >> s));
}

void chunk(Bytes& png, const char* type, const Bytes& data) {
    put32(png, (uint32_t)data.size());
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    put32(png, (uint32_t)crc32(0, body.data(), (uInt)body.size()));
}

// An 8-bit RGB PNG, every row filtered by its left neighbour (Sub); its
// image data alone, the zlib stream, goes to `idat` for the PostScript.
Bytes pngOf(const Bytes& px, int width, int height, Bytes& idat) {
    const size_t stride = (size_t)width * 3;
    Bytes raw;
    raw.reserve((stride + 1) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = px.data() + stride * y;
        raw.push_back(1);
        for (size_t i = 0; i < stride; ++i)
            raw.push_back((uint8_t)(row[i] - (i >= 3 ? row[i - 3] : 0)));
    }
    uLongf size = compressBound((uLong)raw.size());
    idat.assign(size, 0);
    compress2(idat.data(), &size, raw.data(), (uLong)raw.size(), 6);
    idat.resize(size);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put32(ihdr, (uint32_t)width);
    put32(ihdr, (uint32_t)height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB
    chunk(png, "IHDR", ihdr);
    for (size_t at = 0; at < idat.size(); at += 1 << 20)
        chunk(png, "IDAT",
              Bytes(idat.begin() + (long)at,
                    idat.begin() + (long)std::min(idat.size(), at + (1 << 20))));
    chunk(png, "IEND", {});
    return png;
}

void writeFile(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}

// The picture as large as A4 less 1/6 inch margins lets it be, centred, its
// data read from `data` through `filter`.
void writePostScript(const std::string& path, const std::string& data, const std::string& filter,
                     int width, int height, bool gray) {
    const double areaW = 595 - 24, areaH = 842 - 24;
    const double s = std::min(areaW / width, areaH / height);
    const double w = width * s, h = height * s;
    std::ofstream out(path, std::ios::binary);
    out << "%!PS\n<< /PageSize [595 842] >> setpagedevice\n"
        << (gray ? "/DeviceGray" : "/DeviceRGB") << " setcolorspace\n"
        << 12 + (areaW - w) / 2 << " " << 12 + (areaH - h) / 2 << " translate\n"
        << w << " " << h << " scale\n"
        << "<< /ImageType 1 /Width " << width << " /Height " << height
        << " /BitsPerComponent 8 /Decode " << (gray ? "[0 1]" : "[0 1 0 1 0 1]")
        << " /ImageMatrix [" << width << " 0 0 " << -height << " 0 " << height << "]"
        << " /DataSource (" << data << ") (r) file " << filter << " >> image\nshowpage\n";
}

// Runs a program that writes `output`, made anew: it fails without it.
Run runProgram(const std::vector<std::string>& args, const std::string& output) {
    std::error_code ec;
    fs::remove(output, ec);
    Run r = benchrun::runQuiet(args);
    r.ok = r.ok && fs::file_size(output, ec) > 0 && !ec;
    return r;
}

std::string spread(const std::vector<double>& v, const char* format) {
    if (v.empty()) return "-";
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    auto text = [format](double x) {
        char b[32];
        std::snprintf(b, sizeof b, format, x);
        return std::string(b);
    };
    return text(median(v)) + " (" + text(*lo) + "-" + text(*hi) + ")";
}

std::string findGs(const std::string& given) {
    if (!given.empty()) return given;
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        std::string p = std::string(dir) + "/gs";
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

struct Case {
    const char* name;
    std::string picture, ps;
    const char* device;
};

} // namespace

int main(int argc, char** argv) {
    int rounds = 5, width = 4000, height = 3000;
    std::string gsGiven, keep;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--size" && i + 1 < argc &&
                 std::sscanf(argv[++i], "%dx%d", &width, &height) == 2 && width > 0 && height > 0)
            continue;
        else if (a == "--gs" && i + 1 < argc)
            gsGiven = argv[++i];
        else if (a == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--size WxH] [--gs PATH] [--keep DIR]\n",
                         argv[0]);
            return 2;
        }
    }
    const std::string qovaprint = benchrun::beside("qovaprint");
    if (qovaprint.empty()) return 1;
    const std::string gs = findGs(gsGiven);
    std::string dir = keep;
    if (dir.empty()) {
        char tmpl[] = "/tmp/qova-picture-vs-gs-XXXXXX";
        if (!mkdtemp(tmpl)) return 1;
        dir = tmpl;
    } else {
        fs::create_directories(dir);
    }
    const std::string root = dir + "/root";
    const std::string qJob = dir + "/qovaprint.prn", gJob = dir + "/gs.prn";

    std::vector<Case> cases;
    {
        const Bytes colour = photograph(width, height, false);
        Bytes idat;
        writeFile(dir + "/colour.jpg", qsample::encodeJpeg(colour, width, height, false));
        writeFile(dir + "/colour.png", pngOf(colour, width, height, idat));
        writeFile(dir + "/colour.idat", idat);
        const Bytes gray = photograph(width, height, true);
        writeFile(dir + "/gray.jpg", qsample::encodeJpeg(gray, width, height, true));
    }
    writePostScript(dir + "/colour-jpg.ps", dir + "/colour.jpg", "/DCTDecode filter", width, height,
                    false);
    writePostScript(dir + "/gray-jpg.ps", dir + "/gray.jpg", "/DCTDecode filter", width, height,
                    true);
    writePostScript(dir + "/colour-png.ps", dir + "/colour.idat",
                    "<< /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns " +
                        std::to_string(width) + " >> /FlateDecode filter",
                    width, height, false);
    cases.push_back({"JPEG", dir + "/colour.jpg", dir + "/colour-jpg.ps", "pxlcolor"});
    cases.push_back({"gray JPEG", dir + "/gray.jpg", dir + "/gray-jpg.ps", "pxlmono"});
    cases.push_back({"PNG", dir + "/colour.png", dir + "/colour-png.ps", "pxlcolor"});

    std::printf("%d x %d pixels, %d rounds; medians (least-most)\n", width, height, rounds);
    std::printf("%-10s %-10s %-22s %-22s\n", "picture", "writer", "wall s", "peak MiB");
    int status = 0;
    for (const Case& c : cases) {
        const std::vector<std::string> q = {qovaprint, "--root", root, "-o", qJob, c.picture};
        const std::vector<std::string> g = {gs,
                                            "-q",
                                            "-dNOPAUSE",
                                            "-dBATCH",
                                            "-dNOSAFER",
                                            "-sDEVICE=" + std::string(c.device),
                                            "-r600",
                                            "-sPAPERSIZE=a4",
                                            "-sOutputFile=" + gJob,
                                            c.ps};
        if (!runProgram(q, qJob).ok) { // installs the printer, outside the figures
            std::fprintf(stderr, "qovaprint failed on %s\n", c.picture.c_str());
            status = 1;
            break;
        }
        std::vector<double> qs, qm, gsS, gm, ratioT, ratioM;
        for (int r = 0; r < rounds; ++r) {
            Run rq, rg;
            for (int k = 0; k < 2; ++k) {
                if ((k == 0) == (r % 2 == 0))
                    rq = runProgram(q, qJob);
                else if (!gs.empty())
                    rg = runProgram(g, gJob);
            }
            if (!rq.ok) status = 1;
            qs.push_back(rq.seconds);
            qm.push_back(rq.peakMiB);
            if (rg.ok) {
                gsS.push_back(rg.seconds);
                gm.push_back(rg.peakMiB);
                ratioT.push_back(rg.seconds / rq.seconds);
                ratioM.push_back(rg.peakMiB / rq.peakMiB);
            }
        }
        std::printf("%-10s %-10s %-22s %-22s\n", c.name, "qovaprint", spread(qs, "%.3f").c_str(),
                    spread(qm, "%.1f").c_str());
        if (!gsS.empty()) {
            std::printf("%-10s %-10s %-22s %-22s\n", c.name, c.device, spread(gsS, "%.3f").c_str(),
                        spread(gm, "%.1f").c_str());
            std::printf("%-10s %-10s %-22s %-22s\n", c.name, "gs/qova",
                        spread(ratioT, "%.2f").c_str(), spread(ratioM, "%.2f").c_str());
        }
    }
    if (gs.empty()) std::printf("(gs is not installed: qovaprint's figures only)\n");
    if (keep.empty()) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    return status;
}
