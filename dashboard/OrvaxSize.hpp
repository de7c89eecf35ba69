#pragma once
// The four dashboard sizes, with their string raw values.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace orvax {

enum class OrvaxSize { small, medium, large, extraLarge };

// Every case, in declaration order.
inline constexpr std::array<OrvaxSize, 4> allCases = {OrvaxSize::small, OrvaxSize::medium,
                                                      OrvaxSize::large, OrvaxSize::extraLarge};

// "small", "medium", "large", "extraLarge".
std::string_view rawValue(OrvaxSize size);
// A size is identified by its raw value.
inline std::string_view id(OrvaxSize size) { return rawValue(size); }

// Construction from a raw value: exactly the four raw values, case-sensitive; nothing otherwise.
template <class E>
std::optional<E> fromRawValue(std::string_view raw);
template <>
std::optional<OrvaxSize> fromRawValue<OrvaxSize>(std::string_view raw);

}  // namespace orvax

// Sizes hash by their raw value.
template <>
struct std::hash<orvax::OrvaxSize> {
    std::size_t operator()(orvax::OrvaxSize size) const noexcept {
        return std::hash<std::string_view>{}(orvax::rawValue(size));
    }
};
