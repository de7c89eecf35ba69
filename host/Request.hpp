#pragma once
// What a command asks of the widget, parsed once for every command: the options several commands
// share, declared in one table, and the one way a request becomes the provider's answer.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.hpp"
#include "host/Platform.hpp"
#include "host/Widget.hpp"
#include "ui/Geometry.hpp"
#include "ui/Render.hpp"

namespace host {

// Options that more than one command takes. `container` is taken by every command.
enum class SharedOption { family, container, snapshot, preview, now, size, scale, format, output, extendedRange, machine };

// One row of the option table: what `--help`, the parser and completion all read.
struct Option {
    std::string name;       // long name without dashes
    std::string valueName;  // e.g. "DIR"; empty for a flag
    std::string help;
    bool repeatable = false;  // every occurrence is kept, in order; otherwise the last one counts
};

// The row of a shared option.
const Option& optionOf(SharedOption option);

// A parsed request. Absent members take the command's defaults.
struct Request {
    std::vector<WidgetFamily> families;  // in the order given; most commands use the last
    std::optional<std::filesystem::path> container;
    std::optional<std::filesystem::path> snapshot;  // a document named directly
    bool preview = false;
    std::optional<foundation::Date> now;
    std::optional<ui::Size> size;  // points
    std::optional<double> scale;   // device pixels per point
    std::optional<ui::ImageFormat> format;
    std::optional<std::filesystem::path> output;
    bool extendedRange = false;
    // The container of a named machine: this subdirectory of the container (`--container`, or
    // the usual resolution when that is not given).
    std::optional<std::string> machine;

    // The one family a single-family command draws: the last one given, else the widget's first.
    WidgetFamily family(const WidgetConfiguration& configuration) const;
    // The platform with this request's clock and container applied.
    Platform platform(Platform base = {}) const;
};

// Limits that keep a request from asking for an unbounded or empty image.
inline constexpr double maxPoints = 8192;        // per side
inline constexpr double maxScale = 16;
inline constexpr double maxDevicePixels = 64e6;  // width x height after scaling
inline constexpr double maxDeviceSide = 16384;   // cairo's surfaces stop at 32767

// Why a raster of `size` points at `scale` cannot be drawn (empty or too large), or nothing.
std::optional<std::string> rasterProblem(ui::Size size, double scale);

// Applies one shared option's value to the request; the reason on a malformed value.
std::expected<void, std::string> applyOption(SharedOption option, const std::string& value, Request& request);
// Checks the options taken together (e.g. --snapshot with --container).
std::expected<void, std::string> checkRequest(const Request& request);

// A machine's name, usable as one directory name: 1 to 64 of A-Z a-z 0-9 . _ -, not starting
// with a dot or a dash.
bool isMachineName(std::string_view name);

// Parses --now: ISO-8601 UTC ("2025-12-09T19:06:40Z") or Unix seconds.
std::optional<foundation::Date> parseTime(const std::string& text);

}  // namespace host
