/*
 * Maps each size to its raw string and back.
 */
#include "dashboard/OrvaxSize.hpp"

namespace orvax {

std::string_view rawValue(OrvaxSize size) {
    switch (size) {
        case OrvaxSize::small: return "small";
        case OrvaxSize::medium: return "medium";
        case OrvaxSize::large: return "large";
        case OrvaxSize::extraLarge: return "extraLarge";
    }
    return "small";  // not reached for a valid enumerator
}

template <>
std::optional<OrvaxSize> fromRawValue<OrvaxSize>(std::string_view raw) {
    // A linear search with exact comparison, so "Small" or "xl" gives nothing.
    for (OrvaxSize size : allCases)
        if (rawValue(size) == raw) return size;
    return std::nullopt;
}

}  // namespace orvax
