// The program against hostile files, options, outputs and environments: one case per class of
// fault that once hung, crashed or reported a failure as success. Each run has a time limit, so
// a regression fails here instead of hanging the suite.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "snapshot/Snapshot.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/Shell.hpp"

namespace orvax {
namespace {

using test::TempDir;

constexpr int timedOut = 124;  // timeout(1)'s status when the limit passed

// A sanitized program reserves more address space for its shadow than any tight limit allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

struct Case {
    std::string name;
    std::function<void(const TempDir&)> setUp;  // prepares the container (the scratch folder)
    std::string args;                                 // shell words after the program; {dir} is the folder
    int code;                                         // expected exit status
    std::string errHas, outHas;
    std::string env = "";        // shell assignments for env(1)
    std::string redirect = "";   // replaces the standard output redirection, e.g. ">/dev/full"
    std::string stdinFrom = "/dev/null";
    std::string limit = "";      // prlimit(1) options
};

struct Result {
    int code;
    std::string out, err;
};

Result run(const Case& c, const TempDir& dir) {
    const std::string d = dir.path().string();
    const std::string args = test::replaced(c.args, "{dir}", test::shellQuoted(d));
    const std::string out = test::shellQuoted(d + "/stdout"), err = test::shellQuoted(d + "/stderr");
    const std::string limit = c.limit.empty() ? "" : "prlimit " + c.limit + " -- ";
    const std::string cmd = "cd " + test::shellQuoted(d) + " && env -u ORVAX_CONTAINER -u XDG_RUNTIME_DIR " + c.env +
                            " timeout 10 " + limit + test::shellQuoted(ORVAX_BINARY) + " " + args + " <" + c.stdinFrom + " " +
                            (c.redirect.empty() ? ">" + out : c.redirect) + " 2>" + err;
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::readFile(d + "/stdout"), test::readFile(d + "/stderr")};
}

void makeFifo(const TempDir& t) { ASSERT_EQ(::mkfifo((t / "snapshot.json").c_str(), 0600), 0); }

std::string sampleWith(std::string_view from, std::string_view to) {
    return test::replaced(encodeSnapshot(Snapshot::preview()).value(), from, to);
}

TEST(HostileInput, EachClassEndsCleanly) {
    const Case cases[] = {
        // Files that are not regular files: the widget shows the sample, offline, at once.
        {"fifo without writer", makeFifo, "timeline --container {dir}", 0, "", "offline:      yes"},
        {"endless device", [](const TempDir& t) { std::filesystem::create_symlink("/dev/zero", (t / "snapshot.json")); },
         "tree --container {dir}", 0, "", "ORVAX OFFLINE"},
        {"fifo held open by a writer",
         [](const TempDir& t) {
             makeFifo(t);
             // A writer that never writes nor closes, gone after a while in any case.
             const std::string writer = "sleep 30 > " + test::shellQuoted((t / "snapshot.json").string());
             ASSERT_EQ(std::system(("timeout 25 sh -c " + test::shellQuoted(writer) + " >/dev/null 2>&1 &").c_str()), 0);
         },
         "render --container {dir} --output {dir}/w.png", 0, "", ""},
        // Numbers beyond every range still name the member.
        {"huge integer member", [](const TempDir& t) { t.write("snapshot.json", sampleWith("\"gpuCores\":", "\"gpuCores\": -9223372036854775809, \"x\":")); },
         "validate {dir}/snapshot.json", 1, "gpuCores: ", ""},
        {"huge double member", [](const TempDir& t) { t.write("snapshot.json", sampleWith("\"cpu\":", "\"cpu\": 1e309, \"x\":")); },
         "validate {dir}/snapshot.json", 1, "cpu: ", ""},
        // Options that used to be taken in silence.
        {"scale that rounds to nothing", nullptr, "render --scale 1e-9 --output {dir}/tiny.png", 2, "no pixels", ""},
        {"impossible date", nullptr, "timeline --now 2025-02-30T00:00:00Z", 2, "--now", ""},
        // Output that cannot be written, input that cannot be read.
        {"standard output on a full disk", nullptr, "sample", 2, "cannot write standard output", "", "", ">/dev/full"},
        {"standard output closed", nullptr, "timeline --json", 2, "cannot write standard output", "", "", ">&-"},
        {"standard input a directory", nullptr, "validate -", 2, "standard input", "", "", "", "."},
        // A broken font environment and a tight address space.
        {"fontconfig reading a device", nullptr, "render --output {dir}/f.png", 0, "", "",
         "FONTCONFIG_FILE=/dev/urandom FONTCONFIG_PATH=/dev/urandom"},
        {"address space of 192 MiB, 10 MB texts",
         [](const TempDir& t) {
             t.write("snapshot.json", sampleWith("\"chip\":\"", "\"chip\":\"" + std::string(10'000'000, 'x')));
         },
         "render --container {dir} --output {dir}/m.png", 0, "", "", "", "", "/dev/null", "--as=201326592"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (sanitized && !c.limit.empty()) continue;
        const TempDir dir;
        if (c.setUp) c.setUp(dir);
        const Result r = run(c, dir);
        if (r.code == timedOut) {
            ADD_FAILURE() << "hung";
            continue;
        }
        // Under a memory limit a clean refusal (exit 1 with a message) is as good as a picture.
        if (!c.limit.empty() && r.code == 1) {
            EXPECT_FALSE(r.err.empty());
            continue;
        }
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    }
    // Nothing is written where the request was refused.
    const TempDir dir;
    run(cases[5], dir);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "tiny.png"));
}

}  // namespace
}  // namespace orvax
