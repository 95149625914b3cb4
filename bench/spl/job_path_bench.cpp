// Throughput of the path every printed page takes: a renderer stream of many
// pages with RGB images, spooled on a printer installed in a fresh system
// root, printed through the spool side to a port file in that root. One run
// prints, side by side, the MB/s of
//   (a) the stream written to the port in 4 KiB pieces with nothing between,
//   (b) pass-through ("UmThroughMode" 1),
//   (c) full processing with job recording off,
//   (d) full processing with the printer's default settings,
// each the best of a few rounds of the printing alone (EndDocPrinter), and
// the ratios b/a, c/b and d/b.
//
//   bench_spl_job_path [PAGES] [ROUNDS] [WHICH]
//
// WHICH (default "abcd") picks the measurements, for a profiler's run; with
// QOVA_BENCH_KEEP_ROOT set the system root stays behind, so that a profiler
// still finds the driver's libraries in it afterwards.
#include "driver_install.h"
#include "ui_module.h"
#include "testkit/xl_stream.h"

#include "common/ddm_field.h"
#include "common/ddmid.h"
#include "common/devmode.h"
#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "standin/winspool.h"
#include "win/advapi32.h"
#include "win/spooljob.h"
#include "win/user32.h"
#include "win/winspool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr char16_t kPrinter[] = u"Bench Printer";
constexpr char16_t kPort[] = u"C:\\WINDOWS\\Temp\\bench.prn";
const std::u16string kSpoolSide = u"libqovaspl.so";

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_spl_job_path: %s (error %u)\n", what.c_str(),
                 (unsigned)GetLastError());
    std::exit(1);
}

struct Printer {
    HANDLE h = nullptr;
    explicit Printer(ACCESS_MASK access = PRINTER_ACCESS_USE) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        std::u16string name = kPrinter;
        if (!OpenPrinterW(name.data(), &h, &defaults)) fail("cannot open the printer");
    }
    ~Printer() { ClosePrinter(h); }
};

void setData(const char16_t* value, DWORD type, const void* bytes, DWORD size) {
    Printer admin(PRINTER_ALL_ACCESS);
    if (SetPrinterDataW(admin.h, (LPWSTR)value, type, (LPBYTE)bytes, size) != ERROR_SUCCESS)
        fail("cannot set the printer data");
}

