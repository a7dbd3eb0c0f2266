// SPDX-License-Identifier: MIT
#include "sim/panel/bus_view.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStringList>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace kelvane::sim::panel {
namespace {

using board::Protocol;
using board::Transaction;

// The enumerators index the header labels, the table of widest texts and each row's cells. A new
// column goes before kColumns and needs its entry at the same position in both lists.
enum BusColumn { kAddress, kCommand, kProtocol, kReply, kData, kStatus, kColumns };
constexpr int kRowsInView = 7;  // enough to see a tick's pattern

QString Hex(std::uint8_t byte) {
    // The prefix is added apart from the digits so that its x stays lower case: 10 becomes "a",
    // then "A", then "0A", and reads 0x0A.
    return QStringLiteral("0x") + QString::number(byte, 16).toUpper().rightJustified(2, '0');
}

QString ProtocolName(Protocol protocol) {
    switch (protocol) {
        case Protocol::kQuick:
            return QStringLiteral("quick");
        case Protocol::kByte:
            return QStringLiteral("byte");
        case Protocol::kByteData:
            return QStringLiteral("byte data");
        case Protocol::kWordData:
            return QStringLiteral("word data");
        case Protocol::kBlock:
            return QStringLiteral("block");
        case Protocol::kUnknown:
            break;
    }
    return QStringLiteral("unknown");
}

// What the data registers say about this transfer: nothing for a quick
// command, both bytes for a word, data 0 otherwise.
QString DataText(const Transaction& t) {
    switch (t.protocol) {
        case Protocol::kQuick:
        // An unknown protocol does not say which data registers count, so it shows a dash as well.
        case Protocol::kUnknown:
            return QStringLiteral("-");
        case Protocol::kWordData:
            return Hex(t.data0) + ' ' + Hex(t.data1);
        default:
            return Hex(t.data0);
    }
}

// Each bit is tested by itself, so kInterrupt with kDeviceError reads "INTR DEV_ERR". Other bits
// are dropped: a dash means none of these four, not that the byte was zero.
QString StatusText(std::uint8_t bits) {
    using namespace board;
    QStringList names;
    if (bits & kInterrupt) names << QStringLiteral("INTR");
    if (bits & kDeviceError) names << QStringLiteral("DEV_ERR");
    if (bits & kBusError) names << QStringLiteral("BUS_ERR");
    if (bits & kFailed) names << QStringLiteral("FAILED");
    return names.isEmpty() ? QStringLiteral("-") : names.join(' ');
}

}  // namespace

BusView::BusView() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral("Bus"));
    auto* inside = new QVBoxLayout(group);
    layout->addWidget(group, 1);
    portAccesses_ = new QLabel;
    portAccesses_->setObjectName(QStringLiteral("portAccesses"));
    layout->addWidget(portAccesses_);

    rows_ = new QTreeWidget;
    rows_->setObjectName(QStringLiteral("bus"));
    rows_->setRootIsDecorated(false);
    rows_->setUniformRowHeights(true);
    rows_->setSelectionMode(QAbstractItemView::NoSelection);
    rows_->setFocusPolicy(Qt::NoFocus);
    rows_->setHeaderLabels({QStringLiteral("Address"), QStringLiteral("Cmd"),
                            QStringLiteral("Protocol"), QStringLiteral("Reply"),
                            QStringLiteral("Data"), QStringLiteral("Latched")});
    // Set before the metrics below are taken, since the column widths are computed from this font.
    rows_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Widths from the widest text each column shows, once, rather than
    // measuring the rows on every refresh.
    const QFontMetrics metrics(rows_->font());
    // (The font is fixed: any two hex digits are as wide as the address's.)
    const char* widest[kColumns] = {"0xFF read", "0x27", "word data", "NACK", "0x00 0x00", "INTR"};
    const QFontMetrics headerMetrics = rows_->header()->fontMetrics();
    const int padding = metrics.horizontalAdvance(QLatin1Char(' ')) + 8;
    for (int column = 0; column < kColumns; ++column) {
        const int header = headerMetrics.horizontalAdvance(rows_->headerItem()->text(column));
        const int text = metrics.horizontalAdvance(QLatin1String(widest[column]));
        const int width = std::max(header, text) + padding;
        rows_->setColumnWidth(column, width);
        // Summed here because the last column's real width changes once it stretches; sizeHint()
        // needs the widths as first set.
        columnsWidth_ += width;
    }
    // The last column takes the spare width, which gives room to several latched bits where its
    // own width allows for INTR alone.
    rows_->header()->setStretchLastSection(true);
    rows_->setMinimumHeight(rows_->header()->sizeHint().height() + metrics.height() * kRowsInView);
    inside->addWidget(rows_);
}

