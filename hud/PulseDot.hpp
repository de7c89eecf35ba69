#pragma once
#include "ui/Color.hpp"
#include "ui/View.hpp"

namespace orvax {

// A 5-point status light: bright with a 4-point glow when on, a 40 % disc with a 1-point glow
// when off. Nothing animates.
struct PulseDot {
    ui::Color color;
    bool on = false;

    static constexpr const char* typeName = "PulseDot";
    ui::View body() const;
};

}  // namespace orvax
