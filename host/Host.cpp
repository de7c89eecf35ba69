#include "host/Bundle.hpp"
#include "host/Watch.hpp"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <exception>
#include <iostream>
#include <ostream>

namespace host {

std::optional<std::string> Invocation::value(const std::string& option) const {
    const auto it = options.find(option);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

int Invocation::usageError(const std::string& message) const {
    err << bundle.programName << ' ' << command << ": " << message << '\n'
        << "Try '" << bundle.programName << ' ' << command << " --help'.\n";
    return exitUsage;
}

int Invocation::failure(const std::string& message) const {
    err << bundle.programName << ' ' << command << ": " << message << '\n';
    return exitFailure;
}

int Invocation::unreadable(const std::string& message) const {
    err << bundle.programName << ' ' << command << ": " << message << '\n';
    return exitUsage;
}

namespace {

const Option helpOption{"help", "", "Show this help."};

// Every row a command takes, in the order `--help` lists them: its own, the shared ones, then
// --container and --help.
struct Row {
    Option option;
    std::optional<SharedOption> shared;
};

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

std::vector<Option> optionsOf(const Command& c) {
    std::vector<Option> all;
    for (const Row& r : rowsOf(c)) all.push_back(r.option);
    return all;
}

namespace {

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

void printCommandHelp(std::ostream& out, const WidgetBundle& bundle, const Command& c) {
    out << "Usage: " << bundle.programName << ' ' << c.name << " [OPTIONS]";
    if (!c.operands.empty()) out << ' ' << c.operands;
    out << "\n\n" << c.summary << '\n';
    if (!c.description.empty()) out << '\n' << c.description << '\n';
    out << "\nOptions:\n";
    printOptions(out, rowsOf(c));
}

void printMainHelp(std::ostream& out, const WidgetBundle& bundle, const std::vector<Command>& commands) {
    const std::string& p = bundle.programName;
    out << "Usage: " << p << " COMMAND [OPTIONS] [ARGS]\n";
    if (!bundle.configuration.displayName.empty())
        out << '\n' << bundle.configuration.displayName << ": " << bundle.configuration.description << '\n';
    out << "\nCommands:\n";
    std::size_t width = 0;
    for (const Command& c : commands) width = std::max(width, c.name.size());
    for (const Command& c : commands) {
        std::string name = c.name;
        name.resize(width, ' ');
        out << "  " << name << "  " << c.summary << '\n';
    }
    out << "\nOptions:\n"
           "  --help     Show this help; '"
        << p << " COMMAND --help' shows a command's.\n"
                "  --version  Print the version.\n"
                "\nThe application-group container is --container DIR if given, else $ORVAX_CONTAINER if set\n"
                "and not empty, else $XDG_RUNTIME_DIR/orvax; with none of them there is no container.\n"
                "\nExit status: 0 success; 1 failure (e.g. an invalid document); 2 usage error, unreadable\n"
                "input, or output that cannot be written.\n";
}

}  // namespace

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
            app.add_flag_callback("--" + o.name, [&flags, i] { flags[i] = true; })->disable_flag_override();
        } else {
            app.add_option("--" + o.name, values[i])
                ->type_name(o.valueName)
                ->expected(1)
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                ->allow_extra_args(false);
        }
    }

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
        const std::string name = what.substr(0, what.find_first_of(": "));
        const Option* o = rowNamed(name);
        if (o && o->valueName.empty()) return std::unexpected(ParseOutcome::usage("option '--" + o->name + "' takes no value"));
        if (o) return std::unexpected(ParseOutcome::usage("option '--" + o->name + "' needs " + o->valueName));
        return std::unexpected(ParseOutcome::usage(what));
    } catch (const CLI::ParseError& e) {
        return std::unexpected(ParseOutcome::usage(e.what()));
    }

    // What no option took, in order: operands, unknown options, and "--" before operands only.
    ParsedArguments parsed;
    bool onlyOperands = false;
    for (const std::string& extra : app.remaining()) {
        if (!onlyOperands && extra == "--") {
            onlyOperands = true;
            continue;
        }
        if (!onlyOperands && extra == "-h") return std::unexpected(ParseOutcome::help());
        if (!onlyOperands && extra.starts_with("-") && extra != "-")
            return std::unexpected(ParseOutcome::usage("unknown option '" + extra.substr(0, extra.find('=')) + "'"));
        parsed.operands.push_back(extra);
    }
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
            if (flags[i]) {
                if (auto ok = applyOption(*r.shared, "", parsed.request); !ok) return std::unexpected(ParseOutcome::usage(ok.error()));
            }
            // A repeatable option keeps every value; the others keep the last, as people expect.
            const auto first = r.option.repeatable || values[i].empty() ? values[i].begin() : values[i].end() - 1;
            for (auto v = first; v != values[i].end(); ++v)
                if (auto ok = applyOption(*r.shared, *v, parsed.request); !ok) return std::unexpected(ParseOutcome::usage(ok.error()));
        } else {
            parsed.options[r.option.name] = flags[i] ? std::string() : values[i].back();
        }
    }
    if (auto ok = checkRequest(parsed.request); !ok) return std::unexpected(ParseOutcome::usage(ok.error()));
    if (parsed.operands.size() < c.minOperands)
        return std::unexpected(ParseOutcome::usage(c.operands.empty() ? "missing operand" : "missing " + c.operands));
    if (parsed.operands.size() > c.maxOperands)
        return std::unexpected(ParseOutcome::usage("unexpected operand '" + parsed.operands[c.maxOperands] + "'"));
    return parsed;
}

