// SPDX-License-Identifier: MIT
#include "hw/hwmon/source_rule.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>
#include <tuple>

#include "io/port_map.h"

namespace kelvane::hw::hwmon {
namespace {

// it87's tempN_type for a PECI or AMD TSI input: the CPU's own reading.
constexpr int kIt87CpuSensorType = 6;

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a byte of a non-ASCII label can be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool Is(std::string_view label, std::string_view wanted) { return Lower(label) == Lower(wanted); }

// An exact, case-sensitive match, unlike Is: text in mixed case has to be lowered first, as
// SaysBoard does.
bool OneOf(std::string_view prefix, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), prefix) != names.end();
}

// The number after `lead` ("Package id 3" -> 3), where the label is just that.
std::optional<int> NumberAfter(std::string_view label, std::string_view lead) {
    // The <= also turns away a label that is the lead alone, with no number after it.
    if (label.size() <= lead.size() || Lower(label.substr(0, lead.size())) != Lower(lead)) {
        return std::nullopt;
    }
    const std::string_view digits = label.substr(lead.size());
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Parsing must use up the rest of the label: for "Core 3x" from_chars reads 3 but stops at the
    // x, so the result is empty. A number too large for int sets error instead.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

// The words of a label, split at anything but letters, digits and '/'.
bool SaysBoard(std::string_view label) {
    // Each word below is a view into this string, so it has to live as long as the loop.
    const std::string lower = Lower(label);
    std::size_t at = 0;
    while (at < lower.size()) {
        const auto isWordChar = [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '/';
        };
        while (at < lower.size() && !isWordChar(lower[at])) ++at;
        // After trailing separators this is the end of the string; the word is then empty, matches
        // nothing, and the loop stops. "M/B Temp" gives "m/b" and "temp", while "Subsystem" stays
        // one word and does not match "system".
        std::size_t end = at;
        while (end < lower.size() && isWordChar(lower[end])) ++end;
        const std::string_view word(lower.data() + at, end - at);
        if (OneOf(word, {"motherboard", "m/b", "mainboard", "system", "board"})) return true;
        at = end;
    }
    return false;
}

// i2c-piix4 names the host's adapter after its base: "... at 5f00".
bool OnTheHostsAdapter(const TemperatureInput& input) {
    char tail[16];
    // %04x writes lower-case hex, which is why the adapter's name is lowered before the two are
    // compared.
    std::snprintf(tail, sizeof tail, " at %04x", io::port_map::kHostBase);
    const std::string adapter = Lower(input.adapter);
    const std::string_view wanted(tail);
    // The length test has to come first: for a shorter name the subtraction would wrap around and
    // compare would throw std::out_of_range.
    return adapter.size() >= wanted.size() &&
           adapter.compare(adapter.size() - wanted.size(), wanted.size(), wanted) == 0;
}

bool IsIt87(const TemperatureInput& input) {
    // rfind with position 0 tries only the start of the string, so this is a starts-with test:
    // "it8728" passes by its first four characters.
    return input.driver == "it87" || input.prefix.rfind("it87", 0) == 0 ||
           input.prefix.rfind("it86", 0) == 0;
}

// The first test that fits decides the row. The tests on a label alone, further down, apply to any
// driver that has not returned before them.
std::optional<Basis> CpuRow(const TemperatureInput& input) {
    const std::string& prefix = input.prefix;
    const std::string& label = input.label;
    // The lm75 driver names its hwmon device after the part (lm75, tmp75, ds75, ...).
    if ((prefix == "lm75" || input.driver == "lm75") && input.bus == Bus::kI2c &&
        input.address == io::port_map::kLm75Address && OnTheHostsAdapter(input)) {
        return Basis::kOwnDriver;
    }
    if (prefix == "coretemp") {
        // What counts is that a number was found, not its value, so "Package id 0" qualifies.
        if (NumberAfter(label, "Package id ")) return Basis::kCoretempPackage;
        if (NumberAfter(label, "Core ")) return Basis::kCoretempCore;
        // Returning here keeps coretemp's other labels away from the label-only tests below; the
        // AMD branch does the same.
        return std::nullopt;
    }
    if (OneOf(prefix, {"k10temp", "zenpower"})) {
        if (Is(label, "Tdie")) return Basis::kAmdTdie;
        if (Is(label, "Tctl")) return Basis::kAmdTctl;
        return std::nullopt;
    }
    if (OneOf(prefix, {"cpu_thermal", "soc_thermal"})) return Basis::kCpuThermalZone;
    // An input of these drivers with another label is not turned away here but goes on to the
    // tests below.
    if (OneOf(prefix, {"asusec", "dell_smm", "thinkpad"}) && Is(label, "CPU")) {
        return Basis::kEcCpu;
    }
    if (Is(label, "PECI Agent 0")) return Basis::kPeciAgent;
    if (Is(label, "TSI0_TEMP")) return Basis::kTsi0;
    if (Is(label, "AMD SB-TSI")) return Basis::kAmdSbTsi;
    if (IsIt87(input) && input.sensorType == kIt87CpuSensorType) return Basis::kIt87CpuType;
    if (Is(label, "CPUTIN")) return Basis::kCputin;
    return std::nullopt;
}

std::optional<Basis> SystemRow(const TemperatureInput& input) {
    const std::string& prefix = input.prefix;
    const std::string& label = input.label;
    // Tested before the CPU exclusion, so the chip's own temp1 stands whatever its label says.
    if (OneOf(prefix, {"lm78", "lm79"}) && input.feature == "temp1") return Basis::kOwnDriver;
    // The CPU's own inputs never stand for the board, whatever their labels.
    if (CpuRow(input)) return std::nullopt;
    if (Is(label, "SYSTIN")) return Basis::kSystin;
    if (prefix == "asusec" && Is(label, "Motherboard")) return Basis::kAsusecMotherboard;
    if (prefix == "dell_smm" && Is(label, "Ambient")) return Basis::kDellAmbient;
    // Has to follow the asusec test: "Motherboard" is a board word too, and would otherwise land
    // that input on this lower row. An it87 temp1 labelled "System" likewise ranks here, above the
    // plain temp1 row.
    if (SaysBoard(label)) return Basis::kBoardLabel;
    if (IsIt87(input) && input.feature == "temp1") return Basis::kIt87Temp1;
    if (prefix == "acpitz" && input.feature == "temp1") return Basis::kAcpiZone;
    return std::nullopt;
}

// Within a row: coretemp's packages by N, its cores hottest first (those
// that read before those that do not); then chip name and feature.
double OrderWithinRow(const TemperatureInput& input, Basis basis) {
    // The dereference relies on CpuRow, which gives this basis only when the same NumberAfter call
    // found a number.
    if (basis == Basis::kCoretempPackage) return *NumberAfter(input.label, "Package id ");
    // Negated because the sort ascends: cores at 71 and 64 become -71 and -64, so 71 comes first,
    // and a core without a reading gets 1e9 and comes last.
    if (basis == Basis::kCoretempCore) return input.celsius ? -*input.celsius : 1e9;
    return 0;
}

}  // namespace

