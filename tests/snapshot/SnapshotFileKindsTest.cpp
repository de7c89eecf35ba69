// Reading what is not a regular file: the container's document never makes a reader wait, a
// file named by the user is read like `cat` would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "snapshot/SnapshotFile.hpp"

namespace orvax {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Result = std::expected<std::string, std::string>;

class FileKindsTest : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(testing::TempDir()) / ("orvax-file-kinds-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        fifo = dir / "snapshot.json";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }
    void TearDown() override {
        for (int fd : fds) ::close(fd);
        fs::remove_all(dir);
    }

    // Reads on another thread. A read still blocked after the deadline fails the test, and
    // `unblock` then releases it so that a regression fails instead of hanging.
    Result readWithin(std::chrono::milliseconds deadline, FileKinds kinds, const std::function<void()>& unblock) {
        auto pending = std::async(std::launch::async, [this, kinds] { return readDocument(fifo, kinds); });
        if (pending.wait_for(deadline) == std::future_status::timeout) {
            ADD_FAILURE() << "the read of " << fifo << " blocked";
            while (pending.wait_for(100ms) == std::future_status::timeout) unblock();
        }
        return pending.get();
    }

    // Releases a reader blocked in opening the FIFO: a writer comes and goes.
    void writerComesAndGoes() {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }

    int keep(int fd) {
        fds.push_back(fd);
        return fd;
    }

    fs::path dir, fifo;
    std::vector<int> fds;
};

TEST_F(FileKindsTest, FifoWithoutWriterFailsAtOnce) {
    const Result r = readWithin(5s, FileKinds::regularOnly, [this] { writerComesAndGoes(); });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "cannot read " + fifo.string() + ": not a regular file (a FIFO)");
}

TEST_F(FileKindsTest, FifoWhoseWriterNeverClosesFailsAtOnce) {
    // Opened for reading and writing, so opening does not wait; the writer stays open.
    const int writer = keep(::open(fifo.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "{}", 2), 2);
    const Result r = readWithin(5s, FileKinds::regularOnly, [&] {
        ::close(writer);
        fds.clear();
    });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "cannot read " + fifo.string() + ": not a regular file (a FIFO)");
}

TEST_F(FileKindsTest, SymlinkToDeviceFails) {
    if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    const fs::path link = dir / "zero.json";
    fs::create_symlink("/dev/zero", link);
    const Result r = readDocument(link);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "cannot read " + link.string() + ": not a regular file (a character device)");
}

TEST_F(FileKindsTest, NamedFifoIsReadToTheEndLikeCat) {
    const std::string text = std::string(100000, ' ') + "{}";
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the reader
        if (fd < 0) return;
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t n = ::write(fd, text.data() + at, std::min<std::size_t>(text.size() - at, 4096));
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
    const Result r = readWithin(5s, FileKinds::streamsToo, [this] { writerComesAndGoes(); });
    writer.join();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, text);
}

TEST_F(FileKindsTest, DirectoriesFailForEitherKind) {
    for (FileKinds kinds : {FileKinds::regularOnly, FileKinds::streamsToo}) {
        const Result r = readDocument(dir, kinds);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "cannot read " + dir.string() + ": Is a directory");
    }
}

}  // namespace
}  // namespace orvax
