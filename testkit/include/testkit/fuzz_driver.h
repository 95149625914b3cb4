// The bounded driver of the fuzz targets: without libFuzzer, a target's main
// feeds its entry point the seeds and then a fixed number of mutations of
// them from a fixed seed, so that a failure found by ctest repeats.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// A fresh directory of the process for the files a target writes, removed
// when the process ends.
inline const std::filesystem::path& scratchDir() {
    struct Dir {
        std::filesystem::path path;
        Dir() {
            std::string t = (std::filesystem::temp_directory_path() / "qova_fuzz_XXXXXX").string();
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

// main(argc, argv) of a target: [RUNS [SEED]], the seeds, then RUNS mutations.
inline int run(int argc, char** argv, const std::vector<Bytes>& corpus) {
    const unsigned long runs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
    const unsigned seed = argc > 2 ? (unsigned)std::strtoul(argv[2], nullptr, 10) : 1;
    if (corpus.empty()) {
        std::fprintf(stderr, "no seeds\n");
        return 1;
    }
    std::mt19937 rng(seed);
    for (const Bytes& s : corpus)
        LLVMFuzzerTestOneInput(s.data(), s.size());
    for (unsigned long i = 0; i < runs; ++i) {
        Bytes in = mutate(corpus[i % corpus.size()], rng);
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    std::printf("%zu seeds and %lu mutations from seed %u\n", corpus.size(), runs, seed);
    return 0;
}

} // namespace fuzz
