#include "companion/Writer.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvax::companion {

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
