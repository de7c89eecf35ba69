#pragma once
// Replacing the document so that a reader never sees part of it, and the container's lock.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace orvax::companion {

// Writes `bytes` to a temporary file beside `file` and renames it over `file`. On any failure
// the temporary file is removed and the reason returned ("...: No space left on device").
// No fsync: the container normally lives in memory and the file is rewritten every second.
std::expected<void, std::string> writeAtomically(const std::filesystem::path& file, std::string_view bytes);

// Temporary files are named `file` with this prefix and a random suffix, hidden from listings.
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
