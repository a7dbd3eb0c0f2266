// SPDX-License-Identifier: MIT
#pragma once
// The board's record of the host's traffic, for the panel's bus view and
// tests: the last 64 transactions the host started, oldest first, and a
// listener told of each as it happens.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "hw/piix4/smbus_transfer.h"

namespace kelvane::sim::board {

using hw::piix4::Transaction;

class TransactionLog final : public hw::piix4::TransactionObserver {
public:
    static constexpr std::size_t kLength = 64;
    using Listener = std::function<void(const Transaction&)>;

    // By the time the listener hears a transaction, it is in the log.
    void Started(const Transaction& transaction) override;

    const std::vector<Transaction>& Recent() const { return recent_; }
    void SetListener(Listener listener) { listener_ = std::move(listener); }

private:
    std::vector<Transaction> recent_;
    Listener listener_;
};

}  // namespace kelvane::sim::board
