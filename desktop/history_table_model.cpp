// SPDX-License-Identifier: MIT
#include "desktop/history_table_model.h"

#include <QDateTime>

namespace kelvane::desktop {
namespace {

// The columns from left to right; the titles in headerData follow the same order. kColumns stays
// last, as it is their count.
enum Column { kTime, kSystem, kSystemLimit, kCpu, kCpuLimit, kColumns };

QString Reading(const history::Reading& reading) {
    if (!reading.celsius) return QStringLiteral("no answer");
    const QString text = QStringLiteral("%1 °C").arg(*reading.celsius);
    return reading.over ? text + QStringLiteral(", above the limit") : text;
}

QString Limit(const history::Reading& reading) {
    return reading.limit ? QStringLiteral("%1 °C").arg(*reading.limit) : QStringLiteral("none");
}

}  // namespace

// Keeps a reference to the ring, which must outlive the model. rows_ is the row count the views
// have been told of, which can lag behind the ring's size until SampleAdded or Reset.
HistoryTableModel::HistoryTableModel(const history::Ring& ring, QObject* parent)
    : QAbstractTableModel(parent), ring_(ring), rows_(static_cast<int>(ring.Size())) {}

int HistoryTableModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : rows_;
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) {
        return {};
    }
    // The ring runs from oldest to newest, the rows the other way: with 1200 samples, row 0 reads
    // index 1199 and row 1199 index 0.
    const std::size_t newestFirst = ring_.Size() - 1 - static_cast<std::size_t>(index.row());
    const history::Sample& sample = ring_[newestFirst];
    switch (index.column()) {
        case kTime: {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                sample.time.time_since_epoch());
            return QDateTime::fromMSecsSinceEpoch(ms.count()).toString(QStringLiteral("HH:mm:ss"));
        }
        case kSystem:
            return Reading(sample.system);
        case kSystemLimit:
            return Limit(sample.system);
        case kCpu:
            return Reading(sample.cpu);
        case kCpuLimit:
            return Limit(sample.cpu);
        default:
            return {};
    }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const titles[kColumns] = {"Time", "SYS temperature", "SYS limit",
                                                 "CPU temperature", "CPU limit"};
    return section >= 0 && section < kColumns ? QString::fromUtf8(titles[section]) : QVariant();
}

// Call once for each sample, after the ring has taken it. A size equal to rows_ is taken to mean
// that the oldest sample was pushed out: with 1200 held and 1200 rows, row 1199 goes, then a new
// row 0 comes in. While the ring still fills, say 5 held and 4 rows, only the insertion runs.
void HistoryTableModel::SampleAdded() {
    const int held = static_cast<int>(ring_.Size());
    if (held == rows_ && rows_ > 0) {
        beginRemoveRows({}, rows_ - 1, rows_ - 1);
        --rows_;
        endRemoveRows();
    }
    if (held > rows_) {
        beginInsertRows({}, 0, held - rows_ - 1);
        rows_ = held;
        endInsertRows();
    }
}

// Catches up however many samples came without a SampleAdded call; views drop what they knew of
// the rows and read them again.
void HistoryTableModel::Reset() {
    beginResetModel();
    rows_ = static_cast<int>(ring_.Size());
    endResetModel();
}

}  // namespace kelvane::desktop
