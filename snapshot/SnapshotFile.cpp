#include "snapshot/SnapshotFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "snapshot/Snapshot.hpp"

namespace orvax {
namespace {

std::string tooLarge(const std::string& size) {
    return "file too large (" + size + " bytes; the limit is 16 MiB)";
}

// Closes the descriptor on every path out.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

const char* kindName(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "an unknown kind of file";
}

}  // namespace

std::expected<std::string, std::string> readDocument(const std::filesystem::path& path, FileKinds kinds) {
    const std::string name = path.string();
    const auto failure = [&](const std::string& why) { return std::unexpected("cannot read " + name + ": " + why); };
    // Opening a FIFO without a writer blocks unless non-blocking, and so would reading one whose
    // writer never closes; regular files ignore the flag.
    const int nonBlocking = kinds == FileKinds::regularOnly ? O_NONBLOCK : 0;
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | nonBlocking)};
    if (file.fd < 0) return std::unexpected("cannot open " + name + ": " + std::strerror(errno));

    // The descriptor is what gets read, so check it rather than the path, which may change.
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return failure(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return failure(std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode) && kinds == FileKinds::regularOnly)
        return failure(std::string("not a regular file (") + kindName(st.st_mode) + ")");
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > maxDocumentBytes)
        return std::unexpected(tooLarge(std::to_string(st.st_size)));

    std::string bytes;
    if (S_ISREG(st.st_mode)) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return failure(std::strerror(errno));
        }
        // The size seen by fstat may be stale (a growing file) or meaningless (a device or pipe).
        if (bytes.size() + static_cast<std::size_t>(n) > maxDocumentBytes)
            return std::unexpected(tooLarge("more than " + std::to_string(maxDocumentBytes)));
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
}

}  // namespace orvax
