// logind's inhibitors and udisks2's drives, against python3-dbusmock services on a private bus.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "companion/Bus.hpp"
#include "companion/Drives.hpp"
#include "companion/Inhibitors.hpp"
#include "tests/companion/MachineTree.hpp"

namespace orvax::companion {
namespace {

// A dbus-daemon of our own, standing in for the system bus, and the mock services on it.
class PrivateBus : public ::testing::Test {
protected:
    // Starts a dbus-daemon that forks itself off and prints its address and then its pid, one per
    // line; both lines must arrive or the test is skipped. The connection is made as a bus client
    // so that it gets a unique name and can call the daemon's own methods.
    void SetUp() override {
        FILE* p = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        char address[512] = {}, pid[32] = {};
        const bool ok = p && fgets(address, sizeof address, p) && fgets(pid, sizeof pid, p);
        if (p) pclose(p);
        if (!ok) GTEST_SKIP() << "no dbus-daemon could start, so the D-Bus sources are not tested here";
        address_ = address;
        // fgets keeps the trailing newline, which would make the address unusable.
        address_.erase(address_.find_last_not_of('\n') + 1);
        // atoi yields 0 for an unreadable pid, and TearDown kills the daemon only for a positive
        // pid.
        daemon_ = std::atoi(pid);
        connection_ = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        ASSERT_NE(connection_, nullptr);
    }
    // Descriptor lists are released first, then the mocks are stopped and reaped. The daemon is
    // only signalled: with --fork it is not a child of this process, so waitpid could not reap it.
    void TearDown() override {
        for (GUnixFDList* fds : held_) g_object_unref(fds);
        if (connection_) g_object_unref(connection_);
        for (const pid_t pid : mocks_) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (daemon_ > 0) kill(daemon_, SIGTERM);
    }

    // Starts python3-dbusmock (Debian's own interpreter) with `args` and waits for `name`.
    void mock(std::vector<std::string> args, const char* name) {
        // The child sets DBUS_SYSTEM_BUS_ADDRESS so that the mock, started with --system,
        // registers on the private bus instead of the real system bus; _exit(127) ends the child
        // if execv fails.
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
            // The mock logs every call on stdout.
            if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), 1);
            std::vector<std::string> all{"/usr/bin/python3", "-m", "dbusmock", "--system"};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            // The char pointers point into the strings of `all`, which stay alive until execv
            // replaces the process.
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        mocks_.push_back(pid);
        // Polls NameHasOwner up to 400 times at 25 ms, about ten seconds, before giving up.
        for (int i = 0; i < 400; ++i) {
            GVariant* r = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            gboolean has = FALSE;
            if (r) {
                g_variant_get(r, "(b)", &has);
                g_variant_unref(r);
            }
            if (has) return;
            // A mock that has already exited is reaped here and dropped from mocks_, so TearDown
            // neither signals nor waits on that pid again.
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                mocks_.pop_back();
                FAIL() << "python3-dbusmock did not start (is the python3-dbusmock package installed?)";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        FAIL() << "the mock never took " << name;
    }

    // Calls a method and checks that it succeeded; keeps any file descriptors it returns open.
    void call(const char* service, const char* path, const char* interface, const char* method, GVariant* args) {
        GError* error = nullptr;
        GUnixFDList* fds = nullptr;
        GVariant* r = g_dbus_connection_call_with_unix_fd_list_sync(connection_, service, path, interface, method, args, nullptr,
                                                                   G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &fds, nullptr, &error);
        ASSERT_NE(r, nullptr) << method << ": " << (error ? error->message : "");
        g_variant_unref(r);
        if (fds) held_.push_back(fds);
    }

    // Arguments are what, who, why and mode; the reason is always "testing".
    void inhibit(const char* what, const char* who, const char* mode) {
        call("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
             g_variant_new("(ssss)", what, who, "testing", mode));
    }

    std::string address_;
    pid_t daemon_ = -1;
    std::vector<pid_t> mocks_;
    GDBusConnection* connection_ = nullptr;
    std::vector<GUnixFDList*> held_;
};

// Only "block" inhibitors whose colon-separated list names sleep or idle count, and a holder is
// listed once: the shutdown lock and the delay lock are left out, and Firefox's second lock adds
// nothing.
TEST_F(PrivateBus, SleepBlockersAreWhoHoldsABlockOnSleepOrIdle) {
    Bus bus(address_);
    EXPECT_EQ(sleepBlockers(bus), std::nullopt);  // no logind on the bus yet
    mock({"-t", "logind"}, "org.freedesktop.login1");
    // The queries here use a Bus made after logind is on the bus.
    Bus fresh(address_);
    EXPECT_EQ(sleepBlockers(fresh), std::vector<std::string>{});
    inhibit("sleep", "Firefox", "block");
    inhibit("shutdown", "PackageKit", "block");     // not sleep
    inhibit("sleep", "NetworkManager", "delay");    // delays, does not block
    inhibit("idle:sleep", "Firefox", "block");      // the same holder again
    inhibit("handle-lid-switch:idle", "GNOME Shell", "block");
    EXPECT_EQ(sleepBlockers(fresh), (std::vector<std::string>{"Firefox", "GNOME Shell"}));
}

// An address nobody listens on makes both queries return nullopt rather than an empty list.
TEST_F(PrivateBus, UnreachableBusGivesNothing) {
    Bus bus("unix:path=/nonexistent/orvax-test-bus");
    EXPECT_EQ(sleepBlockers(bus), std::nullopt);
    EXPECT_EQ(udisksDrives(bus), std::nullopt);
}

// Builds an a{sv} dictionary; the floating result is consumed by the @a{sv} format of the
// g_variant_new call it is passed to.
GVariant* props(std::initializer_list<std::pair<const char*, GVariant*>> entries) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [k, v] : entries) g_variant_builder_add(&b, "{sv}", k, v);
    return g_variant_builder_end(&b);
}

