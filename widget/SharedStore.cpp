/*
 * Resolves the snapshot path. A host-given override wins; otherwise the container joined with the
 * file name is used; with no container, nothing.
 */
#include "widget/SharedStore.hpp"

namespace orvax {

std::optional<std::filesystem::path> SharedStore::fileURL(const host::AppGroup& group) {
    if (group.documentOverride) return group.documentOverride;
    auto container = group.containerURL();
    if (!container) return std::nullopt;
    return *container / fileName;
}

}  // namespace orvax
