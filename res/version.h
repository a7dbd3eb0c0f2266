#pragma once
// The program's version block: numbers and descriptive texts.

#include "platform/framework/resources.h"

extern const platform::framework::VersionResource kVersion;
