/*
 * Lists mounted removable or USB-attached drives by name. It asks udisks through a Bus when one is
 * given, and otherwise walks sys/block for removable or USB disks and matches their major:minor
 * numbers against proc/self/mountinfo. DriveSource caches the list and keeps mountinfo open. It
 * lists again when poll reports the kernel's change flag on that descriptor, or once
 * refreshSeconds have passed.
 */
#include "companion/Drives.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "companion/Bus.hpp"

namespace orvax::companion {

// Only a backslash followed by three octal digits inside the field is decoded. For example,
// "a\040b" gives 0*64+4*8+0 = 32, a space, so the result is "a b".
std::string unescapeMountPoint(std::string_view field) {
    std::string out;
    const auto digit = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && digit(field[i + 1]) && digit(field[i + 2]) && digit(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

namespace {

// Trailing slashes are dropped, except from "/" itself. So "/media/u/KEY/" gives "KEY", and "/"
// stays "/", which addUnique then rejects.
std::string lastComponent(const std::string& mountPoint) {
    std::string_view p = mountPoint;
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    const auto slash = p.rfind('/');
    return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

// Keeps the first occurrence in order, and refuses an empty name or "/".
void addUnique(std::vector<std::string>& names, std::string name) {
    if (!name.empty() && name != "/" && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
}

}  // namespace

std::vector<std::string> sysfsDrives(const Root& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> devices;  // "major:minor" of removable disks and their partitions
    const std::string block = root.path("sys/block");
    if (DIR* d = ::opendir(block.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.starts_with(".") || name.starts_with("loop") || name.starts_with("ram") || name.starts_with("zram")) continue;
            const std::string dir = block + "/" + name;
            std::error_code ec;
            // Entries in sys/block resolve into the device tree; a path through a USB controller
            // contains "/usb". If resolving fails, the disk does not count as USB.
            const std::string real = fs::canonical(dir, ec).string();
            const bool usb = !ec && real.find("/usb") != std::string::npos;
            if (readInteger(dir + "/removable").value_or(0) != 1 && !usb) continue;
            if (const auto dev = readLine(dir + "/dev")) devices.push_back(*dev);
            // Partitions are subdirectories holding a "partition" file. When the iterator fails,
            // ec ends the loop without throwing.
            for (const auto& part : fs::directory_iterator(dir, ec)) {
                if (!exists(part.path().string() + "/partition")) continue;
                if (const auto dev = readLine(part.path().string() + "/dev")) devices.push_back(*dev);
            }
        }
        ::closedir(d);
    }
    std::vector<std::string> names, named;
    if (devices.empty()) return names;
    std::string buffer;
    // The mount table is read with a cap of 4 << 20 bytes (4 MiB); an unreadable table yields no
    // drives.
    if (!readFile(root.path("proc/self/mountinfo"), buffer, 4 << 20)) return names;
    std::string_view text = buffer;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        nextField(line);  // mount id
        nextField(line);  // parent id
        // The third mountinfo field is major:minor, the same text as a sysfs dev file, so the two
        // compare directly.
        const std::string_view dev = nextField(line);
        nextField(line);  // root within the file system
        const std::string_view mountPoint = nextField(line);
        if (mountPoint.empty() || std::find(devices.begin(), devices.end(), dev) == devices.end()) continue;
        // A file system mounted twice is one drive, named by its first mount.
        if (std::find(named.begin(), named.end(), dev) != named.end()) continue;
        named.emplace_back(dev);
        addUnique(names, lastComponent(unescapeMountPoint(mountPoint)));
    }
    return names;
}

DriveSource::DriveSource(const Root& root, Bus* bus) : root_(root), bus_(bus) {
    // If opening fails, mountFd_ stays -1 and drives() falls back to the timer alone.
    mountFd_ = ::open(root.path("proc/self/mountinfo").c_str(), O_RDONLY | O_CLOEXEC);
}

DriveSource::~DriveSource() {
    if (mountFd_ >= 0) ::close(mountFd_);
}

const std::vector<std::string>& DriveSource::drives() {
    const double now = root_.now();
    bool changed = false;
    if (mountFd_ >= 0) {
        // A timeout of 0 makes this a check that never blocks.
        pollfd p{.fd = mountFd_, .events = POLLPRI, .revents = 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR))) {
            changed = true;
            // The flag stays up until the table is read again from the start.
            char buf[4096];
            ::lseek(mountFd_, 0, SEEK_SET);
            while (::read(mountFd_, buf, sizeof buf) > 0) {
            }
        }
    }
    // The first call always lists, since listedAt_ is still empty.
    if (!changed && listedAt_ && now - *listedAt_ < refreshSeconds) return drives_;
    listedAt_ = now;
    std::optional<std::vector<std::string>> listed;
    if (bus_) listed = udisksDrives(*bus_);
    // A udisks answer is used even when it is an empty list; only no answer falls back to sysfs.
    drives_ = listed ? std::move(*listed) : sysfsDrives(root_);
    return drives_;
}

}  // namespace orvax::companion
