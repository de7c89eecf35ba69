#pragma once
// GPU utilisation where the driver counts it: amdgpu's `gpu_busy_percent`.
#include <string>

#include "companion/Root.hpp"
#include "snapshot/Snapshot.hpp"

namespace orvax::companion {

class GpuSource {
public:
    explicit GpuSource(const Root& root) : root_(root) { discover(); }
    // Looks for the first DRM card with a busy counter; called again now and then, since a card's
    // driver may load after the companion starts.
    void discover();
    // Fills gpu (0 without a counter) and gpuCores (0: no source reports it on Linux).
    void sample(Snapshot& s);

private:
    const Root& root_;
    SourceFile busy_;
};

}  // namespace orvax::companion
