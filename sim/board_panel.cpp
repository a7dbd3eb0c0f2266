/*
 * Shows the simulated board in a window and lets the user change it while the monitor runs. Values
 * are first loaded from the board into the controls, and only then are the signals connected that
 * carry changes back. Each chip's temperature is either set by hand or follows a host sensor
 * through a source given to the board, in which case the controls only display it. Bus traffic
 * arrives through the board's transaction listener and is drawn later from the event loop. Two
 * timers run beside this: one refreshes what changes silently, the other places the window next to
 * the monitor.
 */
#include "sim/board_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/framework/app.h"
#include "platform/framework/qt_bridge.h"

namespace kelvane::sim {
namespace {

using platform::board::Faults;
using platform::board::Protocol;
using platform::board::Transaction;

// The same limits the board clamps to, so a control cannot show a temperature that the chip would
// not hold.
constexpr int kMinCelsius = -55;
constexpr int kMaxCelsius = 125;
constexpr int kPlacementPollMs = 100;
constexpr int kSettlePolls = 10;  // unchanged frames for a second: placed for good
// The followed temperatures and the access count change without telling
// the panel (ISA reads make no transaction); a few refreshes a second are
// plenty for the eye.
constexpr int kRefreshMs = 250;
constexpr int kGapToMonitor = 8;

// The order is shared with the header labels and the sample widths in BuildBus, so a new column
// has to be added in all three places. kColumns is the count, not a column.
enum BusColumn { kAddress, kCommand, kProtocol, kReply, kData, kStatus, kColumns };

// Pads to two digits, so 10 gives 0x0A. Only the digits are put in upper case; the prefix is added
// afterwards and keeps its small x.
QString Hex(std::uint8_t byte) {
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
    // Reached for kUnknown and for a value that matches no enumerator.
    return QStringLiteral("unknown");
}

// What the data registers say about this transfer: nothing for a quick
// command, both bytes for a word, data 0 otherwise.
QString DataText(const Transaction& t) {
    switch (t.protocol) {
        case Protocol::kQuick:
        case Protocol::kUnknown:
            return QStringLiteral("-");
        case Protocol::kWordData:
            return Hex(t.data0) + ' ' + Hex(t.data1);
        default:
            return Hex(t.data0);
    }
}

// Several bits may be set at once: kInterrupt with kDeviceError gives "INTR DEV_ERR". Bits other
// than these four are not shown, so a dash means none of the four, not necessarily a zero byte.
QString StatusText(std::uint8_t bits) {
    using namespace platform::board;
    QStringList names;
    if (bits & kInterrupt) names << QStringLiteral("INTR");
    if (bits & kDeviceError) names << QStringLiteral("DEV_ERR");
    if (bits & kBusError) names << QStringLiteral("BUS_ERR");
    if (bits & kFailed) names << QStringLiteral("FAILED");
    return names.isEmpty() ? QStringLiteral("-") : names.join(' ');
}

// Created without a parent; the layout it is added to hands it to the group box, which then
// deletes it.
QCheckBox* CheckBox(const QString& text, const char* name) {
    auto* box = new QCheckBox(text);
    box->setObjectName(QLatin1String(name));
    return box;
}

// Entry 0 is Manual, so sensor i sits at entry i + 1. SetSource and OnSourceChosen both convert by
// that offset, and the sensors have to keep the order they had when the list was filled.
QComboBox* SourceCombo(const HostSensorSource& sensors, const char* name) {
    auto* combo = new QComboBox;
    combo->setObjectName(QLatin1String(name));
    combo->addItem(QStringLiteral("Manual"));
    for (const HostSensor& sensor : sensors.Sensors()) {
        combo->addItem(QString::fromStdString(DisplayName(sensor)));
    }
    // Sizes the box for a fixed number of characters, so that a long sensor name does not widen
    // the whole panel.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(24);
    combo->setToolTip(
        sensors.Sensors().empty()
            ? QStringLiteral("Manual only: libsensors found no temperature sensor on this machine")
            : QStringLiteral("Manual, or a temperature sensor of this machine that the chip "
                             "follows"));
    return combo;
}

// The stretch of 1 gives the slider all the spare width, while the spin box keeps its natural
// size.
QWidget* TemperatureRow(QSlider* slider, QAbstractSpinBox* spin) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slider, 1);
    layout->addWidget(spin);
    return row;
}

}  // namespace

