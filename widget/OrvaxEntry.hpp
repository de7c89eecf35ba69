#pragma once
// The widget's timeline entry.
#include "foundation/Date.hpp"
#include "snapshot/Snapshot.hpp"

namespace orvax {

struct OrvaxEntry {
    foundation::Date date;  // when the host shows it: the moment the entry was made
    Snapshot snapshot;      // what to render
    bool offline = false;   // stale, or the sample standing in for missing data

    friend bool operator==(const OrvaxEntry&, const OrvaxEntry&) = default;
};

}  // namespace orvax