// Mount points go over D-Bus as an array of byte strings (aay); the length -1 makes GLib count up
// to the trailing null pointer.
GVariant* mountPoints(std::initializer_list<const char*> points) {
    std::vector<const char*> v(points);
    v.push_back(nullptr);
    return g_variant_new_bytestring_array(v.data(), -1);
}

// From the expected output, a drive counts when it is removable media or sits on the USB bus, even
// with Removable false. A volume is named by its label, or by the last component of its first
// mount point when unlabelled. Unmounted volumes, HintIgnore volumes and a repeated name are left
// out.
TEST_F(PrivateBus, DrivesAreMountedRemovableFileSystemsFromUdisks) {
    mock({"-m", "org.freedesktop.UDisks2", "/org/freedesktop/UDisks2", "org.freedesktop.UDisks2.Manager"},
         "org.freedesktop.UDisks2");
    const char* root = "/org/freedesktop/UDisks2";
    // The empty a(ssss) array gives the mock object no methods, only properties.
    const auto addObject = [&](const std::string& path, const char* interface, GVariant* properties) {
        call("org.freedesktop.UDisks2", root, "org.freedesktop.DBus.Mock", "AddObject",
             g_variant_new("(ss@a{sv}@a(ssss))", path.c_str(), interface, properties, g_variant_new_array(G_VARIANT_TYPE("(ssss)"), nullptr, 0)));
    };
    // AddProperties puts a second interface on an object that AddObject already made.
    const auto addInterface = [&](const std::string& path, const char* interface, GVariant* properties) {
        call("org.freedesktop.UDisks2", path.c_str(), "org.freedesktop.DBus.Mock", "AddProperties",
             g_variant_new("(s@a{sv})", interface, properties));
    };
    const std::string drives = std::string(root) + "/drives/", blocks = std::string(root) + "/block_devices/";
    addObject(drives + "USB_Stick", "org.freedesktop.UDisks2.Drive",
              props({{"Removable", g_variant_new_boolean(FALSE)}, {"ConnectionBus", g_variant_new_string("usb")}}));
    addObject(drives + "SSD", "org.freedesktop.UDisks2.Drive",
              props({{"Removable", g_variant_new_boolean(FALSE)}, {"ConnectionBus", g_variant_new_string("")}}));
    addObject(drives + "SD_Reader", "org.freedesktop.UDisks2.Drive",
              props({{"MediaRemovable", g_variant_new_boolean(TRUE)}, {"ConnectionBus", g_variant_new_string("")}}));
    const struct {
        const char* name;
        const char* drive;
        const char* label;
        std::initializer_list<const char*> mounts;
        bool ignore;
    } volumes[] = {
        {"mmcblk0p1", "SD_Reader", "CAMERA", {"/media/user/CAMERA"}, false},
        {"nvme0n1p2", "SSD", "root", {"/"}, false},                               // internal
        {"sdb1", "USB_Stick", "", {"/media/user/5A1B-22C3", "/mnt/x"}, false},    // no label: the mount point
        {"sdb2", "USB_Stick", "CAMERA", {"/media/user/CAMERA1"}, false},          // a name already listed
        {"sdb3", "USB_Stick", "SPARE", {}, false},                                // not mounted
        {"sdb4", "USB_Stick", "HIDDEN", {"/media/user/HIDDEN"}, true},            // udisks says ignore
    };
    for (const auto& v : volumes) {
        addObject(blocks + v.name, "org.freedesktop.UDisks2.Block",
                  props({{"Drive", g_variant_new_object_path((drives + v.drive).c_str())},
                         {"IdLabel", g_variant_new_string(v.label)},
                         {"HintIgnore", g_variant_new_boolean(v.ignore)}}));
        // Every block gets a Filesystem interface, so sdb3 is excluded only by its empty
        // MountPoints.
        addInterface(blocks + v.name, "org.freedesktop.UDisks2.Filesystem", props({{"MountPoints", mountPoints(v.mounts)}}));
    }
    Bus bus(address_);
    EXPECT_EQ(udisksDrives(bus), (std::vector<std::string>{"CAMERA", "5A1B-22C3"}));

    // DriveSource asks udisks2 first, and the kernel's view only when udisks2 does not answer.
    testing::MachineTree tree("intel-laptop");
    const Root r{.dir = tree.dir()};
    EXPECT_EQ(DriveSource(r, &bus).drives(), (std::vector<std::string>{"CAMERA", "5A1B-22C3"}));
    Bus nowhere("unix:path=/nonexistent/orvax-test-bus");
    EXPECT_EQ(DriveSource(r, &nowhere).drives(), (std::vector<std::string>{"My Passport"}));
}

}  // namespace
}  // namespace orvax::companion
