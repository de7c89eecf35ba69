#pragma once
// What the host platform gives a widget: the time, and the application-group container that the
// widget shares with its companion application.
#include <filesystem>
#include <functional>
#include <optional>

#include "foundation/Date.hpp"

namespace host {

// The current time. Injectable so that tests and `--now` can fix it.
using Clock = std::function<foundation::Date()>;

Clock systemClock();
Clock fixedClock(foundation::Date at);

// Locates the container of the application group. There are no application groups on Linux; the
// container is a directory both sides agree on:
//   1. `containerOverride` (the `--container DIR` option), when set;
//   2. else $ORVAX_CONTAINER, when set and not empty;
//   3. else $XDG_RUNTIME_DIR/orvax, when XDG_RUNTIME_DIR is set and not empty (per user, in
//      memory, gone at logout);
//   4. else none.
// Worked out afresh on every call; the directory need not exist.
struct AppGroup {
    std::optional<std::filesystem::path> containerOverride;
    // A shared document named directly (`--snapshot FILE`): the widget reads it in place of the
    // one in the container.
    std::optional<std::filesystem::path> documentOverride;

    std::optional<std::filesystem::path> containerURL() const;
};

struct Platform {
    Clock clock = systemClock();
    AppGroup appGroup;

    foundation::Date now() const { return clock ? clock() : foundation::Date::now(); }
};

}  // namespace host
