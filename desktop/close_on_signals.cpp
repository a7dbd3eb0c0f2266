// SPDX-License-Identifier: MIT
#include "desktop/close_on_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "desktop/end_signals.h"
#include "winfw/window_handle.h"

namespace kelvane::desktop {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t g_recorded = 0;
volatile std::sig_atomic_t g_writeEnd = -1;
volatile std::sig_atomic_t g_child = 0;

// No window's loop watches: whatever the program is doing (choosing its
// road, waiting in the toolkit's start for a display or a bus that does not
// answer, ending), the signal ends it here, with its child.
[[noreturn]] void EndNow() {
    if (const pid_t child = g_child; child > 0) {
        // Still ours (not reaped): WNOHANG says 0 only for a child not ended.
        if (waitpid(child, nullptr, WNOHANG) == 0) {
            kill(child, SIGKILL);
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    _exit(0);
}

extern "C" void OnEndSignal(int signo) {
    const int saved = errno;
    g_recorded = signo;
    if (g_writeEnd < 0) EndNow();
    const auto byte = static_cast<unsigned char>(signo);
    // A full pipe already holds a request to close; one more adds nothing.
    [[maybe_unused]] const ssize_t written = write(g_writeEnd, &byte, 1);
    errno = saved;
}

struct sigaction EndAction() {
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signo : kSignals) sigaddset(&action.sa_mask, signo);
    return action;
}

// Asked to end by a signal, the program ends with status 0, also when it
// ends on its own way (another monitor holds the ports, no display) before
// any window could close.
extern "C" void ExitZeroWhenAsked(int status, void*) {
    if (status == 0 || g_recorded == 0) return;
    std::fflush(nullptr);
    _exit(0);
}

}  // namespace

void RecordEndSignals() noexcept {
    static bool exitHooked = false;
    const struct sigaction action = EndAction();
    for (const int signo : kSignals) {
        struct sigaction previous = {};
        if (sigaction(signo, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        sigaction(signo, &action, nullptr);
    }
    // glibc keeps its first exit handlers in place: nothing is allocated.
    if (!exitHooked) exitHooked = on_exit(ExitZeroWhenAsked, nullptr) == 0;
}

int RecordedEndSignal() noexcept { return g_recorded; }

void EndWithProgram(pid_t child) noexcept { g_child = child; }

CloseOnSignals::CloseOnSignals() {
    if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
        qWarning(
            "cannot watch for SIGTERM, SIGINT and SIGHUP (%s): they end the program "
            "without closing its window",
            std::strerror(errno));
        return;
    }
    g_writeEnd = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { OnReadable(); });

    const struct sigaction action = EndAction();
    static_assert(std::size(kSignals) == kSignalCount);
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], nullptr, &previous_[i]) != 0) continue;
        if (previous_[i].sa_handler == SIG_IGN) continue;
        installed_[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
    // A signal recorded before any window existed closes the first one as
    // soon as its loop runs.
    if (const int recorded = g_recorded) {
        const auto byte = static_cast<unsigned char>(recorded);
        [[maybe_unused]] const ssize_t written = write(pipe_[1], &byte, 1);
    }
}

CloseOnSignals::~CloseOnSignals() {
    for (int i = 0; i < kSignalCount; ++i) {
        if (installed_[i]) sigaction(kSignals[i], &previous_[i], nullptr);
    }
    notifier_.reset();
    g_writeEnd = -1;
    for (int& end : pipe_) {
        if (end >= 0) close(end);
        end = -1;
    }
}

void CloseOnSignals::OnReadable() {
    unsigned char bytes[16];
    int last = 0;
    for (ssize_t n; (n = read(pipe_[0], bytes, sizeof bytes)) > 0;) last = bytes[n - 1];
    if (last == 0) return;
    qCDebug(winfw::lcWindows) << "signal" << last << "closes the windows";
    CloseStep();
}

void CloseOnSignals::CloseStep() {
    HWND window = winfw::NewestOpenModal();
    if (!window) {
        if (winfw::NewestModal()) {
            // Only windows already ended are left; their loops return next.
            QTimer::singleShot(0, notifier_.get(), [this] { CloseStep(); });
        } else {
            // No window of ours runs a loop: end the application's own, if one runs.
            QCoreApplication::exit(0);
        }
        return;
    }
    {
        winfw::DeliveryScope scope;
        if (window->kind == winfw::WindowKind::MessageBox) {
            if (auto* box = qobject_cast<QDialog*>(window->widget.data())) box->reject();
        } else {
            // The dialog decides, as for a click on Close: by default it cancels.
            winfw::Send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    }
    // The window under it ends once this one's loop has returned, and a
    // tick may open a box meanwhile: look again from whichever loop runs next.
    QTimer::singleShot(0, notifier_.get(), [this] { CloseStep(); });
}

}  // namespace kelvane::desktop
