// `orvax window` on Wayland: a headless sway run by an unprivileged user (as a desktop session
// is), grim screenshots of its one 800 x 600 output, and a virtual pointer and keyboard.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <thread>

#include "foundation/Date.hpp"
#include "snapshot/Snapshot.hpp"
#include "tests/host/desktop/Processes.hpp"
#include "tests/host/desktop/VirtualInput.hpp"
#include "tests/support/Golden.hpp"
#include "tests/support/Shell.hpp"
#include "tests/support/TempDir.hpp"

namespace orvax {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Child;

constexpr int screenWidth = 800, screenHeight = 600;
// The small family at scale 1.
constexpr int smallSide = 170;

std::string document(double cpu) {
    Snapshot s = Snapshot::preview();
    s.timestamp = foundation::Date::fromUnix(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    s.cpu = cpu;
    return encodeSnapshot(s).value();
}

struct Rect {
    int x, y, w, h;
};

const std::uint8_t* pixel(const test::Image& img, int x, int y) {
    return &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
}

bool isColour(const test::Image& img, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint8_t* p = pixel(img, x, y);
    return p[0] == r && p[1] == g && p[2] == b;
}

bool white(const test::Image& img, int x, int y) { return isColour(img, x, y, 255, 255, 255); }

// How many pixels of `r` are not the white background.
int covered(const test::Image& img, Rect r) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) n += !white(img, x, y);
    return n;
}

// How many pixels outside `except` differ between two screenshots.
int changedOutside(const test::Image& a, const test::Image& b, Rect except) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (x >= except.x && x < except.x + except.w && y >= except.y && y < except.y + except.h) continue;
            n += std::memcmp(pixel(a, x, y), pixel(b, x, y), 3) != 0;
        }
    return n;
}

