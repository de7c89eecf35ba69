// Parsing a command's arguments against its option table, and running one command: what every
// entry point shares, without the commands that draw.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <ostream>

#include "host/Bundle.hpp"

namespace host {


// Empty when the option was not given. A given flag is stored as an empty string, so a flag's
// value is "" and `has` is the way to test for it.
std::optional<std::string> Invocation::value(const std::string& option) const {
    const auto it = options.find(option);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

// Two lines on err: the message after "PROGRAM COMMAND: ", then a pointer to the command's --help.
// Exit 2.
int Invocation::usageError(const std::string& message) const {
    err << bundle.programName << ' ' << command << ": " << message << '\n'
        << "Try '" << bundle.programName << ' ' << command << " --help'.\n";
    return exitUsage;
}

// Same prefix as usageError but with no --help pointer. Exit 1.
int Invocation::failure(const std::string& message) const {
    err << bundle.programName << ' ' << command << ": " << message << '\n';
    return exitFailure;
}

// Same one-line message as failure, but exit 2, which the exit codes reserve for inputs that
// cannot be read.
int Invocation::unreadable(const std::string& message) const {
    err << bundle.programName << ' ' << command << ": " << message << '\n';
    return exitUsage;
}

namespace {

// An empty valueName makes it a flag. parseArguments recognizes it by name, skips it when applying
// options, and lets it end parsing as a call for help.
const Option helpOption{"help", "", "Show this help."};

// Every row a command takes, in the order `--help` lists them: its own, the shared ones, then
// --container and --help.
struct Row {
    Option option;
    // The shared option this row applies to the request. Empty for the command's own options and
    // for --help, whose values go to ParsedArguments::options or end parsing.
    std::optional<SharedOption> shared;
};

// --container is filtered out of c.shared and appended after it, so it appears once and second to
// last even when a command lists it. For example, shared {container, X} gives: own rows, X,
// container, help.
std::vector<Row> rowsOf(const Command& c) {
    std::vector<Row> rows;
    for (const Option& o : c.options) rows.push_back({o, std::nullopt});
    for (SharedOption s : c.shared)
        if (s != SharedOption::container) rows.push_back({optionOf(s), s});
    rows.push_back({optionOf(SharedOption::container), SharedOption::container});
    rows.push_back({helpOption, std::nullopt});
    return rows;
}

}  // namespace

// The same rows and order as --help, without the shared tag, so completion and the manual page
// list what the parser accepts.
std::vector<Option> optionsOf(const Command& c) {
    std::vector<Option> all;
    for (const Row& r : rowsOf(c)) all.push_back(r.option);
    return all;
}

namespace {

// The width is the longest "name VALUE" without its "--". Each left column is padded to width + 2
// to allow for the dashes. With "container DIR" (13) and "help" (4), both columns become 15
// characters and the help texts line up.
void printOptions(std::ostream& out, const std::vector<Row>& rows) {
    std::size_t width = 0;
    for (const Row& r : rows)
        width = std::max(width, r.option.name.size() + (r.option.valueName.empty() ? 0 : r.option.valueName.size() + 1));
    for (const Row& r : rows) {
        const Option& o = r.option;
        std::string left = "--" + o.name + (o.valueName.empty() ? "" : " " + o.valueName);
        left.resize(width + 2, ' ');
        out << "  " << left << "  " << o.help << '\n';
    }
}

}  // namespace

void printCommandHelp(std::ostream& out, const WidgetBundle& bundle, const Command& c) {
    out << "Usage: " << bundle.programName << ' ' << c.name << " [OPTIONS]";
    if (!c.operands.empty()) out << ' ' << c.operands;
    out << "\n\n" << c.summary << '\n';
    if (!c.description.empty()) out << '\n' << c.description << '\n';
    out << "\nOptions:\n";
    printOptions(out, rowsOf(c));
}

// Each row becomes one CLI11 option: flags set flags[i], and value options collect every
// occurrence in values[i]. Repetition, operands and unknown options are judged afterwards, so
// every message uses the option table's words.
std::expected<ParsedArguments, ParseOutcome> parseArguments(const Command& c, const std::vector<std::string>& args) {
    const std::vector<Row> rows = rowsOf(c);
    CLI::App app;
    app.set_help_flag();  // --help is one of the rows, so that it reads as the others
    app.allow_extras();   // unknown options and surplus operands are reported in our words below
    std::vector<std::vector<std::string>> values(rows.size());
    std::vector<bool> flags(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Option& o = rows[i].option;
        if (o.valueName.empty()) {
            // disable_flag_override makes "--flag=x" an ArgumentMismatch, which the catch below
            // reports as "takes no value".
            app.add_flag_callback("--" + o.name, [&flags, i] { flags[i] = true; })->disable_flag_override();
        } else {
            // Each occurrence takes exactly one value and all occurrences are kept, so the rule
            // for repeats is decided below rather than by CLI11.
            app.add_option("--" + o.name, values[i])
                ->type_name(o.valueName)
                ->expected(1)
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                ->allow_extra_args(false);
        }
    }

    // Matches both "--name" and the bare name, because CLI11's messages use either form. The
    // pointer points into `rows`, which outlives every use.
    const auto rowNamed = [&](std::string_view name) -> const Option* {
        for (const Row& r : rows)
            if ("--" + r.option.name == name || r.option.name == name) return &r.option;
        return nullptr;
    };
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        // "--times: 1 required N missing" or "loud was given a disallowed flag override".
        const std::string what = e.what();
        // Text up to the first colon or space: "--times: 1 required…" gives "--times", and "loud
        // was given…" gives "loud".
        const std::string name = what.substr(0, what.find_first_of(": "));
        const Option* o = rowNamed(name);
        // A flag here means it was given a value; a value option here means its value was missing.
        if (o && o->valueName.empty()) return std::unexpected(ParseOutcome::usage("option '--" + o->name + "' takes no value"));
        if (o) return std::unexpected(ParseOutcome::usage("option '--" + o->name + "' needs " + o->valueName));
        return std::unexpected(ParseOutcome::usage(what));
    } catch (const CLI::ParseError& e) {
        // Any other CLI11 error is passed on in its own words.
        return std::unexpected(ParseOutcome::usage(e.what()));
    }

    // What no option took, in order: operands, unknown options, and "--" before operands only.
    ParsedArguments parsed;
    // After the first "--", every word is an operand, including words that start with "-" and
    // further "--".
    bool onlyOperands = false;
    for (const std::string& extra : app.remaining()) {
        if (!onlyOperands && extra == "--") {
            onlyOperands = true;
            continue;
        }
        // "-h" is not a row, so it arrives among the extras and still means help, unless it comes
        // after "--".
        if (!onlyOperands && extra == "-h") return std::unexpected(ParseOutcome::help());
        // A lone "-" is an operand. The name is reported without its "=value", so "--size=3" reads
        // as unknown option '--size'. Because this loop runs first, an unknown option is reported
        // even when --help is also given.
        if (!onlyOperands && extra.starts_with("-") && extra != "-")
            return std::unexpected(ParseOutcome::usage("unknown option '" + extra.substr(0, extra.find('=')) + "'"));
        parsed.operands.push_back(extra);
    }
    // Help is checked before any option is applied, so --help wins over bad values, a bad request
    // and wrong operand counts.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (r.option.name == helpOption.name && flags[i]) return std::unexpected(ParseOutcome::help());
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (r.option.name == helpOption.name) continue;
        const bool given = flags[i] || !values[i].empty();
        if (!given) continue;
        if (r.shared) {
            // A shared flag is applied with an empty value.
            if (flags[i]) {
                if (auto ok = applyOption(*r.shared, "", parsed.request); !ok) return std::unexpected(ParseOutcome::usage(ok.error()));
            }
            // A repeatable option keeps every value; the others keep the last, as people expect.
            const auto first = r.option.repeatable || values[i].empty() ? values[i].begin() : values[i].end() - 1;
            // With "--x 1 --x 2", a repeatable option applies "1" then "2"; any other applies only
            // "2". The first failing value ends parsing.
            for (auto v = first; v != values[i].end(); ++v)
                if (auto ok = applyOption(*r.shared, *v, parsed.request); !ok) return std::unexpected(ParseOutcome::usage(ok.error()));
        } else {
            // A value row that got here has at least one value, so back() is the last one given.
            parsed.options[r.option.name] = flags[i] ? std::string() : values[i].back();
        }
    }
    // The request is checked as a whole only after every shared option has been applied.
    if (auto ok = checkRequest(parsed.request); !ok) return std::unexpected(ParseOutcome::usage(ok.error()));
    if (parsed.operands.size() < c.minOperands)
        return std::unexpected(ParseOutcome::usage(c.operands.empty() ? "missing operand" : "missing " + c.operands));
    // The surplus is named by index maxOperands. With maxOperands 1 and operands "a b", the
    // message is unexpected operand 'b'.
    if (parsed.operands.size() > c.maxOperands)
        return std::unexpected(ParseOutcome::usage("unexpected operand '" + parsed.operands[c.maxOperands] + "'"));
    return parsed;
}

