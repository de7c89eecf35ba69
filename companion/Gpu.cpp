/*
 * Finds the first DRM card directory, in name order, whose device has a gpu_busy_percent file, and
 * turns that file's integer into the snapshot's GPU fraction; discover chooses the file once, and
 * sample reads it on each call.
 */
#include "companion/Gpu.hpp"

#include <dirent.h>

#include <algorithm>
#include <vector>

namespace orvax::companion {

void GpuSource::discover() {
    // Cleared first, so that when no card has the counter any longer, sample reads nothing and
    // reports 0.
    busy_ = SourceFile();
    const std::string dir = root_.path("sys/class/drm");
    std::vector<std::string> cards;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string_view name = e->d_name;
            // card0, not the connectors (card0-DP-1) or render nodes.
            if (name.starts_with("card") && name.find('-') == std::string_view::npos) cards.emplace_back(name);
        }
        ::closedir(d);
    }
    // A plain string sort: card10 comes before card2.
    std::sort(cards.begin(), cards.end());
    for (const auto& card : cards) {
        const std::string p = dir + "/" + card + "/device/gpu_busy_percent";
        if (exists(p)) {
            busy_ = SourceFile(p);
            return;
        }
    }
}

void GpuSource::sample(Snapshot& s) {
    s.gpu = 0;
    s.gpuCores = 0;
    // Anything unreadable or outside 0..100 leaves 0; a reading of 37 gives 0.37.
    if (const auto v = busy_.integer(); v && *v >= 0 && *v <= 100) s.gpu = static_cast<double>(*v) / 100.0;
}

}  // namespace orvax::companion
