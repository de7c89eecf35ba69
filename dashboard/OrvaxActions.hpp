#pragma once
// The dashboard's optional action callbacks.
#include <functional>
#include <string>

namespace orvax {

// Three optional callbacks; an empty one means the control it drives is not shown. Copying the
// record shares the callbacks. The widget passes all three empty.
struct OrvaxActions {
    std::function<void()> close;                     // header / extra-large close control
    std::function<void(std::string)> eject;          // sleep guard, with the drive's name
    std::function<void()> about;                     // carried for hosts; no layout reads it
};

}  // namespace orvax
