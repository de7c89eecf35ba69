// The window's settings from its file and options, and the outline its SHAPE is cut to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/desktop/Window.hpp"
#include "host/desktop/WindowOptions.hpp"

namespace host::desktop {
namespace {

TEST(WindowOptions, ConfigFileSetsWhatItCanAndReportsTheRestByLine) {
    WindowOptions o;
    const auto problems = applyWindowConfig(
        "# the dashboard, bottom left\n"
        "\n"
        "family = medium\n"
        "  corner=bottom-left  \n"
        "margin = 12\n"
        "scale = 2\n"
        "desktop-type = yes\n"
        "colour = red\n"            // 8: unknown key
        "margin = -3\n"             // 9: out of range, keeps 12
        "just some words\n"         // 10: no '='
        "scale =\n"                 // 11: no value
        "family = huge\n"           // 12: no such family
        "position = 10\n",          // 13: not X,Y
        o);
    WindowOptions expected{.family = WidgetFamily::systemMedium, .scale = 2, .corner = Corner::bottomLeft, .margin = 12,
                           .desktopType = true};
    EXPECT_EQ(o, expected);
    std::vector<int> lines;
    for (const ConfigProblem& p : problems) lines.push_back(p.line);
    EXPECT_EQ(lines, (std::vector<int>{8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(problems.front().message, "unknown key 'colour'");
    // An empty file, and one without a final newline.
    WindowOptions untouched;
    EXPECT_TRUE(applyWindowConfig("", untouched).empty());
    EXPECT_EQ(untouched, WindowOptions{});
    EXPECT_TRUE(applyWindowConfig("margin = 5", untouched).empty());
    EXPECT_EQ(untouched.margin, 5);
}

TEST(WindowOptions, ValuesAndTheirBounds) {
    struct Case {
        const char* key;
        const char* value;
        bool ok;
    };
    const Case cases[] = {
        {"position", "40,40", true},    {"position", " 0 , 7 ", true}, {"position", "-1,5", false},
        {"position", "4;4", false},     {"position", "1,2,3", false},  {"position", "99999999999,1", false},
        {"corner", "top-left", true},   {"corner", "TOP-LEFT", false}, {"corner", "middle", false},
        {"scale", "1.5", true},         {"scale", "0", false},         {"scale", "nan", false},
        {"scale", "100", false},        {"margin", "0", true},         {"margin", "1.5", false},
        {"family", "large", true},      {"family", "systemSmall", true}, {"desktop-type", "maybe", false},
    };
    for (const Case& c : cases) {
        WindowOptions o;
        EXPECT_EQ(applyWindowOption(c.key, c.value, o).has_value(), c.ok) << c.key << " = " << c.value;
    }
}

TEST(WindowOptions, PositionAndCornerReplaceEachOther) {
    WindowOptions o;
    ASSERT_TRUE(applyWindowOption("position", "10,20", o));
    EXPECT_EQ(o.position, (std::pair{10, 20}));
    ASSERT_TRUE(applyWindowOption("corner", "bottom-right", o));
    EXPECT_EQ(o.position, std::nullopt);
    EXPECT_EQ(o.corner, Corner::bottomRight);
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(WindowOptions, ConfigPathFollowsXdgConfigHome) {
    const ScopedEnv home("HOME", "/home/someone");
    {
        const ScopedEnv xdg("XDG_CONFIG_HOME", "/etc/xdg-test");
        EXPECT_EQ(windowConfigPath(), std::filesystem::path("/etc/xdg-test/orvax/window.conf"));
    }
    for (const char* ignored : {"relative/ignored", "", static_cast<const char*>(nullptr)}) {
        const ScopedEnv xdg("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(windowConfigPath(), std::filesystem::path("/home/someone/.config/orvax/window.conf"));
    }
}

// The outline the SHAPE extension cuts: full rows in the middle, corners cut back along the
// circle, and symmetric top to bottom and left to right.
TEST(WindowOutline, RowsFollowTheRoundedCorners) {
    const auto rows = outlineRows(170, 170, 22);
    ASSERT_EQ(rows.size(), 170u);
    for (int y = 0; y < 170; ++y) {
        const auto [x, row, w, h] = rows[static_cast<std::size_t>(y)];
        EXPECT_EQ(row, y);
        EXPECT_EQ(h, 1);
        EXPECT_EQ(x * 2 + w, 170) << "row " << y << " is not centred";
        EXPECT_EQ(rows[static_cast<std::size_t>(169 - y)][0], x) << "row " << y << " differs from its mirror";
    }
    EXPECT_EQ(rows[85][0], 0);
    EXPECT_EQ(rows[22][0], 0);
    // Row 0's centre is 21.5 above the circle's centre: it starts where x+0.5 reaches the circle.
    // 22 - sqrt(22^2 - 21.5^2) = 17.34: the pixel at 17 (centre 17.5) is in, the one at 16 is not.
    EXPECT_EQ(rows[0][0], 17);
    EXPECT_GT(rows[0][0], rows[5][0]);
    EXPECT_TRUE(outlineRows(0, 10, 4).empty());
    EXPECT_EQ(outlineRows(4, 4, 100).size(), 4u);  // a radius larger than the window is clamped
}

}  // namespace
}  // namespace host::desktop