// Help goes to out with exit 0; usage errors go to err with exit 2. Otherwise the command's own
// code is returned.
int runCommand(const Command& c, const std::vector<std::string>& args, const WidgetBundle& bundle,
               std::ostream& out, std::ostream& err) {
    Invocation inv{.bundle = bundle, .command = c.name, .out = out, .err = err};
    auto parsed = parseArguments(c, args);
    if (!parsed) {
        if (parsed.error().isHelp) {
            printCommandHelp(out, bundle, c);
            return exitOK;
        }
        return inv.usageError(parsed.error().message);
    }
    inv.positionals = std::move(parsed->operands);
    inv.options = std::move(parsed->options);
    inv.request = std::move(parsed->request);
    // Derived only after the request has been moved in, so the platform reflects every shared
    // option.
    inv.platform = inv.request.platform();
    if (!c.run) return inv.failure("not available");
    return c.run(inv);
}

// A closed standard descriptor would be taken by the next file opened (an output image, say) and
// printed into. Hold each with /dev/null opened the other way round, so that using it still fails.
void guardStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        // F_GETFD fails with EBADF only for a closed descriptor; open ones are left alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open takes the lowest free descriptor, and the loop fills 0 to 2 in order, so `opened`
        // is normally fd itself. The dup2 covers the other case.
        const int opened = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// errno is cleared first so that a stale value is not reported. The checks cover the C++ stream
// state, the stdio flush and stdout's error flag. A failure overrides `code` with 2.
int finishOutput(int code, const std::string& programName) {
    // Output that never arrived (a full disk, a closed descriptor) is a failure, not silence.
    errno = 0;
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int why = errno;
        std::cerr << programName << ": cannot write standard output"
                  << (why ? std::string(": ") + std::strerror(why) : std::string()) << '\n';
        return exitUsage;
    }
    return code;
}

int runCommandMain(const Command& c, const WidgetBundle& bundle, int argc, char** argv) {
    guardStandardDescriptors();
    // Drops argv[0] when present; argc 0 gives no arguments.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    int code;
    try {
        code = runCommand(c, args, bundle, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << bundle.programName << ": " << e.what() << '\n';
        code = exitFailure;
    }
    return finishOutput(code, bundle.programName);
}

}  // namespace host
