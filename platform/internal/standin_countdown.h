// Failure injection shared by the stand-in's allocators: after a given number
// of further successes, every attempt fails until the countdown is reset.
#pragma once

#include <atomic>

class StandinCountdown {
  public:
    void set(long successes) { left_.store(successes); }
    // True when this attempt is to fail.
    bool fire() {
        long n = left_.load();
        while (n >= 0) {
            if (n == 0) return true;
            if (left_.compare_exchange_weak(n, n - 1)) return false;
        }
        return false;
    }

  private:
    std::atomic<long> left_{-1};
};
