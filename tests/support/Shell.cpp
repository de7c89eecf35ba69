/*
 * Gives tests a way to build shell command lines and read what a command prints. shellQuoted makes
 * any string one word; commandOutput runs the command and reads its standard output.
 */
#include "tests/support/Shell.hpp"

#include <cstdio>

namespace orvax::test {

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // A quote cannot appear inside single quotes, so each one closes the quote, adds an
        // escaped quote and reopens: it's becomes 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    out += '\'';
    return out;
}

std::string commandOutput(const std::string& command) {
    std::string out;
    // If the pipe cannot be opened, the result is an empty string, just as for a command that
    // prints nothing; standard error is not captured.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        while (const std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

}  // namespace orvax::test
