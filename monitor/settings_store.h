// SPDX-License-Identifier: MIT
#pragma once
// What the monitor remembers from one run to the next, and the store it
// keeps it in. The store is the program's to choose (a file, or none with
// --no-settings); the monitor only reads it once at start and hands it
// what the user changed.

// How the user chose to reach the LM78; as found at start until then.
enum class Lm78Choice { kAsFound, kIsa, kSmb };

struct MonitorSettings {
    int nSysLimit = 55;
    int nCpuLimit = 65;
    bool bAlarm = true;
    Lm78Choice lm78 = Lm78Choice::kAsFound;

    friend bool operator==(const MonitorSettings&, const MonitorSettings&) = default;
};

class CSettingsStore {
public:
    virtual ~CSettingsStore() = default;
    // What was saved; the defaults for anything missing or unusable.
    virtual MonitorSettings Load() = 0;
    // Keeps `settings` for the next run, at once.
    virtual void Save(const MonitorSettings& settings) = 0;
};
