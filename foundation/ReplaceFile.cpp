/*
 * Writes bytes to a descriptor in full, and replaces a file by writing a temporary beside it and
 * renaming it over the target.
 */
#include "foundation/ReplaceFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace foundation {

int writeAll(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns zero bytes would repeat forever, so it is reported as ENOSPC.
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

std::expected<void, std::string> replaceFile(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path dir = file.parent_path();
    // A bare name such as "snapshot.json" gets its temporary at "./.snapshot.json.XXXXXX".
    if (dir.empty()) dir = ".";
    std::string name = ".";
    name += file.filename().string();
    name += ".XXXXXX";
    std::string temp = (dir / name).string();
    // mkostemp fills in the X's and creates the file with mode 0600.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected("cannot write " + file.string() + ": " + std::strerror(errno));
    const auto fail = [&](int error) {
        ::unlink(temp.c_str());
        // The temporary name changes every time; the file's does not, so repeats are recognisable.
        return std::unexpected("cannot write " + file.string() + ": " + std::strerror(error));
    };
    if (const int error = writeAll(fd, bytes)) {
        ::close(fd);
        return fail(error);
    }
    ::fchmod(fd, 0644);
    if (::close(fd) != 0) return fail(errno);
    // Because the temporary is in the file's directory, the rename replaces the file in one step.
    if (::rename(temp.c_str(), file.c_str()) != 0) return fail(errno);
    return {};
}

}  // namespace foundation
