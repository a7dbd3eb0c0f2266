// SPDX-License-Identifier: MIT
// kelvane_soak: the soak as one command. Prints the seed first, so that a
// run that breaks an invariant can be replayed with --seed.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "base/clock.h"
#include "soak/soak_run.h"
#include "testing/offscreen_qt.h"

namespace {

// Turns the command line into one seeded soak run and reports how it went. The options are parsed
// before Qt starts, then a single SoakRun does the work on the main thread and leaves its figures
// and failure text to be printed. The exit status is 0 when the soak passed, 1 when it failed and
// 2 when an argument was refused.
constexpr const char* kUsage =
    "usage: kelvane_soak [--ticks=N] [--seed=S] [--bus=thread|inline] [--log=FILE]\n"
    "                    [--textfile=DIR] [--history-window]\n"
    "  Runs the monitor on the simulated board for N ticks (default 100000), with\n"
    "  faults, temperatures and user actions drawn from seed S (default: a new one),\n"
    "  its bus work on the bus thread as in the programs (the default) or inline;\n"
    "  each poll also to a CSV log, a Prometheus textfile and an open history window,\n"
    "  as the programs' --log, --textfile and History... send it.\n";

// Bus sleeps and spins run a thousand times faster than the program's own time.
constexpr std::uint32_t kTimeCompression = 1000;

// The initialisers are the defaults for options not given. The seed is drawn here, before parsing,
// so --seed simply overwrites it.
struct Options {
    long ticks = 100000;
    std::uint64_t seed = std::random_device{}();
    BusMode bus = BusMode::Thread;
    kelvane::soak::SoakOutputs outputs;
};

// Empty text is refused up front: strtoull would stop at once on the terminator, and the final
// check would take that for a valid 0. Text after the digits fails that check, so "12x" is
// refused.
bool ParseNumber(const char* text, unsigned long long& value) {
    if (!*text) return false;
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return *end == '\0';
}

// The offsets are the prefix lengths, 8 for "--ticks=". A value that fails its test matches no
// later branch either and ends in the error, so "--ticks=0" is reported as a bad argument. When an
// option is repeated, the last one wins.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        unsigned long long value = 0;
        if (std::strncmp(argument, "--ticks=", 8) == 0 && ParseNumber(argument + 8, value) &&
            value > 0 && value <= 100000000) {
            options.ticks = long(value);
        } else if (std::strncmp(argument, "--seed=", 7) == 0 && ParseNumber(argument + 7, value)) {
            options.seed = value;
        } else if (std::strcmp(argument, "--bus=thread") == 0) {
            options.bus = BusMode::Thread;
        } else if (std::strcmp(argument, "--bus=inline") == 0) {
            options.bus = BusMode::Inline;
        } else if (std::strncmp(argument, "--log=", 6) == 0 && argument[6]) {
            // An empty name never gets here, because SoakRun takes an empty string to mean no log.
            options.outputs.log = argument + 6;
        } else if (std::strncmp(argument, "--textfile=", 11) == 0 && argument[11]) {
            options.outputs.textfile = argument + 11;
        } else if (std::strcmp(argument, "--history-window") == 0) {
            options.outputs.historyWindow = true;
        } else {
            std::fprintf(stderr, "kelvane_soak: unknown or bad argument \"%s\"\n%s", argument,
                         kUsage);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return 2;
    // Must come before the QApplication, which picks its platform as it is constructed. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A count of 1 shows Qt the program name alone, not the soak's options. QApplication keeps a
    // reference to it, so it must live as long as the application.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    kelvane::testing::SilenceOffscreenNotices();
    kelvane::testing::StartQtWorkerPoolInFull();
    const kelvane::base::ScopedTimeCompression clock(kTimeCompression);

    std::printf("soak: seed %llu, %ld ticks, bus work %s\n",
                static_cast<unsigned long long>(options.seed), options.ticks,
                kelvane::testing::BusModeName(options.bus));
    // Gets the seed out even if the run crashes while stdout is a pipe or a file.
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    // Declared after the application, so its widgets are destroyed before it.
    kelvane::soak::SoakRun soak(options.seed, options.ticks, options.bus, options.outputs);
    const bool passed = soak.Run();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;

    const kelvane::soak::SoakFigures& f = soak.figures();
    // Ticks inside warning boxes count towards the total, so it can end slightly above the number
    // asked for.
    std::printf(
        "ticks %ld (%ld inside warning boxes), %ld runs, %ld faults injected, "
        "%ld gestures, %ld warning boxes, %ld beeps\n",
        f.ticks, f.nestedTicks, f.runs, f.faultsInjected, f.gestures, f.boxes, f.beeps);
    const auto usage = [](const char* when, const kelvane::soak::ProcessUsage& u) {
        std::printf("%-16s %7zu KiB resident, %6zu KiB heap in use, %zu descriptors open\n", when,
                    u.residentKiB, u.heapInUseKiB, u.openDescriptors);
    };
    // Taken at tick 1000, so a shorter run prints zeros here.
    usage("after 1000 ticks", f.settled);
    usage("at the end", f.end);
    if (!kelvane::soak::kResidentSizeIsTheProgramsOwn) {
        std::printf(
            "(under a sanitizer: the resident size holds the sanitizer's own books "
            "too; the heap in use is what must stay flat)\n");
    }
    std::printf("wall time %.1f s\n", wall.count());
    if (!passed) {
        // The failure text ends with its own newline.
        std::fprintf(stderr, "soak FAILED: %s", soak.failure().c_str());
        std::fprintf(stderr, "replay: kelvane_soak --seed=%llu --ticks=%ld --bus=%s\n",
                     static_cast<unsigned long long>(options.seed), options.ticks,
                     kelvane::testing::BusModeName(options.bus));
        return 1;
    }
    std::printf("soak passed\n");
    return 0;
}
