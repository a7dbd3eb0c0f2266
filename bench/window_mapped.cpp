// SPDX-License-Identifier: MIT
// Times a program from its start to its window on the screen by the X
// server's own word: the MapNotify of the first top-level window whose name
// holds a given text. It starts the program itself, so the clock starts
// with it; no polling, so the figure carries no poll period. Then it lets
// the program run on for a while, ends it with SIGTERM and says what it
// held at its peak.
//
//   kelvane_window_mapped TITLE KEEP_SECONDS PROGRAM [ARGUMENT...]
//
// Prints "MAPPED_MS PEAK_RSS_KIB STATUS" on one line. Needs DISPLAY, and no
// window manager (which would take the map request, and reparent).

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kGiveUpMs = 30000;  // a program that never maps a window

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string Text(xcb_connection_t* x, xcb_window_t window, xcb_atom_t property) {
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            x, xcb_get_property(x, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr),
        &std::free);
    if (!reply) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       std::size_t(xcb_get_property_value_length(reply.get())));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: kelvane_window_mapped TITLE KEEP_SECONDS PROGRAM [ARG...]\n");
        return 2;
    }
    const std::string title = argv[1];
    const double keep = std::atof(argv[2]);
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "kelvane_window_mapped: cannot open the display (is DISPLAY set?)\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    // Every top-level window's map is told to whoever watches the root's
    // substructure; the round trip makes sure the server listens before
    // the program starts.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    const xcb_atom_t netName = Atom(x, "_NET_WM_NAME");

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[3], argv + 3);
        std::perror(argv[3]);
        _exit(127);
    }
    double mappedMs = -1;
    pollfd watch{xcb_get_file_descriptor(x), POLLIN, 0};
    while (mappedMs < 0) {
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (!event) {
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            if (waited.count() > kGiveUpMs || waitpid(child, nullptr, WNOHANG) == child) break;
            poll(&watch, 1, 100);
            continue;
        }
        if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
            const Clock::time_point mapped = Clock::now();
            const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            std::string name = Text(x, window, netName);
            if (name.empty()) name = Text(x, window, XCB_ATOM_WM_NAME);
            if (name.find(title) != std::string::npos) {
                mappedMs = std::chrono::duration<double, std::milli>(mapped - start).count();
            }
        }
        std::free(event);
    }
    if (mappedMs >= 0 && keep > 0) usleep(useconds_t(keep * 1e6));
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    xcb_disconnect(x);
    std::printf("%.1f %ld %d\n", mappedMs, usage.ru_maxrss,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return mappedMs >= 0 ? 0 : 1;
}
