// SPDX-License-Identifier: MIT
#include "hw/hwmon/hwmon_road.h"

#include <sensors/error.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kelvane::hw::hwmon {
namespace {

// Chooses which temperature input stands behind the system reading and the CPU reading, and words
// that choice for the user. The HwmonRoad constructor runs the whole path: it opens the sensors,
// plans both sources, describes each one, then builds the reader and the register front on top. A
// plan holds either an index into the sensors' input list or a reason why there is none, so it
// must be used with the list it was made on. The helpers here take kLm78 as the system reading and
// every other chip value as the CPU reading.
const char* ReadingWord(io::Chip chip) { return chip == io::Chip::kLm78 ? "system" : "CPU"; }
const char* OptionOf(io::Chip chip) {
    return chip == io::Chip::kLm78 ? "--sys-sensor" : "--cpu-sensor";
}
const char* OwnChipOf(io::Chip chip) { return chip == io::Chip::kLm78 ? "LM78" : "LM75"; }

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char can hold for bytes above 0x7F.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string Degrees(double celsius) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f °C", celsius);
    return text;
}

// The digits are a least width, filled with zeros, and not a limit: Hex(0x4C, 3) gives "0x04C",
// while Hex(0x1290, 3) gives "0x1290".
std::string Hex(int value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

constexpr const char* kNoDriverLoaded =
    "No kernel temperature driver is loaded (no device in /sys/class/hwmon), so neither "
    "reading has a source on this machine. On a real board, load its sensor drivers "
    "(sudo sensors-detect finds them); most virtual machines have none.";

// Words a pick that took nothing as one line; PlanFromRule calls it only when pick.taken is empty.
std::string MissReason(const TemperatureInputs& inputs, const Pick& pick, io::Chip chip) {
    const std::string how = std::string("choose one with ") + OptionOf(chip) +
                            "=CHIP/FEATURE (kelvane --list-sensors lists them).";
    switch (pick.miss) {
        case Pick::Miss::kNone:
        case Pick::Miss::kNoInputs:
            return kNoDriverLoaded;
        case Pick::Miss::kNoCandidate:
            return std::string("No ") + OwnChipOf(chip) + " driver, and none of this machine's " +
                   "temperature inputs stands for the " + ReadingWord(chip) +
                   " reading by KELVANE's rule; " + how;
        // Relies on passedOver being set whenever the miss is kNoneReads, and on its index
        // belonging to these inputs.
        case Pick::Miss::kNoneReads: {
            const TemperatureInput& best = inputs[pick.passedOver->input];
            // A passed-over input that has a value is reported as implausible: 200 degrees gives
            // "its 200.0 °C is not plausible (-40 to 150 °C)". One without a value gives its read
            // failure instead.
            return best.Name() + " would give the " + ReadingWord(chip) + " reading, but " +
                   (best.celsius
                        ? "its " + Degrees(*best.celsius) + " is not plausible" + " (-40 to 150 °C)"
                        : best.readFailure) +
                   "; " + how;
        }
    }
    return {};
}

// Sets either input or reason, never both; callers test input to tell the two cases apart.
SourcePlan PlanFromRule(const TemperatureInputs& inputs, io::Chip chip) {
    const Pick pick = PickSource(inputs, chip);
    if (pick.taken) return {.input = pick.taken->input, .basis = pick.taken->basis};
    return {.reason = MissReason(inputs, pick, chip)};
}

// A name from the user replaces the rule altogether: a name that matches nothing leaves the
// reading without a source, and the value of a matching input is not checked for plausibility.
SourcePlan PlanFromUser(HwmonSensors& sensors, const std::string& named, io::Chip chip) {
    const std::string given = std::string(OptionOf(chip)) + "=" + named;
    std::string chipName;
    std::string feature;
    std::optional<std::vector<std::size_t>> matching;
    // matching stays empty both when the text does not split and when libsensors rejects the chip
    // name, so one message covers both. An empty list is another case: a valid name that no input
    // here answers to.
    if (SplitSensorName(named, chipName, feature)) matching = sensors.Matching(chipName, feature);
    if (!matching) {
        return {.reason = given +
                          " is not a sensor name: write CHIP/FEATURE as libsensors "
                          "names them (coretemp-isa-0000/temp1, k10temp-*/temp1)."};
    }
    if (matching->empty()) {
        return {.reason = given + " names no temperature input on this machine, so the " +
                          ReadingWord(chip) +
                          " reading shows N.A. (kelvane --list-sensors lists them)."};
    }
    const TemperatureInputs& inputs = sensors.Inputs();
    // A wildcard can match several inputs. Sorting by name keeps the choice independent of the
    // order in which chips are detected. The order is that of plain text, so temp10 comes before
    // temp2.
    std::sort(matching->begin(), matching->end(), [&inputs](std::size_t a, std::size_t b) {
        return inputs[a].Name() < inputs[b].Name();
    });
    // Tests whether the value read by Open is present, not its size, so an input at 0.0 °C counts
    // as one that reads.
    const auto reads = std::find_if(matching->begin(), matching->end(),
                                    [&inputs](std::size_t i) { return inputs[i].celsius; });
    // One that reads, else the first named: its failure is then the reason.
    return {.input = reads != matching->end() ? *reads : matching->front(),
            .basis = Basis::kUserChoice};
}

}  // namespace

