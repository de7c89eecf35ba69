#pragma once
#include <string>
#include <string_view>

namespace orvax {

// UTF-8 text in upper case by Unicode's full, locale-independent mapping (so "ß" becomes "SS"),
// whatever the process locale. Each maximal ill-formed UTF-8 subsequence becomes U+FFFD.
std::string uppercased(std::string_view utf8);

}  // namespace orvax
