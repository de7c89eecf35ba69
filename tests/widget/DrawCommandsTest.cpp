// `orvax render` and `orvax tree`, run in-process through the host with the widget's bundle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "host/Bundle.hpp"
#include "tests/support/Golden.hpp"
#include "tests/support/TempDir.hpp"
#include "widget/OrvaxWidget.hpp"

namespace orvax {
namespace {

namespace fs = std::filesystem;

// Exit code plus everything the host wrote to its output and error streams, so a test can compare
// messages exactly.
struct Result {
    int code;
    std::string out, err;
};

// Puts the program name first as argv[0] and runs the host in-process with a fresh bundle and
// string streams. Between calls, only the environment, the working directory and files carry over.
Result orvax(std::vector<std::string> args) {
    args.insert(args.begin(), "orvax");
    std::ostringstream out, err;
    const int code = host::run(args, makeBundle(), out, err);
    return {code, out.str(), err.str()};
}

class DrawCommands : public testing::Test {
protected:
    // Pins the time zone and locale so that times in tree output come out the same on every
    // machine. tzset makes the C library reread TZ after setenv.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        setenv("LC_ALL", "C", 1);
        tzset();
        // No container unless a test gives one.
        unsetenv("ORVAX_CONTAINER");
        // XDG_RUNTIME_DIR is cleared as well, because the shared store also looks for a container
        // there.
        unsetenv("XDG_RUNTIME_DIR");
    }
    // A snapshot document taken at 2025-12-09T19:06:40Z.
    fs::path writeSnapshot(const std::string& name = "snapshot.json") {
        // The preview sample with a fixed timestamp, so freshness against a given --now is decided
        // to the second.
        Snapshot s = Snapshot::preview();
        s.timestamp = foundation::Date::fromUnix(1'765'307'200);
        return scratch.write(name, encodeSnapshot(s).value());
    }
    test::TempDir scratch;
    // Binds a reference to scratch's path. This relies on `scratch` being declared first, so it is
    // built before `dir` is initialised.
    const fs::path& dir = scratch.path();
};

TEST_F(DrawCommands, RenderWritesAClippedPNGAtTheFamilySizeAndScale) {
    struct Case {
        std::vector<std::string> args;
        int width, height;
    };
    // The default scale is 2, so the small family's 170 points give 340 pixels. A --size of
    // 200x100 at scale 2 gives 400 by 200, and --extended-range leaves the pixel size unchanged.
    const Case cases[] = {
        {{}, 340, 340},
        {{"--scale", "1"}, 170, 170},
        {{"--scale", "3", "--extended-range"}, 510, 510},
        {{"--size", "200x100"}, 400, 200},
        {{"--family", "systemSmall", "--preview"}, 340, 340},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render", "--output", (dir / "out.png").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = orvax(args);
        ASSERT_EQ(r.code, 0) << r.err;
        const auto img = test::decodePNG(test::readFile(dir / "out.png"));
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width, c.width);
        EXPECT_EQ(img->height, c.height);
        // Transparent outside the rounded outline, opaque inside.
        EXPECT_EQ(img->rgba[3], 0);
        // Row height/2 times width, plus column width/2, times 4 bytes per RGBA pixel. For 340 by
        // 340: (170 * 340 + 170) * 4 = 231880, and its alpha byte is at 231883.
        const std::size_t centre = (static_cast<std::size_t>(img->height / 2) * img->width + img->width / 2) * 4;
        EXPECT_EQ(img->rgba[centre + 3], 255);
    }
}

TEST_F(DrawCommands, RenderDefaultsToOrvaxSmallPngInTheCurrentDirectory) {
    const fs::path before = fs::current_path();
    // The working directory is restored before any assertion, so a failed check cannot leave the
    // process inside the scratch directory.
    fs::current_path(dir);
    const Result r = orvax({"render"});
    fs::current_path(before);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "orvax-small.png"));
}

