/*
 * Keeps four fixed-length windows of readings. push drops the oldest value and appends the newest,
 * and seed fills the window's right end from an earlier list. Histories moves the four windows
 * together: each record copies them into the snapshot, and seedFrom restores them from a saved
 * document whose timestamp is close enough to now.
 */
#include "companion/History.hpp"

#include <cmath>

#include "snapshot/SnapshotFile.hpp"

namespace orvax::companion {

void History::seed(const std::vector<double>& earlier) {
    values_.assign(length, 0.0);
    const std::size_t n = std::min(earlier.size(), length);
    for (std::size_t i = 0; i < n; ++i) {
        // The window is right-aligned: with 3 earlier values and a length of 60, they land in
        // places 57 to 59, and places 0 to 56 stay 0.
        const double v = earlier[earlier.size() - n + i];
        values_[length - n + i] = std::isfinite(v) && v > 0 ? v : 0.0;
    }
}

void History::push(double value) {
    values_.erase(values_.begin());
    values_.push_back(std::isfinite(value) && value > 0 ? value : 0.0);
}

void Histories::record(Snapshot& s) {
    cpu.push(s.cpu);
    temp.push(s.cpuTemp);
    netDown.push(s.netDown);
    netUp.push(s.netUp);
    s.cpuHistory = cpu.values();
    s.tempHistory = temp.values();
    s.netDownHistory = netDown.values();
    s.netUpHistory = netUp.values();
}

bool Histories::seedFrom(const std::filesystem::path& document, foundation::Date now, double maxAge) {
    const auto bytes = readDocument(document);
    if (!bytes) return false;
    const auto s = decodeSnapshot(*bytes);
    if (!s) return false;
    const double age = now.sinceReferenceDate - s->timestamp.sinceReferenceDate;
    // Written as a negation, so a NaN age also fails the check.
    if (!(std::fabs(age) <= maxAge)) return false;
    cpu.seed(s->cpuHistory);
    temp.seed(s->tempHistory);
    netDown.seed(s->netDownHistory);
    netUp.seed(s->netUpHistory);
    return true;
}

}  // namespace orvax::companion
