/*
 * Exercises the widget host: family names and sizes, where the shared container directory comes
 * from, and host::run end to end against a fake bundle. FakeWidget supplies a snapshot, a timeline
 * and one echo command, and each of them records what the host handed it. The run helper passes
 * arguments to host::run and captures the exit code and both streams. The tests compare exact
 * output, the exit codes seen here (0 on success, 1 when a command or provider fails, 2 for usage
 * errors) and the recorded context.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/Bundle.hpp"

namespace {

using host::WidgetFamily;

TEST(WidgetFamilies, NamesParseBack) {
    // Every family's name must parse back to the same family. The short forms small and extraLarge
    // are accepted too, and unknown or empty names give nothing.
    for (WidgetFamily f : host::allWidgetFamilies) EXPECT_EQ(host::parseFamily(host::familyName(f)), f);
    EXPECT_EQ(host::parseFamily("small"), WidgetFamily::systemSmall);
    EXPECT_EQ(host::parseFamily("extraLarge"), WidgetFamily::systemExtraLarge);
    EXPECT_EQ(host::parseFamily("huge"), std::nullopt);
    EXPECT_EQ(host::parseFamily(""), std::nullopt);
    // This size shows up again as the default display size in the timeline test.
    EXPECT_EQ(host::displaySize(WidgetFamily::systemMedium), (ui::Size{364, 176}));
}

// Restores the two variables the container depends on.
class ContainerEnvironment : public ::testing::Test {
protected:
    // Only saves the values; each test sets the variables itself.
    void SetUp() override {
        for (const char* name : {"ORVAX_CONTAINER", "XDG_RUNTIME_DIR"}) {
            const char* v = std::getenv(name);
            // Stored in loop order, which TearDown relies on: index 0 for ORVAX_CONTAINER and
            // index 1 for XDG_RUNTIME_DIR.
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        set("ORVAX_CONTAINER", saved_[0]);
        set("XDG_RUNTIME_DIR", saved_[1]);
    }
    // Restores absence as absence, so a variable that was unset before the test is unset again
    // afterwards.
    static void set(const char* name, const std::optional<std::string>& v) {
        if (v) setenv(name, v->c_str(), 1);
        else unsetenv(name);
    }
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(ContainerEnvironment, Resolution) {
    using P = std::optional<std::filesystem::path>;
    // The rows give the precedence. An override wins outright, then a non-empty ORVAX_CONTAINER as
    // given, then XDG_RUNTIME_DIR with orvax appended. Empty values count as unset, and with
    // neither variable there is no container.
    const struct {
        std::optional<std::string> orvax, xdg;
        P override, expected;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"", "", std::nullopt, std::nullopt},
        {"/srv/c", "/run/user/7", std::nullopt, P("/srv/c")},
        {"", "/run/user/7", std::nullopt, P("/run/user/7/orvax")},
        {std::nullopt, "/run/user/7", std::nullopt, P("/run/user/7/orvax")},
        {"/srv/c", std::nullopt, std::nullopt, P("/srv/c")},
        {"/srv/c", "/run/user/7", P("over"), P("over")},
        {std::nullopt, std::nullopt, P("over"), P("over")},
    };
    for (const auto& c : cases) {
        set("ORVAX_CONTAINER", c.orvax);
        set("XDG_RUNTIME_DIR", c.xdg);
        EXPECT_EQ(host::AppGroup{c.override}.containerURL(), c.expected)
            << c.orvax.value_or("<unset>") << " " << c.xdg.value_or("<unset>");
    }
}

TEST_F(ContainerEnvironment, LooksUpAfreshEachCall) {
    // The group is built before the variable is set and is asked twice, so a value read once at
    // construction would fail the test.
    const host::AppGroup group;
    setenv("ORVAX_CONTAINER", "/first", 1);
    EXPECT_EQ(group.containerURL(), std::filesystem::path("/first"));
    setenv("ORVAX_CONTAINER", "/second", 1);
    EXPECT_EQ(group.containerURL(), std::filesystem::path("/second"));
}

// A bundle whose provider answers from fixed data, recording what the host asked.
struct FakeWidget {
    // These keep the last call's arguments across runs, because each run builds a new bundle but
    // its lambdas capture this object.
    std::optional<host::TimelineProviderContext> lastContext;
    std::optional<std::filesystem::path> lastContainer;
    std::vector<std::string> lastOperands;

    // Each entry records the container that the platform reports, which shows which --container
    // reached the provider; the entry's date is the platform's now.
    host::EntryHandle entry(const host::Platform& p, bool offline, std::string summary) {
        lastContainer = p.appGroup.containerURL();
        // The data member is raw JSON and appears unquoted, as {"n": 1}, in the --json output.
        return {.date = p.now(),
                .offline = offline,
                .summary = std::move(summary),
                .jsonMembers = {{"data", "{\"n\": 1}"}},
                .value = 42};
    }

    host::WidgetBundle bundle() {
        host::WidgetBundle b;
        b.programName = "fake";
        b.version = "9.8.7";
        b.configuration = {.kind = "Fake",
                           .displayName = "Fake Widget",
                           .description = "For tests.",
                           .supportedFamilies = {WidgetFamily::systemMedium}};
        // The snapshot answers preview requests; the quotes in its summary exercise JSON escaping
        // in the preview test.
        b.snapshot = [this](const host::TimelineProviderContext& ctx, const host::Platform& p) {
            lastContext = ctx;
            return entry(p, false, "preview \"entry\"");
        };
        // Two entries, the first one offline, and a reload one minute after now, so a --now of T
        // gives a reload line at T plus 60 seconds.
        b.timeline = [this](const host::TimelineProviderContext& ctx, const host::Platform& p) {
            lastContext = ctx;
            host::Timeline<host::EntryHandle> t;
            t.entries.push_back(entry(p, true, "first"));
            t.entries.push_back(entry(p, false, "second"));
            t.policy = host::TimelineReloadPolicy::after(p.now().adding(60));
            return t;
        };
        // loud has an empty value name and so is a flag, while times takes N; one or two operands
        // are accepted.
        b.commands.push_back({.name = "echo",
                              .operands = "WORD...",
                              .summary = "Echo words.",
                              .options = {{"loud", "", "Shout."}, {"times", "N", "Repeat."}},
                              .minOperands = 1,
                              .maxOperands = 2,
                              .run = [this](host::Invocation& inv) {
                                  lastOperands = inv.positionals;
                                  lastContainer = inv.platform.appGroup.containerURL();
                                  // Prints LOUD only when the flag is given, then the times value
                                  // or 1, so the output shows which options were parsed.
                                  inv.out << (inv.has("loud") ? "LOUD " : "") << inv.value("times").value_or("1");
                                  // An operand of fail makes the command report failure; the table
                                  // expects exit 1 and the message prefixed with the program and
                                  // command names.
                                  return inv.positionals.front() == "fail" ? inv.failure("asked to fail") : 0;
                              }});
        return b;
    }
};

struct Result {
    int code;
    std::string out, err;
};

// Puts the program name first, so that args are just the words typed after it.
Result run(FakeWidget& w, std::vector<std::string> args) {
    args.insert(args.begin(), "fake");
    std::ostringstream out, err;
    // A new bundle is built for every call, but its lambdas capture w, so what they record stays
    // for the test to read.
    const int code = host::run(args, w.bundle(), out, err);
    return {code, out.str(), err.str()};
}

// Worth noting in the table: -- ends the options, so --loud after it is an operand and the output
// stays 1. A lone - is an operand. echo's help lists --container although the bundle never
// declares that option.
TEST(HostRun, TopLevelAndDispatch) {
    FakeWidget w;
    // outHas and errHas are substrings, and an empty one matches any output.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string outHas, errHas;
    } cases[] = {
        {{}, 2, "", "Usage: fake COMMAND"},
        {{"--help"}, 0, "Fake Widget: For tests.", ""},
        {{"help"}, 0, "  echo      Echo words.", ""},
        {{"--version"}, 0, "fake 9.8.7\n", ""},
        {{"nope"}, 2, "", "fake: unknown command 'nope'"},
        {{"--nope"}, 2, "", "fake: unknown option '--nope'"},
        {{"help", "echo"}, 0, "Usage: fake echo [OPTIONS] WORD...", ""},
        {{"help", "nope"}, 2, "", "unknown command 'nope'"},
        {{"echo", "--help"}, 0, "--times N", ""},
        {{"echo", "-h"}, 0, "--container DIR", ""},
        {{"timeline", "--help"}, 0, "--now T", ""},
        {{"echo", "a"}, 0, "1", ""},
        {{"echo", "a", "--loud", "--times", "3"}, 0, "LOUD 3", ""},
        {{"echo", "--times=4", "a"}, 0, "4", ""},
        {{"echo", "--", "--loud"}, 0, "1", ""},
        {{"echo", "-"}, 0, "1", ""},
        {{"echo", "fail"}, 1, "", "fake echo: asked to fail"},
        {{"echo"}, 2, "", "fake echo: missing WORD..."},
        {{"echo", "a", "b", "c"}, 2, "", "fake echo: unexpected operand 'c'"},
        {{"echo", "a", "--quiet"}, 2, "", "fake echo: unknown option '--quiet'\nTry 'fake echo --help'."},
        {{"echo", "a", "-q"}, 2, "", "unknown option '-q'"},
        {{"echo", "a", "--times"}, 2, "", "option '--times' needs N"},
        {{"echo", "a", "--loud=yes"}, 2, "", "option '--loud' takes no value"},
        {{"echo", "a", "--container", ""}, 2, "", "--container needs a directory"},
    };
    for (const auto& c : cases) {
        const Result r = run(w, c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + ' ';
        EXPECT_EQ(r.code, c.code) << joined << "\n" << r.err;
        EXPECT_NE(r.out.find(c.outHas), std::string::npos) << joined << "\nout: " << r.out;
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << joined << "\nerr: " << r.err;
        // A successful run must write nothing to stderr.
        if (c.code == 0) {
            EXPECT_EQ(r.err, "") << joined;
        }
    }
}

// Both the spaced form and the = form of --container must reach a command's Invocation and the
// provider's Platform.
TEST(HostRun, ContainerOptionReachesCommandsAndProvider) {
    FakeWidget w;
    EXPECT_EQ(run(w, {"echo", "a", "--container", "/tmp/c1"}).code, 0);
    EXPECT_EQ(w.lastOperands, std::vector<std::string>{"a"});
    EXPECT_EQ(w.lastContainer, std::filesystem::path("/tmp/c1"));
    EXPECT_EQ(run(w, {"timeline", "--container=/tmp/c2"}).code, 0);
    EXPECT_EQ(w.lastContainer, std::filesystem::path("/tmp/c2"));
}

TEST(TimelineCommand, TextListsEntriesThenReload) {
    FakeWidget w;
    // A fractional --now keeps its milliseconds in the text output.
    const Result r = run(w, {"timeline", "--now", "2025-12-09T19:06:40.5Z"});
    ASSERT_EQ(r.code, 0) << r.err;
    // One block per entry with a blank line between blocks, then the reload time, one minute after
    // --now.
    EXPECT_EQ(r.out,
              "date:         2025-12-09T19:06:40.500Z\n"
              "offline:      yes\n"
              "summary:      first\n"
              "\n"
              "date:         2025-12-09T19:06:40.500Z\n"
              "offline:      no\n"
              "summary:      second\n"
              "reload after: 2025-12-09T19:07:40.500Z\n");
    ASSERT_TRUE(w.lastContext);
    // The first supported family by default, with its size; not a preview.
    EXPECT_EQ(w.lastContext->family, WidgetFamily::systemMedium);
    EXPECT_EQ(w.lastContext->displaySize, (ui::Size{364, 176}));
    EXPECT_FALSE(w.lastContext->isPreview);
}

TEST(TimelineCommand, JsonAndUnixSeconds) {
    FakeWidget w;
    // Plain Unix seconds are accepted for --now, and the short family name large selects
    // systemLarge.
    const Result r = run(w, {"timeline", "--json", "--now", "1765307200", "--family", "large"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The first entry's members are repeated at the top level, before the context and the entries
    // array; whole seconds print with no fraction.
    EXPECT_EQ(r.out,
              "{\n"
              "  \"date\": \"2025-12-09T19:06:40Z\", \"offline\": true, \"summary\": \"first\", \"data\": {\"n\": 1},\n"
              "  \"family\": \"systemLarge\",\n"
              "  \"preview\": false,\n"
              "  \"entries\": [\n"
              "    {\"date\": \"2025-12-09T19:06:40Z\", \"offline\": true, \"summary\": \"first\", \"data\": {\"n\": 1}},\n"
              "    {\"date\": \"2025-12-09T19:06:40Z\", \"offline\": false, \"summary\": \"second\", \"data\": {\"n\": 1}}\n"
              "  ],\n"
              "  \"reloadAfter\": \"2025-12-09T19:07:40Z\"\n"
              "}\n");
    EXPECT_EQ(w.lastContext->family, WidgetFamily::systemLarge);
}

TEST(TimelineCommand, PreviewAsksForTheSnapshot) {
    FakeWidget w;
    // A --now of 0 is Unix time zero, which appears in the date member.
    const Result r = run(w, {"timeline", "--preview", "--json", "--now", "0"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(w.lastContext->isPreview);
    EXPECT_NE(r.out.find("\"summary\": \"preview \\\"entry\\\"\""), std::string::npos) << r.out;
    // A preview has no reload policy, so the JSON shows null.
    EXPECT_NE(r.out.find("\"reloadAfter\": null"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"date\": \"1970-01-01T00:00:00Z\""), std::string::npos) << r.out;
    // Without --json the same case is spelled out in words.
    const Result text = run(w, {"timeline", "--preview"});
    EXPECT_NE(text.out.find("reload after: none (preview)"), std::string::npos) << text.out;
}

TEST(TimelineCommand, BadArguments) {
    FakeWidget w;
    // Unparseable and out-of-range times, NaN, an unknown family and a stray operand are all usage
    // errors: exit 2, nothing on stdout, and a message that names the command.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"timeline", "--now", "yesterday"},
                                                 {"timeline", "--now", "2025-13-01T00:00:00Z"},
                                                 {"timeline", "--now", "1e300"},
                                                 {"timeline", "--now", "nan"},
                                                 {"timeline", "--family", "huge"},
                                                 {"timeline", "extra"}}) {
        const Result r = run(w, args);
        EXPECT_EQ(r.code, 2) << args[1];
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("fake timeline: "), std::string::npos) << r.err;
    }
}

TEST(TimelineCommand, BundleWithoutProviderFails) {
    host::WidgetBundle bare;
    std::ostringstream out, err;
    // A default WidgetBundle has no timeline provider, so the built-in command exits 1 and not
    // with a usage error.
    EXPECT_EQ(host::run({"x", "timeline"}, bare, out, err), 1);
    EXPECT_NE(err.str().find("offers no timeline"), std::string::npos);
}

}  // namespace
