#include "companion/Writer.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvax::companion {

std::expected<void, std::string> writeAtomically(const std::filesystem::path& file, std::string_view bytes) {
    std::string temp = (file.parent_path() / (std::string(temporaryPrefix) + "XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected("cannot write " + file.string() + ": " + std::strerror(errno));
    const auto fail = [&](int error) {
        ::unlink(temp.c_str());
        // The temporary name changes every time; the document's does not, so repeats are visible.
        return std::unexpected("cannot write " + file.string() + ": " + std::strerror(error));
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return fail(error);
        }
        done += static_cast<std::size_t>(n);
    }
    // Readable by whoever may enter the container (it is 0700 when the companion made it).
    ::fchmod(fd, 0644);
    if (::close(fd) != 0) return fail(errno);
    if (::rename(temp.c_str(), file.c_str()) != 0) return fail(errno);
    return {};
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