// Null when there is no main window or it has no handle yet. TryPlaceBesideMonitor treats a null
// monitor as one to look for again at the next poll.
QWidget* BoardPanel::MainWindowWidget() {
    CWnd* main = AfxGetMainWnd();
    HWND handle = main ? main->GetSafeHwnd() : nullptr;
    return handle ? platform::framework::WidgetOf(handle) : nullptr;
}

// The board and the sensors are held by reference and are still used in the destructor or by the
// sources, so both have to outlive the panel. It has no parent widget and is therefore a window of
// its own.
BoardPanel::BoardPanel(platform::board::SimulatedBoard& board, HostSensorSource& sensors,
                       MonitorLocator monitor)
    : QWidget(nullptr), board_(board), sensors_(sensors), monitor_(std::move(monitor)) {
    setWindowTitle(QStringLiteral("KELVANE simulated board"));
    setObjectName(QStringLiteral("boardPanel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildHost());
    layout->addWidget(BuildLm78());
    layout->addWidget(BuildLm75());
    auto* hint = new QLabel(QStringLiteral(
        "Detection runs once, at start: a chip switched on later is not found until the next "
        "run."));
    hint->setObjectName(QStringLiteral("detectionHint"));
    hint->setEnabled(false);  // greyed: a note, not a control
    layout->addWidget(hint);
    layout->addWidget(BuildBus(), 1);

    // Load before connecting: setChecked and setValue emit when they change something, and with
    // the signals connected the board's own state would be written back to it as if the user had
    // chosen it.
    LoadFromBoard();
    ConnectControls();

    // Installed after the controls exist, because a transaction leads to RefreshBus, which fills
    // the bus list.
    board_.SetTransactionListener([this](const Transaction& t) { OnTransaction(t); });

    refresh_ = new QTimer(this);
    connect(refresh_, &QTimer::timeout, this, [this] {
        ShowFollowedTemperatures();
        ShowPortAccesses();
    });
    refresh_->start(kRefreshMs);

    placement_ = new QTimer(this);
    connect(placement_, &QTimer::timeout, this, &BoardPanel::TryPlaceBesideMonitor);
    // Polls because nothing tells the panel when the monitor's window appears;
    // TryPlaceBesideMonitor stops the timer once both frames have settled.
    placement_->start(kPlacementPollMs);
}

BoardPanel::~BoardPanel() {
    // The controls outlive this part of the object (QWidget deletes them),
    // and a combo box emits as its items go: nothing may reach here then.
    for (QWidget* control : findChildren<QWidget*>()) control->disconnect(this);
    // The board outlives the panel and may be read after it (the monitor
    // may still be polling): nothing of the panel's may stay behind.
    board_.SetTransactionListener(nullptr);
    // Only a source chosen in this panel is taken back. It refers to sensors_, which the board
    // could otherwise go on calling after the sensors are gone. The chip then stays at the last
    // temperature it held.
    if (lm78Source_) board_.SetLm78Source(nullptr);
    if (lm75Source_) board_.SetLm75Source(nullptr);
}

// The boxes start unchecked here and get their real state in LoadFromBoard; nothing is sent to the
// board while the groups are being built.
QWidget* BoardPanel::BuildHost() {
    auto* group = new QGroupBox(QStringLiteral("SMBus host (PIIX4 at 0x5F00)"));
    auto* grid = new QGridLayout(group);
    c_.hostPresent = CheckBox(QStringLiteral("Present"), "hostPresent");
    c_.hostStuckBusy = CheckBox(QStringLiteral("Stuck busy"), "hostStuckBusy");
    c_.errorBitStuck = CheckBox(QStringLiteral("Error bit stays latched"), "errorBitStuck");
    c_.garbageInData0 = CheckBox(QStringLiteral("Garbage in data 0"), "garbageInData0");
    grid->addWidget(c_.hostPresent, 0, 0);
    grid->addWidget(c_.hostStuckBusy, 0, 1);
    grid->addWidget(c_.errorBitStuck, 1, 0);
    grid->addWidget(c_.garbageInData0, 1, 1);
    return group;
}

QWidget* BoardPanel::BuildLm78() {
    auto* group = new QGroupBox(QStringLiteral("LM78: system temperature"));
    auto* form = new QFormLayout(group);
    c_.lm78IsaPresent = CheckBox(QStringLiteral("On the ISA pair (0x295)"), "lm78IsaPresent");
    c_.lm78SmbusPresent = CheckBox(QStringLiteral("On the SMBus (0x2D)"), "lm78SmbusPresent");
    c_.lm78StopsAnswering = CheckBox(QStringLiteral("Stops answering"), "lm78StopsAnswering");
    auto* switches = new QWidget;
    auto* row = new QHBoxLayout(switches);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(c_.lm78IsaPresent);
    row->addWidget(c_.lm78SmbusPresent);
    row->addWidget(c_.lm78StopsAnswering);
    row->addStretch();
    form->addRow(switches);

    c_.lm78Source = SourceCombo(sensors_, "lm78Source");
    form->addRow(QStringLiteral("Source:"), c_.lm78Source);

    c_.lm78Slider = new QSlider(Qt::Horizontal);
    c_.lm78Slider->setObjectName(QStringLiteral("lm78Slider"));
    c_.lm78Slider->setRange(kMinCelsius, kMaxCelsius);
    c_.lm78Slider->setPageStep(5);
    c_.lm78Spin = new QSpinBox;
    c_.lm78Spin->setObjectName(QStringLiteral("lm78Spin"));
    c_.lm78Spin->setRange(kMinCelsius, kMaxCelsius);
    c_.lm78Spin->setSuffix(QStringLiteral(" °C"));
    // Typing "70" must not pass through 7 C on its way.
    c_.lm78Spin->setKeyboardTracking(false);
    form->addRow(QStringLiteral("Temperature:"), TemperatureRow(c_.lm78Slider, c_.lm78Spin));
    return group;
}

QWidget* BoardPanel::BuildLm75() {
    auto* group = new QGroupBox(QStringLiteral("LM75: CPU temperature (SMBus 0x4C)"));
    auto* form = new QFormLayout(group);
    c_.lm75Present = CheckBox(QStringLiteral("Present"), "lm75Present");
    c_.lm75StopsAnswering = CheckBox(QStringLiteral("Stops answering"), "lm75StopsAnswering");
    auto* switches = new QWidget;
    auto* row = new QHBoxLayout(switches);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(c_.lm75Present);
    row->addWidget(c_.lm75StopsAnswering);
    row->addStretch();
    form->addRow(switches);

    c_.lm75Source = SourceCombo(sensors_, "lm75Source");
    form->addRow(QStringLiteral("Source:"), c_.lm75Source);

    // The LM75 resolves half degrees, so the slider counts them.
    c_.lm75Slider = new QSlider(Qt::Horizontal);
    c_.lm75Slider->setObjectName(QStringLiteral("lm75Slider"));
    // In half degrees the range is -110 to 250, and the value is halved wherever it is shown or
    // sent to the board.
    c_.lm75Slider->setRange(kMinCelsius * 2, kMaxCelsius * 2);
    // Ten half degrees, so a page moves this slider by the same 5 C as the LM78's.
    c_.lm75Slider->setPageStep(10);
    c_.lm75Spin = new QDoubleSpinBox;
    c_.lm75Spin->setObjectName(QStringLiteral("lm75Spin"));
    c_.lm75Spin->setRange(kMinCelsius, kMaxCelsius);
    // One decimal shows the halves, but it also lets other tenths be typed; the conversion in
    // ConnectControls rounds those to a half.
    c_.lm75Spin->setDecimals(1);
    c_.lm75Spin->setSingleStep(0.5);
    c_.lm75Spin->setSuffix(QStringLiteral(" °C"));
    c_.lm75Spin->setKeyboardTracking(false);
    form->addRow(QStringLiteral("Temperature:"), TemperatureRow(c_.lm75Slider, c_.lm75Spin));
    return group;
}

QWidget* BoardPanel::BuildBus() {
    auto* group = new QGroupBox(QStringLiteral("Bus"));
    auto* layout = new QVBoxLayout(group);
    c_.portAccesses = new QLabel;
    c_.portAccesses->setObjectName(QStringLiteral("portAccesses"));
    layout->addWidget(c_.portAccesses);

    c_.bus = new QTreeWidget;
    c_.bus->setObjectName(QStringLiteral("bus"));
    c_.bus->setRootIsDecorated(false);
    // Lets the tree take the height of one row for all of them instead of measuring each, which is
    // right as every row is a single line in the same font.
    c_.bus->setUniformRowHeights(true);
    c_.bus->setSelectionMode(QAbstractItemView::NoSelection);
    c_.bus->setFocusPolicy(Qt::NoFocus);
    c_.bus->setHeaderLabels({QStringLiteral("Address"), QStringLiteral("Cmd"),
                             QStringLiteral("Protocol"), QStringLiteral("Reply"),
                             QStringLiteral("Data"), QStringLiteral("Latched")});
    // Set before the metrics below are taken, since the column widths and the minimum height are
    // computed from this font.
    c_.bus->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Widths from the widest text each column shows, once, rather than
    // measuring the rows on every refresh.
    const QFontMetrics metrics(c_.bus->font());
    // One sample per BusColumn, in the same order. The trailing spaces count: in a fixed-width
    // font "0x4C read " is as wide as "0x4C write".
    const char* widest[kColumns] = {"0x4C read ", "0x27 ",      "word data ",
                                    "NACK ",      "0x00 0x00 ", "INTR "};
    for (int column = 0; column < kColumns; ++column) {
        const int header = c_.bus->header()->fontMetrics().horizontalAdvance(
            c_.bus->headerItem()->text(column) + "   ");
        c_.bus->setColumnWidth(
            column, std::max(header, metrics.horizontalAdvance(QLatin1String(widest[column]))) + 8);
    }
    // The Latched column takes whatever width is left, so several status names can be wider than
    // its sample.
    c_.bus->header()->setStretchLastSection(true);
    c_.bus->setMinimumHeight(c_.bus->header()->sizeHint().height() +
                             metrics.height() * 7);  // enough rows to see a tick's pattern
    layout->addWidget(c_.bus);
    return group;
}

// Has to run before ConnectControls. Later changes made to the board by other code are not picked
// up here again, apart from followed temperatures and the access count.
void BoardPanel::LoadFromBoard() {
    const Faults& faults = board_.GetFaults();
    c_.hostPresent->setChecked(board_.HostPresent());
    c_.hostStuckBusy->setChecked(faults.hostStuckBusy);
    c_.errorBitStuck->setChecked(faults.errorBitStuck);
    c_.garbageInData0->setChecked(faults.garbageInData0);
    c_.lm78IsaPresent->setChecked(board_.Lm78IsaPresent());
    c_.lm78SmbusPresent->setChecked(board_.Lm78SmbusPresent());
    c_.lm78StopsAnswering->setChecked(faults.lm78StopsAnswering);
    c_.lm75Present->setChecked(board_.Lm75Present());
    c_.lm75StopsAnswering->setChecked(faults.lm75StopsAnswering);

    const int lm78 = static_cast<int>(std::floor(board_.Lm78Temperature()));
    c_.lm78Slider->setValue(lm78);
    c_.lm78Spin->setValue(lm78);
    // Doubling turns the chip's halves into whole slider steps: 47.5 C becomes 95, and -0.5 C
    // becomes -1. The spin box gets the same number halved, so both agree.
    const int lm75 = static_cast<int>(std::floor(board_.Lm75Temperature() * 2));
    c_.lm75Slider->setValue(lm75);
    c_.lm75Spin->setValue(lm75 / 2.0);
    ShowPortAccesses();
}

// These signals also fire for changes made by code, not just by the user. SetSource relies on
// that; the temperature setters block it while they bring slider and spin box into line.
void BoardPanel::ConnectControls() {
    connect(c_.hostPresent, &QCheckBox::toggled, this,
            [this](bool on) { board_.SetHostPresent(on); });
    connect(c_.lm78IsaPresent, &QCheckBox::toggled, this,
            [this](bool on) { board_.SetLm78IsaPresent(on); });
    connect(c_.lm78SmbusPresent, &QCheckBox::toggled, this,
            [this](bool on) { board_.SetLm78SmbusPresent(on); });
    connect(c_.lm75Present, &QCheckBox::toggled, this,
            [this](bool on) { board_.SetLm75Present(on); });

    // The pointer to member names which flag a box stands for, so one handler serves all the fault
    // boxes. It is captured by value because the connection outlives this call.
    const auto fault = [this](QCheckBox* box, bool Faults::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) { SetFault(field, on); });
    };
    fault(c_.hostStuckBusy, &Faults::hostStuckBusy);
    fault(c_.errorBitStuck, &Faults::errorBitStuck);
    fault(c_.garbageInData0, &Faults::garbageInData0);
    fault(c_.lm78StopsAnswering, &Faults::lm78StopsAnswering);
    fault(c_.lm75StopsAnswering, &Faults::lm75StopsAnswering);

    connect(c_.lm78Slider, &QSlider::valueChanged, this, &BoardPanel::SetLm78);
    connect(c_.lm78Spin, &QSpinBox::valueChanged, this, &BoardPanel::SetLm78);
    connect(c_.lm75Slider, &QSlider::valueChanged, this, &BoardPanel::SetLm75);
    // Rounds to the nearest half degree: 47.3 doubles to 94.6 and becomes 95, thus 47.5 C, while
    // 47.2 becomes 94, thus 47.0 C.
    connect(c_.lm75Spin, &QDoubleSpinBox::valueChanged, this,
            [this](double celsius) { SetLm75(static_cast<int>(std::lround(celsius * 2))); });

    connect(c_.lm78Source, &QComboBox::currentIndexChanged, this,
            [this](int index) { OnSourceChosen(SimChip::kLm78, index); });
    connect(c_.lm75Source, &QComboBox::currentIndexChanged, this,
            [this](int index) { OnSourceChosen(SimChip::kLm75, index); });
}

