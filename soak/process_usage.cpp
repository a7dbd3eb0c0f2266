// SPDX-License-Identifier: MIT
#include "soak/process_usage.h"

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's own count (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kelvane::soak {
namespace {

std::size_t ResidentKiB() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    // The first two fields of statm are total and resident size in pages: with 4096-byte pages,
    // 2500 resident pages give 2500 * 4 = 10000 KiB.
    unsigned long sizePages = 0, residentPages = 0;
    const bool read = std::fscanf(statm, "%lu %lu", &sizePages, &residentPages) == 2;
    std::fclose(statm);
    return read ? residentPages * (std::size_t(sysconf(_SC_PAGESIZE)) / 1024) : 0;
}

std::size_t HeapInUseKiB() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer puts its own allocator in place of malloc, so mallinfo2 would miss the program's
    // blocks.
    return __sanitizer_get_current_allocated_bytes() / 1024;
#else
    return mallinfo2().uordblks / 1024;
#endif
}

std::size_t OpenDescriptors() {
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return 0;
    // Opening the directory takes a descriptor too, which then appears in the list: with just the
    // three standard streams open the loop counts 4, and 3 is returned.
    std::size_t count = 0;
    while (const dirent* entry = readdir(fds)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++count;
    }
    closedir(fds);
    return count - 1;  // the listing's own descriptor
}

}  // namespace

ProcessUsage CurrentUsage() { return {ResidentKiB(), HeapInUseKiB(), OpenDescriptors()}; }

}  // namespace kelvane::soak
