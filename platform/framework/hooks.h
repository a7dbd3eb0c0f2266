#pragma once
// Seams for tests: stand-ins for the message box and the bell. Empty
// handlers restore the real ones.

#include <functional>

#include "platform/framework/win_types.h"

namespace platform::framework {

struct MessageBoxRequest {
    const char* text;
    const char* caption;
    UINT type;
    HWND owner;
};
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

using BeepHandler = std::function<void(UINT type)>;
void SetBeepHandler(BeepHandler handler);

}  // namespace platform::framework
