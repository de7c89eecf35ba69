/*
 * Turns the kernel's meminfo and memory pressure-stall files into used and total memory in GiB and
 * a pressure level of 1, 2 or 4, and adds free and total disk space. The level comes first from
 * the fraction of memory available, and a pressure-stall reading that parses replaces it. Every
 * sample starts from zeros and level 1, so a failed read leaves nothing from an earlier sample.
 */
#include "companion/Memory.hpp"

#include <algorithm>

namespace orvax::companion {

std::optional<std::int64_t> pressureFromPsi(std::string_view text) {
    std::optional<double> some, full;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        const std::string_view kind = nextField(line);
        for (std::string_view f = nextField(line); !f.empty(); f = nextField(line)) {
            if (!f.starts_with("avg10=")) continue;
            // substr(6) skips "avg10="; a value outside 0..100 rejects the whole file, not just
            // its line.
            const auto v = parseDouble(f.substr(6));
            if (!v || *v < 0 || *v > 100) return std::nullopt;
            (kind == "some" ? some : full) = *v;
        }
    }
    // Without a some line there is no level; a full line alone is not enough.
    if (!some) return std::nullopt;
    return pressureFromStalls(*some, full);
}

std::int64_t pressureFromStalls(double somePercent, std::optional<double> fullPercent) {
    // A full stall at or over its threshold wins outright; otherwise only the some share decides
    // between 1 and 2.
    if (fullPercent && *fullPercent >= fullCritical) return 4;
    return somePercent >= someWarning ? 2 : 1;
}

std::int64_t pressureFromAvailable(double availableFraction) {
    if (availableFraction < availableCritical) return 4;
    return availableFraction < availableWarning ? 2 : 1;
}

MemorySource::MemorySource(const Root& root)
    : root_(root), meminfo_(root.path("proc/meminfo")), pressure_(root.path("proc/pressure/memory")) {}

void MemorySource::sample(Snapshot& s) {
    constexpr double kibPerGib = 1024.0 * 1024.0;
    s.memUsedGB = s.memTotalGB = 0;
    s.memPressure = 1;
    std::optional<std::int64_t> total, available, free, buffers, cached;
    // The buffer is reused between samples; the file is read up to 64 KiB.
    if (meminfo_.read(buffer_, 64 << 10)) {
        std::string_view text = buffer_;
        while (!text.empty()) {
            const auto nl = text.find('\n');
            std::string_view line = text.substr(0, nl);
            text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
            const std::string_view key = nextField(line);
            auto* slot = key == "MemTotal:"       ? &total
                         : key == "MemAvailable:" ? &available
                         : key == "MemFree:"      ? &free
                         : key == "Buffers:"      ? &buffers
                         : key == "Cached:"       ? &cached
                                                  : nullptr;
            if (!slot) continue;
            // Negative or non-numeric values are ignored, and a repeated key overwrites the
            // earlier value.
            if (const auto v = parseInteger(nextField(line)); v && *v >= 0) *slot = *v;
        }
    }
    // Kernels before 3.14 have no MemAvailable; free plus reclaimable caches is the old estimate.
    if (!available && free && buffers && cached) available = *free + *buffers + *cached;
    if (total && *total > 0 && available) {
        // Clamped so that used memory never goes negative. A total of 16777216 KiB with 4194304
        // available gives 16 GiB total, 12 GiB used and a fraction of 0.25.
        const auto avail = std::min(*available, *total);
        s.memTotalGB = static_cast<double>(*total) / kibPerGib;
        s.memUsedGB = static_cast<double>(*total - avail) / kibPerGib;
        s.memPressure = pressureFromAvailable(static_cast<double>(avail) / static_cast<double>(*total));
    }
    // Only a reading that parses replaces the level taken from the available fraction.
    if (pressure_.read(buffer_, 4096))
        if (const auto level = pressureFromPsi(buffer_)) s.memPressure = *level;

    s.diskFreeGB = s.diskTotalGB = 0;
    if (const auto d = root_.disk(); d && d->totalBytes > 0 && d->availableBytes >= 0) {
        // Disk space is counted in decimal gigabytes (1e9 bytes), unlike memory in GiB.
        s.diskTotalGB = d->totalBytes / 1e9;
        s.diskFreeGB = std::min(d->availableBytes, d->totalBytes) / 1e9;
    }
}

}  // namespace orvax::companion