// The compositor's sockets go in XDG_RUNTIME_DIR, private to its user (mode 0700), and a socket's
// path must fit in 108 bytes: a short folder of its own, in /tmp when TMPDIR is deep.
class RuntimeDir {
public:
    RuntimeDir() {
        for (fs::path base : {fs::temp_directory_path(), fs::path("/tmp")}) {
            std::string pattern = (base / "orvax-wl-XXXXXX").string();
            if (pattern.size() <= 40 && mkdtemp(pattern.data())) {
                path_ = pattern;
                return;
            }
        }
    }
    ~RuntimeDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    RuntimeDir(const RuntimeDir&) = delete;
    RuntimeDir& operator=(const RuntimeDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class Wayland : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"sway", "swaymsg", "grim", "setpriv"})
            if (!test::onPath(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it), so no Wayland "
                             << "compositor can start for the window tests";
        // A compositor is a user's session, never root's: as root, run it and the window as nobody.
        if (geteuid() == 0) {
            const passwd* pw = getpwnam("nobody");
            if (!pw) GTEST_SKIP() << "running as root and there is no user nobody to run sway as";
            asOther_ = true;
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
        }
        // The user needs to reach the programs, the snapshot and the settings: copies in a folder it
        // can read (whatever the umask), and a runtime folder of its own.
        const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
        container_ = dir_ / "container";
        fs::create_directories(container_);
        fs::create_directories(dir_ / "config");
        // orvax hands `window` over to orvax-window beside it.
        const fs::path window = fs::path(ORVAX_BINARY).parent_path() / "orvax-window";
        for (const auto& [from, to] : {std::pair<fs::path, const char*>{ORVAX_BINARY, "orvax"}, {window, "orvax-window"},
                                       {ORVAX_COVER_BINARY, "cover"}})
            fs::copy_file(from, dir_ / to, fs::copy_options::overwrite_existing);
        for (const fs::path& p :
             {dir_.path(), container_, dir_ / "config", dir_ / "orvax", dir_ / "orvax-window", dir_ / "cover"})
            fs::permissions(p, open);
        runtime_.emplace();
        if (runtime_->path().empty()) FAIL() << "cannot make a runtime folder";
        if (asOther_ && chown(runtime_->path().c_str(), uid_, gid_) != 0)
            FAIL() << "cannot give " << runtime_->path() << " to the user";
        const auto config = dir_.write("sway.conf",
                                       "xwayland disable\n"
                                       "default_border none\n"
                                       "for_window [title=\"^aside$\"] floating enable, move position 550 400\n"
                                       "output * resolution 800x600 position 0 0 bg #ffffff solid_color\n");

        if (Child probe(asUser({"test", "-x", (dir_ / "orvax").string()}), {}); probe.wait(10s) != 0)
            GTEST_SKIP() << "the user sway would run as cannot reach " << dir_.path()
                         << " (is TMPDIR inside a private folder?), so no Wayland compositor can start";

        const fs::path log = runtime_->path() / "sway.log";
        // Its log into a file: nobody would drain a pipe while the tests run.
        sway_.emplace(asUser({"sh", "-c", "exec sway -c \"$0\" 2>\"$1\"", config.string(), log.string()},
                             {{"WLR_BACKENDS", "headless"},
                              {"WLR_LIBINPUT_NO_DEVICES", "1"},
                              {"WLR_RENDERER", "pixman"}}),
                      std::map<std::string, std::string>{});
        const uid_t uid = asOther_ ? uid_ : geteuid();
        swaySocket_ = runtime_->path() /
                      ("sway-ipc." + std::to_string(uid) + "." + std::to_string(sway_->pid()) + ".sock");
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        bool ready = false;
        while (!ready && std::chrono::steady_clock::now() < deadline && !sway_->wait(100ms)) {
            for (const auto& entry : fs::directory_iterator(runtime_->path()))
                if (entry.is_socket() && entry.path().filename().string().starts_with("wayland-"))
                    waylandSocket_ = entry.path();
            ready = !waylandSocket_.empty() && fs::exists(swaySocket_) &&
                    swaymsg("-t get_outputs").find("\"width\": 800") != std::string::npos;
        }
        if (!ready) {
            const auto status = sway_->wait(0ms);
            GTEST_SKIP() << "sway cannot start here"
                         << (status ? " (it ended with status " + std::to_string(*status) + ")" : std::string())
                         << ", so the window is not tested on Wayland; its log:\n"
                         << test::readFile(log);
        }
        auto input = test::VirtualInput::connect(waylandSocket_, screenWidth, screenHeight);
        ASSERT_TRUE(input) << input.error();
        input_ = std::move(*input);
        // Out of the way until a test clicks.
        ASSERT_TRUE(input_->moveTo(screenWidth / 2, screenHeight / 2));
    }

    // `argv` as the user, with only `env` (and what every program here needs) in its environment.
    std::vector<std::string> asUser(const std::vector<std::string>& argv, std::map<std::string, std::string> env = {}) {
        std::vector<std::string> out;
        if (asOther_)
            out = {"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_), "--clear-groups"};
        out.insert(out.end(), {"env", "-i"});
        env.emplace("HOME", dir_.path().string());
        env.emplace("XDG_RUNTIME_DIR", runtime_->path().string());
        for (const char* name : {"PATH", "LANG", "LC_ALL", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) env.emplace(name, value);
        for (const auto& [k, v] : env) out.push_back(k + "=" + v);
        out.insert(out.end(), argv.begin(), argv.end());
        return out;
    }

    std::string swaymsg(const std::string& args) const {
        return test::commandOutput("SWAYSOCK=" + test::shellQuoted(swaySocket_.string()) + " timeout 10 swaymsg " + args + " 2>/dev/null");
    }

    // Replaces the snapshot by rename, as the companion does.
    void publish(const std::string& json) const {
        dir_.write("snapshot.json.tmp", json);
        fs::permissions(dir_ / "snapshot.json.tmp", fs::perms::owner_read | fs::perms::owner_write |
                                                        fs::perms::group_read | fs::perms::others_read);
        fs::rename(dir_ / "snapshot.json.tmp", container_ / "snapshot.json");
    }

    std::unique_ptr<Child> startWindow(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {(dir_ / "orvax").string(), "window", "--container", container_.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto child = std::make_unique<Child>(asUser(argv, clientEnv({{"ORVAX_WINDOW_TRACE", "1"}})),
                                             std::map<std::string, std::string>{});
        EXPECT_TRUE(child->waitForErr("frame 1 drawn", 20s)) << child->err();
        return child;
    }

    std::map<std::string, std::string> clientEnv(std::map<std::string, std::string> env) const {
        env.insert({{"WAYLAND_DISPLAY", waylandSocket_.filename().string()},
                    {"GDK_BACKEND", "wayland"},
                    {"NO_AT_BRIDGE", "1"},
                    {"GTK_A11Y", "none"},
                    {"XDG_CONFIG_HOME", (dir_ / "config").string()}});
        return env;
    }

    test::Image screenshot() {
        const fs::path file = dir_ / "screen.png";
        fs::remove(file);
        // As the test's own user: the compositor does not ask who connects.
        Child grim({"grim", file.string()},
                   {{"WAYLAND_DISPLAY", waylandSocket_.string()}, {"XDG_RUNTIME_DIR", runtime_->path().string()}});
        EXPECT_EQ(grim.wait(20s), 0) << grim.err();
        auto image = test::decodePNG(test::readFile(file));
        EXPECT_TRUE(image);
        return image.value_or(test::Image{});
    }

    // The compositor shows a committed frame on its next repaint: screenshots until `shown` holds,
    // for at most ten seconds; the last one either way.
    test::Image screenshotWhen(const std::function<bool(const test::Image&)>& shown) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            test::Image img = screenshot();
            if (img.width != screenWidth || img.height != screenHeight || shown(img) ||
                std::chrono::steady_clock::now() >= deadline)
                return img;
            std::this_thread::sleep_for(50ms);
        }
    }

    // Whether sway's tree holds a window of the process: layer surfaces are not in it.
    bool inTree(pid_t pid) const {
        return swaymsg("-t get_tree").find("\"pid\": " + std::to_string(pid) + ",") != std::string::npos;
    }

    test::TempDir dir_;
    bool asOther_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    fs::path container_, swaySocket_, waylandSocket_;
    std::optional<RuntimeDir> runtime_;
    // Ends before the runtime folder goes, after the virtual input.
    std::optional<Child> sway_;
    std::unique_ptr<test::VirtualInput> input_;
};

