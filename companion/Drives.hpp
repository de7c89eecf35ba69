#pragma once
// Mounted removable or USB-attached drives: udisks2 over D-Bus, else /sys/block with the mount
// table. Each is named as the user knows it: its file-system label, else the last component of
// its mount point. The desktop host's eject action finds a drive again by that name among
// udisks2's objects (a block device whose IdLabel, or a mount point's last component, equals it).
#include <optional>
#include <string>
#include <vector>

#include "companion/Root.hpp"

namespace orvax::companion {

class Bus;

// From the kernel alone: block devices flagged `removable` or attached through USB, and the
// mount points of them or their partitions in proc/self/mountinfo. Names in mount order,
// without repeats.
std::vector<std::string> sysfsDrives(const Root& root);
// From udisks2's managed objects; nothing when udisks2 does not answer.
std::optional<std::vector<std::string>> udisksDrives(Bus& bus);

// A mount point as mountinfo escapes it (\040 for a space) in plain text.
std::string unescapeMountPoint(std::string_view field);

// Keeps the drive list, asking again only when the mount table changes (the kernel flags
// proc/self/mountinfo to poll()) or every `refreshSeconds`, since the list costs a D-Bus round
// trip or a walk of /sys/block.
class DriveSource {
public:
    DriveSource(const Root& root, Bus* bus);
    ~DriveSource();
    DriveSource(const DriveSource&) = delete;
    DriveSource& operator=(const DriveSource&) = delete;

    const std::vector<std::string>& drives();

    static constexpr double refreshSeconds = 30;

private:
    const Root& root_;
    Bus* bus_;
    int mountFd_ = -1;
    std::optional<double> listedAt_;
    std::vector<std::string> drives_;
};

}  // namespace orvax::companion
