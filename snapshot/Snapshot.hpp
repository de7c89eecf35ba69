#pragma once
// The telemetry record the companion writes and the widget reads, and its strict JSON form.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.hpp"

namespace orvax {

// One telemetry sample. Fields in declaration order; that order is the JSON writing order and
// the order in which decoding checks members. A new field also takes one line in the member
// table (snapshot/SnapshotMembers.hpp), which both directions follow.
struct Snapshot {
    struct Core {
        double load = 0;
        bool isEfficiency = false;
        friend bool operator==(const Core&, const Core&) = default;
    };

    struct Battery {
        std::int64_t percent = 0;
        std::int64_t cycles = 0;
        std::int64_t timeRemaining = 0;
        std::int64_t adapterW = 0;
        double health = 0;
        double watts = 0;
        double systemLoadW = 0;
        bool charging = false;
        bool onAC = false;
        bool full = false;
        friend bool operator==(const Battery&, const Battery&) = default;
    };

    // Identified by `id`.
    struct Proc {
        std::int32_t id = 0;
        std::string name;
        double cpu = 0;
        friend bool operator==(const Proc&, const Proc&) = default;
    };

    foundation::Date timestamp = foundation::Date::now();
    std::string chip = "Apple Silicon";
    double cpu = 0;
    std::vector<Core> cores;
    std::vector<double> cpuHistory = std::vector<double>(60, 0.0);
    std::vector<double> tempHistory = std::vector<double>(60, 0.0);
    std::vector<double> loadAvg = {0, 0, 0};
    double gpu = 0;
    std::int64_t gpuCores = 0;
    double memUsedGB = 0;
    double memTotalGB = 0;
    std::int64_t memPressure = 1;
    double diskFreeGB = 0;
    double diskTotalGB = 0;
    double cpuTemp = 0;
    double cpuTempMax = 0;
    double ssdTemp = 0;
    double batteryTemp = 0;
    std::int64_t thermalState = 0;
    Battery battery;
    double netDown = 0;
    double netUp = 0;
    std::vector<double> netDownHistory = std::vector<double>(60, 0.0);
    std::vector<double> netUpHistory = std::vector<double>(60, 0.0);
    std::vector<Proc> procs;
    std::vector<std::string> sleepBlockers;
    std::vector<std::string> drives;
    double uptime = 0;

    // Number of efficiency cores.
    std::int64_t eCores() const;

    // The built-in sample record: built once per process under a one-time guard, the same value
    // (timestamp included) on every use.
    static const Snapshot& preview();

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Why a document did not decode: the first failing member in declaration order, as a dotted path
// with [i] for array elements (empty when the text itself is not a JSON object), and the reason.
struct DecodeError {
    std::string path;
    std::string reason;
    std::string message() const { return path.empty() ? reason : path + ": " + reason; }
};

// Largest document accepted (16 MiB); larger documents and files fail as too large.
inline constexpr std::size_t maxDocumentBytes = 16u << 20;

// Decodes strictly: every member required at every level, no null, kinds and integer ranges
// checked, unknown members ignored but validated as JSON. Never returns a partial record.
// Also accepted: one leading UTF-8 byte order mark. A number of any magnitude is valid JSON: a
// double member takes it rounded to the nearest double (a magnitude below the smallest double
// reads as zero) and fails beyond the double range (`cpu: 1e309 is out of range for double`); an
// integer member fails outside its range (`gpuCores: -9223372036854775809 is out of range for
// int64`). Nesting deeper than 1024 levels fails as invalid JSON.
std::expected<Snapshot, DecodeError> decodeSnapshot(std::string_view bytes);

// Writes every field of every record in declaration order, as compact JSON that decodes back to
// an equal record. Fails, naming the member (`cpuHistory[3]: NaN cannot be written as JSON`),
// when a double is not finite, since JSON has no form for it.
std::expected<std::string, std::string> encodeSnapshot(const Snapshot& s);

}  // namespace orvax
