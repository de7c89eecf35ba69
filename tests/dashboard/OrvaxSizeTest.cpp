/*
 * Checks that the four OrvaxSize cases map to and from their raw strings in declaration order,
 * that parsing accepts only an exact case-sensitive match, and that a case hashes as its raw
 * string.
 */
#include "dashboard/OrvaxSize.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace orvax {
namespace {

TEST(OrvaxSize, RawValuesRoundTripInDeclarationOrder) {
    const std::vector<std::string_view> expected = {"small", "medium", "large", "extraLarge"};
    ASSERT_EQ(allCases.size(), expected.size());
    for (std::size_t i = 0; i < allCases.size(); ++i) {
        EXPECT_EQ(rawValue(allCases[i]), expected[i]);
        EXPECT_EQ(id(allCases[i]), expected[i]);
        EXPECT_EQ(fromRawValue<OrvaxSize>(expected[i]), allCases[i]);
    }
    EXPECT_EQ(allCases[3], OrvaxSize::extraLarge);
}

TEST(OrvaxSize, ConstructionIsExactAndCaseSensitive) {
    // Whitespace, other casing and abbreviations all give nullopt; no trimming or case folding
    // happens.
    for (std::string_view raw : {"ExtraLarge", "SMALL", "", "small ", " small", "extralarge", "xl", "Medium"})
        EXPECT_EQ(fromRawValue<OrvaxSize>(raw), std::nullopt) << '"' << raw << '"';
}

TEST(OrvaxSize, HashesApartByRawValue) {
    std::unordered_set<OrvaxSize> set(allCases.begin(), allCases.end());
    EXPECT_EQ(set.size(), 4u);
    // A case's hash equals the hash of its raw value.
    EXPECT_EQ(std::hash<OrvaxSize>{}(OrvaxSize::large), std::hash<std::string_view>{}("large"));
}

}  // namespace
}  // namespace orvax
