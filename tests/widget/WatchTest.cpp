// `orvax watch`: redraws on a replaced document and at reload dates, writes only what changed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/Watch.hpp"
#include "snapshot/Snapshot.hpp"
#include "tests/support/TempDir.hpp"
#include "widget/OrvaxWidget.hpp"

namespace orvax {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr double taken = 1'765'307'200;  // 2025-12-09T19:06:40Z

// Encodes the preview sample with only its timestamp and CPU load replaced; the test relies on
// encoding succeeding.
std::string documentAt(double unixTime, double cpu) {
    Snapshot s = Snapshot::preview();
    s.timestamp = foundation::Date::fromUnix(unixTime);
    s.cpu = cpu;
    return encodeSnapshot(s).value();
}

TEST(Watch, WritesOnlyChangedPicturesAndTurnsOfflineAtTheReloadDate) {
    const TempDir container, out;
    container.write("snapshot.json", documentAt(taken, 0.4));
    // The clock starts ten seconds after the document's timestamp. The platform's clock lambda
    // reads this variable by reference, so later assignments move time forward for the watcher.
    double now = taken + 10;
    const host::WidgetBundle bundle = makeBundle();
    const host::Platform platform{.clock = [&] { return foundation::Date::fromUnix(now); },
                                  .appGroup = {.containerOverride = container.path()}};
    std::ostringstream log;
    host::Watcher watcher(bundle, {}, platform, {host::WidgetFamily::systemSmall}, out.path(), log);
    const fs::path png = watcher.outputPath(host::WidgetFamily::systemSmall);
    EXPECT_EQ(watcher.watchedFile(), container / "snapshot.json");

    const auto reload = watcher.refresh();
    ASSERT_TRUE(reload);
    // The next reload is asked for 60 seconds after the clock, which here is taken + 70.
    EXPECT_EQ(reload->unixTime(), now + 60);
    const std::string online = test::readFile(png);
    ASSERT_FALSE(online.empty()) << log.str();

    // Nothing new: nothing written.
    watcher.refresh();
    // The second refresh sees the same document at the same clock, so it counts as unchanged and
    // nothing is rewritten.
    EXPECT_EQ(watcher.unchangedRefreshes(), 1);

    // At a reload date past the staleness limit the same document is drawn offline.
    now = taken + 200;
    watcher.refresh();
    // The count stays at one because this refresh is not unchanged: the same document now draws a
    // different, offline picture that is written out.
    EXPECT_EQ(watcher.unchangedRefreshes(), 1);
    EXPECT_NE(test::readFile(png), online);
    EXPECT_EQ(log.str(), "");
    // Any file in the output directory other than the PNG fails the test.
    for (const auto& entry : fs::directory_iterator(out.path()))
        EXPECT_EQ(entry.path().filename(), png.filename()) << "left behind";
}

// The real program: a rename into the container redraws at once; SIGTERM ends it cleanly.
TEST(Watch, FollowsRenamesAndStopsOnSignal) {
    const TempDir root, out;
    // The directory sits two levels below root, so the child starts with nothing at that path and
    // must still pick up the file once it appears.
    const fs::path container = root.path() / "later" / "orvax";  // made after watch starts
    const fs::path png = out.path() / "orvax-small.png";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // In the child, stdout goes to /dev/null. Exit codes 126 and 127 separate a failed
        // redirect from a failed exec in the status the parent checks.
        if (!freopen("/dev/null", "w", stdout)) _exit(126);
        execl(ORVAX_BINARY, "orvax", "watch", "--family", "small", "--container", container.c_str(), "--output-dir",
              out.path().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Polls up to 500 times at 20 ms, about ten seconds, then asks once more so the result
    // reflects the last state.
    const auto waitFor = [](const std::function<bool()>& ready) {
        for (int i = 0; i < 500 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ready();
    };
    // A picture is expected even before any container exists.
    EXPECT_TRUE(waitFor([&] { return fs::exists(png); }));
    const std::string first = test::readFile(png);

    // The document carries the current wall-clock time, unlike the fixed timestamp of the first
    // test.
    const double now = static_cast<double>(time(nullptr));
    fs::create_directories(container);
    std::ofstream(container / ".next") << documentAt(now, 0.9);
    // Written under another name and then renamed, so snapshot.json only ever appears complete;
    // the redraw must follow the rename, not a write to the watched name.
    fs::rename(container / ".next", container / "snapshot.json");
    EXPECT_TRUE(waitFor([&] { return test::readFile(png) != first; })) << "not redrawn after the rename";

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // SIGTERM must end the process through a normal exit with status 0, not by the signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const auto& entry : fs::directory_iterator(out.path()))
        EXPECT_EQ(entry.path().filename(), "orvax-small.png") << "left behind";
}

}  // namespace
}  // namespace orvax
