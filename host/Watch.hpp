#pragma once
// `watch`: keeps one image file per family current, redrawing when the shared document is
// replaced and at each reload date, and writing a file only when its picture changed.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/Drawing.hpp"
#include "ui/Render.hpp"

namespace host {

class Watcher {
public:
    Watcher(const WidgetBundle& bundle, Request request, Platform platform, std::vector<WidgetFamily> families,
            std::filesystem::path outputDirectory, std::ostream& log);

    // Asks the provider for every family, replaces each output whose picture changed, and
    // prints its path. Returns the earliest reload date, if any.
    std::optional<foundation::Date> refresh();
    // The file whose replacement means new data, if any.
    std::optional<std::filesystem::path> watchedFile() const;
    std::filesystem::path outputPath(WidgetFamily family) const;

    // Refreshes, then sleeps until the document is replaced, a reload date comes or SIGTERM/SIGINT
    // arrives (which ends it, returning 0). No polling.
    int run(std::ostream& out);

    // How many refreshes have written nothing because no picture changed (for tests).
    int unchangedRefreshes() const { return unchanged_; }

private:
    const WidgetBundle& bundle_;
    Request request_;
    Platform platform_;
    std::vector<WidgetFamily> families_;
    std::filesystem::path outputDirectory_;
    std::ostream& log_;
    std::ostream* out_ = nullptr;
    std::map<WidgetFamily, std::string> written_;
    std::map<WidgetFamily, std::optional<ui::DisplayList>> drawn_;  // the list behind each written file
    std::map<WidgetFamily, ui::Canvas> canvases_;                   // the pixels of the last PNG drawn
    int unchanged_ = 0;
};

Command watchCommand();

}  // namespace host
