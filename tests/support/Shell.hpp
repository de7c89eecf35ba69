#pragma once
// Running programs from tests through the shell.
#include <string>

namespace orvax::test {

// `text` as one shell word, in single quotes.
std::string shellQuoted(const std::string& text);
// What a shell command prints on standard output.
std::string commandOutput(const std::string& command);

}  // namespace orvax::test
