// SPDX-License-Identifier: MIT
#pragma once
// The history as a table, newest poll first, for the keyboard and screen
// readers: time, each reading (or "no answer"), each limit.

#include <QAbstractTableModel>

#include "history/ring.h"

namespace kelvane::desktop {

class HistoryTableModel : public QAbstractTableModel {
public:
    explicit HistoryTableModel(const history::Ring& ring, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The ring has taken one more sample: the newest row goes in at the
    // top, and the oldest leaves the bottom once the ring is full.
    void SampleAdded();
    // The ring's contents anew (the window showing again).
    void Reset();

private:
    const history::Ring& ring_;
    int rows_ = 0;
};

}  // namespace kelvane::desktop