// The board takes its faults only as a whole set, so this copies the current one, changes a single
// flag and hands it back. Sending a fresh Faults instead would clear the others.
void BoardPanel::SetFault(bool Faults::*fault, bool on) {
    Faults faults = board_.GetFaults();
    faults.*fault = on;
    board_.SetFaults(faults);
}

// Slider and spin box both end up here, and whichever did not start the change is brought into
// line. The blockers keep that from calling this method again, and release the signals when it
// returns.
void BoardPanel::SetLm78(int celsius) {
    board_.SetLm78Temperature(celsius);
    const QSignalBlocker slider(c_.lm78Slider);
    const QSignalBlocker spin(c_.lm78Spin);
    c_.lm78Slider->setValue(celsius);
    c_.lm78Spin->setValue(celsius);
}

// Takes half degrees, the slider's unit, so 95 means 47.5 C; the spin box's handler converts
// before it calls.
void BoardPanel::SetLm75(int halfDegrees) {
    board_.SetLm75Temperature(halfDegrees / 2.0);
    // A typed 47.3 shows as the 47.5 the chip will hold.
    const QSignalBlocker slider(c_.lm75Slider);
    const QSignalBlocker spin(c_.lm75Spin);
    c_.lm75Slider->setValue(halfDegrees);
    c_.lm75Spin->setValue(halfDegrees / 2.0);
}

