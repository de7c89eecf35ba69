// The private font setup under conditions the process inherits: the user's fontconfig
// environment and an address-space limit. Each case runs in a child that re-executes this test
// binary (gtest's "threadsafe" death tests), so the text engine is built there, fresh, under the
// case's conditions; a parent that already built one would prove nothing.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.hpp"
#include "ui/Render.hpp"
#include "ui/View.hpp"

namespace {

using namespace ui;

// Text in every weight at many sizes and trackings, with characters only the fallback font has.
View scene(const std::string& extra = "") {
    constexpr FontWeight weights[] = {FontWeight::regular, FontWeight::medium, FontWeight::semibold, FontWeight::bold,
                                      FontWeight::heavy};
    std::vector<View> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back(Text("CPU 42% \u25B2 12.4 MB/s \u26A0 55.0\u00B0C")
                           .font(Font::system(5 + i * 0.5, weights[i % 5], FontDesign::monospaced))
                           .tracking((i % 4) * 0.4)
                           .lineLimit(1));
    if (!extra.empty()) rows.push_back(Text(extra).font(Font::system(9, FontWeight::bold, FontDesign::monospaced)).lineLimit(1));
    return VStack(HorizontalAlignment::leading, 0, rows);
}

const Size canvas{220, 400};

// Where the children leave their pictures. A child is the test program run afresh (threadsafe
// death tests), so it finds the folder its parent made through the environment.
std::filesystem::path outputPath(const std::string& name) {
    constexpr const char* variable = "ORVAX_FONT_SETUP_OUTPUT";
    static const std::unique_ptr<orvax::test::TempDir> own =
        std::getenv(variable) ? nullptr : std::make_unique<orvax::test::TempDir>();
    if (own) setenv(variable, own->path().c_str(), 1);
    return std::filesystem::path(std::getenv(variable)) / (name + ".png");
}

using orvax::test::readFile;

// In the child: a hang ends in SIGALRM, which the parent sees as a death by signal.
[[noreturn]] void renderInChild(const std::vector<std::pair<const char*, const char*>>& env, const std::string& name) {
    alarm(10);
    for (const auto& [key, value] : env) setenv(key, value, 1);
    const auto png = render(scene(), canvas, ImageFormat::png, {.scale = 2});
    if (!png) {
        std::fprintf(stderr, "%s\n", png.error().c_str());
        std::_Exit(2);
    }
    std::filesystem::create_directories(outputPath(name).parent_path());
    std::ofstream(outputPath(name), std::ios::binary) << *png;
    std::_Exit(0);
}

TEST(FontSetup, TheUsersFontconfigEnvironmentChangesNothingAndNeverBlocks) {
    outputPath("");  // the folder exists before any child starts
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> env;
    };
    const Case cases[] = {
        {"plain", {}},
        {"config-file-endless", {{"FONTCONFIG_FILE", "/dev/urandom"}}},
        {"config-path-endless", {{"FONTCONFIG_PATH", "/dev/urandom"}, {"FONTCONFIG_FILE", "fonts.conf"}}},
        {"config-missing", {{"FONTCONFIG_PATH", "/nonexistent"}, {"FONTCONFIG_FILE", "/nonexistent/fonts.conf"}}},
        {"sysroot-missing", {{"FONTCONFIG_SYSROOT", "/nonexistent"}}},
        {"homes-endless",
         {{"HOME", "/dev/urandom"}, {"XDG_CONFIG_HOME", "/dev/urandom"}, {"XDG_CACHE_HOME", "/dev/urandom"},
          {"XDG_DATA_HOME", "/dev/urandom"}, {"XDG_DATA_DIRS", "/dev/urandom"}}},
        {"locale", {{"LANG", "tr_TR.UTF-8"}, {"LC_ALL", "tr_TR.UTF-8"}}},
    };
    // Children only: code after a death test runs in the children of the later ones too, and a
    // render there would build the engine before their environment is set.
    for (const Case& c : cases) EXPECT_EXIT(renderInChild(c.env, c.name), testing::ExitedWithCode(0), "") << c.name;
    const std::string expected = readFile(outputPath("plain"));
    ASSERT_GT(expected.size(), 1000u);
    for (const Case& c : cases) EXPECT_TRUE(readFile(outputPath(c.name)) == expected) << c.name << ": a different picture";
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;  // their shadow memory needs terabytes of address space
#else
constexpr bool sanitized = false;
#endif

// Address space in use now, from /proc/self/status.
long vmSizeBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:")) return std::atol(line.c_str() + 7) * 1024;
    return 0;
}

// Pango used to start two threads per font pattern, some 80 for a widget, each with an 8 MiB
// stack and a 64 MiB malloc arena; under an address-space limit renders then died in GLib (no
// thread) or in fontconfig (no memory). With 96 MiB above what the process holds before any
// text, a render with a 10 MB string must succeed; and whatever the limit, a failure is an exit
// with a message, never a signal.
[[noreturn]] void renderUnderLimit(long headroom) {
    alarm(20);
    const View view = scene(std::string(10'000'000, 'x'));
    const auto bytes = static_cast<rlim_t>(vmSizeBytes() + headroom);
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
    const auto png = render(view, canvas, ImageFormat::png, {.scale = 3});
    if (!png) {
        std::fprintf(stderr, "%s\n", png.error().c_str());
        std::_Exit(2);
    }
    std::_Exit(0);
}

TEST(FontSetup, RendersUnderAnAddressSpaceLimitOrFailsWithAMessage) {
    if (sanitized) GTEST_SKIP() << "sanitizers reserve more address space than any limit allows";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int run = 0; run < 3; ++run)
        EXPECT_EXIT(renderUnderLimit(96L << 20), testing::ExitedWithCode(0), "") << "run " << run;
    // Far too little: a clean failure.
    const auto exitedWithMessage = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
    EXPECT_EXIT(renderUnderLimit(4L << 20), exitedWithMessage, ".+");
}

}  // namespace
