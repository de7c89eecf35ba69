/*
 * Ranks processes by the CPU ticks they used between two scans of the proc directory under the
 * root. parseProcStat pulls the name, utime plus stime, and the start time out of one stat line.
 * scan lists pids with getdents64 on a kept directory handle and rereads each stat file, through a
 * handle kept from the last scan where one exists. It then compares the counts with the previous
 * scan's table, which is kept sorted by pid. The two tables swap at the end of each scan, and
 * handles_ counts the handles they hold, so every open, take-over and close must keep that count
 * in step.
 */
#include "companion/Procs.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace orvax::companion {

// The name lies between the first '(' and the last ')'; fields are counted on from the ')', with
// the state as field 3.
std::optional<ProcStat> parseProcStat(std::string_view line) {
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    ProcStat st{.name = line.substr(open + 1, close - open - 1)};
    std::string_view rest = line.substr(close + 1);
    // Fields after the name, from 3 (state): utime is 14, stime 15, starttime 22.
    std::optional<std::int64_t> utime, stime, start;
    for (int field = 3; field <= 22; ++field) {
        const std::string_view f = nextField(rest);
        // A line that ends before field 22 is rejected.
        if (f.empty()) return std::nullopt;
        if (field == 14) utime = parseInteger(f);
        if (field == 15) stime = parseInteger(f);
        if (field == 22) start = parseInteger(f);
    }
    if (!utime || !stime || !start || *utime < 0 || *stime < 0 || *start < 0) return std::nullopt;
    st.ticks = static_cast<std::uint64_t>(*utime) + static_cast<std::uint64_t>(*stime);
    st.startTime = static_cast<std::uint64_t>(*start);
    return st;
}

ProcSource::ProcSource(const Root& root)
    : root_(root), procPath_(root.path("proc")), uptime_(root.path("proc/uptime")), dents_(32 << 10) {
    const long hz = ::sysconf(_SC_CLK_TCK);
    // Falls back to 100 ticks per second when sysconf gives no value.
    ticksPerSecond_ = hz > 0 ? static_cast<double>(hz) : 100.0;
    rlimit files{};
    // Keeps at most half the soft descriptor limit, capped at maxHandles: a limit of 1024 gives
    // 512. If getrlimit fails, the limit stays 0 and no handle is kept between scans.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0)
        handleLimit_ = std::min<std::size_t>(maxHandles, files.rlim_cur == RLIM_INFINITY ? maxHandles : files.rlim_cur / 2);
}

ProcSource::~ProcSource() {
    if (dirFd_ >= 0) ::close(dirFd_);
    for (const Entry& e : previous_)
        if (e.fd >= 0) ::close(e.fd);
}

// Opens pid/stat relative to the kept directory handle; 32 bytes hold the longest pid that scan
// passes.
int ProcSource::openStat(const char* pid) {
    char path[32];
    std::snprintf(path, sizeof path, "%s/stat", pid);
    return ::openat(dirFd_, path, O_RDONLY | O_CLOEXEC);
}

