// SPDX-License-Identifier: MIT
#include "hw/road/i2c_sysfs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>

#include "io/port_map.h"

namespace kelvane::hw::road {
namespace {

namespace fs = std::filesystem;

// Both directories are tried in this order, and one that is missing or gives no match simply
// leaves the search to the other.
constexpr const char* kAdapterDirectories[] = {"sys/bus/i2c/devices", "sys/class/i2c-adapter"};
// How i2c-piix4 ends the name of its adapter for the host: " at 5f00".
std::string HostSuffix() {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, " at %04x", io::port_map::kHostBase);
    return suffix;
}

// N of a directory named "i2c-N".
std::optional<int> AdapterNumber(const std::string& entry) {
    constexpr std::string_view kPrefix = "i2c-";
    if (!entry.starts_with(kPrefix) || entry.size() == kPrefix.size()) return std::nullopt;
    int number = 0;
    const char* first = entry.data() + kPrefix.size();
    const char* last = entry.data() + entry.size();
    const auto [end, error] = std::from_chars(first, last, number);
    // The digits must run to the end of the entry, so "i2c-7" gives 7 while "i2c-7x", or a number
    // too large for int, gives nothing.
    if (error != std::errc() || end != last) return std::nullopt;
    return number;
}

// Trailing whitespace is dropped because NamesTheHost compares the very end of the name. A file
// that is empty or cannot be opened gives nothing.
std::optional<std::string> ReadName(const fs::path& file) {
    std::ifstream in(file);
    std::string name;
    if (!in || !std::getline(in, name)) return std::nullopt;
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    return name;
}

bool NamesTheHost(std::string_view name) {
    static const std::string kHostSuffix = HostSuffix();
    if (name.size() < kHostSuffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - kHostSuffix.size());
    // Only the adapter's side is lowered, since %04x already writes the suffix in lower case.
    return std::equal(tail.begin(), tail.end(), kHostSuffix.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

}  // namespace

std::optional<I2cAdapter> FindHostAdapter(const fs::path& root) {
    std::optional<I2cAdapter> found;
    for (const char* directory : kAdapterDirectories) {
        std::error_code error;
        // The error_code overloads keep an absent or unreadable directory from throwing: the loop
        // ends there and whatever was found so far stands.
        for (fs::directory_iterator it(root / directory, error), end; !error && it != end;
             it.increment(error)) {
            const std::optional<int> number = AdapterNumber(it->path().filename().string());
            // Directory order is unspecified, so the lowest number is kept along the way: with 3
            // found, i2c-5 is passed over without reading its name, and i2c-1 is still read. An
            // adapter listed in both directories is not read again once found.
            if (!number || (found && found->number <= *number)) continue;
            const std::optional<std::string> name = ReadName(it->path() / "name");
            if (name && NamesTheHost(*name)) found = I2cAdapter{*number, *name};
        }
    }
    return found;
}

std::optional<std::string> AdapterName(const fs::path& root, int number) {
    for (const char* directory : kAdapterDirectories) {
        const fs::path file = root / directory / ("i2c-" + std::to_string(number)) / "name";
        if (std::optional<std::string> name = ReadName(file)) return name;
    }
    return std::nullopt;
}

}  // namespace kelvane::hw::road
