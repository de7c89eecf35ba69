#pragma once
// `orvax companion`: samples this machine and keeps snapshot.json in the container up to date.
#include <filesystem>
#include <iosfwd>
#include <optional>

namespace host {
struct Command;
}

namespace orvax {

struct CompanionOptions {
    double interval = 1;  // seconds between documents, 0.1 to 3600
    bool once = false;    // sample twice, one interval apart, write one document and stop
    std::optional<std::filesystem::path> container;  // else the usual container resolution
    std::filesystem::path sysroot = "/";              // where proc/ and sys/ are read
};

// Runs until SIGTERM or SIGINT (or after one document with `once`). Creates the container with
// mode 0700 when missing, holds its lock, seeds the histories from a recent document, then
// writes a document every interval. Failures to write are reported on `err` (each new reason
// once) and retried at the next interval. Returns 0 on a clean stop, 2 for bad options, no
// container or a lock held by another companion, 1 when the container cannot be made or locked
// or a `once` document could not be written.
int runCompanion(const CompanionOptions& options, std::ostream& err);

// The command-line face of runCompanion.
host::Command companionCommand();

}  // namespace orvax