QSize BusView::sizeHint() const {
    // The view's own hint follows the width its last column stretched to:
    // the columns as first set, instead, and a full view's scroll bar. Its
    // height is the rows it means to show; a taller panel gives it more.
    QSize hint = QWidget::sizeHint();
    const int beside = hint.width() - rows_->sizeHint().width();  // the group's margins
    const int frame = 2 * rows_->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    hint.setWidth(columnsWidth_ + frame + beside);
    // Swaps the rows' own hint for their minimum height and keeps what surrounds them: a hint of
    // 300 with 192 for the rows and a minimum of 150 gives 258.
    hint.setHeight(hint.height() - rows_->sizeHint().height() + rows_->minimumHeight());
    return hint;
}

// Called on the bus thread, so it touches only what the mutex guards and no widget. Newest goes
// first; once kRows are held, each new transaction pushes out the oldest.
void BusView::Add(const Transaction& transaction) {
    const std::lock_guard lock(mutex_);
    recent_.push_front(transaction);
    if (recent_.size() > kRows) recent_.pop_back();
    rowsChanged_ = true;
}

// Belongs to the window thread. The rows come before the early return, so an unchanged access
// count cannot hold back new transactions.
void BusView::Show(std::uint64_t portAccesses) {
    ShowRows();
    if (portAccesses == shownPortAccesses_) return;
    shownPortAccesses_ = portAccesses;
    portAccesses_->setText(QStringLiteral("Port accesses: %1")
                               .arg(QLocale().toString(static_cast<qulonglong>(portAccesses))));
}

void BusView::ShowRows() {
    std::deque<Transaction> recent;
    {
        const std::lock_guard lock(mutex_);
        // The flag is cleared under the same lock as the copy: an Add() that comes after it sets
        // the flag again, and the next call shows that transaction.
        if (!std::exchange(rowsChanged_, false)) return;
        // Copied so that the widget work below runs without the lock and the bus thread need not
        // wait for it.
        recent = recent_;
    }
    while (rows_->topLevelItemCount() > int(recent.size())) {
        // takeTopLevelItem() hands the item to the caller, hence the delete.
        delete rows_->takeTopLevelItem(rows_->topLevelItemCount() - 1);
    }
    while (rows_->topLevelItemCount() < int(recent.size())) {
        rows_->addTopLevelItem(new QTreeWidgetItem(kColumns));
    }
    // A new transaction shifts the others down by one, so all rows are written again, in the items
    // already there.
    for (int row = 0; row < int(recent.size()); ++row) {
        const Transaction& t = recent[row];
        QTreeWidgetItem* item = rows_->topLevelItem(row);
        // The low bit of the address byte is the direction, the rest the 7-bit address: 0x5B shows
        // as "0x2D read", 0x5A as "0x2D write".
        item->setText(kAddress, Hex(t.address >> 1) + ((t.address & 1) ? " read" : " write"));
        item->setText(kCommand, Hex(t.command));
        item->setText(kProtocol, ProtocolName(t.protocol));
        item->setText(kReply, t.acknowledged ? QStringLiteral("ACK") : QStringLiteral("NACK"));
        item->setText(kData, DataText(t));
        item->setText(kStatus, StatusText(t.statusLatched));
    }
}

}  // namespace kelvane::sim::panel
