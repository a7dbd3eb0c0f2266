// SPDX-License-Identifier: MIT
#pragma once
// A program's settings file: INI text (Qt's QSettings), read once when
// opened and written whole, atomically (a new file renamed into place), at
// every Save. A file that is there but does not read as settings is left
// for its owner: nothing is read from it and nothing is written to it.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane::desktop {

// $XDG_CONFIG_HOME/kelvane/<fileName>, else ~/.config/kelvane/<fileName>;
// empty when neither is known.
std::string SettingsPath(std::string_view fileName);

class SettingsFile {
public:
    explicit SettingsFile(std::string path);

    const std::string& Path() const { return path_; }
    bool Exists() const { return exists_; }
    // False for a file that is there and does not read as settings.
    bool Readable() const { return readable_; }

    // Keys are "section/name".
    std::optional<std::string> Get(std::string_view key) const;
    void Set(std::string_view key, std::string value);
    // Writes every key, making the folder where needed; false when the file
    // could not be written or is unreadable (and so left alone).
    bool Save();

private:
    std::string path_;
    bool exists_ = false;
    bool readable_ = true;
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace kelvane::desktop
