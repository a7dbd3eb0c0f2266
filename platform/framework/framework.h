#pragma once
// Everything the program's own code uses of the window framework.

#include "platform/framework/app.h"
#include "platform/framework/controls.h"
#include "platform/framework/cstring.h"
#include "platform/framework/cwnd.h"
#include "platform/framework/dialog.h"
#include "platform/framework/menu.h"
#include "platform/framework/message_map.h"
#include "platform/framework/paint.h"
#include "platform/framework/resources.h"
#include "platform/framework/win_types.h"
