// The command-line host: the program's commands, `--help` and `--version`.
#include <exception>
#include <iostream>
#include <ostream>

#include "host/Bundle.hpp"
#include "host/Watch.hpp"

namespace host {

namespace {

// Command names are padded to the longest one, e.g. with "tree" and "gallery" the name column is 7
// wide, so the summaries line up.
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

// This order is both the order listed in help and the order searched by name.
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
    // Bundle commands come after the built-in ones. find returns the first match, so a bundle
    // command reusing a built-in name is never reached.
    commands.insert(commands.end(), bundle.commands.begin(), bundle.commands.end());
    const std::string& p = bundle.programName;
    const auto find = [&](const std::string& name) -> const Command* {
        for (const Command& c : commands)
            if (c.name == name) return &c;
        return nullptr;
    };
    try {
        if (args.size() < 2) {
            // Without a command, help goes to the error stream and the exit is a usage error.
            printMainHelp(err, bundle, commands);
            return exitUsage;
        }
        const std::string& first = args[1];
        // A bare "help" prints the main help. "help COMMAND" is handled below.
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
            // args[2] exists here because a two-argument "help" already returned above.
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
        // The command receives only the arguments after its name.
        return runCommand(*c, std::vector<std::string>(args.begin() + 2, args.end()), bundle, out, err);
    } catch (const std::exception& e) {
        // Any exception escaping a command is reported with the program name and ends with a plain
        // failure, not a usage error.
        err << p << ": " << e.what() << '\n';
        return exitFailure;
    }
}

int run(int argc, char** argv, const WidgetBundle& bundle) {
    // Runs before any output is written. The exit status then passes through finishOutput before
    // being returned.
    guardStandardDescriptors();
    std::vector<std::string> args(argv, argv + argc);
    return finishOutput(run(args, bundle, std::cout, std::cerr), bundle.programName);
}

}  // namespace host
