// SPDX-License-Identifier: MIT
#include "history/history.h"

#include <algorithm>

namespace kelvane::history {

void History::Record(const Sample& sample) {
    ring_.Push(sample);
    // A copy: an observer may add or remove observers as it runs.
    const std::vector<Entry> observers = observers_;
    for (const Entry& entry : observers) entry.observer(sample, sources_);
}

int History::AddObserver(Observer observer) {
    observers_.push_back({nextKey_, std::move(observer)});
    return nextKey_++;
}

void History::RemoveObserver(int key) {
    std::erase_if(observers_, [key](const Entry& entry) { return entry.key == key; });
}

}  // namespace kelvane::history
