// Replacing the document, the container lock, and seeding the histories from a recent document.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "companion/History.hpp"
#include "companion/Writer.hpp"
#include "snapshot/Snapshot.hpp"
#include "foundation/ReplaceFile.hpp"
#include "tests/support/TempDir.hpp"

namespace orvax::companion {
namespace {

using orvax::test::TempDir;

using orvax::test::readFile;

// The sorted listing lets the tests prove that no temporary file is left beside the document.
std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Writer, ReplacesTheFileAndLeavesNothingElse) {
    TempDir c;
    ASSERT_TRUE(foundation::replaceFile((c / "snapshot.json"), "first"));
    ASSERT_TRUE(foundation::replaceFile((c / "snapshot.json"), "second"));
    EXPECT_EQ(readFile((c / "snapshot.json")), "second");
    EXPECT_EQ(namesIn(c.path()), (std::vector<std::string>{"snapshot.json"}));
}

TEST(Writer, FailuresNameTheReasonAndRemoveTheTemporaryFile) {
    TempDir c;
    // The rename fails: a non-empty directory stands where the document goes.
    std::filesystem::create_directories((c / "snapshot.json") / "occupied");
    const auto blocked = foundation::replaceFile((c / "snapshot.json"), "text");
    ASSERT_FALSE(blocked);
    // The error carries the system's reason text, which the test searches for.
    EXPECT_NE(blocked.error().find("directory"), std::string::npos) << blocked.error();
    EXPECT_EQ(namesIn(c.path()), (std::vector<std::string>{"snapshot.json"}));

    // A missing parent directory fails before any file is created.
    const auto missing = foundation::replaceFile(c.path() / "gone" / "snapshot.json", "text");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("No such file"), std::string::npos) << missing.error();
}

TEST(Writer, AWriteCutShortKeepsTheOldDocument) {
    TempDir c;
    ASSERT_TRUE(foundation::replaceFile((c / "snapshot.json"), "old"));
    // A file-size limit fails the write part-way, as a full disk does.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ is ignored so that exceeding the limit makes the write fail with "File too large"
    // instead of killing the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // A 4096-byte limit cuts the 64 KiB payload short.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const auto result = foundation::replaceFile((c / "snapshot.json"), std::string(64 << 10, 'x'));
    // The limit and the handler are restored before any ASSERT, because a failed assertion returns
    // from the test early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("too large"), std::string::npos) << result.error();
    EXPECT_EQ(readFile((c / "snapshot.json")), "old");
    EXPECT_EQ(namesIn(c.path()), (std::vector<std::string>{"snapshot.json"}));
}

// The companion's writer keeps its directory open: the same outcome as replaceFile, a readable
// document whatever the umask, and a directory removed and made again is found again.
TEST(Writer, TheDocumentWriterReplacesAsReplaceFileDoes) {
    TempDir c;
    // The first writer is made under umask 077 and the second under 022; both must still leave
    // mode 0644.
    const mode_t saved = ::umask(077);
    {
        DocumentWriter writer(c.path());
        ::umask(022);
        DocumentWriter usual(c.path());
        ::umask(saved);
        EXPECT_EQ(writer.document(), c / "snapshot.json");
        for (DocumentWriter* w : {&writer, &usual}) {
            ASSERT_TRUE(w->write("first"));
            ASSERT_TRUE(w->write("second"));
            EXPECT_EQ(readFile(c / "snapshot.json"), "second");
            EXPECT_EQ(std::filesystem::status(c / "snapshot.json").permissions(), std::filesystem::perms(0644));
        }
        EXPECT_EQ(namesIn(c.path()), (std::vector<std::string>{"snapshot.json"}));

        std::filesystem::remove_all(c.path());
        // After its directory is removed, the writer reports the exact path and the system's
        // reason.
        const auto gone = writer.write("third");
        ASSERT_FALSE(gone);
        EXPECT_EQ(gone.error(), "cannot write " + (c / "snapshot.json").string() + ": No such file or directory");
        std::filesystem::create_directory(c.path());
        ASSERT_TRUE(writer.write("fourth"));
        EXPECT_EQ(readFile(c / "snapshot.json"), "fourth");

        // The rename fails: a non-empty directory stands where the document goes.
        std::filesystem::remove(c / "snapshot.json");
        std::filesystem::create_directories(c / "snapshot.json" / "occupied");
        const auto blocked = writer.write("text");
        ASSERT_FALSE(blocked);
        EXPECT_NE(blocked.error().find("directory"), std::string::npos) << blocked.error();
        EXPECT_EQ(namesIn(c.path()), (std::vector<std::string>{"snapshot.json"}));
    }
}