// The printer installed as qovaprint installs it; the user interface stays
// loaded for the document properties.
std::unique_ptr<qinst::UiModule> install(const std::string& buildDir, const std::string& root) {
    qinst::DriverFiles files;
    std::string error;
    if (!qinst::installDriverFiles(buildDir, root, files, error) ||
        !qinst::addPrinter(kPrinter, u"Qova XL Driver", u"LPT1:", files, error))
        fail(error);
    Printer p;
    DWORD needed = 0;
    GetPrinterDriverW(p.h, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    if (!needed || !GetPrinterDriverW(p.h, nullptr, 2, buf.data(), needed, &needed))
        fail("the printer names no driver files");
    // What is measured is the printing of a whole spooled job: the printer
    // prints only complete jobs, so that none of it runs while spooling.
    HKEY key = nullptr;
    const std::u16string path =
        std::u16string(u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\") + kPrinter;
    const DWORD attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST;
    if (Standin_RegOpenKeySystem(HKEY_LOCAL_MACHINE, (LPCWSTR)path.c_str(), FALSE, &key) !=
            ERROR_SUCCESS ||
        RegSetValueExW(key, u"Attributes", 0, REG_DWORD, (const BYTE*)&attributes,
                       sizeof attributes) != ERROR_SUCCESS)
        fail("cannot set the printer's attributes");
    RegCloseKey(key);
    auto ui = std::make_unique<qinst::UiModule>(((DRIVER_INFO_2W*)buf.data())->pConfigFile);
    if (!ui->ready() || !qinst::initialisePrinter(*ui, kPrinter, error))
        fail("cannot initialise the printer: " + error);
    return ui;
}

VrmDevmode defaultDevmode(const qinst::UiModule& ui) {
    Printer p;
    std::u16string name = kPrinter;
    VrmDevmode dm{};
    if (ui.DrvDocumentProperties(nullptr, p.h, name.data(), (DEVMODEW*)&dm, nullptr,
                                 DM_OUT_BUFFER) != IDOK)
        fail("no default DEVMODE");
    return dm;
}

DWORD setting(VrmDevmode& dm, DDMID id) {
    PrinterDataBlock pd{};
    WORD type = 0;
    DWORD size = 0, v = 0;
    ddm_GetValue(id, &dm, &pd, &type, &size, &v);
    return size == 2 ? (v & 0xFFFF) : v;
}

void setSetting(VrmDevmode& dm, DDMID id, DWORD value) {
    PrinterDataBlock pd{};
    WORD type = 0;
    DWORD size = 0, old = 0;
    ddm_GetValue(id, &dm, &pd, &type, &size, &old);
    if (ddm_SetValue(id, &dm, &pd, type, size, &value) != DDM_OK) fail("cannot set a setting");
}

// A renderer's job: the DEVMODE and the document name, then pages of many
// small operators (colours and rectangles) and RGB image bands.
Bytes rendererStream(const VrmDevmode& dm, int pages) {
    constexpr uint16_t kW = 256, kH = 84; // rows of 768 bytes: no padding
    xlb::Stream s;
    const auto* d = reinterpret_cast<const uint8_t*>(&dm);
    s.cmd(0, Bytes(d, d + sizeof dm)).cmd(1, {'B', 0, 'e', 0, 'n', 0, 'c', 0, 'h', 0});
    s.beginSession().openDataSource();
    Bytes band(size_t(kW) * kH * 3);
    unsigned seed = 1;
    for (int page = 0; page < pages; ++page) {
        s.cmd32(15, 0).beginPage().cmd(14);
        for (int group = 0; group < 4; ++group) {
            // Every colour comes with its SetColorSpace, as the renderer
            // writes them.
            for (int i = 0; i < 100; ++i) {
                const int16_t x = int16_t(100 + 40 * i), y = int16_t(200 + 1000 * group);
                s.colorSpace(2, 1).rgbBrush(uint8_t(i * 3), uint8_t(page), uint8_t(group * 60));
                s.rectangle(x, y, int16_t(x + 30), int16_t(y + 30 + i));
            }
            // A photograph-like band: smooth gradients with grain.
            for (size_t p = 0; p < band.size(); p += 3) {
                seed = seed * 1103515245 + 12345;
                const int grain = int(seed >> 29) - 4;
                const int x = int(p / 3 % kW), y = int(p / 3 / kW);
                band[p] = uint8_t(std::clamp(x + grain, 0, 255));
                band[p + 1] = uint8_t(std::clamp(y * 3 + page + grain, 0, 255));
                band[p + 2] = uint8_t(std::clamp(255 - x / 2 + grain, 0, 255));
            }
            s.colorSpace(2, 2).image(kW, kH, band);
        }
        s.endPage();
    }
    s.closeDataSource().endSession();
    return s.b;
}

struct Run {
    double seconds;
    ULONGLONG portBytes;
};

// Spools the stream in one write and times the printing.
Run printOnce(const Bytes& stream, const std::string& portFile) {
    // Every print writes a new port file: truncating the one before, tens
    // of megabytes still in the page cache, would fall into the timing of
    // every print but the first.
    fs::remove(portFile);
    Printer p;
    DOC_INFO_1W info{(LPWSTR)u"Bench", nullptr, nullptr};
    DWORD job = StartDocPrinterW(p.h, 1, (LPBYTE)&info);
    DWORD w = 0;
    if (!job || !WritePrinter(p.h, const_cast<uint8_t*>(stream.data()), (DWORD)stream.size(), &w) ||
        w != stream.size())
        fail("cannot spool the stream");
    auto t0 = std::chrono::steady_clock::now();
    if (!EndDocPrinter(p.h)) fail("EndDocPrinter");
    auto t1 = std::chrono::steady_clock::now();
    STANDIN_JOB_RESULT r{};
    if (!Standin_GetJobResult(job, &r) || r.Error || r.PortBytes != fs::file_size(portFile))
        fail("the job failed (job error " + std::to_string(r.Error) + ", driver " +
             std::to_string(r.UserModeDriver) + ", " + std::to_string(r.PortBytes) +
             " bytes at the port)");
    SetJobW(p.h, job, 0, nullptr, JOB_CONTROL_DELETE);
    return {std::chrono::duration<double>(t1 - t0).count(), r.PortBytes};
}

Bytes readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 205;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string which = argc > 3 ? argv[3] : "abcd";
    const std::string buildDir = fs::canonical("/proc/self/exe").parent_path().parent_path();
    char tmpl[] = "/tmp/qova-jobbench-XXXXXX";
    if (!mkdtemp(tmpl)) fail("cannot make the system root");
    const std::string root = tmpl;
    Standin_SetSystemRoot(root.c_str());
    fs::create_directories(root + "/temp");
    const std::string portFile = root + "/temp/bench.prn";

    auto ui = install(buildDir, root);
    STANDIN_PORT_SINK sink{STANDIN_PORT_FILE, kPort};
    if (!Standin_SetPortSink(kPrinter, &sink)) fail("cannot set the port");

    VrmDevmode defaults = defaultDevmode(*ui);
    VrmDevmode unrecorded = defaults;
    setSetting(unrecorded, DDMID_PRIVATE_COLLATE, 0);
    setSetting(unrecorded, DDMID_LAYOUT, 0);
    setSetting(unrecorded, DDMID_OUTPUT_BIN, 0);
    const Bytes plain = rendererStream(unrecorded, pages);
    const Bytes stream = rendererStream(defaults, pages);
    const double mb = double(stream.size()) / 1e6;
    std::printf("stream: %d pages, %.1f MB; port %s; best of %d\n", pages, mb, portFile.c_str(),
                runs);
    std::printf("default settings: collate %u, layout %u, output bin %u\n",
                (unsigned)setting(defaults, DDMID_PRIVATE_COLLATE),
                (unsigned)setting(defaults, DDMID_LAYOUT),
                (unsigned)setting(defaults, DDMID_OUTPUT_BIN));

    // The spool side's printer-data values for each measurement.
    auto driver = [&](bool on) {
        if (on)
            setData(u"SPLUserModePrinterDriver", REG_SZ, kSpoolSide.data(),
                    DWORD(kSpoolSide.size() * 2));
        else
            setData(u"SPLUserModePrinterDriver", REG_SZ, u"", 2);
    };
    auto throughMode = [&](DWORD mode) {
        setData(u"UmThroughMode", REG_DWORD, &mode, sizeof mode);
    };
    struct Measure {
        char letter;
        const char* what;
        const Bytes* stream;
        std::function<void()> setup;
        Run best{1e30, 0};
        double mbs = 0;
    };
    std::vector<Measure> all = {
        // No user-mode driver: the spooled bytes go to the port as they are.
        {'a', "(a) port sink, 4 KiB pieces", &stream,
         [&] {
             driver(false);
             Standin_SetDespoolChunk(kPrinter, 4096);
         }},
        {'b', "(b) pass-through (UmThroughMode 1)", &stream,
         [&] {
             driver(true);
             Standin_SetDespoolChunk(kPrinter, 65536);
             throughMode(1);
         }},
        {'c', "(c) full processing, recording off", &plain, [&] { throughMode(0); }},
        {'d', "(d) full processing, default settings", &stream, [&] { throughMode(0); }},
    };
    std::vector<Measure*> chosen;
    for (Measure& m : all)
        if (which.find(m.letter) != std::string::npos) chosen.push_back(&m);
    // Rounds of every measurement in turn, so that each sees the machine's
    // moods alike; the best run of each counts.
    for (int round = 0; round < runs; ++round) {
        for (Measure* m : chosen) {
            m->setup();
            Run r = printOnce(*m->stream, portFile);
            if (r.seconds < m->best.seconds) m->best = r;
            // Pass-through keeps the stream whole between its header and the UEL.
            if (m->letter == 'b' && round == 0) {
                const Bytes out = readFile(portFile);
                if (out.size() != stream.size() + 70 + 9 ||
                    !std::equal(stream.begin(), stream.end(), out.begin() + 70))
                    fail("pass-through changed the stream");
            }
        }
    }
    std::printf("%-44s %10s %12s\n", "", "MB/s", "port bytes");
    double rate[4] = {0, 0, 0, 0};
    for (Measure* m : chosen) {
        m->mbs = double(m->stream->size()) / 1e6 / m->best.seconds;
        rate[m->letter - 'a'] = m->mbs;
        std::printf("%-44s %10.1f %12llu\n", m->what, m->mbs,
                    (unsigned long long)m->best.portBytes);
    }
    if (rate[0] && rate[1]) std::printf("b/a %.2f   ", rate[1] / rate[0]);
    if (rate[1] && rate[2]) std::printf("c/b %.2f   ", rate[2] / rate[1]);
    if (rate[1] && rate[3]) std::printf("d/b %.2f", rate[3] / rate[1]);
    std::printf("\n");

    ui.reset();
    Standin_SetSystemRoot(nullptr);
    if (!getenv("QOVA_BENCH_KEEP_ROOT")) fs::remove_all(root);
    return 0;
}