bool ProcSource::openProc() {
    // A kept handle is rewound so getdents64 lists the directory from the start again.
    if (dirFd_ >= 0) return ::lseek(dirFd_, 0, SEEK_SET) == 0;
    dirFd_ = ::open(procPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return dirFd_ >= 0;
}

std::vector<Snapshot::Proc> ProcSource::scan(std::size_t count) {
    std::vector<Snapshot::Proc> top;
    const double now = root_.now();
    double uptime = -1;
    if (uptime_.read(uptimeBuffer_, 256)) {
        std::string_view text = uptimeBuffer_;
        uptime = parseDouble(nextField(text)).value_or(-1);
    }
    if (!openProc()) {
        // After a failure, the next scan only records and gives no rates.
        primed_ = false;
        return top;
    }
    current_.clear();
    // Handles of the previous scan are taken over by pid as the listing reaches them.
    const auto previousOf = [&](std::int32_t pid) -> Entry* {
        const auto it = std::lower_bound(previous_.begin(), previous_.end(), pid, [](const Entry& p, std::int32_t id) { return p.pid < id; });
        return it != previous_.end() && it->pid == pid ? &*it : nullptr;
    };
    for (;;) {
        const long n = ::syscall(SYS_getdents64, dirFd_, dents_.data(), dents_.size());
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            // The layout of a linux_dirent64 record; reclen steps to the next record.
            struct Dirent64 {
                std::uint64_t ino;
                std::int64_t off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            };
            const auto* e = reinterpret_cast<const Dirent64*>(dents_.data() + at);
            at += e->reclen;
            const char* name = dents_.data() + (at - e->reclen) + offsetof(Dirent64, name);
            // Only names starting with 1 to 9 are process directories; this skips self,
            // thread-self and the other entries.
            if (*name < '1' || *name > '9') continue;
            const auto pid = parseInteger(name);
            if (!pid || *pid > 0x7fffffff) continue;
            const auto id = static_cast<std::int32_t>(*pid);
            statBuffer_.resize(4096);
            int fd = -1;
            ssize_t got = -1;
            if (Entry* prev = previousOf(id); prev && prev->fd >= 0) {
                // Taking the handle sets the previous entry's fd to -1, so the cleanup after
                // ranking does not close it.
                fd = std::exchange(prev->fd, -1);
                got = ::pread(fd, statBuffer_.data(), statBuffer_.size(), 0);
                // The process the handle belonged to is gone; the pid may be someone new.
                if (got <= 0) {
                    ::close(fd);
                    --handles_;
                    fd = -1;
                }
            }
            if (fd < 0) {
                fd = openStat(name);
                if (fd < 0) continue;  // gone since the listing
                got = ::pread(fd, statBuffer_.data(), statBuffer_.size(), 0);
                // A newly opened handle is kept only while under the limit; past it, the file has
                // already been read and is closed at once.
                if (handles_ < handleLimit_) {
                    ++handles_;
                } else {
                    ::close(fd);
                    fd = -1;
                }
            }
            // Closes the handle only if it was kept, so handles_ stays equal to the number of open
            // handles.
            const auto drop = [&] {
                if (fd >= 0) {
                    ::close(fd);
                    --handles_;
                }
            };
            if (got <= 0) {
                drop();
                continue;
            }
            const auto st = parseProcStat(std::string_view(statBuffer_.data(), static_cast<std::size_t>(got)));
            if (!st) {
                drop();
                continue;
            }
            current_.push_back({.pid = id, .startTime = st->startTime, .ticks = st->ticks, .name = std::string(st->name), .fd = fd});
        }
    }
    std::sort(current_.begin(), current_.end(), [](const Entry& a, const Entry& b) { return a.pid < b.pid; });

    const double elapsed = now - lastTime_;
    const bool rates = primed_ && elapsed > 0;
    order_.clear();
    for (std::size_t i = 0; i < current_.size(); ++i) {
        Entry& e = current_[i];
        e.delta = 0;
        if (!rates) continue;
        const auto prev = std::lower_bound(previous_.begin(), previous_.end(), e.pid,
                                           [](const Entry& p, std::int32_t pid) { return p.pid < pid; });
        // The same pid with the same start time is the same process; if ticks went down, the delta
        // is 0 rather than a wrapped value.
        if (prev != previous_.end() && prev->pid == e.pid && prev->startTime == e.startTime) {
            if (e.ticks >= prev->ticks) e.delta = e.ticks - prev->ticks;
        } else if (lastUptime_ >= 0 && static_cast<double>(e.startTime) / ticksPerSecond_ + 0.5 / ticksPerSecond_ >= lastUptime_) {
            e.delta = e.ticks;  // started since the previous scan: all its time is in the window
        }
        if (e.delta > 0) order_.push_back(i);
    }
    const auto busier = [&](std::size_t a, std::size_t b) {
        return current_[a].delta != current_[b].delta ? current_[a].delta > current_[b].delta : current_[a].pid < current_[b].pid;
    };
    const std::size_t n = std::min(count, order_.size());
    // Only the first n positions are ordered; the rest of order_ stays unsorted.
    std::partial_sort(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(n), order_.end(), busier);
    top.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Entry& e = current_[order_[k]];
        // Example: 150 ticks at 100 per second over 2 s gives 75 percent of one core.
        top.push_back({.id = e.pid, .name = e.name, .cpu = static_cast<double>(e.delta) / ticksPerSecond_ / elapsed * 100.0});
    }
    // Handles of processes that were not listed again.
    for (const Entry& e : previous_)
        if (e.fd >= 0) {
            ::close(e.fd);
            --handles_;
        }
    // The current table becomes the previous one for the next scan's lookups; the old entries left
    // in current_ hold no open handles and are cleared when the next scan starts.
    previous_.swap(current_);
    lastTime_ = now;
    lastUptime_ = uptime;
    primed_ = true;
    return top;
}

}  // namespace orvax::companion
