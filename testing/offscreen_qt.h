// SPDX-License-Identifier: MIT
#pragma once
// Qt on the offscreen platform for long unattended runs.

namespace kelvane::testing {

// Drops the offscreen platform's notices that it cannot raise a window or
// grab the keyboard (each dropped list says both); every other message
// still goes to stderr.
void SilenceOffscreenNotices();

// Qt paints with a pool of worker threads that it starts as painting needs
// them and retires after half a minute idle, each holding an event
// descriptor. Starting the whole pool now, for good, keeps those threads
// out of what a run's descriptor count measures.
void StartQtWorkerPoolInFull();

}  // namespace kelvane::testing
