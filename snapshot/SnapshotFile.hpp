#pragma once
// Whole-file reads of a snapshot document, bounded by maxDocumentBytes.
#include <expected>
#include <filesystem>
#include <string>

namespace orvax {

// Which kinds of file a read takes besides refusing directories.
enum class FileKinds {
    // Regular files only. Anything else (a FIFO, a device, a socket, or a symlink to one) fails at
    // once without blocking: what was opened is checked, not the path, so a file swapped for a
    // FIFO by rename cannot make a reader wait. For documents nobody named, such as the
    // container's snapshot.json.
    regularOnly,
    // Also FIFOs, pipes and devices, read to their end as `cat` would, waiting for a writer. For
    // a file that a user names on the command line.
    streamsToo,
};

// Reads the whole file. Fails with a readable reason when the file cannot be opened or read, is a
// directory, is not of the kinds asked for ("cannot read F: not a regular file (a FIFO)"), or
// holds more than maxDocumentBytes ("file too large (N bytes; the limit is 16 MiB)"). Never reads
// more than maxDocumentBytes + 1 bytes, so an endless device or a growing file ends in that error
// instead of exhausting memory.
std::expected<std::string, std::string> readDocument(const std::filesystem::path& path,
                                                     FileKinds kinds = FileKinds::regularOnly);

}  // namespace orvax
