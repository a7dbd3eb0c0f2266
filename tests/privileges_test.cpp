// Giving up every right: each step's failure, what it leads to, and the
// drop on this very process (in a child, so the suite keeps its own).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <string>

#include "hw/keeper/privileges.h"

namespace {

using kelvane::hw::Status;

// Each call gives what it is told and says that it was made.
class FakePrivileges final : public kelvane::hw::keeper::PrivilegeCalls {
public:
    bool mayDropBounding = true;
    int bounding = 0, sets = 0, ambient = 0, noNewPrivs = 0;  // the code each fails with; 0 done
    bool left = false, noNewPrivsSet = true;
    std::string made;

    bool MayDropBoundingSet() override { return mayDropBounding; }
    Status DropBoundingSet() override { return Made('b', bounding); }
    Status DropCapabilitySets() override { return Made('c', sets); }
    Status ClearAmbientSet() override { return Made('a', ambient); }
    Status SetNoNewPrivileges() override { return Made('n', noNewPrivs); }
    bool AnyCapabilityLeft() override { return Made('l'), left; }
    bool NoNewPrivilegesSet() override { return Made('s'), noNewPrivsSet; }

private:
    void Made(char step) { made += step; }
    Status Made(char step, int code) {
        Made(step);
        if (code != 0) return kelvane::hw::Error(code);
        return {};
    }
};

// What a failure says; empty when done.
std::string Failure(const Status& status) {
    if (status) return "";
    return status.error().detail.empty() ? "(failed, saying nothing)" : status.error().detail;
}

TEST(Privileges, EachStepIsCheckedAndOnlyTheBoundingSetMayStay) {
    const struct {
        const char* name;
        void (*arrange)(FakePrivileges&);
        const char* failure;  // empty: every right is gone
        const char* made;
    } cases[] = {
        {"AllDropped", [](FakePrivileges&) {}, "", "bcanls"},
        {"BoundingSetNotOurs", [](FakePrivileges& p) { p.mayDropBounding = false; }, "", "canls"},
        // No-new-privileges keeps execve from granting the bounding set.
        {"BoundingSetRefused", [](FakePrivileges& p) { p.bounding = 1; }, "", "bcanls"},
        // libcap-ng's own code, which it gives as -4.
        {"SetsRefused", [](FakePrivileges& p) { p.sets = 4; },
         "dropping the capability sets failed with -4", "bc"},
        {"AmbientRefused", [](FakePrivileges& p) { p.ambient = EPERM; },
         "clearing the ambient capabilities failed with -1", "bca"},
        {"NoNewPrivilegesRefused", [](FakePrivileges& p) { p.noNewPrivs = EINVAL; },
         "setting no-new-privileges failed with -22", "bcan"},
        {"CapabilitiesLeft", [](FakePrivileges& p) { p.left = true; },
         "capabilities were left after dropping them", "bcanl"},
        {"NoNewPrivilegesNotSet", [](FakePrivileges& p) { p.noNewPrivsSet = false; },
         "no-new-privileges did not stay set", "bcanls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrivileges calls;
        c.arrange(calls);
        EXPECT_EQ(Failure(kelvane::hw::keeper::DropAllPrivileges(calls)), c.failure);
        EXPECT_EQ(calls.made, c.made);
    }
}

TEST(PrivilegesDeathTest, AFailedDropStopsTheProgramWithItsLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FakePrivileges calls;
    calls.sets = 4;
    EXPECT_EXIT(kelvane::hw::keeper::DropAllPrivilegesOrExit(calls, "kelvane", std::cerr),
                ::testing::ExitedWithCode(1),
                "(^|\n)kelvane: could not give up its privileges \\(dropping the capability "
                "sets failed with -4\\); stopping rather than running with them\\. Report this "
                "as a bug\\.\n$");
}

// The kernel's own account of a process's rights.
std::string StatusField(const std::string& name) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", name.size() + 1));
    }
    return "?";
}

TEST(PrivilegesDeathTest, TheSystemsDropLeavesNothingInProcSelfStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto dropAndLook = [] {
        const std::string failure = Failure(
            kelvane::hw::keeper::DropAllPrivileges(kelvane::hw::keeper::SystemPrivileges()));
        for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"}) {
            if (StatusField(set) != "0000000000000000") std::cerr << set << " left\n";
        }
        if (StatusField("NoNewPrivs") != "1") std::cerr << "NoNewPrivs unset\n";
        std::cerr << "[" << failure << "]";
        std::exit(0);
    };
    EXPECT_EXIT(dropAndLook(), ::testing::ExitedWithCode(0), "(^|\n)\\[\\]$");
}

}  // namespace

namespace {

TEST(Privileges, SetuidOrSetgidIsRefusedFileCapabilitiesAreNot) {
    const struct {
        kelvane::hw::keeper::ProcessIds ids;
        bool refused;
    } cases[] = {
        {{1000, 1000, 1000, 1000}, false},  // a user, perhaps with file capabilities
        {{0, 0, 0, 0}, false},              // root (told not to, but not setuid)
        {{1000, 0, 1000, 1000}, true},      // setuid root
        {{1000, 1001, 1000, 1000}, true},   // setuid to another user
        {{1000, 1000, 1000, 115}, true},    // setgid, e.g. to the i2c group
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.ids.uid << "/" << c.ids.euid << " " << c.ids.gid << "/" << c.ids.egid);
        const Status ownIds = kelvane::hw::keeper::CheckNotSetId(c.ids, "/usr/bin/kelvane");
        EXPECT_EQ(Failure(ownIds),
                  c.refused ? "kelvane: refusing to run setuid or setgid; only file capabilities "
                              "are supported: sudo chmod u-s,g-s /usr/bin/kelvane && sudo setcap "
                              "cap_sys_rawio+ep /usr/bin/kelvane"
                            : "");
    }
}

}  // namespace
