// The bounded driver of the fuzz targets: without libFuzzer, a target's main
// feeds its entry point the seeds and then a fixed number of mutations of
// them from a fixed seed, so that a failure found by ctest repeats. An input
// that ends the process (a sanitizer report, an abort, a crash) is named by
// its number and written out, for the libFuzzer build to replay.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Present when a sanitizer runtime is linked in.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// Where the scratch directories go: $TMPDIR when it is set, otherwise a
// memory file system where there is one. Targets write a file for every
// input, and the registry syncs each save, which on a disk costs far more
// than the rest of the run.
inline std::filesystem::path scratchParent() {
    const char* tmp = std::getenv("TMPDIR");
    std::error_code ec;
    if ((!tmp || !*tmp) && std::filesystem::is_directory("/dev/shm", ec) &&
        ::access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// A fresh directory of the process for the files a target writes, removed
// when the process ends.
inline const std::filesystem::path& scratchDir() {
    struct Dir {
        std::filesystem::path path;
        Dir() {
            std::string t = (scratchParent() / "qova_fuzz_XXXXXX").string();
            if (!::mkdtemp(t.data())) std::abort();
            path = t;
        }
        ~Dir() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Dir dir;
    return dir.path;
}

// Where the checkout and the build are for a run outside ctest, whose
// environment names neither: the places qova_fuzz compiled in, unless the
// environment says otherwise.
inline void useCompiledLocations() {
#if defined(QOVA_SOURCE_DIR_DEFAULT) && defined(QOVA_BUILD_DIR_DEFAULT)
    ::setenv("QOVA_SOURCE_DIR", QOVA_SOURCE_DIR_DEFAULT, 0);
    ::setenv("QOVA_BUILD_DIR", QOVA_BUILD_DIR_DEFAULT, 0);
#endif
}

// The threads of the process, from /proc/self/status; 0 where it cannot
// be read.
inline int threadCount() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    return 0;
}

// Waits (a second at most) until the process has no more than `count`
// threads. A thread whose handle is signalled is still ending (its
// thread-local objects going, its last reference to the handle's state with
// them); the leak check libFuzzer makes after an input would take what it
// holds for lost, and the next input would run beside it.
inline void awaitThreads(int count) {
    for (int i = 0; i < 20000 && threadCount() > count; ++i)
        ::usleep(50);
}

// A few random edits: bit flips, bytes set, truncation, insertion, a length
// field set to something large, deletion.
inline Bytes mutate(Bytes b, std::mt19937& rng) {
    auto pick = [&](size_t n) {
        return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0;
    };
    int rounds = 1 + (int)pick(4);
    for (int r = 0; r < rounds && !b.empty(); ++r) {
        switch (pick(6)) {
        case 0:
            b[pick(b.size())] ^= uint8_t(1u << pick(8));
            break;
        case 1:
            b[pick(b.size())] = uint8_t(pick(256));
            break;
        case 2:
            b.resize(pick(b.size() + 1));
            break;
        case 3:
            b.insert(b.begin() + pick(b.size() + 1), uint8_t(pick(256)));
            break;
        case 4: {
            size_t at = pick(b.size());
            for (size_t i = at; i < at + 4 && i < b.size(); ++i)
                b[i] = 0xFF;
            break;
        }
        default:
            b.erase(b.begin() + pick(b.size()));
            break;
        }
    }
    return b;
}

namespace detail {

// The input being run, for the report of a failure; only what a signal
// handler may touch.
struct Current {
    const uint8_t* data = nullptr;
    size_t size = 0;
    unsigned long number = 0; // from 1, the seeds first
    bool running = false;
    char file[1024] = {};
};

inline Current& current() {
    static Current c;
    return c;
}

inline void put(const char* s) {
    ssize_t ignored = ::write(2, s, std::strlen(s));
    (void)ignored;
}

inline void putNumber(unsigned long v) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    char out[24];
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    out[n] = 0;
    put(out);
}

// Says which input ended the run and writes it out.
inline void report() {
    Current& c = current();
    if (!c.running) return;
    c.running = false;
    put("fuzz: input ");
    putNumber(c.number);
    put(" failed; written to ");
    put(c.file);
    put("\n");
    int fd = ::open(c.file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    for (size_t done = 0; done < c.size;) {
        ssize_t n = ::write(fd, c.data + done, c.size - done);
        if (n <= 0) break;
        done += (size_t)n;
    }
    ::close(fd);
}

inline void onSignal(int sig) {
    report();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A sanitizer reports its own errors and then calls back; without one, the
// crash signals are caught here. An abort is caught either way.
inline void catchFailures(const char* argv0) {
    std::string name = std::filesystem::path(argv0).filename().string() + "-failure.bin";
    std::snprintf(current().file, sizeof current().file, "%s",
                  (std::filesystem::current_path() / name).c_str());
    std::signal(SIGABRT, onSignal);
    if (__sanitizer_set_death_callback) {
        __sanitizer_set_death_callback(report);
        return;
    }
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(sig, onSignal);
}

inline void runOne(const Bytes& in) {
    Current& c = current();
    c.data = in.data();
    c.size = in.size();
    ++c.number;
    c.running = true;
    LLVMFuzzerTestOneInput(in.data(), in.size());
    c.running = false;
}

} // namespace detail

// How many inputs the run has fed the entry point so far.
inline unsigned long inputsRun() {
    return detail::current().number;
}

// main(argc, argv) of a target: [RUNS [SEED]], the seeds, then RUNS
// mutations, each put through `fixup` when there is one (a format's
// checksums put right, as the target's libFuzzer mutator does); or --seeds
// DIR, which writes the seeds into DIR as the starting corpus of a libFuzzer
// run.
inline int run(int argc, char** argv, const std::vector<Bytes>& corpus,
               const std::function<void(Bytes&)>& fixup = {}) {
    if (corpus.empty()) {
        std::fprintf(stderr, "no seeds\n");
        return 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "--seeds") == 0) {
        if (argc < 3) {
            std::fprintf(stderr, "usage: %s --seeds DIR\n", argv[0]);
            return 2;
        }
        std::error_code ec;
        std::filesystem::create_directories(argv[2], ec);
        for (size_t i = 0; i < corpus.size(); ++i) {
            std::filesystem::path p =
                std::filesystem::path(argv[2]) / ("seed-" + std::to_string(i + 1));
            std::ofstream out(p, std::ios::binary | std::ios::trunc);
            out.write((const char*)corpus[i].data(), (std::streamsize)corpus[i].size());
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", p.c_str());
                return 1;
            }
        }
        std::printf("%zu seeds written to %s\n", corpus.size(), argv[2]);
        return 0;
    }
    const unsigned long runs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
    const unsigned seed = argc > 2 ? (unsigned)std::strtoul(argv[2], nullptr, 10) : 1;
    detail::catchFailures(argv[0]);
    std::mt19937 rng(seed);
    for (const Bytes& s : corpus)
        detail::runOne(s);
    for (unsigned long i = 0; i < runs; ++i) {
        Bytes in = mutate(corpus[i % corpus.size()], rng);
        if (fixup) fixup(in);
        detail::runOne(in);
    }
    std::printf("%zu seeds and %lu mutations from seed %u\n", corpus.size(), runs, seed);
    return 0;
}

} // namespace fuzz
