// The real `orvax companion` program: a document from a fixture tree, the lock, stopping on a
// signal, and write failures it survives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "snapshot/Snapshot.hpp"
#include "tests/companion/MachineTree.hpp"
#include "tests/support/TempDir.hpp"

namespace orvax::companion {
namespace {

using orvax::test::TempDir;

using orvax::test::readFile;

// The program started with `args`, its stderr going to `errFile`, without any container from
// the environment.
pid_t start(const std::vector<std::string>& args, const std::filesystem::path& errFile) {
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("ORVAX_CONTAINER");
        unsetenv("XDG_RUNTIME_DIR");
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(ORVAX_BINARY)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ORVAX_BINARY, argv.data());
        _exit(127);
    }
    return pid;
}

int finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run(const std::vector<std::string>& args, const std::filesystem::path& errFile) { return finish(start(args, errFile)); }

bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 200; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CompanionCommand : public ::testing::Test {
protected:
    std::string sysroot = (testing::fixture("intel-laptop") / "first").string();
    TempDir scratch, container;
    std::filesystem::path err = scratch.path() / "err";
};

TEST_F(CompanionCommand, OnceWritesOneValidDocumentFromTheSysroot) {
    const auto dir = container.path() / "made";  // created, mode 0700
    ASSERT_EQ(run({"companion", "--once", "--interval", "0.1", "--sysroot", sysroot, "--container", dir.string()}, err), 0)
        << readFile(err);
    EXPECT_EQ(readFile(err), "");
    EXPECT_EQ(std::filesystem::status(dir).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"companion.lock", "snapshot.json"}));
    ASSERT_EQ(run({"validate", (dir / "snapshot.json").string()}, err), 0) << readFile(err);
    const auto s = decodeSnapshot(readFile(dir / "snapshot.json"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->chip, "12th Gen Intel Core i7-1260P");
    EXPECT_EQ(s->cores.size(), 4u);
    EXPECT_EQ(s->battery.percent, 67);
    EXPECT_EQ(s->drives, (std::vector<std::string>{"My Passport"}));
    EXPECT_TRUE(s->sleepBlockers.empty());  // a sysroot is not the live machine: no D-Bus
    EXPECT_EQ(s->cpuHistory.size(), 60u);
    EXPECT_NEAR(s->timestamp.sinceReferenceDate, foundation::Date::now().sinceReferenceDate, 60);
}

TEST_F(CompanionCommand, SecondCompanionIsRefusedAndTheFirstStopsCleanly) {
    const auto first = start({"companion", "--interval", "0.1", "--sysroot", sysroot, "--container", container.path().string()},
                             scratch.path() / "first-err");
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists((container / "snapshot.json")); })) << readFile(scratch.path() / "first-err");
    EXPECT_EQ(run({"companion", "--once", "--container", container.path().string()}, err), 2);
    EXPECT_NE(readFile(err).find("another companion is already writing to " + container.path().string()), std::string::npos)
        << readFile(err);

    for (const int sig : {SIGTERM}) kill(first, sig);
    EXPECT_EQ(finish(first), 0);
    EXPECT_EQ(namesIn(container.path()), (std::vector<std::string>{"companion.lock", "snapshot.json"}));
    EXPECT_EQ(run({"validate", (container / "snapshot.json").string()}, err), 0);
}

TEST_F(CompanionCommand, InterruptStopsIt) {
    const auto pid = start({"companion", "--interval", "0.1", "--sysroot", sysroot, "--container", container.path().string()}, err);
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists((container / "snapshot.json")); }));
    kill(pid, SIGINT);
    EXPECT_EQ(finish(pid), 0);
    EXPECT_EQ(namesIn(container.path()), (std::vector<std::string>{"companion.lock", "snapshot.json"}));
}

TEST_F(CompanionCommand, KeepsTryingWhileTheDocumentCannotBeWritten) {
    // A directory where the document goes makes every rename fail until it is gone.
    std::filesystem::create_directories((container / "snapshot.json") / "in-the-way");
    const auto pid = start({"companion", "--interval", "0.1", "--sysroot", sysroot, "--container", container.path().string()}, err);
    ASSERT_TRUE(waitFor([&] { return readFile(err).find("retrying") != std::string::npos; })) << readFile(err);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::filesystem::remove_all((container / "snapshot.json"));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::is_regular_file((container / "snapshot.json")); }));
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid), 0);
    const std::string messages = readFile(err);
    // Each new reason once, not once a tick.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 2) << messages;
    EXPECT_NE(messages.find("again"), std::string::npos) << messages;
    EXPECT_EQ(namesIn(container.path()), (std::vector<std::string>{"companion.lock", "snapshot.json"}));
}

TEST_F(CompanionCommand, BadOptionsAndNoContainer) {
    const struct {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"companion", "--once", "--interval", "0.05", "--container", container.path().string()}, 2, "--interval"},
        {{"companion", "--once", "--interval", "abc", "--container", container.path().string()}, 2, "--interval"},
        {{"companion", "--once", "--interval", "nan", "--container", container.path().string()}, 2, "--interval"},
        {{"companion", "--once"}, 2, "no container"},
        {{"companion", "--once", "--container", (container.path() / "snapshot.json" / "sub").string()}, 1, "cannot create"},
    };
    container.write("snapshot.json", "a file, not a directory");
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args, err), c.code) << c.args.back();
        EXPECT_NE(readFile(err).find(c.message), std::string::npos) << readFile(err);
    }
}

}  // namespace
}  // namespace orvax::companion
