#pragma once
// A fixture machine copied into a scratch root: its first reading, then its second laid over it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "companion/Sampler.hpp"

namespace orvax::companion::testing {

inline std::filesystem::path fixture(const std::string& machine) {
    return std::filesystem::path(ORVAX_COMPANION_FIXTURES) / machine;
}

class MachineTree {
public:
    explicit MachineTree(std::string machine) : machine_(std::move(machine)) {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvax-companion-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
        overlay("first");
    }
    ~MachineTree() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    MachineTree(const MachineTree&) = delete;
    MachineTree& operator=(const MachineTree&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    // Lays the fixture's `part` over the tree; paths listed in its `.removed` disappear.
    void overlay(const std::string& part) const {
        namespace fs = std::filesystem;
        const fs::path from = fixture(machine_) / part;
        for (const auto& e : fs::recursive_directory_iterator(from)) {
            const fs::path to = dir_ / e.path().lexically_relative(from);
            if (e.is_symlink()) {
                fs::remove(to);
                fs::copy_symlink(e.path(), to);
            } else if (e.is_directory()) {
                fs::create_directories(to);
            } else {
                fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing);
            }
        }
        std::ifstream removed(from / ".removed");
        for (std::string line; std::getline(removed, line);)
            if (!line.empty()) fs::remove_all(dir_ / line);
    }

    // A sampler on the tree with a clock the test moves and no D-Bus.
    SamplerOptions options(double* monotonic) const {
        return {.root = {.dir = dir_,
                         .monotonic = [monotonic] { return *monotonic; },
                         .wall = [monotonic] { return foundation::Date{800000000 + *monotonic}; },
                         .diskSpace = [] { return DiskSpace{.totalBytes = 494e9, .availableBytes = 24e9}; }},
                .interval = 2,
                .useBus = false};
    }

private:
    std::string machine_;
    std::filesystem::path dir_;
};

}  // namespace orvax::companion::testing
