// SPDX-License-Identifier: MIT
#include "sim/panel/chip_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "sim/panel/timed_fault.h"

namespace kelvane::sim::panel {
namespace {

constexpr int kMinCelsius = -55;
constexpr int kMaxCelsius = 125;
constexpr int kPageDegrees = 5;
constexpr int kSourceNameChars = 16;  // of a sensor's name, at the least; more where there is room

QCheckBox* CheckBox(const QString& text, const QString& objectName) {
    auto* box = new QCheckBox(text);
    box->setObjectName(objectName);
    return box;
}

}  // namespace

ChipGroup::ChipGroup(Chip chip, Board& board, HostSensorSource& sensors)
    : QGroupBox(QString::fromUtf8(chip.title)),
      chip_(std::move(chip)),
      board_(board),
      sensors_(sensors) {
    setObjectName(QString::fromUtf8(chip_.name).toLower());
    Build();
    LoadFromBoard();
    ConnectControls();
}

ChipGroup::~ChipGroup() {
    // The controls outlive this part of the object (QWidget deletes them),
    // and a combo box emits as its items go: nothing may reach here then.
    for (QWidget* control : findChildren<QWidget*>()) control->disconnect(this);
    // The board outlives the panel and may be read after it (the monitor
    // may still be polling): the source calls into this group.
    if (source_) std::invoke(chip_.temperature.follow, board_, nullptr);
}

void ChipGroup::Build() {
    const QString prefix = objectName();
    const QString name = QString::fromUtf8(chip_.name);
    auto* form = new QFormLayout(this);

    // One switch a line: the panel stays narrow enough to stand beside
    // the monitor on a small screen.
    auto* switches = new QWidget;
    auto* column = new QVBoxLayout(switches);
    column->setContentsMargins(0, 0, 0, 0);
    for (const Presence& presence : chip_.presence) {
        c_.present.push_back(CheckBox(QString::fromUtf8(presence.text),
                                      prefix + QString::fromUtf8(presence.objectName)));
        column->addWidget(c_.present.back());
    }
    stopsAnswering_ = new TimedFault(QStringLiteral("Stops answering"), prefix + "StopsAnswering");
    c_.stopsAnswering = stopsAnswering_->Switch();
    c_.stopsAnsweringAfter = stopsAnswering_->After();
    column->addWidget(stopsAnswering_);
    form->addRow(switches);

    c_.source = new QComboBox;
    c_.source->setObjectName(prefix + "Source");
    c_.source->addItem(QStringLiteral("Manual"));
    for (const HostSensor& sensor : sensors_.Sensors()) {
        c_.source->addItem(QString::fromStdString(DisplayName(sensor)));
    }
    c_.source->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c_.source->setMinimumContentsLength(kSourceNameChars);
    c_.source->setToolTip(
        sensors_.Sensors().empty()
            ? QStringLiteral("Manual only: libsensors found no temperature sensor on this machine")
            : QStringLiteral("Manual, or a temperature sensor of this machine that the chip "
                             "follows"));
    form->addRow(QStringLiteral("Source:"), c_.source);

    // The slider counts the steps the chip resolves; the box shows degrees.
    // Neither has a label of its own for a screen reader to say.
    const int steps = chip_.stepsPerDegree;
    c_.slider = new QSlider(Qt::Horizontal);
    c_.slider->setObjectName(prefix + "Slider");
    c_.slider->setAccessibleName(name + " temperature");
    c_.slider->setRange(kMinCelsius * steps, kMaxCelsius * steps);
    c_.slider->setPageStep(kPageDegrees * steps);
    c_.spin = new QDoubleSpinBox;
    c_.spin->setObjectName(prefix + "Spin");
    c_.spin->setAccessibleName(name + " temperature");
    c_.spin->setRange(kMinCelsius, kMaxCelsius);
    c_.spin->setDecimals(steps > 1 ? 1 : 0);
    c_.spin->setSingleStep(1.0 / steps);
    c_.spin->setSuffix(QStringLiteral(" °C"));
    // Typing "70" must not pass through 7 C on its way.
    c_.spin->setKeyboardTracking(false);
    auto* temperature = new QWidget;
    auto* row = new QHBoxLayout(temperature);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(c_.slider, 1);
    row->addWidget(c_.spin);
    form->addRow(QStringLiteral("Temperature:"), temperature);
}

void ChipGroup::LoadFromBoard() {
    for (std::size_t i = 0; i < c_.present.size(); ++i) {
        c_.present[i]->setChecked(std::invoke(chip_.presence[i].present, board_));
    }
    c_.stopsAnswering->setChecked(board_.GetFaults().*chip_.stopsAnswering);
    ShowTemperature(static_cast<int>(
        std::floor(std::invoke(chip_.temperature.get, board_) * chip_.stepsPerDegree)));
}

void ChipGroup::ConnectControls() {
    // std::invoke rather than .*: GCC 12 with UBSan gets a member function
    // pointer called inside a lambda wrong.
    for (std::size_t i = 0; i < c_.present.size(); ++i) {
        const auto set = chip_.presence[i].setPresent;
        connect(c_.present[i], &QCheckBox::toggled, this,
                [this, set](bool on) { std::invoke(set, board_, on); });
    }
    connect(c_.stopsAnswering, &QCheckBox::toggled, this, [this](bool on) {
        board::Faults faults = board_.GetFaults();
        faults.*chip_.stopsAnswering = on;
        board_.SetFaults(faults);
    });
    connect(c_.slider, &QSlider::valueChanged, this, &ChipGroup::SetTemperature);
    connect(c_.spin, &QDoubleSpinBox::valueChanged, this, [this](double celsius) {
        SetTemperature(static_cast<int>(std::lround(celsius * chip_.stepsPerDegree)));
    });
    connect(c_.source, &QComboBox::currentIndexChanged, this, &ChipGroup::OnSourceChosen);
}

void ChipGroup::StartingPoll(std::uint64_t poll) { stopsAnswering_->StartingPoll(poll); }

void ChipGroup::SetTemperature(int steps) {
    std::invoke(chip_.temperature.set, board_, double(steps) / chip_.stepsPerDegree);
    // A typed 47.3 shows as the 47.5 the chip will hold.
    ShowTemperature(steps);
}

void ChipGroup::ShowTemperature(int steps) {
    const QSignalBlocker sliderBlocker(c_.slider);
    const QSignalBlocker spinBlocker(c_.spin);
    c_.slider->setValue(steps);
    c_.spin->setValue(double(steps) / chip_.stepsPerDegree);
}

void ChipGroup::ShowFollowedTemperature() {
    if (!source_) return;
    const int steps = static_cast<int>(
        std::floor(std::invoke(chip_.temperature.get, board_) * chip_.stepsPerDegree));
    if (c_.slider->value() != steps) ShowTemperature(steps);
}

void ChipGroup::SetSource(std::optional<std::size_t> sensor) {
    const int index = sensor && *sensor < sensors_.Sensors().size() ? int(*sensor) + 1 : 0;
    c_.source->setCurrentIndex(index);
}

void ChipGroup::OnSourceChosen(int comboIndex) {
    source_ = comboIndex > 0 ? std::optional<std::size_t>(comboIndex - 1) : std::nullopt;

    Board::TemperatureSource source;
    if (source_) {
        source = [this, index = *source_] {
            followedUpdate_.Request();
            return sensors_.Read(index);
        };
    }
    std::invoke(chip_.temperature.follow, board_, std::move(source));
    // The chip takes the sensor's value at once, so that the panel shows it
    // before the monitor next reads the chip.
    if (source_) {
        if (const std::optional<double> now = sensors_.Read(*source_)) {
            std::invoke(chip_.temperature.set, board_, *now);
        }
    }
    c_.slider->setEnabled(!source_);
    c_.spin->setEnabled(!source_);
    ShowFollowedTemperature();
}

}  // namespace kelvane::sim::panel
