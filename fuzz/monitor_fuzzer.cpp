// SPDX-License-Identifier: MIT
// The fuzz target: the whole monitor window, through start-up and a few
// ticks, on a bus whose every byte and a user whose every action come from
// the fuzzer's input, the bus work on the bus thread or inline as the input
// says. Crashes, sanitizer reports, unbounded status waits and broken
// invariants are its findings.

#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/clock.h"
#include "fuzz/fuzzed_user.h"
#include "fuzz/input_bus.h"
#include "testing/monitor_session.h"
#include "testing/offscreen_qt.h"

namespace {
// The status-wait spins (and any bound in program time) run this much
// faster than the program's own time.
constexpr std::uint32_t kTimeCompression = 1000;

void Run(const std::uint8_t* data, std::size_t size) {
    kelvane::fuzz::InputBus bus(data, size);
    // The input's last byte says where the bus work runs, so that the
    // fuzzer tries the bus thread and the inline run alike.
    const std::optional<std::uint8_t> where = bus.NextAction();
    const BusMode mode = where && (*where & 1) ? BusMode::Thread : BusMode::Inline;
    kelvane::testing::MonitorSession session(bus, mode);
    kelvane::fuzz::FuzzedUser(session, bus).Run();
}

}  // namespace

// Fontconfig keeps its font cache behind offsets rather than pointers, so
// the leak check, run after every input that allocated more than it freed,
// takes the cache it builds on first use for a leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps a reference to its arguments for the application's life.
    // The application itself is never destroyed: the fuzzer ends with
    // exit(), after which Qt's own statics are gone already.
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argc > 0 ? (*argv)[0] : nullptr), nullptr};
    static QApplication* application = new QApplication(qtArgc, qtArgv);
    (void)application;
    kelvane::testing::SilenceOffscreenNotices();
    kelvane::base::SetTimeCompression(kTimeCompression);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Run(data, size);
    return 0;
}