// Splits at the last slash, so "a/b/temp1" gives "a/b" and "temp1". On false, chip and feature are
// left untouched.
bool SplitSensorName(std::string_view text, std::string& chip, std::string& feature) {
    const std::size_t slash = text.rfind('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == text.size()) return false;
    chip = std::string(text.substr(0, slash));
    feature = std::string(text.substr(slash + 1));
    return true;
}

// A library that did not start is handled first, because its empty input list would otherwise be
// explained as a missing driver. Both readings then get the same reason, which ListSensors prints
// once.
HwmonPlan PlanSources(HwmonSensors& sensors, const OpenOutcome& opened, const UserSensors& user) {
    HwmonPlan plan{.opened = opened};
    if (!opened.started) {
        std::string why = std::string("libsensors could not start (") +
                          sensors_strerror(opened.failure) + "), so KELVANE cannot ask the " +
                          "kernel's temperature drivers. " + "Run sensors (lm-sensors) to see why.";
        plan.system.reason = why;
        plan.cpu.reason = why;
        return plan;
    }
    const TemperatureInputs& inputs = sensors.Inputs();
    plan.system = user.system.empty() ? PlanFromRule(inputs, io::Chip::kLm78)
                                      : PlanFromUser(sensors, user.system, io::Chip::kLm78);
    plan.cpu = user.cpu.empty() ? PlanFromRule(inputs, io::Chip::kLm75)
                                : PlanFromUser(sensors, user.cpu, io::Chip::kLm75);
    return plan;
}

FrontSource DescribeSource(const TemperatureInputs& inputs, const SourcePlan& plan, io::Chip chip) {
    if (!plan.input) return {.noSourceReason = plan.reason};
    const TemperatureInput& input = inputs[*plan.input];
    FrontSource source{.chosen = true, .name = input.Name()};
    const std::string driver = "read from the kernel's " + input.driver + " driver";
    // An own driver is named by chip and address. Prefix "lm78" on the ISA bus at 0x290 gives
    // "LM78 at I/O 0x290, read from the kernel's lm78 driver".
    if (plan.basis == Basis::kOwnDriver) {
        const std::string where = input.bus == Bus::kI2c ? "at " + Hex(input.address, 2)
                                                         : "at I/O " + Hex(input.address, 3);
        source.description = Upper(input.prefix) + " " + where + ", " + driver;
        return source;
    }
    source.description =
        input.chip + " " + input.label + ", " + driver + " (" +
        (plan.basis == Basis::kUserChoice ? std::string("chosen with ") + OptionOf(chip)
                                          : std::string("this board has no ") + OwnChipOf(chip)) +
        ")";
    return source;
}

std::string ListSensors(const TemperatureInputs& inputs, const HwmonPlan& plan) {
    std::string text;
    if (!plan.opened.configProblem.empty()) text += plan.opened.configProblem + "\n";
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const TemperatureInput& input = inputs[i];
        text += input.Name() + "  " + input.label + "  " +
                (input.celsius ? Degrees(*input.celsius) : "no reading: " + input.readFailure);
        // Both readings may take the same input; its line then carries both marks.
        for (const auto& [reading, source] :
             {std::pair{io::Chip::kLm78, &plan.system}, std::pair{io::Chip::kLm75, &plan.cpu}}) {
            // An empty optional never equals an index, so a reading without a source marks no
            // line.
            if (source->input != i) continue;
            text += std::string("  <- the ") + ReadingWord(reading) +
                    " reading: " + std::string(BasisWords(source->basis));
        }
        text += "\n";
    }
    if (!plan.system.input && !plan.cpu.input && plan.system.reason == plan.cpu.reason) {
        return text + "Both readings: N.A. " + plan.system.reason + "\n";
    }
    for (const auto& [reading, source] :
         {std::pair{io::Chip::kLm78, &plan.system}, std::pair{io::Chip::kLm75, &plan.cpu}}) {
        if (source->input) continue;
        text +=
            std::string("The ") + ReadingWord(reading) + " reading: N.A. " + source->reason + "\n";
    }
    return text;
}

HwmonRoad::HwmonRoad(LibsensorsCalls& calls, const UserSensors& user, std::ostream& diagnostics,
                     HwmonRoadOptions options)
    : sensors_(calls) {
    const OpenOutcome opened = sensors_.Open();
    if (!opened.configProblem.empty()) diagnostics << opened.configProblem << "\n";
    plan_ = PlanSources(sensors_, opened, user);
    // A copy, because the sensors rebuild their own list when HwmonSources reopens the library,
    // while the plan's indices belong to the list as it was at start.
    inputs_ = sensors_.Inputs();
    const auto front = [this, &options](const SourcePlan& plan, io::Chip chip, bool itself,
                                        const std::string& itselfReason) {
        // Returns before DescribeSource, so the plan's choice for a chip that is read on the
        // fallback does not reach the front.
        if (itself) return FrontSource{.itself = true, .noSourceReason = itselfReason};
        FrontSource source = DescribeSource(inputs_, plan, chip);
        if (!source.chosen && !options.lookedFor.empty()) {
            source.noSourceReason = options.lookedFor + " " + source.noSourceReason;
        }
        return source;
    };
    FrontSource lm78 =
        front(plan_.system, io::Chip::kLm78, options.lm78Itself, options.lm78ItselfReason);
    FrontSource lm75 =
        front(plan_.cpu, io::Chip::kLm75, options.lm75Itself, options.lm75ItselfReason);
    // Passes names and not indices, since the sources must find their inputs again after a
    // reopening. The names are taken here, before the descriptions are moved away below.
    sources_ = std::make_unique<HwmonSources>(sensors_, lm78.name, lm75.name);
    // The ports refer to *sources_, which must exist first. The members' declaration order also
    // destroys the ports before the sources, and the sources before the sensors.
    ports_ =
        std::make_unique<HwmonPorts>(*sources_, std::move(lm78), std::move(lm75), options.fallback);
}

}  // namespace kelvane::hw::hwmon
