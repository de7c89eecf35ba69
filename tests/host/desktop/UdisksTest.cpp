// Ejecting a drive by the name a snapshot shows: the plan from udisks2's objects, and the calls
// against a mock udisks2 on a private bus.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include "host/desktop/Udisks.hpp"
#include "tests/host/desktop/Processes.hpp"

namespace host::desktop {
namespace {

// Shared by both helpers, so a filesystem's drive reference is spelled exactly like the path of
// the drive object it names.
const std::string root = "/org/freedesktop/UDisks2/";

// The two flags decide how the plan ends: Stick can power off, so its plan powers off; Card only
// ejects its medium, so its plan does not.
UdisksObject drive(const std::string& name, bool canPowerOff, bool ejectable) {
    return {.path = root + "drives/" + name, .isDrive = true, .canPowerOff = canPowerOff, .ejectable = ejectable};
}

UdisksObject filesystem(const std::string& name, const std::string& driveName, std::string label,
                        std::vector<std::string> mountPoints) {
    // An empty drive name leaves the drive reference empty, which is how the loop device below has
    // no drive at all.
    return {.path = root + "block_devices/" + name, .isBlock = true,
            .drive = driveName.empty() ? "" : root + "drives/" + driveName, .idLabel = std::move(label),
            .isFilesystem = true, .mountPoints = std::move(mountPoints)};
}

// A label wins; without one, the last component of the first mount point is used, with a trailing
// slash ignored. "/" and no mount point both give an empty name.
TEST(EjectPlan, NamesAreLabelsElseTheMountPointsLastComponent) {
    EXPECT_EQ(driveName(filesystem("a", "d", "STICK", {"/media/u/x"})), "STICK");
    EXPECT_EQ(driveName(filesystem("a", "d", "", {"/media/u/My Disk/", "/mnt"})), "My Disk");
    EXPECT_EQ(driveName(filesystem("a", "d", "", {"/"})), "");
    EXPECT_EQ(driveName(filesystem("a", "d", "", {})), "");
}

TEST(EjectPlan, OneDriveByNameOrNothing) {
    const std::vector<UdisksObject> objects = {
        drive("Stick", true, false),
        drive("Card", false, true),
        drive("Twin1", true, false),
        drive("Twin2", true, false),
        drive("Disk", false, false),
        filesystem("sdb1", "Stick", "STICK", {"/media/u/STICK"}),
        filesystem("sdb2", "Stick", "", {"/media/u/STICK/inner"}),   // nested: unmounted first
        filesystem("sdb3", "Stick", "SPARE", {}),                      // not mounted: left alone
        filesystem("mmc1", "Card", "", {"/media/u/PHOTOS"}),
        filesystem("sdd1", "Twin1", "TWIN", {"/media/u/TWIN"}),
        filesystem("sde1", "Twin2", "TWIN", {"/media/u/TWIN1"}),
        filesystem("loop0", "", "LOOSE", {"/media/u/LOOSE"}),          // no drive at all
        filesystem("sda2", "Disk", "DATA", {"/data"}),
    };
    // Stick holds one mounted labelled filesystem, one nested mount and one unmounted filesystem.
    const auto stick = planEject(objects, "STICK");
    ASSERT_TRUE(stick) << stick.error();
    EXPECT_EQ(stick->drive, root + "drives/Stick");
    // The nested mount /media/u/STICK/inner comes before its parent, and the unmounted sdb3 is not
    // in the list.
    EXPECT_EQ(stick->unmount, (std::vector<std::string>{root + "block_devices/sdb2", root + "block_devices/sdb1"}));
    // No filesystem here needs locking, so the lock list stays empty.
    EXPECT_TRUE(stick->lock.empty());
    EXPECT_TRUE(stick->powerOff);
    // Found by its mount point; a drive that only ejects its medium is ejected.
    const auto card = planEject(objects, "PHOTOS");
    ASSERT_TRUE(card) << card.error();
    EXPECT_FALSE(card->powerOff);

    struct Refusal {
        const char* name;
        const char* why;
    };
    // TWIN matches two different drives. NOPE and the empty name match nothing. SPARE is not
    // mounted, LOOSE has no drive, and DATA's drive can neither power off nor eject. sdb1 is a
    // device name, not a shown name. The trailing newline of "STICK\n" is quoted escaped in the
    // error.
    for (const Refusal& r : {Refusal{"TWIN", "2 drives are named \"TWIN\""}, Refusal{"NOPE", "no mounted drive is named \"NOPE\""},
                             Refusal{"SPARE", "no mounted drive"}, Refusal{"LOOSE", "no mounted drive"},
                             Refusal{"DATA", "system disk"}, Refusal{"", "no mounted drive"},
                             Refusal{"sdb1", "no mounted drive"}, Refusal{"STICK\n", "\"STICK\\n\""}}) {
        const auto plan = planEject(objects, r.name);
        ASSERT_FALSE(plan) << r.name;
        EXPECT_NE(plan.error().find(r.why), std::string::npos) << plan.error();
        // Every refusal also says that nothing was done.
        EXPECT_NE(plan.error().find("nothing done"), std::string::npos) << plan.error();
    }
}

// The system hint on the filesystem outweighs the drive's ability to power off.
TEST(EjectPlan, SystemHintsRefuseEvenADriveThatCouldPowerOff) {
    UdisksObject hinted = filesystem("sdf1", "Hot", "HOT", {"/hot"});
    hinted.hintSystem = true;
    const auto plan = planEject({drive("Hot", true, false), hinted}, "HOT");
    ASSERT_FALSE(plan);
    EXPECT_NE(plan.error().find("system disk"), std::string::npos);
}

// The mock udisks2 of the fixture, reached the way the window reaches the system bus.
class MockUdisks : public ::testing::Test {
protected:
    void SetUp() override {
        // PrivateBus leaves its address empty when no daemon started; startUdisks returns a reason
        // only when it fails.
        if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon could start, so the eject is not tested here";
        if (const auto why = bus.startUdisks()) FAIL() << *why;
        // The connection is synchronous, takes no observer or cancellable, and ignores the error
        // detail; the assertion below catches the null.
        connection = g_dbus_connection_new_for_address_sync(
            bus.address().c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        ASSERT_NE(connection, nullptr);
    }
    void TearDown() override {
        // Null when SetUp skipped or failed before connecting.
        if (connection) g_object_unref(connection);
    }

    // Runs one eject to its end on this thread's main context.
    std::expected<void, std::string> eject(const std::string& name) {
        std::optional<std::expected<void, std::string>> result;
        ejectDrive(connection, name, [&](std::expected<void, std::string> r) { result = std::move(r); });
        // At most 1000 main-context iterations, so a callback that never comes ends as an error
        // instead of the loop spinning without limit.
        for (int i = 0; i < 1000 && !result; ++i) g_main_context_iteration(nullptr, TRUE);
        if (!result) return std::unexpected(std::string("the eject never finished"));
        return *result;
    }

    orvax::test::PrivateBus bus;
    GDBusConnection* connection = nullptr;
};

TEST_F(MockUdisks, EjectUnmountsLocksAndPowersOffTheNamedDrive) {
    const auto r = eject("STICK");
    ASSERT_TRUE(r) << r.error();
    // The journal holds each state-changing call as its method and object path: unmounts first,
    // then the lock of the encrypted partition, and the power-off last.
    const std::vector<std::string> expected = {
        "Unmount " + root + "block_devices/dm_2d0",  // on the unlocked encrypted partition: first
        "Unmount " + root + "block_devices/sdb1",
        "Lock " + root + "block_devices/sdb2",
        "PowerOff " + root + "drives/Stick",
    };
    // The check after the second eject expects an empty journal, so this call must take away the
    // entries it returns.
    EXPECT_EQ(bus.takeJournal(), expected);
    // Unmounted now: the same name finds nothing more to do.
    const auto again = eject("STICK");
    ASSERT_FALSE(again);
    EXPECT_NE(again.error().find("no mounted drive"), std::string::npos) << again.error();
    EXPECT_TRUE(bus.takeJournal().empty());
}

TEST_F(MockUdisks, BusyDrivesAndSystemDisksAreReportedAndLeftAlone) {
    const auto busy = eject("BUSY");
    ASSERT_FALSE(busy);
    // The error names the device by its short name and carries both the mock's message and the
    // D-Bus error name.
    EXPECT_NE(busy.error().find("unmounting sdc1 failed"), std::string::npos) << busy.error();
    EXPECT_NE(busy.error().find("target is busy"), std::string::npos) << busy.error();
    EXPECT_NE(busy.error().find("DeviceBusy"), std::string::npos) << busy.error();
    // A system disk, a name matching nothing, and a path-like name that must not reach STICK.
    for (const char* name : {"DATA", "nothing", "../STICK"}) {
        const auto r = eject(name);
        EXPECT_FALSE(r) << name;
    }
    // Not one call that changes anything.
    EXPECT_TRUE(bus.takeJournal().empty());
}

// The unlabelled cleartext file system names no drive itself; its backing partition leads to the stick.
TEST_F(MockUdisks, TheCleartextNameAloneFindsTheStick) {
    // Only the last call is checked: whatever the unlock chain needed, the drive behind it is
    // powered off.
    const auto r = eject("Secret");
    ASSERT_TRUE(r) << r.error();
    const auto journal = bus.takeJournal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back(), "PowerOff " + root + "drives/Stick");
}

TEST(EjectWithoutUdisks, NoServiceIsAReasonNotACrash) {
    orvax::test::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon could start";
    // This bus runs no udisks2, so the call below can get no answer from it.
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        bus.address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    std::optional<std::expected<void, std::string>> result;
    ejectDrive(c, "STICK", [&](std::expected<void, std::string> r) { result = std::move(r); });
    for (int i = 0; i < 1000 && !result; ++i) g_main_context_iteration(nullptr, TRUE);
    // The connection is released only after the loop, once the callback has run or the attempts
    // ran out.
    g_object_unref(c);
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_NE(result->error().find("udisks2 does not answer"), std::string::npos) << result->error();
}

}  // namespace
}  // namespace host::desktop
