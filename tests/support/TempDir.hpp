#pragma once
// Files for tests. Every test that writes files writes them into its own TempDir, so tests that
// run side by side (ctest -j) never share a path.
#include <filesystem>
#include <string>
#include <string_view>

namespace orvax::test {

// A fresh folder under $TMPDIR (or /tmp), unique per test and per process, named after the
// running test for whoever looks while it runs, and removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

    // Writes `bytes` to `name` inside, replacing what was there, and returns the file's path.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes) const;
    // Removes `name` inside, file or folder, if it is there.
    void remove(const std::filesystem::path& name) const;

private:
    std::filesystem::path path_;
};

// The whole file, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Writes the whole file, creating the folders above it; throws when it cannot.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// `text` with every occurrence of `from` replaced by `to`: a document with one thing changed.
std::string replaced(std::string text, std::string_view from, std::string_view to);

}  // namespace orvax::test
