/*
 * Wakes a host on two kinds of events, each exposed as a descriptor for a poll loop, with drain
 * called once it is readable. FileWatch keeps one inotify watch, on the file's directory or, while
 * that directory is missing, on its nearest existing ancestor. drain reads every queued event,
 * decides whether the file may have changed, and calls arm again when the watched directory goes
 * away or something appears on the way to it. WallClockTimer wraps an absolute realtime timerfd:
 * set arms it, and drain reports an expiry or a clock change.
 */
#include "host/FileWatch.hpp"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

namespace host {

// If inotify_init1 fails, fd_ stays negative, arm is skipped, and drain always returns false.
FileWatch::FileWatch(std::filesystem::path file) : file_(std::move(file)) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) arm();
}

FileWatch::~FileWatch() {
    if (fd_ >= 0) ::close(fd_);
}

void FileWatch::arm() {
    // IN_ONLYDIR makes adding the watch fail when the path exists but is not a directory, which
    // sends arm to the ancestor path.
    constexpr std::uint32_t gone = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    std::filesystem::path dir = file_.parent_path();
    if (dir.empty()) dir = ".";
    // Each attempt first tries the directory itself. If that fails, it watches the nearest
    // existing ancestor. If the directory turned up meanwhile, it loops to watch it directly. It
    // gives up after eight races, leaving whichever watch was placed last.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Only one watch is kept at a time, because drain ignores events from any descriptor but
        // wd_.
        if (wd_ >= 0) ::inotify_rm_watch(fd_, wd_);
        wd_ = ::inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | gone);
        onDirectory_ = wd_ >= 0;
        if (onDirectory_) return;
        // Not there yet: wait for it in the nearest ancestor that exists.
        for (std::filesystem::path up = dir.parent_path(); wd_ < 0 && !up.empty(); up = up.parent_path()) {
            wd_ = ::inotify_add_watch(fd_, up.c_str(), IN_CREATE | IN_MOVED_TO | gone);
            // The root is its own parent_path, so this stops the walk there instead of looping.
            if (up == up.parent_path()) break;
        }
        // Made while the ancestor's watch was being placed: go down again.
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) return;
    }
}

bool FileWatch::drain() {
    if (fd_ < 0) return false;
    bool changed = false, rearm = false;
    const std::string name = file_.filename().string();
    // Room for 16 events of maximum name length. The alignment lets the bytes be read through an
    // inotify_event pointer.
    alignas(inotify_event) char buf[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // The descriptor is non-blocking, so the loop ends when read reports nothing left, as -1
        // with EAGAIN.
        if (n <= 0) break;
        for (const char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            // Each record is a fixed header followed by len bytes of name, so this steps to the
            // next record.
            p += sizeof(inotify_event) + e->len;
            // An overflow means events were lost, so a change is assumed. This test comes before
            // the wd filter because an overflow record does not carry wd_.
            if (e->mask & IN_Q_OVERFLOW) changed = true;
            if (e->wd != wd_) continue;
            // IN_IGNORED arrives when the kernel drops the watch, e.g. after the directory is
            // deleted; like deletion or a move of the directory, it needs a new watch.
            if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                rearm = changed = true;
            } else if (!onDirectory_) {
                rearm = true;  // something appeared on the way to the directory
            } else if (e->len && name == e->name) {
                changed = true;
            }
        }
    }
    // Re-arming waits until the queue is empty, so every event read in this call was judged
    // against the old watch.
    if (rearm) {
        arm();
        // The file may have been written before the new watch was in place.
        if (onDirectory_) changed = true;
    }
    return changed;
}

// A realtime clock makes the timer follow wall-clock time, matching reload dates given as Unix
// times.
WallClockTimer::WallClockTimer() { fd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC); }

WallClockTimer::~WallClockTimer() {
    if (fd_ >= 0) ::close(fd_);
}

void WallClockTimer::set(double unixTime) {
    if (fd_ < 0) return;
    itimerspec when{};
    // The negated comparison also catches NaN. 1 keeps the timer armed and, being in the past,
    // fires at once.
    if (!(unixTime >= 1)) unixTime = 1;  // 0 would disarm; the past fires at once
    // The upper clamp keeps the seconds within range of time_t.
    if (unixTime > 1e17) unixTime = 1e17;
    double whole = 0;
    const double frac = std::modf(unixTime, &whole);
    when.it_value.tv_sec = static_cast<time_t>(whole);
    // The fraction becomes nanoseconds: 12.5 gives 12 seconds and 500000000 nanoseconds.
    // TFD_TIMER_CANCEL_ON_SET makes a clock change end the wait with ECANCELED.
    when.it_value.tv_nsec = static_cast<long>(frac * 1e9);
    ::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr);
}

bool WallClockTimer::drain() {
    if (fd_ < 0) return false;
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
    // A full 8-byte read is an expiry, and ECANCELED is a clock change. EAGAIN, when nothing
    // happened, returns false.
    return n == sizeof expirations || (n < 0 && errno == ECANCELED);
}

}  // namespace host
