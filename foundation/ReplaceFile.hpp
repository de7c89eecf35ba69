#pragma once
// Replacing a file so that a reader never sees part of it.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace foundation {

// Writes `bytes` to a temporary file beside `file` (named "." + its name + "." + six random
// characters, hidden from listings), makes it readable by all who may enter the directory (0644),
// and renames it over `file`. On any failure the temporary file is removed and the reason
// returned ("cannot write FILE: No space left on device"). No fsync: the files this replaces are
// rewritten again soon and usually live in memory.
std::expected<void, std::string> replaceFile(const std::filesystem::path& file, std::string_view bytes);

// Writes all of `bytes` to `fd`, again after an interruption; 0, or the errno of the failure
// (ENOSPC for a write that wrote nothing).
int writeAll(int fd, std::string_view bytes);

}  // namespace foundation
