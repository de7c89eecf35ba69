/*
 * Turns the text of window settings into WindowOptions, one key at a time. applyWindowOption
 * checks a single key and value and writes the result into the options it is given.
 * applyWindowConfig splits a file into lines and feeds each key = value pair through
 * applyWindowOption on a copy, so a rejected line leaves the options untouched. The command reads
 * the file found by windowConfigPath first and its own options after, through the same function,
 * so the command line wins.
 */
#include "host/desktop/WindowOptions.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "host/Request.hpp"

namespace host::desktop {

namespace {

// Strips spaces, tabs and carriage returns from both ends, so CRLF files parse like LF ones; an
// all-blank string gives an empty view. For "  12 " the first kept index is 2 and the last 3,
// giving "12".
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The whole string must be a number within min...max: from_chars stops at the first non-digit, so
// "40px" leaves end short and is rejected, as are an empty string, a leading '+' and an
// out-of-range value.
std::optional<int> integer(std::string_view s, int min, int max) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || v < min || v > max) return std::nullopt;
    return v;
}

// cornerName and the corner key both read this table, so a name added here is both parsed and
// printed.
constexpr std::pair<std::string_view, Corner> corners[] = {
    {"top-left", Corner::topLeft},
    {"top-right", Corner::topRight},
    {"bottom-left", Corner::bottomLeft},
    {"bottom-right", Corner::bottomRight},
};

// Far enough for any arrangement of monitors, small enough that sums cannot overflow.
constexpr int maxOffset = 100000;

}  // namespace

std::string_view cornerName(Corner corner) {
    for (const auto& [name, c] : corners)
        if (c == corner) return name;
    return "top-right";
}

// Each branch either writes its member and reaches the success at the end, or returns the reason
// without touching `o`.
std::expected<void, std::string> applyWindowOption(std::string_view key, std::string_view value, WindowOptions& o) {
    using std::unexpected;
    if (key == "family") {
        const auto family = parseFamily(value);
        if (!family) return unexpected("no widget family '" + std::string(value) + "'");
        o.family = *family;
    } else if (key == "scale") {
        // The same bounds as every other command's --scale.
        Request r;
        // A throwaway Request reuses the shared --scale parser and its error text.
        if (auto ok = applyOption(SharedOption::scale, std::string(value), r); !ok) return unexpected(ok.error());
        o.scale = *r.scale;
    } else if (key == "position") {
        const auto comma = value.find(',');
        // "40" has no comma and "40," gives an empty y, and either fails; " 120 , 40 " trims to
        // 120 and 40. Only the first comma splits, so in "1,2,3" y gets "2,3", which is rejected.
        const auto x = comma == std::string_view::npos ? std::nullopt : integer(trimmed(value.substr(0, comma)), 0, maxOffset);
        const auto y = comma == std::string_view::npos ? std::nullopt : integer(trimmed(value.substr(comma + 1)), 0, maxOffset);
        if (!x || !y) return unexpected("position wants X,Y: two whole numbers of pixels from 0, e.g. 40,40");
        o.position = std::pair{*x, *y};
    } else if (key == "corner") {
        for (const auto& [name, c] : corners)
            if (value == name) {
                o.corner = c;
                // A corner cancels any earlier position, since a set position otherwise wins; the
                // later of the two keys decides.
                o.position.reset();
                return {};
            }
        return unexpected("corner wants top-left, top-right, bottom-left or bottom-right");
    } else if (key == "margin") {
        const auto m = integer(value, 0, maxOffset);
        if (!m) return unexpected("margin wants a whole number of pixels from 0");
        o.margin = *m;
    } else if (key == "desktop-type") {
        // Three spellings are accepted for each state; anything else, including "True", is an
        // error.
        if (value == "true" || value == "yes" || value == "1") o.desktopType = true;
        else if (value == "false" || value == "no" || value == "0") o.desktopType = false;
        else return unexpected("desktop-type wants true or false");
    } else {
        return unexpected("unknown key '" + std::string(key) + "'");
    }
    return {};
}

std::vector<ConfigProblem> applyWindowConfig(std::string_view text, WindowOptions& options) {
    std::vector<ConfigProblem> problems;
    int number = 0;
    // The `number == 0` test runs the loop once for an empty text, as one blank line that reports
    // nothing; a text ending in a newline stops after its last line instead of counting an empty
    // one.
    while (!text.empty() || number == 0) {
        const auto nl = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, nl));
        // Without a newline the rest is the last line, and text becomes empty to end the loop.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // Counting before any skip keeps reported numbers those of the file, from 1.
        ++number;
        if (line.empty() || line.front() == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            problems.push_back({number, "expected key = value"});
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
        // "scale =" is reported here, before applyWindowOption, so an empty value never reaches a
        // parser.
        if (value.empty()) {
            problems.push_back({number, "no value for '" + std::string(key) + "'"});
            continue;
        }
        // A failed setting leaves the options as they were.
        WindowOptions next = options;
        if (auto ok = applyWindowOption(key, value, next); !ok) problems.push_back({number, ok.error()});
        else options = next;
    }
    return problems;
}

// An XDG_CONFIG_HOME not starting with '/' falls through to HOME; an empty or unset HOME gives no
// path, and the caller then reads no file.
std::optional<std::filesystem::path> windowConfigPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The XDG base directory rules: a relative path there is invalid and is ignored.
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "orvax" / "window.conf";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".config" / "orvax" / "window.conf";
    return std::nullopt;
}

}  // namespace host::desktop
