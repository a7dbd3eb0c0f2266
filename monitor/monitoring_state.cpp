// SPDX-License-Identifier: MIT
#include "monitor/monitoring_state.h"

MonitoringState g_state;
