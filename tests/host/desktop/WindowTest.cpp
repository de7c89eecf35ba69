// `orvax window` from outside, as a user meets it: under Xvfb, screenshots of the root window,
// clicks with xdotool, and a mock udisks2 on a private bus for the eject tags.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <thread>

#include "foundation/Date.hpp"
#include "snapshot/Snapshot.hpp"
#include "tests/host/desktop/Processes.hpp"
#include "tests/support/Golden.hpp"
#include "tests/support/Shell.hpp"
#include "tests/support/TempDir.hpp"

namespace orvax {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Child;

std::string document(double cpu, std::vector<std::string> drives = {}) {
    Snapshot s = Snapshot::preview();
    s.timestamp = foundation::Date::fromUnix(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    s.cpu = cpu;
    // Drives without blockers, so that the sleep guard has a row, and a tag, for each.
    if (!drives.empty()) s.sleepBlockers.clear();
    s.drives = std::move(drives);
    return encodeSnapshot(s).value();
}

struct Button {
    double x, y, w, h;
    std::string action;
};

// Every button in `orvax tree` output, in drawing order.
std::vector<Button> buttons(const std::string& tree) {
    static const std::regex line(R"(Button \(([-0-9.e]+), ([-0-9.e]+)\) ([0-9.e]+)x([0-9.e]+) action="([a-z]*)\")");
    std::vector<Button> out;
    for (std::sregex_iterator it(tree.begin(), tree.end(), line), end; it != end; ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return out;
}

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import", "dbus-run-session"})
            if (!test::onPath(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it), so no display server can start "
                             << "for the window tests";
        // A white root: whatever the window does not cover, or its SHAPE cuts away, shows white.
        xvfb_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "2", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                                               "-wr", "-noreset"},
                      std::map<std::string, std::string>{});
        const std::regex number(R"((^|\n)([0-9]+)\n)");
        std::smatch m;
        xvfb_->waitForErr([&](const std::string& err) { return std::regex_search(err, number); }, 20s);
        if (!std::regex_search(xvfb_->err(), m, number))
            GTEST_SKIP() << "Xvfb cannot start here, so the window is not tested: " << xvfb_->err();
        display_ = std::string(":").append(m[2].str());
        container_ = dir_.path() / "orvax";
        fs::create_directories(container_);
        fs::create_directories(dir_.path() / "config");
    }

    // Replaces the snapshot by rename, as the companion does.
    void publish(const std::string& json) const {
        dir_.write("snapshot.json.tmp", json);
        fs::rename(dir_ / "snapshot.json.tmp", container_ / "snapshot.json");
    }

