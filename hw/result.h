// SPDX-License-Identifier: MIT
#pragma once
// How everything in hw/ reports a failure. A call that can fail gives a
// Result: the value it was asked for, or an Error saying why not; a call
// with nothing to give back gives a Status. An Error is the errno of what
// failed and, where the errno alone does not say enough, a detail text.
// The line a user reads is made from it where the failure is told (the
// road's choice, the mains).

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kelvane::hw {

struct Error {
    explicit Error(int code, std::string detail = {}) : code(code), detail(std::move(detail)) {}

    int code;            // the errno (positive); 0 where nothing gave one
    std::string detail;  // what the code does not say, for the message; often empty
};

// A T, or the E that kept it from being made. The few calls that fail in
// ways their callers tell apart give an E of their own, an Error that says
// a little more (which step, who holds the lock).
template <typename T, typename E = Error>
class [[nodiscard]] Result {
public:
    template <typename U>
    requires(std::is_convertible_v<U&&, T> && !std::is_convertible_v<U&&, E>) Result(U&& value)
        : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; asked of a failure, these throw std::bad_variant_access.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    template <typename U>
    T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

    // The failure; asked of a success, this throws std::bad_variant_access.
    const E& error() const { return std::get<1>(state_); }

private:
    std::variant<T, E> state_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;  // done
    Result(E error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }

    // Asked of a success, this throws std::bad_optional_access.
    const E& error() const { return error_.value(); }

private:
    std::optional<E> error_;
};

using Status = Result<void>;

}  // namespace kelvane::hw
