#pragma once
// Cleaning up after a killed writer, and the container's lock.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace orvax::companion {

// The document is replaced through foundation::replaceFile, whose temporary files are named with
// this prefix and a random suffix, hidden from listings.
inline constexpr std::string_view temporaryPrefix = ".snapshot.json.";
// Removes temporary files that a killed writer left in `dir`.
void removeStaleTemporaries(const std::filesystem::path& dir);

// An exclusive flock on `companion.lock` in the container, held while the object lives.
class ContainerLock {
public:
    enum class Failure { held, error };
    struct Error {
        Failure failure;
        std::string message;
    };
    static std::expected<ContainerLock, Error> acquire(const std::filesystem::path& dir);

    ContainerLock(ContainerLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ContainerLock& operator=(ContainerLock&&) = delete;
    ~ContainerLock();

private:
    explicit ContainerLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace orvax::companion
