#include "hw/keeper/keeper_policy.h"

namespace kelvane::hw::keeper {
namespace {
constexpr std::uint16_t kHostStatus = 0x5F00;
constexpr std::uint16_t kHostControl = 0x5F02;
constexpr std::uint16_t kHostCommand = 0x5F03;
constexpr std::uint16_t kHostAddress = 0x5F04;
constexpr std::uint16_t kHostData0 = 0x5F05;
constexpr std::uint16_t kLm78Index = 0x295;
constexpr std::uint16_t kLm78Data = 0x296;

constexpr std::uint8_t kReadBit = 0x01;
constexpr std::uint8_t kStartByteData = 0x48;
constexpr std::uint8_t kStartWordData = 0x4C;
}  // namespace

bool KeeperPolicy::AllowsRead(std::uint16_t port) const {
    return port == kHostStatus || port == kHostData0 || port == kLm78Data;
}

bool KeeperPolicy::AllowsWrite(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case kHostStatus:  // writing 1 only clears a latched bit
        case kHostCommand:
        case kLm78Index:
            return true;
        case kHostAddress:
            if ((value & kReadBit) == 0) return false;
            addressWritten_ = true;
            return true;
        case kHostControl:
            return addressWritten_ && (value == kStartByteData || value == kStartWordData);
        default:
            return false;
    }
}

}  // namespace kelvane::hw::keeper
