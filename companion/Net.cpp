/*
 * Reads /proc/net/dev on each sample, parses each interface's receive and transmit byte counters,
 * keeps only interfaces judged physical, and turns the growth since the previous sample into bytes
 * per second. Per-interface counters in last_, the previous time and the primed_ flag carry over
 * between calls.
 */
#include "companion/Net.hpp"

namespace orvax::companion {

NetSource::NetSource(const Root& root) : root_(root), dev_(root.path("proc/net/dev")) {}

bool NetSource::isPhysical(const std::string& name) {
    // Physical status is cached per name, so the device directory is checked once until discover()
    // clears the cache.
    if (const auto it = physical_.find(name); it != physical_.end()) return it->second;
    const bool physical = name != "lo" && exists(root_.path("sys/class/net/" + name + "/device"));
    physical_.emplace(name, physical);
    return physical;
}

void NetSource::sample(Snapshot& s) {
    s.netDown = s.netUp = 0;
    const double now = root_.now();
    const double elapsed = now - lastTime_;
    // A rate needs a previous good read and positive elapsed time; after a failed read, the next
    // sample only sets the baseline.
    const bool rates = primed_ && elapsed > 0;
    lastTime_ = now;
    if (!dev_.read(buffer_, 256 << 10)) {
        primed_ = false;
        return;
    }
    primed_ = true;
    for (auto& [name, c] : last_) c.seen = false;
    double down = 0, up = 0;
    std::string_view text = buffer_;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;  // the two header lines
        name_.assign(trim(line.substr(0, colon)));
        line.remove_prefix(colon + 1);
        // Receive: bytes packets errs drop fifo frame compressed multicast; then transmit bytes.
        std::optional<std::int64_t> rx = parseInteger(nextField(line)), tx;
        for (int i = 0; i < 7; ++i) nextField(line);
        tx = parseInteger(nextField(line));
        if (!rx || !tx || *rx < 0 || *tx < 0 || name_.empty() || !isPhysical(name_)) continue;
        const auto r = static_cast<std::uint64_t>(*rx), t = static_cast<std::uint64_t>(*tx);
        auto [it, added] = last_.try_emplace(name_);
        Counters& c = it->second;
        // A newly seen interface only records its baseline.
        if (!added && rates) {
            if (r >= c.rx) down += static_cast<double>(r - c.rx);
            if (t >= c.tx) up += static_cast<double>(t - c.tx);
        }
        c = {.rx = r, .tx = t, .seen = true};
    }
    // Interfaces missing from this read are dropped, so one that returns starts a fresh baseline.
    std::erase_if(last_, [](const auto& entry) { return !entry.second.seen; });
    if (rates) {
        // For example, 3,000,000 bytes received over 2 seconds gives 1,500,000 bytes per second.
        s.netDown = down / elapsed;
        s.netUp = up / elapsed;
    }
}

}  // namespace orvax::companion