// Only moves the combo box; its change signal runs OnSourceChosen, which does the work. Choosing
// the entry already selected emits nothing and so changes nothing. No sensor, or an index past the
// end, selects Manual: with three sensors, 2 gives entry 3 and 3 gives entry 0.
void BoardPanel::SetSource(SimChip chip, std::optional<std::size_t> sensor) {
    QComboBox* combo = chip == SimChip::kLm78 ? c_.lm78Source : c_.lm75Source;
    const int index = sensor && *sensor < sensors_.Sensors().size() ? int(*sensor) + 1 : 0;
    combo->setCurrentIndex(index);
}

// An index into the sensor list, one less than the combo box entry; empty means manual.
std::optional<std::size_t> BoardPanel::Source(SimChip chip) const {
    return chip == SimChip::kLm78 ? lm78Source_ : lm75Source_;
}

// An index of -1, which a combo box reports when nothing is selected, counts as Manual like entry
// 0.
void BoardPanel::OnSourceChosen(SimChip chip, int comboIndex) {
    const bool manual = comboIndex <= 0;
    const std::optional<std::size_t> sensor =
        manual ? std::nullopt : std::optional<std::size_t>(comboIndex - 1);

    // Left empty for Manual, which detaches the chip from its sensor without changing the
    // temperature it holds.
    platform::board::SimulatedBoard::TemperatureSource source;
    if (!manual) {
        // Captures the sensors and the index but not the panel. The board calls this from within a
        // port access, so it must not touch any widget.
        source = [&sensors = sensors_, index = std::size_t(comboIndex - 1)] {
            return sensors.Read(index);
        };
    }
    const bool lm78 = chip == SimChip::kLm78;
    if (lm78) {
        // The stored index and the board's source change together: the index decides whether the
        // timer shows this chip's temperature and whether the destructor detaches it.
        lm78Source_ = sensor;
        board_.SetLm78Source(std::move(source));
    } else {
        lm75Source_ = sensor;
        board_.SetLm75Source(std::move(source));
    }
    // The chip takes the sensor's value at once, so that the panel shows it
    // before the monitor next reads the chip.
    if (!manual) {
        // A sensor without a value just now leaves the chip at its last temperature; the source
        // asks again at the next conversion.
        const std::optional<double> now = sensors_.Read(std::size_t(comboIndex - 1));
        if (now.has_value()) {
            const double celsius = now.value();
            lm78 ? board_.SetLm78Temperature(celsius) : board_.SetLm75Temperature(celsius);
        }
    }
    (lm78 ? c_.lm78Slider : c_.lm75Slider)->setEnabled(manual);
    (lm78 ? static_cast<QWidget*>(c_.lm78Spin) : c_.lm75Spin)->setEnabled(manual);
    ShowFollowedTemperatures();
}

