// SPDX-License-Identifier: MIT
#include "winfw/cstring.h"

#include <cstdarg>
#include <cstdio>

#include "winfw/resources.h"

// Replaces the owned text with printf-style output or a string resource, leaving it empty on
// failure.
void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measures only. It reads a copy because a va_list cannot be reused after vsnprintf has walked
    // it.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        text_.clear();
    } else {
        text_.assign(static_cast<std::size_t>(length), '\0');
        std::vsnprintf(text_.data(), text_.size() + 1, format, args);
    }
    va_end(args);
}

BOOL CString::LoadString(UINT id) {
    const char* text = kelvane::winfw::FindString(id);
    text_ = text ? text : "";
    return !text_.empty();
}
