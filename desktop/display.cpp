// SPDX-License-Identifier: MIT
// The display check, and the making of the application object with it.

#include "desktop/display.h"
#include "desktop/session_bus.h"

#include <signal.h>

#include <QApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "desktop/end_signals.h"
#include "desktop/open_application.h"

namespace kelvane::desktop {
namespace {

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return value;
}

std::string ProgramName(int argc, char** argv) {
    const std::string path = argc > 0 && argv && argv[0] ? argv[0] : "";
    return path.substr(path.find_last_of('/') + 1);
}

// "xcb:option=1" -> "xcb".
std::string_view BaseOf(std::string_view platform) {
    return platform.substr(0, platform.find(':'));
}

bool LooksForX(const DisplayRequest& request) {
    return request.platform.empty() || BaseOf(request.platform) == "xcb";
}

bool LooksForWayland(const DisplayRequest& request) {
    return request.platform.empty() || BaseOf(request.platform).starts_with("wayland");
}

// -display wins over DISPLAY, as in Qt's X platform.
const std::optional<std::string>& XDisplay(const DisplayRequest& request) {
    return request.displayArgument ? request.displayArgument : request.display;
}

std::string Describe(const char* name, const std::optional<std::string>& value) {
    return value ? std::string(name) + "=\"" + *value + "\"" : std::string(name) + " not set";
}

}  // namespace

void PreferXcbUnderWayland() {
    // Native Wayland clients can neither stay on top nor ring the bell; the
    // X server of the session can do both.
    if (Variable("WAYLAND_DISPLAY") && Variable("DISPLAY") && !Variable("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
}

DisplayRequest CurrentDisplayRequest(int argc, char** argv) {
    DisplayRequest request;
    request.platform = Variable("QT_QPA_PLATFORM").value_or("");
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform") {
            request.platform = argv[++i];
            request.platformArgument = true;
        } else if (argument == "-display") {
            request.displayArgument = argv[++i];
        }
    }
    request.display = Variable("DISPLAY");
    request.waylandDisplay = Variable("WAYLAND_DISPLAY");
    return request;
}

bool ClearlyWithoutDisplay(const DisplayRequest& request) {
    // A Wayland client without WAYLAND_DISPLAY still tries "wayland-0".
    return LooksForX(request) && !XDisplay(request) &&
           (!request.platform.empty() || !request.waylandDisplay);
}

std::string NoDisplayLine(std::string_view program, const DisplayRequest& request,
                          std::string_view missingPlugin) {
    std::string line = std::string(program) + ": cannot open a display (";
    if (!missingPlugin.empty()) {
        const bool wayland = missingPlugin.starts_with("wayland");
        return line + "Qt has no plugin for the platform \"" + std::string(missingPlugin) +
               "\"); install it" + (wayland ? " (package qt6-wayland)" : "") +
               ", or set QT_QPA_PLATFORM to one Qt has (xcb, wayland, offscreen)";
    }
    if (request.platform.empty()) {
        line += "Qt's default platform";
    } else {
        line += (request.platformArgument ? "-platform \"" : "Qt platform \"") + request.platform +
                "\"";
    }
    // The X platform under Wayland, with no X server (XWayland) to talk to.
    const bool waylandOnly = LooksForX(request) && !XDisplay(request) && request.waylandDisplay;
    if (waylandOnly) {
        return line + ", DISPLAY not set, in a Wayland session without XWayland: " +
               Describe("WAYLAND_DISPLAY", request.waylandDisplay) + "); " + std::string(program) +
               " uses X under Wayland: turn XWayland on in the session, or set "
               "QT_QPA_PLATFORM=wayland (package qt6-wayland; the window then cannot stay on top)";
    }
    bool anySet = false;
    std::string toSet;
    auto mention = [&](const char* name, const std::optional<std::string>& value) {
        line += ", " + Describe(name, value);
        anySet = anySet || value.has_value();
        toSet += (toSet.empty() ? "" : " or ") + std::string(name);
    };
    if (LooksForX(request)) {
        if (request.displayArgument) {
            line += ", -display \"" + *request.displayArgument + "\"";
            anySet = true;
        } else {
            mention("DISPLAY", request.display);
        }
    }
    if (LooksForWayland(request)) mention("WAYLAND_DISPLAY", request.waylandDisplay);
    line += "); ";
    if (!LooksForX(request) && !LooksForWayland(request)) {
        line += "check that platform's settings, or unset QT_QPA_PLATFORM in a desktop session";
    } else if (anySet) {
        line += "check that the display is running and that you may use it (XAUTHORITY, xhost)";
    } else {
        line += "start " + std::string(program) + " from a desktop session, or set " + toSet;
    }
    return line;
}

