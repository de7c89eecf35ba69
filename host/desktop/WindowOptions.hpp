#pragma once
// The desktop window's own settings: where it sits, how large it draws, which window type it asks
// for. They come from a small key = value file and from the command line, the latter last.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Widget.hpp"

namespace host::desktop {

enum class Corner { topLeft, topRight, bottomLeft, bottomRight };

struct WindowOptions {
    std::optional<WidgetFamily> family;
    double scale = 1;  // logical pixels per point; the monitor's scale factor comes on top
    // The window's top-left corner, in logical pixels from the monitor's top-left corner. When
    // set, it wins over `corner`; setting either clears the other.
    std::optional<std::pair<int, int>> position;
    Corner corner = Corner::topRight;
    int margin = 24;           // from the two edges of `corner`, in logical pixels
    bool desktopType = false;  // X11: the DESKTOP window type instead of UTILITY

    friend bool operator==(const WindowOptions&, const WindowOptions&) = default;
};

// The keys of the file, which are also the command's option names.
inline constexpr std::string_view windowKeys[] = {"family", "scale", "position", "corner", "margin", "desktop-type"};

// Sets one option from its text ("top-left", "120,40", "yes"); the reason when the text is bad.
std::expected<void, std::string> applyWindowOption(std::string_view key, std::string_view value, WindowOptions& options);

// One line of the file that was ignored, and why.
struct ConfigProblem {
    int line = 0;  // from 1
    std::string message;
    friend bool operator==(const ConfigProblem&, const ConfigProblem&) = default;
};

// Reads `key = value` lines over `options`: blank lines and lines starting with '#' are skipped,
// spaces around keys and values are dropped; a bad line is reported and changes nothing.
std::vector<ConfigProblem> applyWindowConfig(std::string_view text, WindowOptions& options);

// $XDG_CONFIG_HOME/orvax/window.conf, else ~/.config/orvax/window.conf; none without either.
std::optional<std::filesystem::path> windowConfigPath();

std::string_view cornerName(Corner corner);

}  // namespace host::desktop
