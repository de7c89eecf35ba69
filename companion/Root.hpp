#pragma once
// Where the companion reads the machine: one root under which `/proc` and `/sys` are found, with
// the clocks and the file-system statistics hung off it so tests can substitute all of them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Date.hpp"

namespace orvax::companion {

struct DiskSpace {
    double totalBytes = 0;
    double availableBytes = 0;  // what an unprivileged user may still write
};

// The machine as files. `dir` "/" reads the live system; any other directory reads a copy of
// its `proc/` and `sys/` trees.
struct Root {
    std::filesystem::path dir = "/";
    // Seconds on a clock that never goes back; the default is CLOCK_MONOTONIC.
    std::function<double()> monotonic;
    // The time a sample is stamped with; the default is the system clock.
    std::function<foundation::Date()> wall;
    // Size of the root file system; the default is statvfs of `dir`.
    std::function<std::optional<DiskSpace>()> diskSpace;

    // `relative` ("proc/stat") under the root, as a C path.
    std::string path(std::string_view relative) const;
    double now() const;
    foundation::Date date() const;
    std::optional<DiskSpace> disk() const;
};

// A /proc or /sys file read again and again through one open handle (pread from the start makes
// the kernel produce it afresh), which spares the path lookup, open and close of every sample.
// A file that could not be opened is not tried again until `reset`; a handle that stops
// reading (the device went away) is reopened once.
class SourceFile {
public:
    SourceFile() = default;
    explicit SourceFile(std::string path) : path_(std::move(path)) {}
    SourceFile(SourceFile&& other) noexcept;
    SourceFile& operator=(SourceFile&& other) noexcept;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile();

    const std::string& path() const { return path_; }
    bool read(std::string& buffer, std::size_t limit = 1 << 20);
    std::optional<std::int64_t> integer();
    // Forgets the handle and that the file was missing.
    void reset();

private:
    bool readOnce(std::string& buffer, std::size_t limit);
    std::string path_, scratch_;
    int fd_ = -1;
    bool missing_ = false;
};

// Reads a whole small file into `buffer`, reusing its storage. False when the file cannot be
// opened or read; at most `limit` bytes are kept.
bool readFile(const std::string& path, std::string& buffer, std::size_t limit = 1 << 20);
// The file's first line without surrounding white space, or nothing.
std::optional<std::string> readLine(const std::string& path);
bool exists(const std::string& path);

// Numbers as sources write them, surrounding white space allowed. Anything else (text, a
// trailing unit, an empty file, a value outside the type) is no reading.
std::optional<std::int64_t> parseInteger(std::string_view text);
std::optional<double> parseDouble(std::string_view text);
std::optional<std::int64_t> readInteger(const std::string& path);

std::string_view trim(std::string_view text);
// Splits off the next white-space separated field of `text`.
std::string_view nextField(std::string_view& text);

}  // namespace orvax::companion
