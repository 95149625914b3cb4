// A log of misses kept for tests: every miss is counted, the first 4096 are
// kept in order. Shared by kernel32's resource misses and user32's GetDlgItem
// misses; each keeps its own log. Entries sit in a deque, so that what a
// reader is handed from one stays where it is as later misses are added.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace standin {

template <class Entry> class MissLog {
  public:
    static constexpr size_t kKept = 4096;

    void note(Entry e) {
        std::lock_guard<std::mutex> hold(lock_);
        ++count_;
        if (entries_.size() < kKept) entries_.push_back(std::move(e));
    }
    void reset() {
        std::lock_guard<std::mutex> hold(lock_);
        entries_.clear();
        count_ = 0;
    }
    size_t count() {
        std::lock_guard<std::mutex> hold(lock_);
        return count_;
    }
    // Calls `read` with the entry kept at `index`; false past the last one.
    template <class Read> bool read(size_t index, Read&& read) {
        std::lock_guard<std::mutex> hold(lock_);
        if (index >= entries_.size()) return false;
        read(entries_[index]);
        return true;
    }

  private:
    std::mutex lock_;
    std::deque<Entry> entries_;
    size_t count_ = 0;
};

} // namespace standin
