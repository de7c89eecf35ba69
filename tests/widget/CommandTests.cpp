// The `orvax` program as users run it: exit codes, stdout and stderr.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "snapshot/Snapshot.hpp"
#include "tests/support/Shell.hpp"
#include "tests/support/TempDir.hpp"

namespace orvax {
namespace {

using test::readFile;
using test::TempDir;

// Exit status, or −1 when the process did not exit normally, plus captured stdout and stderr of
// one run.
struct Result {
    int code;
    std::string out, err;
};


// Each test gets fresh scratch and container directories; scratch holds inputs and the captured
// output files.
class Command : public ::testing::Test {
protected:
    // Runs the program with `args` (shell words) in an environment without any container, unless
    // `env` adds one.
    Result orvax(const std::string& args, const std::string& env = "", const std::string& stdinFile = "") const {
        // env -u removes both variables before the extra `env` assignments apply, so a test can
        // set them again. args is spliced in unquoted, so callers quote paths through path().
        // Standard input defaults to /dev/null, so a command that reads it sees end of file at
        // once instead of waiting.
        const std::string cmd = "env -u ORVAX_CONTAINER -u XDG_RUNTIME_DIR " + env + " " + test::shellQuoted(ORVAX_BINARY) + " " +
                                args + " <" + (stdinFile.empty() ? std::string("/dev/null") : test::shellQuoted(stdinFile)) +
                                " >" + test::shellQuoted((scratch.path() / "out").string()) + " 2>" +
                                test::shellQuoted((scratch.path() / "err").string());
        // Runs through the shell; the out and err files are overwritten by each run and read back
        // afterwards.
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(scratch.path() / "out"),
                readFile(scratch.path() / "err")};
    }
    // Shell-quoted path inside scratch, ready to splice into args.
    std::string path(const char* name) const { return test::shellQuoted((scratch.path() / name).string()); }

    TempDir scratch, container;
};

// Record stamped 100 s before the --now value the timeline tests pass, with chip and cpu values
// that their output checks search for.
Snapshot recent() {
    Snapshot s = Snapshot::preview();
    s.timestamp = foundation::Date::fromUnix(1765307200 - 100);
    s.chip = "Apple M9";
    s.cpu = 0.42;
    return s;
}

TEST_F(Command, Validate) {
    const std::string valid = encodeSnapshot(recent()).value();
    scratch.write("valid.json", valid);
    // Renaming keys makes documents lack "drives" and battery "full"; huge.json exceeds
    // maxDocumentBytes by one byte.
    scratch.write("nodrives.json", test::replaced(valid, "\"drives\"", "\"drivez\""));
    scratch.write("nofull.json", test::replaced(valid, "\"full\"", "\"fill\""));
    scratch.write("garbage.json", "not json");
    scratch.write("huge.json", std::string(maxDocumentBytes + 1, ' '));
    // A directory named like a document, to reach the read failure.
    std::filesystem::create_directory(scratch.path() / "dir.json");

    const struct {
        std::string args;
        int code;
        std::string out, errStart;
    } cases[] = {
        {"validate " + path("valid.json"), 0, "valid\n", ""},
        {"validate - ", 0, "valid\n", ""},  // standard input, below
        {"validate " + path("nodrives.json"), 1, "", "drives: "},
        {"validate " + path("nofull.json"), 1, "", "battery.full: "},
        {"validate " + path("garbage.json"), 1, "", ""},
        {"validate " + path("missing.json"), 2, "", "orvax validate: "},
        {"validate " + path("dir.json"), 2, "", "orvax validate: "},
        {"validate " + path("huge.json"), 2, "", "orvax validate: "},
        {"validate", 2, "", "orvax validate: missing FILE"},
        {"validate a b", 2, "", "orvax validate: unexpected operand 'b'"},
        {"validate --strict x", 2, "", "orvax validate: unknown option '--strict'"},
    };
    for (const auto& c : cases) {
        // Only the "validate - " case reads valid.json from standard input; the comparison
        // includes its trailing space.
        const Result r = orvax(c.args, "", c.args == "validate - " ? (scratch.path() / "valid.json").string() : "");
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.args;
        // rfind(s, 0) == 0 holds only when stderr starts with errStart, and an empty errStart
        // always passes.
        EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << c.args << "\n" << r.err;
        if (c.code != 0) {
            EXPECT_FALSE(r.err.empty()) << c.args;
            EXPECT_EQ(r.err.back(), '\n');
        }
    }
}

TEST_F(Command, HelpMentionsTheSizeLimit) {
    const Result r = orvax("validate --help");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("16 MiB"), std::string::npos) << r.out;
}

