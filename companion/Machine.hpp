#pragma once
// What the companion's loop reads a record from: this machine, or another one over the network.
#include <expected>
#include <optional>
#include <string>

#include "companion/History.hpp"
#include "snapshot/Snapshot.hpp"

namespace orvax::companion {

class Machine {
public:
    virtual ~Machine() = default;
    // Called once before the first `read`, one interval earlier: rates are measured from here.
    virtual void prime() = 0;
    // The next record, its histories recorded; nothing when this reading could only prime the
    // rates; or why there is no record this time. The reason's text depends on the fault alone
    // (no times or counts in it), so that a fault that persists is reported once.
    virtual std::expected<std::optional<Snapshot>, std::string> read() = 0;
    virtual Histories& histories() = 0;
};

}  // namespace orvax::companion
