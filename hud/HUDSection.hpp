#pragma once
#include <string>

#include "ui/View.hpp"

namespace orvax {

// The titled frame of an instrument: a header row (bright tick, title, thin rule, optional
// trailing note) above the content. Both strings are shown verbatim; an empty trailing text shows
// no note and lets the rule run to the row's end. Adds no inset, background or border.
struct HUDSection {
    std::string title;
    std::string trailing;
    ui::View content;  // built once by the caller, shown as is

    static constexpr const char* typeName = "HUDSection";
    ui::View body() const;
};

}  // namespace orvax
