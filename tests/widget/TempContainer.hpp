/*
 * Gives each test its own directory, made by mkdtemp under the system temp directory and deleted
 * with all its contents when the object is destroyed. write puts bytes into it, by default as
 * snapshot.json, and remove deletes that file again.
 */
#pragma once
// A fresh temporary directory per fixture, removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace orvax::testing {

class TempContainer {
public:
    TempContainer() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvax-test-XXXXXX").string();
        // mkdtemp overwrites the trailing X's in the buffer of pattern and returns null on
        // failure, which aborts the process.
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
    }
    ~TempContainer() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempContainer(const TempContainer&) = delete;
    TempContainer& operator=(const TempContainer&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path file() const { return dir_ / "snapshot.json"; }

    void write(std::string_view bytes, const std::filesystem::path& name = "snapshot.json") const {
        std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void remove() const {
        std::error_code ec;
        std::filesystem::remove_all(file(), ec);
    }

private:
    std::filesystem::path dir_;
};

// `text` with every occurrence of `from` replaced by `to`.
inline std::string replaced(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again: replacing "a" by "aa" in "a" gives "aa" and stops.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace orvax::testing
