#pragma once
// Wakes a host when a named file is replaced, without polling: inotify on the file's directory,
// since a writer replaces the file by rename and a watch on the file itself would die with it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Watches `file` for being renamed into place or written and closed. The directory may not exist
// yet (a container made later): until it does, the nearest existing ancestor is watched for it.
class FileWatch {
public:
    explicit FileWatch(std::filesystem::path file);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Readable when events are pending; -1 when inotify is unavailable.
    int fd() const { return fd_; }
    // Reads every pending event; true when the file may have changed since the last call
    // (replaced, written, removed, or its directory appeared or went away).
    bool drain();

private:
    void arm();

    std::filesystem::path file_;
    int fd_ = -1;
    int wd_ = -1;
    bool onDirectory_ = false;  // false: an ancestor, waiting for the directory
};

// A wake-up at a wall-clock time, as the reload date of a timeline is. A realtime timer also
// fires when the clock is set (after a suspend, say), so the date is checked again.
class WallClockTimer {
public:
    WallClockTimer();
    ~WallClockTimer();
    WallClockTimer(const WallClockTimer&) = delete;
    WallClockTimer& operator=(const WallClockTimer&) = delete;

    int fd() const { return fd_; }
    // Fires once at `unixTime` (at once if it has passed).
    void set(double unixTime);
    // Reads the expiry; true when the timer fired or the clock was set.
    bool drain();

private:
    int fd_ = -1;
};

}  // namespace host
