// SPDX-License-Identifier: MIT
#pragma once
// The dialog templates, each defined in a file of its own.

#include "winfw/resources.h"

extern const kelvane::winfw::DialogResource kMonitorDialog;
extern const kelvane::winfw::DialogResource kAboutDialog;
