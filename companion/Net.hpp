#pragma once
// Network byte rates from /proc/net/dev, summed over physical interfaces.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "companion/Root.hpp"
#include "snapshot/Snapshot.hpp"

namespace orvax::companion {

class NetSource {
public:
    explicit NetSource(const Root& root);
    // Forgets which interfaces are physical, so new ones are looked at again.
    void discover() { physical_.clear(); }
    // Fills netDown and netUp in bytes per second since the previous call, over interfaces backed
    // by a device (/sys/class/net/NAME/device): loopback, bridges, veth, tun and other virtual
    // links have none. A counter that went backwards (wrap, driver reset) counts nothing for that
    // interface in that sample; the first sample is 0.
    void sample(Snapshot& s);

private:
    struct Counters {
        std::uint64_t rx = 0, tx = 0;
        bool seen = false;
    };
    bool isPhysical(const std::string& name);

    const Root& root_;
    SourceFile dev_;
    std::string buffer_, name_;
    std::unordered_map<std::string, Counters> last_;
    std::unordered_map<std::string, bool> physical_;
    double lastTime_ = 0;
    bool primed_ = false;
};

}  // namespace orvax::companion
