#pragma once
// Cleaning up after a killed writer, and the container's lock.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace orvax::companion {

// The document is replaced as foundation::replaceFile replaces a file, whose temporary files are
// named with this prefix and a random suffix, hidden from listings.
inline constexpr std::string_view temporaryPrefix = ".snapshot.json.";
// Removes temporary files that a killed writer left in `dir`.
void removeStaleTemporaries(const std::filesystem::path& dir);

// Writes `snapshot.json` in one directory as foundation::replaceFile does: the bytes into a new
// temporary file (temporaryPrefix and six random characters), mode 0644, renamed over the
// document; on failure the temporary file is removed and the reason given in the same words.
// Once a second, so the directory stays open and names are looked up in it rather than walked
// to from the root, and the mode is given at creation where the umask lets it through. A
// directory that was removed is looked for again by its path.
class DocumentWriter {
public:
    explicit DocumentWriter(std::filesystem::path dir);
    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;
    ~DocumentWriter();

    std::expected<void, std::string> write(std::string_view bytes);
    const std::filesystem::path& document() const { return document_; }

private:
    int replace(std::string_view bytes);  // 0, or the errno that stopped it

    std::filesystem::path dir_, document_;
    int fd_ = -1;                // the directory, O_PATH
    bool chmod_ = true;          // the umask takes bits off 0644
    std::uint64_t random_ = 0;   // names of temporary files
};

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
