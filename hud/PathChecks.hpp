#pragma once
// Shared guard of the panel shapes: a drawing backend cannot place a non-finite coordinate, so a
// shape whose inputs overflow or are not numbers yields nothing rather than a broken outline.
#include <cmath>

#include "ui/Path.hpp"

namespace orvax {

inline ui::Path finiteOrEmpty(ui::Path p) {
    for (const auto& e : p.elements()) {
        const int n = e.op == ui::Path::Op::cubic ? 3 : e.op == ui::Path::Op::close ? 0 : 1;
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(e.p[i].x) || !std::isfinite(e.p[i].y)) return {};
    }
    return p;
}

}  // namespace orvax
