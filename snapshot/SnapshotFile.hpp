#pragma once
// Whole-file reads of a snapshot document, bounded by maxDocumentBytes.
#include <expected>
#include <filesystem>
#include <string>

namespace orvax {

// Reads the whole file. Fails with a readable reason when the file cannot be opened or read, is a
// directory, or holds more than maxDocumentBytes ("file too large (N bytes; the limit is 16 MiB)").
// Never reads more than maxDocumentBytes + 1 bytes, so an endless device or a growing file ends
// in that error instead of exhausting memory.
std::expected<std::string, std::string> readDocument(const std::filesystem::path& path);

}  // namespace orvax
