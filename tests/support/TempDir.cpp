/*
 * Makes unique temporary folders named after the running test and removes them with their
 * contents. Also provides whole-file reading and writing, and string replacement. Reading returns
 * "" on failure, while writing throws; removal errors are ignored so destructors never throw.
 */
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace orvax::test {

namespace fs = std::filesystem;

namespace {

// "Suite.Name" of the running test, reduced to characters safe in a file name.
std::string testLabel() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test, for example during global setup, there is no test info and the label
    // falls back to "test".
    std::string label = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (char& c : label)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
    // Caps the label at 120 characters so long suite and test names still give a valid file name.
    return label.substr(0, 120);
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / ("orvax-" + testLabel() + "-XXXXXX")).string();
    // mkdtemp fills in the six X characters in place and creates the folder, so two TempDirs never
    // get the same path, even in parallel processes.
    if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Uses the error_code overload so a failed removal is ignored instead of throwing from a
    // destructor.
    fs::remove_all(path_, ec);
}

fs::path TempDir::write(const fs::path& name, std::string_view bytes) const {
    writeFile(path_ / name, bytes);
    return path_ / name;
}

void TempDir::remove(const fs::path& name) const {
    std::error_code ec;
    fs::remove_all(path_ / name, ec);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields an empty string, not an exception.
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& path, std::string_view bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checked after close so that errors from flushing buffered data are caught too.
    if (!out) throw std::system_error(errno, std::generic_category(), "writing " + path.string());
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again: replacing "a" by "aa" in "ab" gives "aab".
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace orvax::test
