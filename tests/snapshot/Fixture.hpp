#pragma once
// A compact valid snapshot document, kept as ordered member lists so that a test can remove,
// replace or add one member at any level before writing the text.
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "snapshot/Snapshot.hpp"

namespace orvax {
// Failure output shows records as their JSON text.
void PrintTo(const Snapshot& s, std::ostream* os);
void PrintTo(const Snapshot::Proc& p, std::ostream* os);
}  // namespace orvax

namespace orvax::test {

// Members of one JSON object as (name, raw JSON value) pairs, in writing order.
struct Members {
    std::vector<std::pair<std::string, std::string>> items;

    // Replaces the first member of that name, or appends it.
    Members with(std::string_view name, std::string_view raw) const;
    // Appends a member even when one of that name exists (duplicate keys).
    Members plus(std::string_view name, std::string_view raw) const;
    Members without(std::string_view name) const;
    Members reversed() const;
    std::string json() const;
};

Members battery();
Members core(std::string_view load, bool isEfficiency);
Members proc(std::string_view id, std::string_view name, std::string_view cpu);
// The whole document, shaped like the documented minimal example: two cores, one process,
// shortened histories and empty name lists.
Members document();

// Joins raw JSON values into an array.
std::string array(const std::vector<std::string>& raws);

}  // namespace orvax::test