// Both limits are included, so -40 and 150 pass. NaN fails both comparisons and is not plausible.
bool Plausible(double celsius) {
    return celsius >= kLowestPlausible && celsius <= kHighestPlausible;
}

std::vector<Candidate> Candidates(const TemperatureInputs& inputs, io::Chip chip) {
    std::vector<Candidate> found;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::optional<Basis> row =
            chip == io::Chip::kLm78 ? SystemRow(inputs[i]) : CpuRow(inputs[i]);
        // The candidate keeps an index, not a copy, so it means something only against this same
        // list in this same order.
        if (row) found.push_back({i, *row});
    }
    // Tuples compare from left to right, so the order in which Basis declares its values is the
    // ranking: moving an enumerator changes which input wins. Names compare as text, which puts
    // "temp10" before "temp2".
    const auto key = [&inputs](const Candidate& c) {
        const TemperatureInput& input = inputs[c.input];
        return std::make_tuple(c.basis, OrderWithinRow(input, c.basis),
                               std::string_view(input.chip), std::string_view(input.feature));
    };
    std::stable_sort(found.begin(), found.end(),
                     [&key](const Candidate& a, const Candidate& b) { return key(a) < key(b); });
    return found;
}

// Walks the ranked candidates and stops at the first usable one. A better-ranked input that gives
// no reading, or an implausible one, yields to the next, so the source can differ between calls as
// readings come and go.
Pick PickSource(const TemperatureInputs& inputs, io::Chip chip) {
    Pick pick;
    const std::vector<Candidate> candidates = Candidates(inputs, chip);
    for (const Candidate& candidate : candidates) {
        const std::optional<double>& celsius = inputs[candidate.input].celsius;
        if (celsius && Plausible(*celsius)) {
            pick.taken = candidate;
            // miss is still kNone here and passedOver empty, even if better candidates were
            // skipped.
            return pick;
        }
    }
    // Tested before the candidates, because an empty input list leaves those empty as well and
    // would be reported as kNoCandidate.
    if (inputs.empty()) {
        pick.miss = Pick::Miss::kNoInputs;
    } else if (candidates.empty()) {
        pick.miss = Pick::Miss::kNoCandidate;
    } else {
        pick.miss = Pick::Miss::kNoneReads;
        // The list is not empty in this branch, so front() is valid; it is the highest-ranked
        // candidate, whether it gave no reading or an implausible one.
        pick.passedOver = candidates.front();
    }
    return pick;
}

std::string_view BasisWords(Basis basis) {
    // With no default case, a compiler that warns about unhandled enumerators can point out a
    // Basis added without words. The views refer to string literals and stay valid for the whole
    // run.
    switch (basis) {
        case Basis::kOwnDriver:
            return "the chip's own driver";
        case Basis::kCoretempPackage:
            return "coretemp's package (lowest id)";
        case Basis::kCoretempCore:
            return "coretemp's hottest core";
        case Basis::kAmdTdie:
            return "the AMD CPU's Tdie";
        case Basis::kAmdTctl:
            return "the AMD CPU's Tctl";
        case Basis::kCpuThermalZone:
            return "the CPU's thermal zone";
        case Basis::kEcCpu:
            return "the embedded controller's CPU sensor";
        case Basis::kPeciAgent:
            return "the Super-I/O's PECI Agent 0";
        case Basis::kTsi0:
            return "the Super-I/O's TSI0_TEMP";
        case Basis::kAmdSbTsi:
            return "the Super-I/O's AMD SB-TSI";
        case Basis::kIt87CpuType:
            return "an it87 input of CPU type (6)";
        case Basis::kCputin:
            return "the Super-I/O's CPUTIN";
        case Basis::kSystin:
            return "the Super-I/O's SYSTIN";
        case Basis::kAsusecMotherboard:
            return "the embedded controller's Motherboard sensor";
        case Basis::kDellAmbient:
            return "the embedded controller's Ambient sensor";
        case Basis::kBoardLabel:
            return "a sensor labelled for the board";
        case Basis::kIt87Temp1:
            return "the it87's temp1";
        case Basis::kAcpiZone:
            return "the ACPI thermal zone";
        // Neither CpuRow nor SystemRow gives this basis, so Candidates does not produce it.
        case Basis::kUserChoice:
            return "named on the command line";
    }
    // Reached only for a value that is none of the enumerators; the result is then an empty view.
    return {};
}

}  // namespace kelvane::hw::hwmon
