#pragma once
// Time since boot and the load averages (/proc/uptime, /proc/loadavg).
#include <string>

#include "companion/Root.hpp"
#include "snapshot/Snapshot.hpp"

namespace orvax::companion {

class SystemSource {
public:
    explicit SystemSource(const Root& root);
    // Fills uptime (0 when unreadable) and loadAvg (three zeros when unreadable).
    void sample(Snapshot& s);

private:
    SourceFile uptime_, loadavg_;
    std::string buffer_;
};

}  // namespace orvax::companion
