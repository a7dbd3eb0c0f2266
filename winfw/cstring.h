// SPDX-License-Identifier: MIT
#pragma once
// The program's text type: an owned, narrow, UTF-8 string with the few
// operations the dialogs use.

#include <string>
#include <string_view>

#include "winfw/win_types.h"

class CString {
public:
    CString() = default;
    CString(const char* text) : text_(text ? text : "") {}  // NOLINT: implicit, as texts are
    CString(std::string text) : text_(std::move(text)) {}   // NOLINT

    // printf-style formatting into this string.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The program's string resource `id`; false (and empty) when there is none.
    BOOL LoadString(UINT id);

    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    int GetLength() const { return static_cast<int>(text_.size()); }
    const char* c_str() const { return text_.c_str(); }
    operator const char*() const { return text_.c_str(); }  // NOLINT
    const std::string& str() const { return text_; }

    friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
    friend bool operator==(const CString& a, const char* b) { return a.text_ == (b ? b : ""); }

private:
    std::string text_;
};
