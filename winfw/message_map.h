// SPDX-License-Identifier: MIT
#pragma once
// Message maps as plain tables. An entry binds a window message, or a
// WM_COMMAND notification code from one control id, to a member handler;
// a map chains to its base class's map, and what no entry takes goes on to
// the default processing.

#include <span>
#include <type_traits>

#include "winfw/win_types.h"

class CCmdTarget;

namespace kelvane::winfw {

struct MessageMapEntry {
    UINT message;
    UINT code;  // WM_COMMAND only: the notification code
    UINT id;    // WM_COMMAND only: the control or command id
    LRESULT (*invoke)(CCmdTarget& target, WPARAM wParam, LPARAM lParam);
};

struct MessageMap {
    const MessageMap* base;
    std::span<const MessageMapEntry> entries;
};

namespace detail {
template <typename>
struct HandlerTraits;
template <typename C>
struct HandlerTraits<void (C::*)()> {
    using Class = C;
    template <auto H>
    static LRESULT Call(C& c, WPARAM, LPARAM) {
        (c.*H)();
        return 0;
    }
};
template <typename C>
struct HandlerTraits<void (C::*)(UINT)> {
    using Class = C;
    template <auto H>
    static LRESULT Call(C& c, WPARAM w, LPARAM) {
        (c.*H)(static_cast<UINT>(w));
        return 0;
    }
};
template <typename C>
struct HandlerTraits<void (C::*)(UINT, LPARAM)> {
    using Class = C;
    template <auto H>
    static LRESULT Call(C& c, WPARAM w, LPARAM l) {
        (c.*H)(static_cast<UINT>(w), l);
        return 0;
    }
};
template <typename C>
struct HandlerTraits<HCURSOR (C::*)()> {
    using Class = C;
    template <auto H>
    static LRESULT Call(C& c, WPARAM, LPARAM) {
        return reinterpret_cast<LRESULT>((c.*H)());
    }
};

template <auto Handler>
LRESULT Invoke(CCmdTarget& target, WPARAM wParam, LPARAM lParam) {
    using Traits = HandlerTraits<decltype(Handler)>;
    auto& self = static_cast<typename Traits::Class&>(target);
    return Traits::template Call<Handler>(self, wParam, lParam);
}
}  // namespace detail

// A window message: WM_TIMER to OnTimer(UINT id), WM_PAINT to OnPaint(), ...
template <auto Handler>
constexpr MessageMapEntry MapMessage(UINT message) {
    return {message, 0, 0, &detail::Invoke<Handler>};
}

// A notification from a control, or a command: WM_COMMAND with this code and id.
template <auto Handler>
constexpr MessageMapEntry MapCommand(UINT code, UINT id) {
    return {WM_COMMAND, code, id, &detail::Invoke<Handler>};
}

}  // namespace kelvane::winfw

// The root of every map: anything that handles messages or commands.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Looks for a WM_COMMAND entry with this code and id; true when one ran.
    virtual BOOL OnCmdMsg(UINT id, UINT code);

protected:
    using MessageMap = kelvane::winfw::MessageMap;
    using MessageMapEntry = kelvane::winfw::MessageMapEntry;
    virtual const MessageMap* GetMessageMap() const;
    // The entry this target's maps give for a message, or nullptr.
    const MessageMapEntry* FindEntry(UINT message, UINT code, UINT id) const;

    friend class CWnd;
};
