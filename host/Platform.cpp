/*
 * Provides clocks as callables, live or pinned to a date, and finds the container directory: an
 * explicit override, then ORVAX_CONTAINER, then XDG_RUNTIME_DIR/orvax, with empty variables
 * skipped.
 */
#include "host/Platform.hpp"

#include <cstdlib>

namespace host {

Clock systemClock() {
    return [] { return foundation::Date::now(); };
}

Clock fixedClock(foundation::Date at) {
    return [at] { return at; };
}

std::optional<std::filesystem::path> AppGroup::containerURL() const {
    if (containerOverride) return containerOverride;
    if (const char* dir = std::getenv("ORVAX_CONTAINER"); dir && *dir) return std::filesystem::path(dir);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::filesystem::path(runtime) / "orvax";
    return std::nullopt;
}

}  // namespace host
