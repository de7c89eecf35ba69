/*
 * Replaces snapshot.json in one directory by writing a uniquely named temporary file beside it and
 * renaming it over the document. DocumentWriter keeps the directory open and resolves every name
 * relative to that descriptor. write() calls replace() and, if an already open directory yields
 * ENOENT, reopens it by path once. removeStaleTemporaries clears leftovers of that naming, and
 * ContainerLock holds an exclusive flock until its descriptor is closed.
 */
#include "companion/Writer.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>

#include "foundation/ReplaceFile.hpp"

namespace orvax::companion {

namespace {

// The process's umask from /proc (reading it with umask() would change it for a moment, under
// other threads' feet); nothing when the kernel does not say.
std::optional<mode_t> currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("Umask:")) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return std::nullopt;
}

}  // namespace

DocumentWriter::DocumentWriter(std::filesystem::path dir) : dir_(std::move(dir)), document_(dir_ / "snapshot.json") {
    const auto mask = currentUmask();
    // fchmod runs only when the umask is unknown or strips a bit of 0644: umask 022 leaves 0644
    // whole (0644 & 022 is 0), while umask 077 removes 044.
    chmod_ = !mask || (0644 & *mask) != 0;
    random_ = (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
}

DocumentWriter::~DocumentWriter() {
    if (fd_ >= 0) ::close(fd_);
}

int DocumentWriter::replace(std::string_view bytes) {
    if (fd_ < 0) {
        // Opened once and reused until write() drops it after ENOENT.
        fd_ = ::open(dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return errno;
    }
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The prefix, six random characters and the terminating NUL.
    char temp[temporaryPrefix.size() + 7];
    std::memcpy(temp, temporaryPrefix.data(), temporaryPrefix.size());
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // One 64-bit linear congruential step per attempt; the top 48 bits feed the name, which is
        // enough because 62^6 is below 2^48.
        random_ = random_ * 6364136223846793005u + 1442695040888963407u;
        std::uint64_t bits = random_ >> 16;
        // Base-62 digits, lowest first: bits 63 gives 'B', then 1 gives 'B', then 0 gives 'A' four
        // times.
        for (std::size_t i = 0; i < 6; ++i, bits /= 62) temp[temporaryPrefix.size() + i] = letters[bits % 62];
        temp[sizeof temp - 1] = '\0';
        fd = ::openat(fd_, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a name clash is retried, up to 100 times; any other open error ends the call.
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;
    // After creation every failure unlinks the temporary, so only a killed process leaves one
    // behind.
    const auto fail = [&](int error) {
        ::unlinkat(fd_, temp, 0);
        return error;
    };
    if (const int error = foundation::writeAll(fd, bytes)) {
        ::close(fd);
        return fail(error);
    }
    if (chmod_) ::fchmod(fd, 0644);
    // A failing close can mean lost data, so the document is left as it was.
    if (::close(fd) != 0) return fail(errno);
    if (::renameat(fd_, temp, fd_, "snapshot.json") != 0) return fail(errno);
    return 0;
}

std::expected<void, std::string> DocumentWriter::write(std::string_view bytes) {
    int error = replace(bytes);
    if (error == ENOENT && fd_ >= 0) {
        // The directory was removed, and may be back under its name.
        ::close(fd_);
        fd_ = -1;
        error = replace(bytes);
    }
    if (error == 0) return {};
    return std::unexpected("cannot write " + document_.string() + ": " + std::strerror(error));
}

void removeStaleTemporaries(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(temporaryPrefix) && name.size() == temporaryPrefix.size() + 6)
            std::filesystem::remove(entry.path(), ec);
    }
}

std::expected<ContainerLock, ContainerLock::Error> ContainerLock::acquire(const std::filesystem::path& dir) {
    const std::string path = (dir / "companion.lock").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(Error{Failure::error, path + ": " + std::strerror(errno)});
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return std::unexpected(Error{Failure::held, "another companion is already writing to " + dir.string()});
        return std::unexpected(Error{Failure::error, path + ": " + std::strerror(error)});
    }
    return ContainerLock(fd);
}

ContainerLock::~ContainerLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace orvax::companion
