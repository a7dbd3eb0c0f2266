// The real-port backend without the right to use the ports: one clear line
// on stderr, then a bus where nothing answers. Run in a child process that
// gives up CAP_SYS_RAWIO first, so the outcome does not depend on who runs
// the suite, and no real port is ever touched.

#include <cap-ng.h>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <array>
#include <cstdlib>
#include <iostream>

#include "platform/ports/direct_ports.h"

namespace {

void OpenWithoutRawIo() {
    capng_get_caps_process();
    capng_update(CAPNG_DROP, capng_type_t(CAPNG_EFFECTIVE | CAPNG_PERMITTED), CAP_SYS_RAWIO);
    if (capng_apply(CAPNG_SELECT_CAPS) != 0) std::exit(3);

    static constexpr std::array<platform::PortRange, 2> ports{{{0x295, 2}, {0x5F00, 6}}};
    platform::PortBackend& bus =
        platform::OpenDirectPorts(ports, "/opt/kelvane/bin/kelvane", std::cerr);
    const bool nothingAnswers = bus.ReadPortByte(0x5F00) == 0xFF && bus.ReadPortByte(0x296) == 0xFF;
    // Every capability is gone as well: none could be regained later.
    capng_get_caps_process();
    const bool noneLeft = capng_have_capabilities(CAPNG_SELECT_CAPS) == CAPNG_NONE;
    std::exit(nothingAnswers && noneLeft ? 0 : 1);
}

TEST(DirectPortsDeathTest, WithoutPortAccessSaysWhyAndCarriesOnWithAnEmptyBus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // EPERM where the kernel has port access but we lack the right; ENOSYS
    // on kernels (or sandboxes) built without it.
    EXPECT_EXIT(OpenWithoutRawIo(), ::testing::ExitedWithCode(0),
                "kelvane: no access to I/O ports 0x295-0x296, 0x5F00-0x5F05 \\(ioperm: "
                "(Operation not permitted\\)\\. Grant it with: sudo setcap cap_sys_rawio\\+ep "
                "/opt/kelvane/bin/kelvane, or run|Function not implemented\\)\\. This kernel has "
                "no user-mode port access; run) kelvane-sim for the simulated board\\. Carrying "
                "on as if no sensor answers\\.\n$");
}

}  // namespace