    std::unique_ptr<Child> startWindow(std::vector<std::string> args, std::string systemBus = {}) {
        std::vector<std::string> argv = {"dbus-run-session", "--", ORVAX_BINARY, "window", "--container", container_.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::map<std::string, std::string> env = {{"DISPLAY", display_},
                                                  {"NO_AT_BRIDGE", "1"},
                                                  {"GTK_A11Y", "none"},
                                                  {"ORVAX_WINDOW_TRACE", "1"},
                                                  {"XDG_CONFIG_HOME", (dir_.path() / "config").string()}};
        if (!systemBus.empty()) env["DBUS_SYSTEM_BUS_ADDRESS"] = systemBus;
        auto child = std::make_unique<Child>(argv, env);
        EXPECT_TRUE(child->waitForErr("frame 1 drawn", 20s)) << child->err();
        return child;
    }

    // The buttons `orvax tree --window` lays out for the same container.
    std::vector<Button> windowButtons(const std::string& family) const {
        return buttons(test::commandOutput(std::string(ORVAX_BINARY) + " tree --window --family " + family + " --container '" +
                              container_.string() + "' 2>/dev/null"));
    }

    test::Image screenshot() {
        const fs::path file = dir_.path() / "root.png";
        fs::remove(file);
        Child shot({"import", "-display", display_, "-window", "root", file.string()}, {});
        EXPECT_EQ(shot.wait(20s), 0) << shot.err();
        auto image = test::decodePNG(test::readFile(file));
        EXPECT_TRUE(image);
        return image.value_or(test::Image{});
    }

    void click(double x, double y) {
        Child xdotool({"xdotool", "mousemove", std::to_string(static_cast<int>(x)), std::to_string(static_cast<int>(y)),
                       "click", "1"},
                      {{"DISPLAY", display_}});
        EXPECT_EQ(xdotool.wait(10s), 0) << xdotool.err();
    }

    test::TempDir dir_;
    fs::path container_;
    std::optional<Child> xvfb_;
    std::string display_;
};

bool white(const test::Image& img, int x, int y) {
    const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

// How many pixels of the rectangle differ between two screenshots.
int differing(const test::Image& a, const test::Image& b, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            for (int c = 0; c < 3; ++c)
                if (a.rgba[(static_cast<std::size_t>(y) * a.width + x) * 4 + c] !=
                    b.rgba[(static_cast<std::size_t>(y) * b.width + x) * 4 + c]) {
                    ++n;
                    break;
                }
    return n;
}

TEST_F(Desktop, TheWidgetShowsWhereItWasPlacedAndRedrawsOnANewSnapshot) {
    publish(document(0.2));
    const auto window = startWindow({"--family", "small", "--position", "100,60"});
    const test::Image before = screenshot();
    ASSERT_EQ(before.width, 1024);
    // The widget's 170 x 170 pixels at 100,60; white everywhere else.
    int covered = 0;
    for (int y = 60; y < 230; ++y)
        for (int x = 100; x < 270; ++x) covered += !white(before, x, y);
    EXPECT_GT(covered, 170 * 170 * 95 / 100);
    for (const auto& [x, y] : {std::pair{99, 150}, {270, 150}, {180, 59}, {180, 230}, {0, 0}, {1023, 767}})
        EXPECT_TRUE(white(before, x, y)) << x << "," << y;
    // No compositor runs here: the corners outside the rounded outline are cut away, not black.
    for (const auto& [x, y] : {std::pair{100, 60}, {102, 61}, {269, 60}, {100, 229}, {269, 229}})
        EXPECT_TRUE(white(before, x, y)) << "corner pixel " << x << "," << y;
    EXPECT_FALSE(white(before, 185, 60)) << "the top edge's middle belongs to the widget";

    // A new document replaced by rename: one redraw, a different gauge, nothing outside moves.
    publish(document(0.9));
    ASSERT_TRUE(window->waitForErr("frame 2 drawn", 10s)) << window->err();
    const test::Image after = screenshot();
    EXPECT_GT(differing(before, after, 100, 60, 170, 170), 200);
    EXPECT_EQ(differing(before, after, 0, 0, 1024, 60), 0);
    // Then it sleeps: no frame without a new document or a reload date.
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(window->waitForErr("frame 3 drawn", 10ms)) << window->err();
}

TEST_F(Desktop, TheCloseBoxEndsTheWindowAndOtherClicksDoNot) {
    publish(document(0.5));
    const auto found = windowButtons("medium");
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].action, "close");
    // At scale 2 every point is two pixels.
    const auto window = startWindow({"--family", "medium", "--scale", "2", "--position", "10,10"});
    const auto at = [](const Button& b) { return std::pair{10 + 2 * (b.x + b.w / 2), 10 + 2 * (b.y + b.h / 2)}; };
    // Resting on the box shows its help as a tooltip: a new window that the screenshot shows.
    const test::Image quiet = screenshot();
    Child hover({"xdotool", "mousemove", std::to_string(static_cast<int>(at(found[0]).first)),
                 std::to_string(static_cast<int>(at(found[0]).second))},
                {{"DISPLAY", display_}});
    EXPECT_EQ(hover.wait(10s), 0);
    bool tooltip = false;
    for (int i = 0; i < 30 && !tooltip; ++i) {
        std::this_thread::sleep_for(100ms);
        tooltip = differing(quiet, screenshot(), 0, 0, 1024, 768) > 100;
    }
    EXPECT_TRUE(tooltip) << "no tooltip over the close box";
    // Beside the box, on the gauge: nothing happens.
    click(10 + 2 * 60, 10 + 2 * 90);
    click(at(found[0]).first - 2 * found[0].w, at(found[0]).second);
    EXPECT_EQ(window->wait(500ms), std::nullopt) << "a click beside the close box ended the window";
    click(at(found[0]).first, at(found[0]).second);
    EXPECT_EQ(window->wait(10s), 0) << window->err();
}

TEST_F(Desktop, AnEjectTagCallsUdisksWithThatDrive) {
    publish(document(0.5, {"BUSY", "STICK"}));
    const auto found = windowButtons("extraLarge");
    std::vector<Button> tags;
    for (const Button& b : found)
        if (b.action == "eject") tags.push_back(b);
    if (tags.empty()) GTEST_SKIP() << "the extra-large layout, where the eject tags are, is not built yet";
    ASSERT_EQ(tags.size(), 2u);
    test::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon could start";
    if (const auto why = bus.startUdisks()) FAIL() << *why;
    const auto window = startWindow({"--family", "extraLarge", "--position", "0,0"}, bus.address());
    const auto clickTag = [&](const Button& b) { click(b.x + b.w / 2, b.y + b.h / 2); };

    clickTag(tags[1]);  // STICK
    std::vector<std::string> journal;
    for (int i = 0; i < 100 && journal.size() < 4; ++i) {
        std::this_thread::sleep_for(50ms);
        for (auto& call : bus.takeJournal()) journal.push_back(std::move(call));
    }
    ASSERT_FALSE(journal.empty()) << window->err();
    EXPECT_EQ(journal.back(), "PowerOff /org/freedesktop/UDisks2/drives/Stick");

    clickTag(tags[0]);  // BUSY: reported, nothing powered off
    EXPECT_TRUE(window->waitForErr("target is busy", 10s)) << window->err();
    EXPECT_TRUE(bus.takeJournal().empty());
}

}  // namespace
}  // namespace orvax