// Shows what the chip holds, not what the sensor says at this moment, so the panel agrees with
// what the monitor was last given. A manual chip is skipped, as its controls are where the value
// comes from.
void BoardPanel::ShowFollowedTemperatures() {
    if (lm78Source_) {
        const int celsius = static_cast<int>(std::floor(board_.Lm78Temperature()));
        if (c_.lm78Spin->value() != celsius) {
            // Setting a disabled control still emits. Unblocked, the displayed value would go back
            // to the board as a temperature set by hand.
            const QSignalBlocker slider(c_.lm78Slider);
            const QSignalBlocker spin(c_.lm78Spin);
            c_.lm78Slider->setValue(celsius);
            c_.lm78Spin->setValue(celsius);
        }
    }
    if (lm75Source_) {
        const int halfDegrees = static_cast<int>(std::floor(board_.Lm75Temperature() * 2));
        // Compares with the slider because it holds whole half degrees, so no floating-point
        // comparison is needed.
        if (c_.lm75Slider->value() != halfDegrees) {
            const QSignalBlocker slider(c_.lm75Slider);
            const QSignalBlocker spin(c_.lm75Spin);
            c_.lm75Slider->setValue(halfDegrees);
            c_.lm75Spin->setValue(halfDegrees / 2.0);
        }
    }
}

