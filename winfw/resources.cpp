// SPDX-License-Identifier: MIT
#include "winfw/resources.h"

namespace kelvane::winfw {
namespace {
// Lookups go through one shared pointer to the current resource module, which starts at an empty
// module, so a search before SetResourceModule finds nothing instead of following a null pointer.
const ResourceModule kEmpty{};
const ResourceModule* g_module = &kEmpty;
}  // namespace

void SetResourceModule(const ResourceModule& module) { g_module = &module; }

const ResourceModule& CurrentResourceModule() { return *g_module; }

const DialogResource* FindDialog(UINT id) {
    for (const DialogResource& dialog : g_module->dialogs) {
        if (dialog.id == id) return &dialog;
    }
    return nullptr;
}

// Scans in table order, so of two entries with one id the first wins.
const char* FindString(UINT id) {
    for (const StringResource& string : g_module->strings) {
        if (string.id == id) return string.text;
    }
    return nullptr;
}

const VersionResource* FindVersion() { return g_module->version; }

}  // namespace kelvane::winfw
