// SPDX-License-Identifier: MIT
// The resource module the programs hand to the framework at start.

#include "res/resources.h"

#include "res/dialogs.h"
#include "res/icon_data.h"
#include "res/resource.h"
#include "res/version.h"

const kelvane::winfw::ResourceModule& KelvaneResources() {
    using namespace kelvane::winfw;
    static const DialogResource dialogs[] = {kAboutDialog, kMonitorDialog};
    static const StringResource strings[] = {
        {IDS_ABOUTBOX, "&About KELVANE..."},
        {IDS_HISTORY, "&History..."},
    };
    static const IconResource icons[] = {
        {IDR_MAINFRAME, MainframeIcon(), "kelvane"},
    };
    static const ResourceModule module{dialogs, strings, icons, &kVersion};
    return module;
}
