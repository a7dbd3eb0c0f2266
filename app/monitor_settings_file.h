// SPDX-License-Identifier: MIT
#pragma once
// The monitor's settings in the program's settings file: each value read
// is checked, and one that is missing or unusable gives its default, with
// one line on stderr naming the file and the key for an unusable one.

#include <iosfwd>
#include <string>

#include "desktop/settings_file.h"
#include "monitor/settings_store.h"

class CMonitorSettingsFile : public CSettingsStore {
public:
    // `program` starts the lines written to `err`.
    CMonitorSettingsFile(std::string program, std::string path, std::ostream& err);
    // On a file read already (the main reads it before the road is chosen).
    CMonitorSettingsFile(std::string program, kelvane::desktop::SettingsFile file,
                         std::ostream& err);

    MonitorSettings Load() override;
    void Save(const MonitorSettings& settings) override;

private:
    std::string program_;
    kelvane::desktop::SettingsFile file_;
    std::ostream& err_;
    bool toldNotSaved_ = false;
};
