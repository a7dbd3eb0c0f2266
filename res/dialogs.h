#pragma once
// The dialog templates, each defined in a file of its own.

#include "platform/framework/resources.h"

extern const platform::framework::DialogResource kMonitorDialog;
extern const platform::framework::DialogResource kAboutDialog;
