#pragma once
// What both programs end with: the monitor window on the ports they chose,
// with the program's resources, until the user closes it.

#include "io/ports.h"

// Runs the application (its monitor window) with `ports` behind the
// monitor; the ports are left before this returns, so nothing reaches them
// afterwards. Returns the exit status.
int RunMonitor(kelvane::io::PortBackend& ports, int argc, char** argv);
