/*
 * Reads uptime and the three load averages through two kept-open SourceFiles that share one
 * buffer.
 */
#include "companion/System.hpp"

namespace orvax::companion {

SystemSource::SystemSource(const Root& root) : uptime_(root.path("proc/uptime")), loadavg_(root.path("proc/loadavg")) {}

void SystemSource::sample(Snapshot& s) {
    s.uptime = 0;
    if (uptime_.read(buffer_, 256)) {
        std::string_view text = buffer_;
        // Only the first field is used; a negative or unparsable value leaves 0.
        if (const auto v = parseDouble(nextField(text)); v && *v >= 0) s.uptime = *v;
    }
    s.loadAvg.assign(3, 0.0);
    if (loadavg_.read(buffer_, 256)) {
        std::string_view text = buffer_;
        double v[3];
        for (auto& x : v) {
            const auto n = parseDouble(nextField(text));
            // One bad or missing field returns early and leaves all three zeros, never a partial
            // set.
            if (!n || *n < 0) return;
            x = *n;
        }
        s.loadAvg.assign(v, v + 3);
    }
}

}  // namespace orvax::companion
