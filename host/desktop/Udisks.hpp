#pragma once
// Ejecting a drive through udisks2 over D-Bus: the drive is found among udisks2's own objects by
// the name a snapshot shows for it (a file system's label, else its mount point's last
// component), never by running a command. Nothing here trusts the name beyond comparing it.
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct _GDBusConnection;
struct _GVariant;

namespace host::desktop {

// What the eject reads of one udisks2 object. Paths of absent references are empty.
struct UdisksObject {
    std::string path;
    // org.freedesktop.UDisks2.Drive
    bool isDrive = false;
    bool canPowerOff = false, ejectable = false;
    // org.freedesktop.UDisks2.Block
    bool isBlock = false;
    std::string drive, cryptoBackingDevice, idLabel;
    bool hintSystem = false, hintIgnore = false;
    // org.freedesktop.UDisks2.Filesystem
    bool isFilesystem = false;
    std::vector<std::string> mountPoints;
    // org.freedesktop.UDisks2.Encrypted
    bool isEncrypted = false;
    std::string cleartextDevice;
};

// The reply of ObjectManager.GetManagedObjects, "(a{oa{sa{sv}}})".
std::vector<UdisksObject> parseManagedObjects(_GVariant* reply);

// The name the snapshot shows for a mounted file system: its label, else its first mount
// point's last component.
std::string driveName(const UdisksObject& filesystem);

// The calls that eject one drive, in order: unmount every mounted file system on it (those on
// unlocked encrypted devices first), lock those devices, then power it off (or eject its medium).
struct EjectPlan {
    std::string drive;
    std::vector<std::string> unmount;  // Filesystem objects
    std::vector<std::string> lock;     // Encrypted objects
    bool powerOff = true;              // false: Eject
};

// The drive named `name`, or why nothing may be done: no drive or several drives by that name,
// or a drive that can neither power off nor eject (a system disk).
std::expected<EjectPlan, std::string> planEject(const std::vector<UdisksObject>& objects, std::string_view name);

// Ejects the drive named `name` on `bus` asynchronously on the thread-default main context, with
// interactive authorisation allowed so that the user can be asked. `done` gets the reason on a
// failure ("org.freedesktop.UDisks2.Error.DeviceBusy: target is busy"); it is called once.
void ejectDrive(_GDBusConnection* bus, std::string name, std::function<void(std::expected<void, std::string>)> done);

}  // namespace host::desktop
