/*
 * Resolves paths under the root and supplies its clock, date and disk statistics, each taken from
 * an optional hook when one is set and from the live system otherwise. It also reads small kernel
 * files and parses the numbers in them. readFile opens, reads and closes a file on each call.
 * SourceFile keeps one descriptor open and preads it from offset 0 on each call, remembers a
 * failed open until reset, and reopens once after a failed read. The parsers accept a value only
 * when the whole trimmed text is one number.
 */
#include "companion/Root.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>
#include <utility>

namespace orvax::companion {

// A separator is added only when `dir` lacks one: "/" with "proc/stat" gives "/proc/stat",
// "/tmp/copy" gives "/tmp/copy/proc/stat".
std::string Root::path(std::string_view relative) const {
    std::string p = dir.string();
    if (p.empty() || p.back() != '/') p += '/';
    p += relative;
    return p;
}

double Root::now() const {
    if (monotonic) return monotonic();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

foundation::Date Root::date() const { return wall ? wall() : foundation::Date::now(); }

// Block counts are in units of f_frsize; when that is 0, f_bsize is used. For example, 1000 blocks
// of 4096 give 4096000 bytes.
std::optional<DiskSpace> Root::disk() const {
    if (diskSpace) return diskSpace();
    struct statvfs st {};
    if (statvfs(dir.c_str(), &st) != 0) return std::nullopt;
    const double unit = st.f_frsize ? static_cast<double>(st.f_frsize) : static_cast<double>(st.f_bsize);
    return DiskSpace{.totalBytes = static_cast<double>(st.f_blocks) * unit,
                     .availableBytes = static_cast<double>(st.f_bavail) * unit};
}

// End of file (a read of 0) is success and a read error is failure, which also clears the buffer.
// Reading stops once `limit` bytes are in, so a longer file is cut off, not rejected.
bool readFile(const std::string& path, std::string& buffer, std::size_t limit) {
    buffer.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    for (;;) {
        // sysfs and procfs files fill a page per read, so grow in pages.
        if (buffer.capacity() - buffer.size() < 4096) buffer.reserve(buffer.capacity() * 2 + 4096);
        const std::size_t old = buffer.size();
        // `room` is capped at `limit - old`, so the last read cannot go past the limit. With a
        // limit of 256, one read of at most 256 bytes ends the loop.
        const std::size_t room = std::min(buffer.capacity() - old, limit - old);
        // The buffer is grown before the read so `data()` has writable bytes, then shrunk to what
        // was actually read.
        buffer.resize(old + room);
        const ssize_t n = ::read(fd, buffer.data() + old, room);
        if (n < 0 && errno == EINTR) {
            buffer.resize(old);
            continue;
        }
        if (n <= 0) {
            buffer.resize(old);
            ok = n == 0;
            break;
        }
        buffer.resize(old + static_cast<std::size_t>(n));
        if (buffer.size() >= limit) break;
    }
    ::close(fd);
    if (!ok) buffer.clear();
    return ok;
}

// The other's descriptor is set to -1 so its destructor does not close the handle now owned here.
SourceFile::SourceFile(SourceFile&& other) noexcept
    : path_(std::move(other.path_)), scratch_(std::move(other.scratch_)), fd_(std::exchange(other.fd_, -1)), missing_(other.missing_) {}

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept {
    if (this != &other) {
        reset();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        missing_ = other.missing_;
    }
    return *this;
}

SourceFile::~SourceFile() { reset(); }

// Clearing `missing_` lets the next read try to open the path again.
void SourceFile::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    missing_ = false;
}

// Opens lazily. A failed open sets `missing_`, so later calls return false at once until reset. An
// empty path is never opened. Each pread starts at the number of bytes already gathered, and that
// count begins at 0 on every call, so the file is read from the start each time.
bool SourceFile::readOnce(std::string& buffer, std::size_t limit) {
    buffer.clear();
    if (fd_ < 0) {
        if (missing_ || path_.empty()) return false;
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            missing_ = true;
            return false;
        }
    }
    for (;;) {
        if (buffer.capacity() - buffer.size() < 4096) buffer.reserve(buffer.capacity() * 2 + 4096);
        const std::size_t old = buffer.size();
        const std::size_t room = std::min(buffer.capacity() - old, limit - old);
        buffer.resize(old + room);
        const ssize_t n = ::pread(fd_, buffer.data() + old, room, static_cast<off_t>(old));
        if (n < 0 && errno == EINTR) {
            buffer.resize(old);
            continue;
        }
        // A negative `n` is clamped so the size never shrinks below `old` before the error is
        // reported.
        buffer.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0) {
            buffer.clear();
            return false;
        }
        if (n == 0 || buffer.size() >= limit) return true;
    }
}

// After a failed read the descriptor is still open. Closing it and clearing `fd_` makes the second
// readOnce open the path afresh. If that open fails, `missing_` stops further tries.
bool SourceFile::read(std::string& buffer, std::size_t limit) {
    if (readOnce(buffer, limit)) return true;
    if (fd_ < 0) return false;
    // A stale handle (the device was removed and perhaps added again): reopen once.
    ::close(fd_);
    fd_ = -1;
    return readOnce(buffer, limit);
}

// 64 bytes hold any int64 in decimal with surrounding white space. `scratch_` is reused to avoid
// allocating on every sample.
std::optional<std::int64_t> SourceFile::integer() {
    if (!read(scratch_, 64)) return std::nullopt;
    return parseInteger(scratch_);
}

// An empty or blank first line gives an empty string, not nothing. Only an unreadable file gives
// nothing.
std::optional<std::string> readLine(const std::string& path) {
    std::string buffer;
    if (!readFile(path, buffer, 4096)) return std::nullopt;
    std::string_view text = buffer;
    if (const auto nl = text.find('\n'); nl != std::string_view::npos) text = text.substr(0, nl);
    return std::string(trim(text));
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// NUL counts as white space, so NUL bytes at either end are stripped as well.
std::string_view trim(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// Leading separators are skipped and `text` is left just after the field. "12.5 3.4\n" yields
// "12.5" and leaves " 3.4\n"; at the end an empty view is returned.
std::string_view nextField(std::string_view& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\n') ++j;
    const std::string_view field = text.substr(i, j - i);
    text.remove_prefix(j);
    return field;
}

// A leading '+' is dropped because from_chars does not accept one. " 42\n" gives 42, while "42kB"
// and a value beyond int64 give nothing.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// No '+' is stripped here, so "+1.5" is no reading. Infinity and NaN, which from_chars can parse,
// are rejected by the finite check.
std::optional<double> parseDouble(std::string_view text) {
    text = trim(text);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> readInteger(const std::string& path) {
    std::string buffer;
    if (!readFile(path, buffer, 256)) return std::nullopt;
    return parseInteger(buffer);
}

}  // namespace orvax::companion
