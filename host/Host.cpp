#include "host/Bundle.hpp"

#include <algorithm>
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

const Option containerOption{"container", "DIR",
                             "Use DIR as the application-group container (overrides $ORVAX_CONTAINER "
                             "and $XDG_RUNTIME_DIR/orvax)."};
const Option helpOption{"help", "", "Show this help."};

std::vector<Option> allOptions(const Command& c) {
    std::vector<Option> all = c.options;
    all.push_back(containerOption);
    all.push_back(helpOption);
    return all;
}

void printOptions(std::ostream& out, const std::vector<Option>& options) {
    std::size_t width = 0;
    for (const Option& o : options)
        width = std::max(width, o.name.size() + (o.valueName.empty() ? 0 : o.valueName.size() + 1));
    for (const Option& o : options) {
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
    printOptions(out, allOptions(c));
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
                "\nExit status: 0 success; 1 failure (e.g. an invalid document); 2 usage error or\n"
                "unreadable input.\n";
}

int runCommand(const Command& c, const std::vector<std::string>& args, const WidgetBundle& bundle,
               std::ostream& out, std::ostream& err) {
    Invocation inv{.bundle = bundle, .command = c.name, .out = out, .err = err};
    const std::vector<Option> options = allOptions(c);
    bool onlyOperands = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyOperands || a == "-" || !a.starts_with("-")) {
            inv.positionals.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyOperands = true;
            continue;
        }
        if (a == "-h") {
            printCommandHelp(out, bundle, c);
            return exitOK;
        }
        if (!a.starts_with("--")) return inv.usageError("unknown option '" + a + "'");
        std::string name = a.substr(2);
        std::optional<std::string> inlineValue;
        if (const auto eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        const auto option = std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.name == name; });
        if (option == options.end()) return inv.usageError("unknown option '--" + name + "'");
        if (option->name == "help") {
            printCommandHelp(out, bundle, c);
            return exitOK;
        }
        if (option->valueName.empty()) {
            if (inlineValue) return inv.usageError("option '--" + name + "' takes no value");
            inv.options[name] = "";
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) return inv.usageError("option '--" + name + "' needs " + option->valueName);
            inlineValue = args[++i];
        }
        inv.options[name] = *inlineValue;
    }
    if (const auto dir = inv.value("container")) {
        if (dir->empty()) return inv.usageError("--container needs a directory");
        inv.platform.appGroup.containerOverride = std::filesystem::path(*dir);
    }
    if (inv.positionals.size() < c.minOperands)
        return inv.usageError(c.operands.empty() ? "missing operand" : "missing " + c.operands);
    if (inv.positionals.size() > c.maxOperands) return inv.usageError("unexpected operand '" + inv.positionals[c.maxOperands] + "'");
    if (!c.run) return inv.failure("not available");
    return c.run(inv);
}

}  // namespace

std::vector<Command> hostCommands() {
    std::vector<Command> commands;
    commands.push_back(timelineCommand());
    commands.push_back(renderCommand());
    commands.push_back(treeCommand());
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
    std::vector<std::string> args(argv, argv + argc);
    const int code = run(args, bundle, std::cout, std::cerr);
    std::cout.flush();
    return code;
}

std::optional<foundation::Date> parseTime(const std::string& text) {
    foundation::Date d;
    if (!foundation::parseDate(text, d)) return std::nullopt;
    // Only times that can be written back as ISO-8601 (years 0000 to 9999).
    if (!(std::fabs(d.unixTime()) <= 253402300799.0)) return std::nullopt;
    return d;
}

}  // namespace host
