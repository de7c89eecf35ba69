#pragma once
// Where the companion application leaves its snapshot for the widget.
#include <filesystem>
#include <optional>

#include "host/Platform.hpp"

namespace orvax {

// A namespace without instances.
struct SharedStore {
    SharedStore() = delete;

    static constexpr const char* fileName = "snapshot.json";

    // "snapshot.json" in the application-group container, or absent when there is no container.
    // Worked out afresh on every call.
    // A document named directly by the host (`--snapshot FILE`) stands in for the container's.
    static std::optional<std::filesystem::path> fileURL(const host::AppGroup& group = {});
};

}  // namespace orvax
