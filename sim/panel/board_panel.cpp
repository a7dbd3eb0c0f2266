// SPDX-License-Identifier: MIT
#include "sim/panel/board_panel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <deque>
#include <string>

#include "io/port_map.h"
#include "sim/panel/chip_group.h"
#include "sim/panel/timed_fault.h"
#include "winfw/app.h"
#include "winfw/hooks.h"
#include "winfw/placement.h"
#include "winfw/qt_bridge.h"

namespace kelvane::sim::panel {
namespace {

using board::Faults;
using board::SimulatedBoard;
namespace map = io::port_map;

// `format` with one number in it, kept for the program's life: the chip
// groups hold their texts as plain C strings.
const char* Numbered(const char* format, unsigned number) {
    static std::deque<std::string> kept;  // grows without moving what it holds
    char text[80];
    std::snprintf(text, sizeof text, format, number);
    for (const std::string& known : kept) {
        if (known == text) return known.c_str();
    }
    return kept.emplace_back(text).c_str();
}

constexpr int kPlacementPollMs = 100;
constexpr int kSettlePolls = 10;  // unchanged frames for a second: placed for good

// Each chip's presence switches, in the order kLm78OnIsa, kLm78OnSmbus and kLm75Present say.
ChipGroup::Chip Lm78() {
    return {.name = "LM78",
            .title = "LM78: system temperature",
            .presence = {{Numbered("On the ISA pair (0x%X)", map::kLm78IndexPort), "IsaPresent",
                          &SimulatedBoard::Lm78IsaPresent, &SimulatedBoard::SetLm78IsaPresent},
                         {Numbered("On the SMBus (0x%02X)", map::kLm78Address), "SmbusPresent",
                          &SimulatedBoard::Lm78SmbusPresent, &SimulatedBoard::SetLm78SmbusPresent}},
            .stopsAnswering = &Faults::lm78StopsAnswering,
            .stepsPerDegree = 1,
            .temperature = {&SimulatedBoard::Lm78Temperature, &SimulatedBoard::SetLm78Temperature,
                            &SimulatedBoard::SetLm78Source}};
}

ChipGroup::Chip Lm75() {
    return {.name = "LM75",
            .title = Numbered("LM75: CPU temperature (SMBus 0x%02X)", map::kLm75Address),
            .presence = {{"Present", "Present", &SimulatedBoard::Lm75Present,
                          &SimulatedBoard::SetLm75Present}},
            .stopsAnswering = &Faults::lm75StopsAnswering,
            .stepsPerDegree = 2,
            .temperature = {&SimulatedBoard::Lm75Temperature, &SimulatedBoard::SetLm75Temperature,
                            &SimulatedBoard::SetLm75Source}};
}

}  // namespace

QWidget* BoardPanel::MainWindowWidget() {
    CWnd* main = AfxGetMainWnd();
    HWND handle = main ? main->GetSafeHwnd() : nullptr;
    return handle ? winfw::WidgetOf(handle) : nullptr;
}

BoardPanel::BoardPanel(SimulatedBoard& board, HostSensorSource& sensors, MonitorLocator monitor)
    : QWidget(nullptr), board_(board), monitor_(std::move(monitor)) {
    setWindowTitle(QStringLiteral("KELVANE simulated board"));
    setObjectName(QStringLiteral("boardPanel"));

    lm78_ = new ChipGroup(Lm78(), board_, sensors);
    lm75_ = new ChipGroup(Lm75(), board_, sensors);
    bus_ = new BusView;
    // The panel fits the screen: what does not, scrolls.
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("boardPanelContent"));
    auto* layout = new QVBoxLayout(content_);
    layout->addWidget(BuildHost());
    layout->addWidget(lm78_);
    layout->addWidget(lm75_);
    auto* hint = new QLabel(QStringLiteral(
        "Detection runs once, at start: a chip switched on later is not found until the next "
        "run."));
    hint->setObjectName(QStringLiteral("detectionHint"));
    // Wrapped to whatever width the controls take, rather than setting it.
    hint->setWordWrap(true);
    QSizePolicy wrapped(QSizePolicy::Ignored, QSizePolicy::Preferred);
    wrapped.setHeightForWidth(true);
    hint->setSizePolicy(wrapped);
    hint->setEnabled(false);  // greyed: a note, not a control
    layout->addWidget(hint);
    layout->addWidget(bus_, 1);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("boardPanelScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(content_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    c_.lm78 = lm78_->controls();
    c_.lm75 = lm75_->controls();
    c_.bus = bus_->controls();
    c_.host.polls->setText(QStringLiteral("Polls: 0"));
    ShowBus();

    // A poll is a tick of the monitor's timer; the faults timed by polls
    // must be on before the monitor reads the board in it.
    tickObserver_.emplace([this](HWND window, UINT_PTR) {
        QWidget* monitor = monitor_ ? monitor_() : nullptr;
        if (monitor && winfw::WidgetOf(window) == monitor) StartingPoll();
    });

    board_.SetTransactionListener([this](const board::Transaction& t) {
        // Runs inside the monitor's bus access, on the bus thread: keep the
        // copy and leave the widgets until the window thread's loop is back.
        bus_->Add(t);
        busUpdate_.Request();
    });

    placement_ = new QTimer(this);
    connect(placement_, &QTimer::timeout, this, &BoardPanel::TryPlaceBesideMonitor);
    placement_->start(kPlacementPollMs);
}

// As the content would be without scrolling; on a screen too small for
// that, narrower and shorter with scroll bars.
QSize BoardPanel::sizeHint() const { return content_->sizeHint(); }

QSize BoardPanel::minimumSizeHint() const {
    const QSize whole = content_->minimumSizeHint();
    const int bar = scroll_->verticalScrollBar()->sizeHint().width();
    return {std::min(whole.width(), kNarrowest) + bar, std::min(whole.height(), kShortest)};
}

bool BoardPanel::hasHeightForWidth() const { return content_->hasHeightForWidth(); }

int BoardPanel::heightForWidth(int width) const { return content_->heightForWidth(width); }

BoardPanel::~BoardPanel() {
    // The board outlives the panel and may be read after it (the monitor
    // may still be polling): nothing of the panel's may stay behind. The
    // chip groups take their sources with them.
    board_.SetTransactionListener(nullptr);
}

QWidget* BoardPanel::BuildHost() {
    auto* group = new QGroupBox(QString::asprintf("SMBus host (PIIX4 at 0x%04X)", map::kHostBase));
    auto* grid = new QGridLayout(group);
    HostControls& host = c_.host;
    // The host itself and the poll count on top; its registers' faults
    // below, one a line, each with its "after N polls".
    host.present = new QCheckBox(QStringLiteral("Present"));
    host.present->setObjectName(QStringLiteral("hostPresent"));
    grid->addWidget(host.present, 0, 0);
    host.polls = new QLabel;
    host.polls->setObjectName(QStringLiteral("polls"));
    host.polls->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(host.polls, 0, 1);
    const auto fault = [&](const QString& text, const char* name) {
        auto* row = new TimedFault(text, QLatin1String(name));
        grid->addWidget(row, grid->rowCount(), 0, 1, 2);
        hostFaults_.push_back(row);
        return row;
    };
    TimedFault* stuckBusy = fault(QStringLiteral("Stuck busy"), "hostStuckBusy");
    TimedFault* errorBit = fault(QStringLiteral("Error bit stays latched"), "errorBitStuck");
    TimedFault* garbage = fault(QStringLiteral("Garbage in data 0"), "garbageInData0");
    host.stuckBusy = stuckBusy->Switch();
    host.stuckBusyAfter = stuckBusy->After();
    host.errorBitStuck = errorBit->Switch();
    host.errorBitStuckAfter = errorBit->After();
    host.garbageInData0 = garbage->Switch();
    host.garbageInData0After = garbage->After();

    const Faults& faults = board_.GetFaults();
    host.present->setChecked(board_.HostPresent());
    host.stuckBusy->setChecked(faults.hostStuckBusy);
    host.errorBitStuck->setChecked(faults.errorBitStuck);
    host.garbageInData0->setChecked(faults.garbageInData0);

    connect(host.present, &QCheckBox::toggled, this,
            [this](bool on) { board_.SetHostPresent(on); });
    const auto connectFault = [this](QCheckBox* check, bool Faults::*field) {
        connect(check, &QCheckBox::toggled, this, [this, field](bool on) {
            Faults faults = board_.GetFaults();
            faults.*field = on;
            board_.SetFaults(faults);
        });
    };
    connectFault(host.stuckBusy, &Faults::hostStuckBusy);
    connectFault(host.errorBitStuck, &Faults::errorBitStuck);
    connectFault(host.garbageInData0, &Faults::garbageInData0);
    return group;
}

void BoardPanel::StartingPoll() {
    ++polls_;
    c_.host.polls->setText(QStringLiteral("Polls: %1").arg(QLocale().toString(qulonglong(polls_))));
    for (TimedFault* fault : hostFaults_) fault->StartingPoll(polls_);
    lm78_->StartingPoll(polls_);
    lm75_->StartingPoll(polls_);
}

ChipGroup& BoardPanel::Chip(SimChip chip) const { return chip == SimChip::kLm78 ? *lm78_ : *lm75_; }

void BoardPanel::SetSource(SimChip chip, std::optional<std::size_t> sensor) {
    Chip(chip).SetSource(sensor);
}

std::optional<std::size_t> BoardPanel::Source(SimChip chip) const { return Chip(chip).Source(); }

void BoardPanel::ShowBus() { bus_->Show(board_.PortAccessCount()); }

void BoardPanel::TryPlaceBesideMonitor() {
    QWidget* monitor = monitor_ ? monitor_() : nullptr;
    if (!monitor || !monitor->window()->isVisible()) return;
    monitor = monitor->window();

    // A window manager frames both windows a moment after they appear, and
    // the frames change where the panel fits: place again for a little
    // while whenever either frame has changed.
    const QRect beside = monitor->frameGeometry();
    const QSize size = frameGeometry().size();
    if (placed_) {
        if (beside == placedBeside_ && size == placedSize_) {
            if (++settlePolls_ >= kSettlePolls) placement_->stop();
            return;
        }
        settlePolls_ = 0;
    }
    placedBeside_ = beside;
    placedSize_ = size;

    const QScreen* screen = monitor->screen();
    const QRect area = screen ? screen->availableGeometry() : beside;
    // A screen with no room for the panel beside the centred monitor at
    // even its narrowest: the monitor goes to the screen's left edge, so
    // that the panel fits on its right rather than over it.
    const int narrowest = minimumSizeHint().width() + (size - this->size()).width();
    const int roomRight = area.right() + 1 - (beside.right() + 1 + winfw::kGapBeside);
    const int roomLeft = beside.left() - winfw::kGapBeside - area.left();
    if (std::max(roomRight, roomLeft) < narrowest &&
        area.width() - beside.width() - winfw::kGapBeside >= narrowest &&
        beside.left() != area.left()) {
        monitor->move(monitor->pos() + QPoint(area.left() - beside.left(), 0));
        return;  // placed at the next look, beside the monitor where it now is
    }
    // Until the panel is framed, the monitor's frame (the same manager's)
    // is the best guess at its own.
    QSize frame = size - this->size();
    if (frame.isNull()) frame = beside.size() - monitor->size();

    const QRect placed = winfw::PlaceBeside(
        area, beside, sizeHint().width() + frame.width(), minimumSizeHint().width() + frame.width(),
        [this, frame, area](int width) {
            const int inside = width - frame.width();
            const int height = hasHeightForWidth() ? heightForWidth(inside) : sizeHint().height();
            // No taller than the screen: the rest scrolls.
            return std::min(std::max(height, minimumSizeHint().height()) + frame.height(),
                            area.height());
        });
    resize(placed.size() - frame);
    move(placed.topLeft());
    // The detection ran on the board before the panel watched its ports:
    // its count comes into view with the monitor.
    if (!placed_) busUpdate_.Request();
    placed_ = true;
}

}  // namespace kelvane::sim::panel
