#pragma once
// What keeps the machine awake: systemd-logind's inhibitors.
#include <optional>
#include <string>
#include <vector>

namespace orvax::companion {

class Bus;

// Who holds a logind inhibitor in block mode for sleep or idle (ListInhibitors), in logind's
// order without repeats. Nothing when logind does not answer; inhibitors in delay mode, or for
// shutdown or keys only, do not keep the machine awake and are left out.
std::optional<std::vector<std::string>> sleepBlockers(Bus& bus);

}  // namespace orvax::companion
