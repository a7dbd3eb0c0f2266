// SPDX-License-Identifier: MIT
#include "sim/board/transaction_log.h"

namespace kelvane::sim::board {

void TransactionLog::Started(const Transaction& transaction) {
    recent_.push_back(transaction);
    // A 65th entry drops the one at the front, so 64 remain and the order holds.
    if (recent_.size() > kLength) recent_.erase(recent_.begin());
    if (listener_) listener_(transaction);
}

}  // namespace kelvane::sim::board