void EndIfWithoutDisplay(int argc, char** argv) {
    const DisplayRequest request = CurrentDisplayRequest(argc, argv);
    if (!ClearlyWithoutDisplay(request)) return;
    std::fprintf(stderr, "%s\n", NoDisplayLine(ProgramName(argc, argv), request).c_str());
    std::exit(RecordedEndSignal() ? 0 : 1);
}

namespace {

// While the application object is made, Qt's messages are held back: when
// its platform fails to start they would only bury the one line that says
// why; otherwise they go out as usual afterwards.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

struct StartWatch {
    std::mutex mutex;
    bool active = false;
    std::vector<HeldMessage> held;
    QtMessageHandler previous = nullptr;
    DisplayRequest request;
    std::string program;
};

// From Qt's 'Could not find the Qt platform plugin "wayland" in ""': the
// platform, which Qt may have chosen itself; empty for other messages.
std::string MissingPlugin(const QString& text, const DisplayRequest& request) {
    static const QString kMissing = QStringLiteral("Could not find the Qt platform plugin \"");
    const qsizetype at = text.indexOf(kMissing);
    if (at < 0) return {};
    const qsizetype from = at + kMissing.size();
    const qsizetype to = text.indexOf(u'"', from);
    const std::string named = to > from ? text.mid(from, to - from).toStdString() : "";
    return named.empty() ? (request.platform.empty() ? "default" : request.platform) : named;
}

// Static: a thread of Qt's may still be logging as the watch ends.
StartWatch& Watch() {
    static StartWatch watch;
    return watch;
}

void HoldOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    StartWatch& watch = Watch();
    std::unique_lock lock(watch.mutex);
    if (watch.active && type == QtFatalMsg && text.contains("platform plugin")) {
        // A plugin Qt could not find is the cause unless it went on to one it
        // found and could not start (Qt's own list: wayland, then xcb).
        std::string missing;
        bool foundOne = false;
        for (const HeldMessage& message : watch.held) {
            if (missing.empty()) missing = MissingPlugin(message.text, watch.request);
            foundOne = foundOne || message.text.contains("even though it was found");
        }
        if (foundOne) missing.clear();
        const std::string line = NoDisplayLine(watch.program, watch.request, missing);
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        // Inside the toolkit's constructor: nothing more may run.
        std::_Exit(RecordedEndSignal() ? 0 : 1);
    }
    if (watch.active && type != QtFatalMsg) {
        watch.held.push_back({type, context.category ? context.category : "", text});
        return;
    }
    const QtMessageHandler previous = watch.previous;
    lock.unlock();
    previous(type, context, text);
}

}  // namespace

std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv) {
    PreferXcbUnderWayland();
    EndIfWithoutDisplay(argc, argv);
    // A display that hangs up must fail the toolkit's next write, which Qt
    // then reports, instead of ending the program silently by SIGPIPE (X's
    // library writes to its socket without MSG_NOSIGNAL).
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);

    StartWatch& watch = Watch();
    {
        std::lock_guard lock(watch.mutex);
        watch.held.clear();
        watch.request = CurrentDisplayRequest(argc, argv);
        watch.program = ProgramName(argc, argv);
        watch.active = true;
        watch.previous = qInstallMessageHandler(HoldOrEnd);
    }
    // Qt's accessibility bridge asks the session bus while the application
    // is made: a bus that never answers must not hold the start.
    LeaveOutASilentSessionBus(ProgramName(argc, argv));
    auto application = std::make_unique<QApplication>(argc, argv);
    std::vector<HeldMessage> held;
    {
        std::lock_guard lock(watch.mutex);
        qInstallMessageHandler(watch.previous);
        watch.active = false;
        held.swap(watch.held);
    }
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        watch.previous(message.type, context, message.text);
    }
    return application;
}

}  // namespace kelvane::desktop