namespace {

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
    inv.platform = inv.request.platform();
    if (!c.run) return inv.failure("not available");
    return c.run(inv);
}

// A closed standard descriptor would be taken by the next file opened (an output image, say) and
// printed into. Hold each with /dev/null opened the other way round, so that using it still fails.
void guardStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace

std::vector<Command> hostCommands() {
    std::vector<Command> commands;
    commands.push_back(timelineCommand());
    commands.push_back(renderCommand());
    commands.push_back(treeCommand());
    commands.push_back(watchCommand());
    commands.push_back(galleryCommand());
    return commands;
}

int run(const std::vector<std::string>& args, const WidgetBundle& bundle, std::ostream& out, std::ostream& err) {
    std::vector<Command> commands = hostCommands();
    commands.insert(commands.end(), bundle.commands.begin(), bundle.commands.end());
    const std::string& p = bundle.programName;
    const auto find = [&](const std::string& name) -> const Command* {
        for (const Command& c : commands)
            if (c.name == name) return &c;
        return nullptr;
    };
    try {
        if (args.size() < 2) {
            printMainHelp(err, bundle, commands);
            return exitUsage;
        }
        const std::string& first = args[1];
        if (first == "--help" || first == "-h" || (first == "help" && args.size() == 2)) {
            printMainHelp(out, bundle, commands);
            return exitOK;
        }
        // Build-time generators of the installed documentation, from the same tables.
        if (first == "--bash-completion" || first == "--man-page") {
            out << (first == "--man-page" ? manPage(bundle, commands) : bashCompletion(bundle, commands));
            return exitOK;
        }
        if (first == "--version") {
            out << p << ' ' << bundle.version << '\n';
            return exitOK;
        }
        if (first == "help") {
            const Command* c = find(args[2]);
            if (args.size() > 3) {
                err << p << ": help takes one command name\nTry '" << p << " --help'.\n";
                return exitUsage;
            }
            if (!c) {
                err << p << ": unknown command '" << args[2] << "'\nTry '" << p << " --help'.\n";
                return exitUsage;
            }
            printCommandHelp(out, bundle, *c);
            return exitOK;
        }
        const Command* c = find(first);
        if (!c) {
            err << p << ": unknown " << (first.starts_with("-") ? "option" : "command") << " '" << first
                << "'\nTry '" << p << " --help'.\n";
            return exitUsage;
        }
        return runCommand(*c, std::vector<std::string>(args.begin() + 2, args.end()), bundle, out, err);
    } catch (const std::exception& e) {
        err << p << ": " << e.what() << '\n';
        return exitFailure;
    }
}

int run(int argc, char** argv, const WidgetBundle& bundle) {
    guardStandardDescriptors();
    std::vector<std::string> args(argv, argv + argc);
    int code = run(args, bundle, std::cout, std::cerr);
    // Output that never arrived (a full disk, a closed descriptor) is a failure, not silence.
    errno = 0;
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int why = errno;
        std::cerr << bundle.programName << ": cannot write standard output"
                  << (why ? std::string(": ") + std::strerror(why) : std::string()) << '\n';
        code = exitUsage;
    }
    return code;
}

}  // namespace host
