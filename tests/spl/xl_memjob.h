// The spool side's stream processing without a job: the job's Parser runs in
// the calling thread over a stream handed over in buffers, into memory. The
// context's fixed part (printer data, names, mode) is read once a program
// from the shared machine's printer; everything a job changes is made afresh
// for each stream, so a stream's bytes out depend on the stream alone.
#pragma once

#include "spl/xlcom.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace xlt {

// Runs `stream` through Parser in buffers of `chunk` bytes (0: one buffer)
// and returns the bytes it wrote. `settings` may set the context's devmode
// copy and printer data before the parser starts.
std::vector<uint8_t> runInMemory(const std::vector<uint8_t>& stream, size_t chunk,
                                 const std::function<void(XlComContext*)>& settings = {});

// Runs the stream a second time and aborts, saying where, unless it gives
// `first` again: nothing of one run may leak into the next, so that a
// finding replays.
void expectSameAgain(const std::vector<uint8_t>& first, const std::vector<uint8_t>& stream,
                     size_t chunk, const std::function<void(XlComContext*)>& settings = {});

// FNV-1a of the input: the fuzz targets send the inputs whose hash is 0
// modulo 32 through a real job as well.
inline uint32_t inputHash(const uint8_t* data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

} // namespace xlt
