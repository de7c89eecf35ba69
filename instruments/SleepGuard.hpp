#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "snapshot/Snapshot.hpp"
#include "ui/View.hpp"

namespace orvax {

// The "SLEEP GUARD" panel: one amber row per mounted external drive ("blocks deep sleep", and an
// EJECT tag when `onEject` is given), then one line naming the sleep blockers, or a green
// all-clear line when there is neither. The block is 40 points high with its content at the top.
//
// The rows never run past that block: it holds three drive rows without EJECT tags, two with
// them, one fewer when the blocker line is shown. The drives that find no row are counted in the
// last row's "+N" note. Names are shown verbatim and cut to one line.
struct SleepGuard {
    Snapshot s;
    std::function<void(std::string)> onEject;

    static constexpr const char* typeName = "SleepGuard";
    // Blocker text beyond this many bytes cannot show in one line of the block; it is not built.
    static constexpr std::size_t maxBlockerBytes = 2048;

    bool allClear() const;
    // "CLEAR" or "ATTENTION".
    std::string trailing() const;
    // The blockers joined by " · ", at most maxBlockerBytes and a name.
    std::string blockerText() const;
    // How many drive rows fit in the block, and how many drives are shown.
    std::size_t driveRowsThatFit() const;
    std::size_t shownDrives() const;

    ui::View body() const;
};

}  // namespace orvax
