// The widget's own commands: validate a document, write the sample.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "snapshot/Snapshot.hpp"
#include "snapshot/SnapshotFile.hpp"
#include "widget/OrvaxWidget.hpp"

namespace orvax {

namespace {

// Standard input, capped like a file. A directory or a closed descriptor is unreadable, not an
// empty document.
std::expected<std::string, std::string> readStandardInput() {
    // Reads in 64 KiB chunks until a read returns zero, so an empty standard input gives an empty
    // string, which decodeSnapshot then judges like any other text.
    std::string bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n == 0) return bytes;
        if (n < 0) {
            // A read interrupted by a signal is retried, not reported as an error.
            if (errno == EINTR) continue;
            return std::unexpected(std::string("read error: ") + std::strerror(errno));
        }
        // The cap is checked before appending, so the bytes held never exceed maxDocumentBytes,
        // even for a stream with no end.
        if (bytes.size() + static_cast<std::size_t>(n) > maxDocumentBytes) return std::unexpected("larger than 16 MiB");
        bytes.append(buf, static_cast<std::size_t>(n));
    }
}

// front() relies on validateCommand's minOperands and maxOperands of one, which make the first
// positional the only FILE.
int runValidate(host::Invocation& inv) {
    const std::string& file = inv.positionals.front();
    // A file named by the user may be a FIFO or a device, read like `cat` would.
    const auto bytes = file == "-" ? readStandardInput() : readDocument(file, FileKinds::streamsToo);
    if (!bytes) {
        // The reader's reasons usually name the file already.
        const std::string& why = bytes.error();
        const std::string name = file == "-" ? "standard input" : file;
        // Prefixes the name only when the reason lacks it: for file "a.json" and reason
        // "permission denied" this gives "a.json: permission denied", while a reason already
        // containing "a.json" passes through unchanged.
        return inv.unreadable(why.find(name) != std::string::npos ? why : name + ": " + why);
    }
    const auto snapshot = decodeSnapshot(*bytes);
    if (!snapshot) {
        // Decoding failures exit 1 rather than 2, keeping a bad document apart from an unreadable
        // file.
        inv.err << snapshot.error().message() << '\n';
        return host::exitFailure;
    }
    inv.out << "valid\n";
    return host::exitOK;
}

// Encodes Snapshot::preview() as it stands; an encoding error goes through inv.failure, and the
// trailing newline ends the JSON text.
int runSample(host::Invocation& inv) {
    const auto text = encodeSnapshot(Snapshot::preview());
    if (!text) return inv.failure(text.error());
    inv.out << *text << '\n';
    return host::exitOK;
}

}  // namespace

host::Command validateCommand() {
    return {
        .name = "validate",
        .operands = "FILE",
        .summary = "Check that FILE is a complete snapshot document, as the widget decodes it.",
        .description =
            "Decodes FILE ('-' for standard input) strictly: every member required at every level, no\n"
            "null, kinds and integer ranges checked, unknown members ignored. Files larger than 16 MiB\n"
            "are not read.\n"
            "\n"
            "Prints 'valid' and exits 0 when the document decodes. Otherwise exits 1 and prints the first\n"
            "failing member on stderr as 'path: reason' (e.g. 'battery.full: missing'), or just the reason\n"
            "when the text is not a JSON object. Exits 2 when FILE cannot be read or is too large.",
        .minOperands = 1,
        .maxOperands = 1,
        .run = runValidate,
    };
}

// Declares no operand bounds, leaving those to host::Command's defaults.
host::Command sampleCommand() {
    return {
        .name = "sample",
        .summary = "Write the built-in sample snapshot as JSON, in the companion's format.",
        .description =
            "The record the widget shows, marked offline, when there is no usable snapshot.json. The\n"
            "output is a complete document: 'orvax sample > snapshot.json' gives a file that validates.",
        .run = runSample,
    };
}

}  // namespace orvax