// Most of `r` is the widget's: a predicate for screenshotWhen.
auto shows(Rect r) {
    return [r](const test::Image& img) { return covered(img, r) > r.w * r.h * 95 / 100; };
}

TEST_F(Wayland, TheWidgetIsAnchoredToItsCornerAndEndsOnSigterm) {
    publish(document(0.2));
    // The desktop without the widget: white, and the pointer's arrow in the middle.
    const test::Image desktop = screenshot();
    ASSERT_EQ(desktop.width, screenWidth);
    const Rect nothing{0, 0, 0, 0};
    struct Case {
        std::vector<std::string> args;
        int x, y;
    };
    const Case cases[] = {
        {{}, screenWidth - 24 - smallSide, 24},  // top-right, 24 pixels from the edges, by default
        {{"--corner", "bottom-left", "--margin", "30"}, 30, screenHeight - 30 - smallSide},
        {{"--corner", "bottom-right", "--margin", "0"}, screenWidth - smallSide, screenHeight - smallSide},
        {{"--corner", "top-left", "--margin", "7"}, 7, 7},
        {{"--position", "100,60"}, 100, 60},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--family", "small"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string label;
        for (const auto& a : args) label += " " + a;
        SCOPED_TRACE("orvax window" + label);
        const auto window = startWindow(args);
        const Rect r{c.x, c.y, smallSide, smallSide};
        const test::Image img = screenshotWhen(shows(r));
        ASSERT_EQ(img.width, screenWidth);
        EXPECT_TRUE(shows(r)(img));
        // Nothing beside it; the pixels outside the rounded outline are see-through.
        EXPECT_EQ(changedOutside(desktop, img, r), 0);
        const int right = r.x + r.w - 1, bottom = r.y + r.h - 1;
        for (const auto& [x, y] : {std::pair{r.x, r.y}, {right, r.y}, {r.x, bottom}, {right, bottom}})
            EXPECT_TRUE(white(img, x, y)) << "corner pixel " << x << "," << y;
        EXPECT_FALSE(inTree(window->pid())) << "the widget is an ordinary window, not a layer surface";

        kill(window->pid(), SIGTERM);
        EXPECT_EQ(window->wait(10s), 0) << window->err();
        // And gone from the screen with it.
        const auto gone = [&](const test::Image& i) { return changedOutside(desktop, i, nothing) == 0; };
        EXPECT_TRUE(gone(screenshotWhen(gone)));
    }
}

