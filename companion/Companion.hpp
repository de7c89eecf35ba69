#pragma once
// `orvax companion`: samples this machine and keeps snapshot.json in the container up to date.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace host {
struct Command;
}

namespace orvax {

struct CompanionOptions {
    double interval = 1;  // seconds between documents, 0.1 to 3600
    bool once = false;    // sample twice, one interval apart, write one document and stop
    std::optional<std::filesystem::path> container;  // else the usual container resolution
    std::filesystem::path sysroot = "/";              // where proc/ and sys/ are read

    // Another machine instead of this one: a node_exporter's page, or a Prometheus server and the
    // instance whose node_exporter metrics it keeps.
    std::optional<std::string> nodeExporter;
    std::optional<std::string> prometheus, instance;
    // The machine's name: the document goes into this subdirectory of the container, and the
    // record's chip reads "NAME · model". Remote machines default to their host (or instance).
    std::optional<std::string> name;
    // Credentials for the remote side, each file read once at start.
    std::optional<std::filesystem::path> basicAuthFile, bearerTokenFile;
};

// A machine name made from a host or instance ("build-box:9100" gives "build-box"): the port
// dropped, characters that cannot be in a file name replaced with '_', at most 64 bytes.
std::string machineNameFrom(std::string_view hostOrInstance);

// Runs until SIGTERM or SIGINT (or after one document with `once`). Creates the container with
// mode 0700 when missing, holds its lock, seeds the histories from a recent document, then
// writes a document every interval. Failures to read a remote machine or to write are reported
// on `err` (each new reason once) and retried at the next interval; meanwhile the document is
// left as it was, so it ages into offline. Returns 0 on a clean stop, 2 for bad options, no
// container or a lock held by another companion, 1 when the container cannot be made or locked
// or a `once` document could not be written.
int runCompanion(const CompanionOptions& options, std::ostream& err);

// The command-line face of runCompanion.
host::Command companionCommand();

}  // namespace orvax
