#pragma once
// The program's resources: dialog templates, strings, icon and version.

#include "platform/framework/resources.h"

const platform::framework::ResourceModule& KelvaneResources();
