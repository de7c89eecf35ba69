#pragma once
// The busiest processes, from /proc/[pid]/stat deltas.
#include <cstdint>
#include <string>
#include <vector>

#include "companion/Root.hpp"
#include "snapshot/Snapshot.hpp"

namespace orvax::companion {

// One /proc/[pid]/stat line, parsed. The name sits between the first '(' and the last ')', so a
// name holding spaces, parentheses or newlines cannot shift the fields after it.
struct ProcStat {
    std::string_view name;
    std::uint64_t ticks = 0;      // utime + stime, clock ticks
    std::uint64_t startTime = 0;  // ticks after boot; with the pid, the process's identity
};
std::optional<ProcStat> parseProcStat(std::string_view line);

// Scans /proc and ranks processes by the CPU time they used since the previous scan. The scan
// costs some microseconds per process, so callers run it less often than the other sources.
// Buffers, the directory handle, the tables and an open handle on each process's stat file
// (up to `maxHandles`, within half the descriptor limit) are kept between scans: re-reading an
// open handle costs about half of looking the file up and opening it again.
class ProcSource {
public:
    explicit ProcSource(const Root& root);
    ~ProcSource();
    ProcSource(const ProcSource&) = delete;
    ProcSource& operator=(const ProcSource&) = delete;

    // The `count` busiest processes since the previous scan, busiest first (ties by pid), in
    // percent of one core; processes that used no time are left out. The first scan only
    // records and returns nothing. A process started since the previous scan counts all its
    // time; a pid whose start time changed is a new process; one that vanished is skipped.
    std::vector<Snapshot::Proc> scan(std::size_t count = 5);

private:
    struct Entry {
        std::int32_t pid = 0;
        std::uint64_t startTime = 0, ticks = 0, delta = 0;
        std::string name;
        int fd = -1;  // /proc/PID/stat, kept open
    };
    static constexpr std::size_t maxHandles = 4096;
    int openStat(const char* pid);
    bool openProc();

    const Root& root_;
    std::string procPath_;
    SourceFile uptime_;
    int dirFd_ = -1;
    std::vector<char> dents_;
    std::string statBuffer_, uptimeBuffer_;
    std::vector<Entry> previous_, current_;
    std::vector<std::size_t> order_;
    double lastTime_ = 0;
    double lastUptime_ = -1;
    bool primed_ = false;
    double ticksPerSecond_;
    std::size_t handleLimit_ = 0, handles_ = 0;
};

}  // namespace orvax::companion