TEST_F(Wayland, AnOrdinaryWindowCoversTheWidget) {
    publish(document(0.6));
    const auto window = startWindow({"--family", "small", "--corner", "top-left", "--margin", "20"});
    const Rect r{20, 20, smallSide, smallSide};
    EXPECT_TRUE(shows(r)(screenshotWhen(shows(r))));

    // sway tiles the window over the whole output; the widget, on the bottom layer, goes under it.
    auto cover = std::make_unique<Child>(asUser({(dir_ / "cover").string()}, clientEnv({})),
                                         std::map<std::string, std::string>{});
    ASSERT_TRUE(cover->waitForErr("drawn", 20s)) << cover->err();
    const auto red = [&](const test::Image& i) {
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (!isColour(i, x, y, 255, 0, 0)) return false;
        return true;
    };
    EXPECT_TRUE(red(screenshotWhen(red))) << "the widget shows over an ordinary window";
    EXPECT_TRUE(inTree(cover->pid()));
    EXPECT_FALSE(inTree(window->pid()));

    // Still there underneath, as it was.
    cover.reset();
    EXPECT_TRUE(shows(r)(screenshotWhen(shows(r))));
    EXPECT_EQ(window->wait(0ms), std::nullopt) << window->err();
}

TEST_F(Wayland, TheCloseBoxEndsItOtherClicksDoNotAndNoneTakesTheKeyboard) {
    publish(document(0.5));
    const std::string tree = test::commandOutput(std::string(ORVAX_BINARY) + " tree --window --family medium --container " +
                                    test::shellQuoted(container_.string()) + " 2>/dev/null");
    static const std::regex line(R"(Button \(([-0-9.e]+), ([-0-9.e]+)\) ([0-9.e]+)x([0-9.e]+) action="close\")");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(tree, m, line)) << tree;
    const double bx = std::stod(m[1]), by = std::stod(m[2]), bw = std::stod(m[3]), bh = std::stod(m[4]);
    const auto window = startWindow({"--family", "medium", "--position", "10,10"});
    const int cx = static_cast<int>(10 + bx + bw / 2), cy = static_cast<int>(10 + by + bh / 2);
    const Rect gauge{10, 10, 100, 100};
    EXPECT_GT(covered(screenshotWhen([&](const test::Image& i) { return covered(i, gauge) > 5000; }), gauge), 5000);

    // A window beside it has the keyboard, and keeps it through every click on the widget.
    const auto aside = std::make_unique<Child>(asUser({(dir_ / "cover").string(), "aside"}, clientEnv({})),
                                               std::map<std::string, std::string>{});
    ASSERT_TRUE(aside->waitForErr("focus in", 20s)) << aside->err();

    // Beside the box, on the gauge: nothing happens.
    for (const auto& [x, y] : {std::pair{10 + 60, 10 + 90}, {cx - static_cast<int>(bw), cy}}) {
        const auto clicked = input_->click(x, y);
        ASSERT_TRUE(clicked) << clicked.error();
    }
    EXPECT_EQ(window->wait(500ms), std::nullopt) << "a click beside the close box ended the window";
    const auto clicked = input_->click(cx, cy);
    ASSERT_TRUE(clicked) << clicked.error();
    EXPECT_EQ(window->wait(10s), 0) << window->err();
    aside->waitForErr("focus out", 200ms);
    EXPECT_EQ(aside->err().find("focus out"), std::string::npos) << "the widget took the keyboard";
}

}  // namespace
}  // namespace orvax