TEST(Writer, StaleTemporariesAreRemoved) {
    TempDir c;
    // Only names starting with temporaryPrefix are removed; other files in the directory stay.
    c.write(std::string(temporaryPrefix) + "Ab12Cd", "left by a killed writer");
    c.write("notes.txt", "a user's file");
    c.write("snapshot.json", "{}");
    removeStaleTemporaries(c.path());
    EXPECT_EQ(namesIn(c.path()), (std::vector<std::string>{"notes.txt", "snapshot.json"}));
}

TEST(Lock, SecondHolderIsRefused) {
    TempDir c;
    auto first = ContainerLock::acquire(c.path());
    ASSERT_TRUE(first);
    // While the first lock is held, a second acquire on the same directory fails as held, and the
    // message names the directory.
    const auto second = ContainerLock::acquire(c.path());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().failure, ContainerLock::Failure::held);
    EXPECT_NE(second.error().message.find(c.path().string()), std::string::npos);
    { auto gone = std::move(*first); }
    EXPECT_TRUE(ContainerLock::acquire(c.path()));

    // A directory that does not exist is reported as an error, not as held.
    const auto nowhere = ContainerLock::acquire(c.path() / "missing");
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error().failure, ContainerLock::Failure::error);
}

TEST(Histories, SeededOnlyFromARecentDocument) {
    TempDir c;
    Snapshot earlier;
    earlier.timestamp = foundation::Date{1000};
    earlier.cpuHistory = {0.5, 0.25};
    earlier.tempHistory = std::vector<double>(70, 40.0);
    earlier.netDownHistory = {};
    earlier.netUpHistory = {7};
    c.write("snapshot.json", encodeSnapshot(earlier).value());

    const struct {
        double now;
        bool seeded;
    } cases[] = {{1000, true}, {1180, true}, {1180.5, false}, {820, true}, {700, false}};
    for (const auto& k : cases) {
        Histories h;
        EXPECT_EQ(h.seedFrom((c / "snapshot.json"), foundation::Date{k.now}), k.seeded) << k.now;
        // An unseeded history stays at 60 zeros.
        EXPECT_EQ(h.cpu.values().back(), k.seeded ? 0.25 : 0) << k.now;
        EXPECT_EQ(h.cpu.values().size(), 60u);
    }
    Histories h;
    ASSERT_TRUE(h.seedFrom((c / "snapshot.json"), foundation::Date{1010}));
    // The 70 stored temperatures are cut to the last 60, and an empty stored history leaves zeros.
    EXPECT_EQ(h.temp.values(), std::vector<double>(60, 40.0));
    EXPECT_EQ(h.netDown.values(), std::vector<double>(60, 0.0));
    EXPECT_EQ(h.netUp.values().back(), 7);

    c.write("snapshot.json", "not a document");
    // An unparsable document and a missing file both refuse to seed.
    EXPECT_FALSE(Histories{}.seedFrom((c / "snapshot.json"), foundation::Date{1000}));
    EXPECT_FALSE(Histories{}.seedFrom(c.path() / "none.json", foundation::Date{1000}));
}

}  // namespace
}  // namespace orvax::companion