void BoardPanel::OnTransaction(const Transaction& transaction) {
    // Runs inside the monitor's bus access: keep the copy and leave the
    // widgets until the event loop is back, once for however many came.
    recent_.push_front(transaction);
    // The newest entry is at the front here, the reverse of the board's own log, so the oldest
    // leaves from the back.
    if (recent_.size() > kBusRows) recent_.pop_back();
    if (busRefreshQueued_) return;
    busRefreshQueued_ = true;
    QTimer::singleShot(0, this, &BoardPanel::RefreshBus);
}

// Rows are kept and given new texts rather than rebuilt, so once the list is full a refresh
// creates and deletes no items.
void BoardPanel::RefreshBus() {
    // Cleared so that the next transaction queues another refresh; if it stayed set, the list
    // would never be drawn again.
    busRefreshQueued_ = false;
    while (c_.bus->topLevelItemCount() > int(recent_.size())) {
        // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
        delete c_.bus->takeTopLevelItem(c_.bus->topLevelItemCount() - 1);
    }
    while (c_.bus->topLevelItemCount() < int(recent_.size())) {
        c_.bus->addTopLevelItem(new QTreeWidgetItem(kColumns));
    }
    for (int row = 0; row < int(recent_.size()); ++row) {
        const Transaction& t = recent_[row];
        QTreeWidgetItem* item = c_.bus->topLevelItem(row);
        // The low bit is the direction and the seven above it the address: 0x99 shifts down to
        // 0x4C and its set bit makes it a read, while 0x98 is a write to the same chip.
        item->setText(kAddress, Hex(t.address >> 1) + ((t.address & 1) ? " read" : " write"));
        item->setText(kCommand, Hex(t.command));
        item->setText(kProtocol, ProtocolName(t.protocol));
        item->setText(kReply, t.acknowledged ? QStringLiteral("ACK") : QStringLiteral("NACK"));
        item->setText(kData, DataText(t));
        item->setText(kStatus, StatusText(t.statusLatched));
    }
    ShowPortAccesses();
    // A transaction may have been a temperature read that made the chip take a new value, so show
    // it now rather than at the next timer tick.
    ShowFollowedTemperatures();
}

