// SPDX-License-Identifier: MIT
#pragma once
// Everything the program's own code uses of the window framework.

#include "winfw/app.h"
#include "winfw/controls.h"
#include "winfw/cstring.h"
#include "winfw/cwnd.h"
#include "winfw/dialog.h"
#include "winfw/menu.h"
#include "winfw/message_map.h"
#include "winfw/paint.h"
#include "winfw/resources.h"
#include "winfw/tooltip.h"
#include "winfw/win_types.h"