TEST_F(Command, SampleValidatesAndDecodesToTheSample) {
    const Result r = orvax("sample");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto decoded = decodeSnapshot(r.out);
    ASSERT_TRUE(decoded) << decoded.error().message();
    // The sample is stamped when a process first builds it; everything else is fixed.
    Snapshot expected = Snapshot::preview();
    expected.timestamp = decoded->timestamp;
    EXPECT_EQ(*decoded, expected);
    scratch.write("sample.json", r.out);
    // Sample output must also pass validate.
    EXPECT_EQ(orvax("validate " + path("sample.json")).code, 0);
}

TEST_F(Command, TimelineReadsTheContainer) {
    container.write("snapshot.json", encodeSnapshot(recent()).value());
    const std::string dir = test::shellQuoted(container.path().string());
    const struct {
        std::string args, env;
        std::string outHas;
    } cases[] = {
        // Read through each way of naming the container; the record is 100 s old.
        {"timeline --json --now 1765307200 --container " + dir, "",
         "  \"date\": \"2025-12-09T19:06:40Z\", \"offline\": false"},
        {"timeline --json --now 1765307200", "ORVAX_CONTAINER=" + dir, "\"chip\": \"Apple M9\", \"cpu\": 0.42"},
        {"timeline --json --now 2025-12-09T19:06:40Z", "ORVAX_CONTAINER= XDG_RUNTIME_DIR=" + test::shellQuoted(scratch.path().string()),
         "\"offline\": true"},  // $XDG_RUNTIME_DIR/orvax does not exist: the sample
        {"timeline --json --now 1765307200 --container " + dir, "",
         "\"snapshot\": {\"timestamp\": \"2025-12-09T19:05:00Z\""},
        {"timeline --json --now 1765307200 --container " + dir, "", "\"reloadAfter\": \"2025-12-09T19:07:40Z\""},
        {"timeline --now 1765307281 --container " + dir, "", "offline:      yes\n"},  // 181 s
        {"timeline --now 1765307280 --container " + dir, "", "offline:      no\n"},   // 180 s
        {"timeline --now 1765307200 --container " + dir, "", "summary:      Apple M9 | taken 2025-12-09T19:05:00Z"},
        {"timeline --now 1765307200 --container " + dir, "", "reload after: 2025-12-09T19:07:40Z\n"},
        {"timeline --now 1765307200", "", "offline:      yes\n"},  // no container at all
        {"timeline --preview --json --container " + dir, "", "\"offline\": false"},
        {"timeline --now 1765307200 --snapshot " + test::shellQuoted((container / "snapshot.json").string()), "", "offline:      no\n"},
    };
    // The record is 100 s old at --now, so moving --now 81 s later gives an age of 181 s and
    // offline, while 180 s still counts as online. The expected reloadAfter lies 60 s after --now,
    // and --now is accepted both as seconds and as an ISO timestamp.
    for (const auto& c : cases) {
        const Result r = orvax(c.args, c.env);
        EXPECT_EQ(r.code, 0) << c.args << "\n" << r.err;
        EXPECT_NE(r.out.find(c.outHas), std::string::npos) << c.args << "\n" << r.out;
    }
    // Without a usable document, the sample record stands in.
    const Result none = orvax("timeline --json --now 1765307200");
    const std::string sampleChip = "\"chip\": \"" + Snapshot::preview().chip + "\"";
    // With no container the sample's own chip appears in the output.
    EXPECT_NE(none.out.find(sampleChip), std::string::npos) << none.out;
}

TEST_F(Command, TopLevel) {
    const struct {
        std::string args;
        int code;
        bool outEmpty;
    } cases[] = {
        {"--version", 0, false}, {"--help", 0, false}, {"", 2, true}, {"frobnicate", 2, true},
        {"timeline --now soon", 2, true}, {"sample extra", 2, true},
        {"timeline --snapshot a --container b", 2, true},
    };
    for (const auto& c : cases) {
        const Result r = orvax(c.args);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_EQ(r.out.empty(), c.outEmpty) << c.args << "\n" << r.out;
        // Stderr must be empty exactly when the exit code is 0.
        EXPECT_EQ(r.err.empty(), c.code == 0) << c.args << "\n" << r.err;
    }
    // The expected line is built by literal concatenation with the ORVAX_VERSION macro.
    EXPECT_EQ(orvax("--version").out, "orvax " ORVAX_VERSION "\n");
}

}  // namespace
}  // namespace orvax
