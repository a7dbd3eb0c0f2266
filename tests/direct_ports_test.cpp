// SPDX-License-Identifier: MIT
// The real-port backend: the machine's own ioperm refusing a process
// without CAP_SYS_RAWIO (run in a child process that gives it up first, so
// the outcome does not depend on who runs the suite and no real port is
// ever touched), and the backend over granted ranges only.

#include <cap-ng.h>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "hw/direct/direct_ports.h"
#include "testing/fake_port_io.h"

namespace {

using kelvane::testing::FakePortIo;

void OpenWithoutRawIo() {
    capng_get_caps_process();
    capng_update(CAPNG_DROP, capng_type_t(CAPNG_EFFECTIVE | CAPNG_PERMITTED), CAP_SYS_RAWIO);
    if (capng_apply(CAPNG_SELECT_CAPS) != 0) std::exit(3);

    static constexpr std::array<kelvane::hw::direct::PortRange, 2> ports{{{0x295, 2}, {0x5F00, 6}}};
    const auto opening =
        kelvane::hw::direct::OpenDirectPorts(ports, kelvane::hw::direct::SystemPortIo());
    // EPERM where the kernel has port access but we lack the right; ENOSYS
    // on kernels (or sandboxes) built without it.
    const bool refused =
        !opening && (opening.error().code == EPERM || opening.error().code == ENOSYS);
    std::exit(refused ? 0 : 1);
}

TEST(DirectPortsDeathTest, TheMachineRefusesPortsWithoutRawIo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(OpenWithoutRawIo(), ::testing::ExitedWithCode(0), "");
}

TEST(DirectPorts, TouchesOnlyTheGrantedRanges) {
    FakePortIo io;
    io.SetValue(0x5F00, 0x02);
    io.SetValue(0x296, 0x2A);
    static constexpr std::array<kelvane::hw::direct::PortRange, 1> host{{{0x5F00, 6}}};
    const auto opening = kelvane::hw::direct::OpenDirectPorts(host, io);
    ASSERT_TRUE(opening);
    kelvane::io::PortBackend& ports = **opening;
    EXPECT_EQ(io.grants, (std::vector<kelvane::hw::direct::PortRange>{{0x5F00, 6}}));

    EXPECT_EQ(ports.ReadPortByte(0x5F00), 0x02);
    EXPECT_EQ(ports.ReadPortByte(0x296), 0xFF);  // not granted: never read
    ports.WritePortByte(0x5F04, 0x99);
    ports.WritePortByte(0x295, 0x27);   // not granted: never written
    ports.WritePortByte(0x5F06, 0x01);  // past the granted six
    EXPECT_EQ(io.log,
              (std::vector<FakePortIo::Access>{{false, 0x5F00, 0x02}, {true, 0x5F04, 0x99}}));
}

TEST(DirectPorts, StopsAtTheFirstRefusedRange) {
    FakePortIo io;
    io.refuse = EPERM;
    static constexpr std::array<kelvane::hw::direct::PortRange, 2> ports{{{0x295, 2}, {0x5F00, 6}}};
    const auto opening = kelvane::hw::direct::OpenDirectPorts(ports, io);
    ASSERT_FALSE(opening);
    EXPECT_EQ(opening.error().code, EPERM);
    EXPECT_EQ(io.grants.size(), 1u);
}

}  // namespace
