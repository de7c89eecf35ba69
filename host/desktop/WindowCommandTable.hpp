#pragma once
// The `window` command's table, free of GTK.
#include <functional>

#include "host/Bundle.hpp"

namespace host::desktop {

// The `window` command with `run` as what it does.
Command windowCommandTable(std::function<int(Invocation&)> run);

}  // namespace host::desktop
