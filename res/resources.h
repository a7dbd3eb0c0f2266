// SPDX-License-Identifier: MIT
#pragma once
// The program's resources: dialog templates, strings, icon and version.

#include "winfw/resources.h"

const kelvane::winfw::ResourceModule& KelvaneResources();