void BoardPanel::ShowPortAccesses() {
    const std::uint64_t count = board_.PortAccessCount();
    // An unchanged count leaves the label alone, which spares the formatting on idle ticks.
    if (count == shownPortAccesses_) return;
    shownPortAccesses_ = count;
    c_.portAccesses->setText(QStringLiteral("Port accesses: %1")
                                 .arg(QLocale().toString(static_cast<qulonglong>(count))));
}

void BoardPanel::TryPlaceBesideMonitor() {
    QWidget* monitor = monitor_ ? monitor_() : nullptr;
    // The timer keeps running, so a monitor that is not there or not visible yet is looked for
    // again.
    if (!monitor || !monitor->window()->isVisible()) return;
    monitor = monitor->window();

    // A window manager frames both windows a moment after they appear, and
    // the frames change where the panel fits: place again for a little
    // while whenever either frame has changed.
    const QRect beside = monitor->frameGeometry();
    QSize size = frameGeometry().size();
    if (placed_) {
        // Only the panel's size is compared, not its position, so neither its own move nor the
        // user dragging it starts a new placement. A moved or resized monitor does, until the
        // timer stops.
        if (beside == placedBeside_ && size == placedSize_) {
            if (++settlePolls_ >= kSettlePolls) placement_->stop();
            return;
        }
        // The unchanged polls must come in a row, so one change of either frame starts the count
        // again.
        settlePolls_ = 0;
    }
    placedBeside_ = beside;
    placedSize_ = size;

    const QScreen* screen = monitor->screen();
    const QRect area = screen ? screen->availableGeometry() : beside;
    // Until the panel is framed, the monitor's frame (the same manager's)
    // is the best guess at its own.
    if (size == this->size()) size += beside.size() - monitor->size();

    // To the right; else to the left; else as far right as the screen
    // allows (the monitor stays on top, so an overlap hides panel, not it).
    int x = beside.right() + 1 + kGapToMonitor;
    // QRect's right edge is inclusive, hence the + 1. Take a monitor at 100 that is 400 wide and a
    // panel 300 wide: x is 508 and the panel ends at 808. On an 800-wide screen that is too far,
    // the left side would need -208, and so the panel goes to 500 and overlaps.
    if (x + size.width() > area.right() + 1) {
        const int left = beside.left() - kGapToMonitor - size.width();
        x = left >= area.left() ? left : area.right() + 1 - size.width();
    }
    // A panel wider than the screen would start off its left side; keep the left edge visible and
    // let the right one run over.
    x = std::max(x, area.left());
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A panel taller than the screen therefore starts at its top.
    const int y = std::clamp(beside.top(), area.top(),
                             std::max(area.top(), area.bottom() + 1 - size.height()));
    // For a window, move places the frame's corner rather than the contents', which is why the
    // sizes above include the frame.
    move(x, y);
    placed_ = true;
}

}  // namespace kelvane::sim
