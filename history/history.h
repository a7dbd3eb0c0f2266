// SPDX-License-Identifier: MIT
#pragma once
// What the monitor keeps of its polls: the ring of the last hour, the
// sources of the run, and the observers told of each sample as it comes
// (the log, the textfile, a history window). Everything here runs on the
// window's thread, inside the poll's own handling: no thread, no timer.

#include <cstddef>
#include <functional>
#include <vector>

#include "history/ring.h"
#include "history/sample.h"

namespace kelvane::history {

using Observer = std::function<void(const Sample& sample, const Sources& sources)>;

class History {
public:
    explicit History(std::size_t capacity = kHourOfTicks) : ring_(capacity) {}

    void SetSources(Sources sources) { sources_ = std::move(sources); }
    const Sources& SourcesOfRun() const { return sources_; }

    // Keeps the sample, then tells every observer, in the order added.
    void Record(const Sample& sample);
    const Ring& Samples() const { return ring_; }

    // Returns a key for RemoveObserver. An observer may be added or removed
    // from within another's call; it takes effect from the next sample.
    int AddObserver(Observer observer);
    void RemoveObserver(int key);

private:
    struct Entry {
        int key;
        Observer observer;
    };
    Ring ring_;
    Sources sources_;
    std::vector<Entry> observers_;
    int nextKey_ = 1;
};

}  // namespace kelvane::history
