// SPDX-License-Identifier: MIT
// The desktop's event sounds through libcanberra.

#include <canberra.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <string>

#include "desktop/bell.h"

namespace kelvane::desktop {
namespace {

class CanberraEventSounds final : public EventSounds {
public:
    ~CanberraEventSounds() override {
        if (context_) ca_context_destroy(context_);
    }

    bool Open() override {
        if (ca_context_create(&context_) != CA_SUCCESS) {
            context_ = nullptr;
            return false;
        }
        // PipeWire serves this protocol too; the ALSA driver would open the
        // device itself, whether or not a server is there.
        if (ca_context_set_driver(context_, "pulse") != CA_SUCCESS) return false;
        const std::string name = QCoreApplication::applicationName().toStdString();
        const std::string id = QGuiApplication::desktopFileName().toStdString();
        ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, name.c_str(),
                                CA_PROP_APPLICATION_ID, id.c_str(), CA_PROP_APPLICATION_ICON_NAME,
                                id.c_str(), nullptr);
        return ca_context_open(context_) == CA_SUCCESS;
    }

    Result Play(const char* eventId) override {
        // Kept by the server after the first play, so later ones start at once.
        const int error = ca_context_play(context_, 0, CA_PROP_EVENT_ID, eventId,
                                          CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr);
        if (error == CA_SUCCESS) return Result::kPlayed;
        if (error == CA_ERROR_NOTFOUND || error == CA_ERROR_DISABLED) return Result::kNotPlayed;
        return Result::kServerLost;
    }

private:
    ca_context* context_ = nullptr;
};

}  // namespace

std::unique_ptr<EventSounds> MakeCanberraEventSounds() {
    return std::make_unique<CanberraEventSounds>();
}

}  // namespace kelvane::desktop