TEST_F(DrawCommands, RenderWritesVectorFormats) {
    struct Case {
        std::vector<std::string> args;
        std::string file, magic;
    };
    // The format comes from --format, or otherwise from the output file's extension. Only the
    // leading magic bytes are compared.
    const Case cases[] = {
        {{"--format", "svg"}, "a.svg", "<?xml"},
        {{"--format", "pdf"}, "a.pdf", "%PDF"},
        {{}, "b.svg", "<?xml"},  // told by the output's name
        {{}, "b.pdf", "%PDF"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render", "--output", (dir / c.file).string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = orvax(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(test::readFile(dir / c.file).substr(0, c.magic.size()), c.magic) << c.file;
    }
}

TEST_F(DrawCommands, InvalidOptionsExitWithTwo) {
    // Each case is a usage error: a value out of range or unparsable, an unknown family, flag or
    // argument, --snapshot given with --container, too many pixels, or an option tree does not
    // take.
    const std::vector<std::vector<std::string>> cases = {
        {"render", "--scale", "0"},       {"render", "--scale", "-2"},      {"render", "--scale", "abc"},
        {"render", "--scale", "nan"},     {"render", "--scale", "1000"},    {"render", "--format", "gif"},
        {"render", "--size", "0x10"},     {"render", "--size", "10"},       {"render", "--size", "axb"},
        {"render", "--size", "1e9x1e9"},  {"render", "--family", "huge"},   {"render", "--now", "yesterday"},
        {"render", "--output", ""},       {"render", "--bogus"},            {"render", "extra"},
        {"render", "--snapshot", "a.json", "--container", "d"},
        {"render", "--size", "8000x8000", "--scale", "16"},
        {"tree", "--family", "tiny"},     {"tree", "--scale", "2"},
    };
    for (const auto& args : cases) {
        const Result r = orvax(args);
        EXPECT_EQ(r.code, 2) << testing::PrintToString(args);
        EXPECT_FALSE(r.err.empty());
        EXPECT_FALSE(fs::exists(dir / "orvax-small.png"));
    }
}

TEST_F(DrawCommands, AnUnwritableOutputFailsWithOne) {
    const std::string path = (dir / "no-such-dir" / "out.png").string();
    const Result r = orvax({"render", "--output", path});
    // Exit code 1 marks a failure while running, as opposed to 2 for bad usage; the message names
    // the path in quotes.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "orvax render: cannot write '" + path + "'\n");
}

// Any family other than small, medium and extra large shows the large layout.
TEST_F(DrawCommands, FamiliesRenderTheirInstruments) {
    struct Case {
        const char *family, *instrument;
        int width, height;  // at scale 2
    };
    // Pixel sizes are the family's point sizes at scale 2: medium's 364 by 176 points give 728 by
    // 352. The circular accessory shows the large layout's instrument.
    const Case cases[] = {{"medium", "ThermalStack", 728, 352},
                          {"large", "PowerCore", 728, 778},
                          {"extraLarge", "SleepGuard", 1504, 850},
                          {"accessoryCircular", "PowerCore", 152, 152}};
    for (const auto& [family, instrument, width, height] : cases) {
        const Result r = orvax({"render", "--family", family, "--output", (dir / "x.png").string()});
        EXPECT_EQ(r.code, 0) << r.err;
        const auto img = test::decodePNG(test::readFile(dir / "x.png"));
        ASSERT_TRUE(img) << family;
        EXPECT_EQ(img->width, width) << family;
        EXPECT_EQ(img->height, height) << family;
        // Tree output for the same family must name that family's instrument and include
        // MiniGauges.
        const Result t = orvax({"tree", "--family", family});
        EXPECT_EQ(t.code, 0) << t.err;
        EXPECT_NE(t.out.find(instrument), std::string::npos) << family;
        EXPECT_NE(t.out.find("MiniGauges"), std::string::npos) << family;
    }
}

// Every family in the widget's order from the preview entry, the first one offline, and for PNG
// the families side by side 24 points apart; each path printed as written.
TEST_F(DrawCommands, GalleryDrawsEveryFamilyAndOneOffline) {
    // Gallery writes the files in the widget's family order and prints each path on its own line.
    const Result r = orvax({"gallery", "--output-dir", dir.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> names = {"orvax-gallery-small.png", "orvax-gallery-medium.png",
                                            "orvax-gallery-large.png", "orvax-gallery-extraLarge.png",
                                            "orvax-gallery-small-offline.png", "orvax-gallery.png"};
    std::string printed;
    for (const auto& n : names) printed += (dir / n).string() + "\n";
    EXPECT_EQ(r.out, printed);
    // The composite's width is the four family widths plus three 24-point gaps at scale 2: 340 +
    // 728 + 728 + 1504 + 144 = 3444. Its height is the tallest family's, extraLarge's 850.
    const std::pair<int, int> sizes[] = {{340, 340}, {728, 352}, {728, 778}, {1504, 850}, {340, 340}, {340 + 728 + 728 + 1504 + 3 * 48, 850}};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto img = test::decodePNG(test::readFile(dir / names[i]));
        ASSERT_TRUE(img) << names[i];
        EXPECT_EQ(std::pair(img->width, img->height), sizes[i]) << names[i];
    }
    // The same pictures as render draws for the preview and for a widget without a document.
    const fs::path other = dir / "render.png";
    ASSERT_EQ(orvax({"render", "--preview", "--family", "extraLarge", "--output", other.string()}).code, 0);
    // The same picture. A process that drew it before (here, inside the gallery's composite) reuses
    // kept shadow masks, which land up to 15 levels off on a few hundred glow pixels.
    const test::GoldenTolerance same{.channel = 16, .pixelsPerStray = 5000};
    EXPECT_TRUE(test::matchesReference(test::readFile(other), dir / "orvax-gallery-extraLarge.png", dir, same));
    // With no container and no --preview, render draws the sample offline, so it must match the
    // gallery's offline picture.
    ASSERT_EQ(orvax({"render", "--family", "small", "--output", other.string()}).code, 0);
    EXPECT_TRUE(test::matchesReference(test::readFile(other), dir / "orvax-gallery-small-offline.png", dir, same));
    // The online small picture has no banner, so its bytes must differ from the offline render.
    EXPECT_NE(test::readFile(other), test::readFile(dir / "orvax-gallery-small.png"));

    // Vector formats: no side-by-side picture.
    const fs::path svgDir = dir / "svg";
    fs::create_directory(svgDir);
    const Result svg = orvax({"gallery", "--output-dir", svgDir.string(), "--format", "svg"});
    ASSERT_EQ(svg.code, 0) << svg.err;
    // Five paths: four families plus the offline one, and no composite.
    EXPECT_EQ(std::count(svg.out.begin(), svg.out.end(), '\n'), 5);
    EXPECT_TRUE(fs::exists(svgDir / "orvax-gallery-extraLarge.svg"));
    EXPECT_FALSE(fs::exists(svgDir / "orvax-gallery.svg"));

    // Gallery does not create a missing output directory and treats it as a usage error.
    EXPECT_EQ(orvax({"gallery", "--output-dir", (dir / "missing").string()}).code, 2);
    EXPECT_EQ(orvax({"gallery", "--output-dir", dir.string(), "--scale", "16"}).code, 2);  // extra large: too many pixels
}

TEST_F(DrawCommands, TreeFollowsTheProviderDecision) {
    const fs::path file = writeSnapshot("taken.json");
    struct Case {
        std::vector<std::string> args;
        bool banner;
    };
    const Case cases[] = {
        {{"--snapshot", file.string(), "--now", "2025-12-09T19:09:40Z"}, false},  // 180 s: online
        {{"--snapshot", file.string(), "--now", "2025-12-09T19:09:41Z"}, true},   // 181 s: offline
        {{"--snapshot", (dir / "missing.json").string()}, true},                  // sample, offline
        {{"--container", dir.string(), "--now", "2025-12-09T19:07:00Z"}, true},   // no snapshot.json there
        {{"--preview"}, false},                                                   // sample, online
        {{}, true},                                                               // no container at all
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"tree"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = orvax(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("OrvaxWidgetView"), std::string::npos);
        EXPECT_NE(r.out.find("ReactorGauge"), std::string::npos);
        EXPECT_EQ(r.out.find("OfflineBanner") != std::string::npos, c.banner) << testing::PrintToString(c.args);
    }
    // Writes snapshot.json into `dir`, so `dir` becomes a container holding a document only 20
    // seconds old.
    writeSnapshot();
    const Result inContainer = orvax({"tree", "--container", dir.string(), "--now", "2025-12-09T19:07:00Z"});
    EXPECT_EQ(inContainer.out.find("OfflineBanner"), std::string::npos);
    // The snapshot's time of day, in UTC here.
    EXPECT_NE(inContainer.out.find("\"19:06\""), std::string::npos);
    // In the style of the locale the environment names for times.
    setenv("LC_ALL", "en_US.UTF-8", 1);
    const Result american = orvax({"tree", "--container", dir.string(), "--now", "2025-12-09T19:07:00Z"});
    setenv("LC_ALL", "C", 1);
    EXPECT_NE(american.out.find("\"7:06 PM\""), std::string::npos);
}

// --json prints the placed tree as a JSON object, with type names and frames.
TEST_F(DrawCommands, TreeJsonIsTheInspectorsPlacedTree) {
    const Result r = orvax({"tree", "--json", "--preview"});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.front(), '{');
    EXPECT_NE(r.out.find("\"OrvaxWidgetView\""), std::string::npos);
    EXPECT_NE(r.out.find("\"frame\""), std::string::npos);
}

}  // namespace
// `tree --window` is the window's own view: live, with its close box where the layout has one.
TEST_F(DrawCommands, TreeWindowShowsTheLiveViewWithItsButtons) {
    struct Case {
        const char* family;
        bool closeBox;
    };
    // Per family: the plain tree has no actions and shows SYNC; --window shows LIVE, and the close
    // box appears only where the layout has one.
    for (const Case c : {Case{"small", false}, Case{"medium", true}, Case{"large", true}}) {
        const Result plain = orvax({"tree", "--preview", "--family", c.family});
        const Result window = orvax({"tree", "--preview", "--window", "--family", c.family});
        ASSERT_EQ(window.code, 0) << window.err;
        EXPECT_EQ(plain.out.find("action="), std::string::npos) << c.family;
        EXPECT_NE(plain.out.find("\"SYNC\""), std::string::npos) << c.family;
        EXPECT_NE(window.out.find("\"LIVE\""), std::string::npos) << c.family;
        EXPECT_EQ(window.out.find("Button (") != std::string::npos, c.closeBox) << c.family;
        EXPECT_EQ(window.out.find("action=\"close\"") != std::string::npos, c.closeBox) << c.family;
    }
}

}  // namespace orvax
