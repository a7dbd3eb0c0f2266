// SPDX-License-Identifier: MIT
#pragma once
// What this process holds of the machine right now.

#include <cstddef>

namespace kelvane::soak {

struct ProcessUsage {
    std::size_t residentKiB = 0;   // resident set size, as the kernel counts it
    std::size_t heapInUseKiB = 0;  // heap blocks allocated and not yet freed
    std::size_t openDescriptors = 0;
};

// Read from /proc/self/statm, the allocator and /proc/self/fd; zeros where
// they cannot be read.
ProcessUsage CurrentUsage();

// Under AddressSanitizer the resident size also holds the sanitizer's own
// books (freed blocks held back, the stack of every allocation site seen),
// which grow for most of a long run; the heap in use does not. So does
// ThreadSanitizer's shadow of the memory each thread touches.
constexpr bool kResidentSizeIsTheProgramsOwn =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    false;
#else
    true;
#endif

}  // namespace kelvane::soak
