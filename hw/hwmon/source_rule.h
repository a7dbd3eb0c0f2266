// SPDX-License-Identifier: MIT
#pragma once
// Which hwmon input stands for each of the two readings: a fixed rule over
// the machine's temperature inputs, the same on every run, whatever order
// the kernel listed its devices in. First the chip's own driver (lm78 or
// lm79 temp1; the lm75 at 0x4C on the PIIX4 host's adapter), then, on
// today's boards, a stand-in, row by row as Basis lists them. Ties within a
// row go by chip name, then feature. An input is taken only if it reads now
// and its reading is plausible.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "hw/hwmon/sensor_facts.h"
#include "io/ports.h"

namespace kelvane::hw::hwmon {

// Why an input was taken, best first for each reading.
enum class Basis {
    kOwnDriver,  // the chip's own kernel driver
    // The CPU reading's stand-ins.
    kCoretempPackage,  // coretemp "Package id N", lowest N
    kCoretempCore,     // coretemp's hottest "Core N"
    kAmdTdie,          // k10temp or zenpower "Tdie"
    kAmdTctl,          // k10temp or zenpower "Tctl"
    kCpuThermalZone,   // cpu_thermal, soc_thermal
    kEcCpu,            // asusec, dell_smm or thinkpad "CPU"
    kPeciAgent,        // Super-I/O "PECI Agent 0"
    kTsi0,             // Super-I/O "TSI0_TEMP"
    kAmdSbTsi,         // Super-I/O "AMD SB-TSI"
    kIt87CpuType,      // it87 input of type 6 (PECI / AMD TSI)
    kCputin,           // Super-I/O "CPUTIN"
    // The system reading's stand-ins.
    kSystin,             // Super-I/O "SYSTIN"
    kAsusecMotherboard,  // asusec "Motherboard"
    kDellAmbient,        // dell_smm "Ambient"
    kBoardLabel,         // a label saying motherboard, M/B, mainboard, system or board
    kIt87Temp1,          // it87 temp1
    kAcpiZone,           // acpitz temp1, never for the CPU
    kUserChoice,         // named with --sys-sensor / --cpu-sensor
};

inline constexpr double kLowestPlausible = -40.0;
inline constexpr double kHighestPlausible = 150.0;
bool Plausible(double celsius);

// An input the rule would take for a reading, and on which row.
struct Candidate {
    std::size_t input;  // into the list given
    Basis basis;
};

// Every input that fits a row for `chip`'s reading (kLm78: system, kLm75:
// CPU), in the rule's order, whether or not it reads.
std::vector<Candidate> Candidates(const TemperatureInputs& inputs, io::Chip chip);

struct Pick {
    enum class Miss {
        kNone,         // taken
        kNoInputs,     // the machine has no temperature input at all
        kNoCandidate,  // inputs, but none fits the rule
        kNoneReads,    // candidates, but none reads a plausible value now
    };
    std::optional<Candidate> taken = std::nullopt;
    Miss miss = Miss::kNone;
    // With kNoneReads: the best candidate passed over.
    std::optional<Candidate> passedOver = std::nullopt;
};

// The first candidate that reads now and is plausible.
Pick PickSource(const TemperatureInputs& inputs, io::Chip chip);

// "coretemp's Package id (the lowest N)", for --list-sensors and the
// descriptions.
std::string_view BasisWords(Basis basis);

}  // namespace kelvane::hw::hwmon
