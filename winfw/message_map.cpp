// SPDX-License-Identifier: MIT
#include "winfw/message_map.h"

namespace {
// The end of every chain: nothing handled here.
const kelvane::winfw::MessageMap kRootMap{nullptr, {}};
}  // namespace

const kelvane::winfw::MessageMap* CCmdTarget::GetMessageMap() const { return &kRootMap; }

// Searches from the most derived map towards the root and stops at the first match, so a derived
// class's entry hides its base's. Code and id count for WM_COMMAND only.
const kelvane::winfw::MessageMapEntry* CCmdTarget::FindEntry(UINT message, UINT code,
                                                             UINT id) const {
    for (const MessageMap* map = GetMessageMap(); map; map = map->base) {
        for (const MessageMapEntry& entry : map->entries) {
            if (entry.message != message) continue;
            if (message == WM_COMMAND && (entry.code != code || entry.id != id)) continue;
            return &entry;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code) {
    const MessageMapEntry* entry = FindEntry(WM_COMMAND, code, id);
    if (!entry) return FALSE;
    // The id travels in the low word and the code in the high one; the handler's result is
    // dropped.
    entry->invoke(*this, MAKEWPARAM(WORD(id), WORD(code)), 0);
    return TRUE;
}
