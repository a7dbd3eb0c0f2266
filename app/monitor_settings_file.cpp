// SPDX-License-Identifier: MIT
#include "app/monitor_settings_file.h"

#include <charconv>
#include <ostream>
#include <utility>

namespace {

// Keeps the monitor's two limits, its alarm switch and its LM78 interface as text under the keys
// below, and turns them back into a MonitorSettings. Load starts from the defaults and replaces a
// field when its parser accepts the stored text, so one bad value costs no other. Both Load and
// Save stop early when the file is not Readable(), which keeps Save from overwriting what the user
// has still to mend.
constexpr const char* kSysLimitKey = "monitor/sys_limit";
constexpr const char* kCpuLimitKey = "monitor/cpu_limit";
constexpr const char* kAlarmKey = "monitor/alarm";
constexpr const char* kLm78Key = "monitor/lm78_interface";
// Both bounds are allowed values. Load's messages spell out "30 to 95" by hand, so change them
// together.
constexpr int kLowestLimit = 30;
constexpr int kHighestLimit = 95;

// Takes plain decimal digits only: "55" gives 55, while "", " 55", "+55", "29" and "96" give
// nullopt.
std::optional<int> Limit(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars stops without an error at the first character that is no digit, so "55C" would
    // pass as 55 without the check against end.
    if (error != std::errc() || at != end || value < kLowestLimit || value > kHighestLimit) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> Switch(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

std::optional<Lm78Choice> Interface(const std::string& text) {
    if (text == "isa") return Lm78Choice::kIsa;
    if (text == "smbus") return Lm78Choice::kSmb;
    return std::nullopt;
}

}  // namespace

CMonitorSettingsFile::CMonitorSettingsFile(std::string program, std::string path, std::ostream& err)
    : CMonitorSettingsFile(std::move(program), kelvane::desktop::SettingsFile(std::move(path)),
                           err) {}

CMonitorSettingsFile::CMonitorSettingsFile(std::string program, kelvane::desktop::SettingsFile file,
                                           std::ostream& err)
    : program_(std::move(program)), file_(std::move(file)), err_(err) {}

MonitorSettings CMonitorSettingsFile::Load() {
    MonitorSettings settings;
    if (!file_.Readable()) {
        err_ << program_ << ": " << file_.Path()
             << " does not read as a settings file (key=value lines under [sections]); the "
                "defaults hold, and it is left as it is: mend or remove it to have your "
                "settings kept\n";
        return settings;
    }
    // One value: taken when usable, else its default and a line that says so.
    const auto take = [&](const char* key, auto parse, auto& into, const char* expected,
                          const char* fallback) {
        const std::optional<std::string> text = file_.Get(key);
        // A missing key is no mistake: the default stays and nothing is written to err.
        if (!text) return;
        if (const auto value = parse(*text)) {
            into = *value;
        } else {
            err_ << program_ << ": " << file_.Path() << ": " << key << " is \"" << *text
                 << "\", not " << expected << "; " << fallback << " holds\n";
        }
    };
    // The last argument is only the text of the message; the value that holds is the one
    // MonitorSettings starts with, so the two must agree.
    take(kSysLimitKey, Limit, settings.nSysLimit, "a whole number from 30 to 95", "55");
    take(kCpuLimitKey, Limit, settings.nCpuLimit, "a whole number from 30 to 95", "65");
    take(kAlarmKey, Switch, settings.bAlarm, "true or false", "true");
    take(kLm78Key, Interface, settings.lm78, "isa or smbus", "the interface found at start");
    return settings;
}

void CMonitorSettingsFile::Save(const MonitorSettings& settings) {
    if (!file_.Readable()) return;  // the user's to mend, said at start
    file_.Set(kSysLimitKey, std::to_string(settings.nSysLimit));
    file_.Set(kCpuLimitKey, std::to_string(settings.nCpuLimit));
    file_.Set(kAlarmKey, settings.bAlarm ? "true" : "false");
    // kAsFound has no word in the file, so the key is left alone and an earlier "isa" or "smbus"
    // stays.
    if (settings.lm78 != Lm78Choice::kAsFound) {
        file_.Set(kLm78Key, settings.lm78 == Lm78Choice::kIsa ? "isa" : "smbus");
    }
    // The write is tried at each call, even after a failure; toldNotSaved_ only keeps the message
    // from being repeated.
    if (!file_.Save() && !toldNotSaved_) {
        toldNotSaved_ = true;
        err_ << program_ << ": cannot write " << file_.Path()
             << "; the settings hold for this run only (is the folder writable?)\n";
    }
}
