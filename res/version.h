// SPDX-License-Identifier: MIT
#pragma once
// The program's version block: numbers and descriptive texts.

#include "winfw/resources.h"

extern const kelvane::winfw::VersionResource kVersion;
