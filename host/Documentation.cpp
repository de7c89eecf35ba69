// The installed documentation, made from the command tables so it cannot drift from `--help`:
// bash completion and the manual page.
#include <sstream>

#include "host/Bundle.hpp"

namespace host {

namespace {

// What a value of this kind completes to; empty for free text.
std::string valueCompletion(const std::string& valueName) {
    // "F" completes family names. A name starting with "system" is also offered with that prefix
    // dropped and its first letter lowered, so a name such as "systemSmall" offers "small
    // systemSmall".
    if (valueName == "F") {
        std::string words;
        for (WidgetFamily f : allWidgetFamilies) {
            const std::string full(familyName(f));
            if (full.starts_with("system")) {
                std::string shortName = full.substr(6);
                shortName[0] = static_cast<char>(shortName[0] - 'A' + 'a');
                words += shortName + ' ';
            }
            words += full + ' ';
        }
        // Drops the trailing space after the last word.
        words.pop_back();
        return "COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\"))";
    }
    if (valueName == "FMT") return "COMPREPLY=($(compgen -W 'png svg pdf' -- \"$cur\"))";
    if (valueName == "DIR") return "COMPREPLY=($(compgen -d -- \"$cur\"))";
    // Other value names, such as free numbers or text, complete to nothing.
    if (valueName == "FILE") return "COMPREPLY=($(compgen -f -- \"$cur\"))";
    return "COMPREPLY=()";
}

// Text for roff: backslashes escaped, no line read as a request, dashes as minus signs.
std::string roff(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        // A line starting with '.' or '\'' would be read as a roff request; the zero-width "\&"
        // keeps it as text.
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        // "\e" prints a literal backslash, and "\-" makes option dashes minus signs rather than
        // hyphens.
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
        // True at the start of the text and after each newline.
        lineStart = c == '\n';
    }
    return out;
}

// A paragraph written with hard line breaks for the terminal, as one flowing roff paragraph.
std::string flowing(const std::string& text) {
    std::string out;
    // Newlines become spaces before escaping, so only the first character can be at a line start.
    for (char c : text) out += c == '\n' ? ' ' : c;
    return roff(out);
}

}  // namespace

// At the first word it offers the command names, help, --help and --version. Later words dispatch
// on the command name in COMP_WORDS[1]: after a value-taking option, that value's completion; for
// a word starting with "-", the command's options; otherwise files, and only for commands that
// take operands.
std::string bashCompletion(const WidgetBundle& bundle, const std::vector<Command>& commands) {
    const std::string& p = bundle.programName;
    std::ostringstream s;
    s << "# bash completion for " << p << "; made by '" << p << " --bash-completion'.\n"
      << "_" << p << "() {\n"
      << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      << "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
      << "        COMPREPLY=($(compgen -W '";
    for (const Command& c : commands) s << c.name << ' ';
    s << "help --help --version' -- \"$cur\"))\n"
      << "        return\n"
      << "    fi\n"
      << "    case \"${COMP_WORDS[1]}\" in\n";
    for (const Command& c : commands) {
        const std::vector<Option> options = optionsOf(c);
        s << "    " << c.name << ")\n        case \"$prev\" in\n";
        // Each value option's case returns once it has set COMPREPLY, so value completion wins
        // over the option list.
        for (const Option& o : options)
            if (!o.valueName.empty()) s << "        --" << o.name << ") " << valueCompletion(o.valueName) << "; return ;;\n";
        s << "        esac\n        if [[ \"$cur\" == -* ]]; then\n            COMPREPLY=($(compgen -W '";
        for (std::size_t i = 0; i < options.size(); ++i) s << (i ? " --" : "--") << options[i].name;
        s << "' -- \"$cur\"))\n";
        // A command with no operands gets no else branch, so plain words complete to nothing.
        if (c.maxOperands > 0) s << "        else\n            COMPREPLY=($(compgen -f -- \"$cur\"))\n";
        s << "        fi\n        ;;\n";
    }
    // "help" is followed by a command name.
    s << "    help) COMPREPLY=($(compgen -W '";
    for (const Command& c : commands) s << c.name << ' ';
    s << "' -- \"$cur\")) ;;\n"
      << "    esac\n"
      << "}\n"
      << "complete -F _" << p << ' ' << p << '\n';
    return s.str();
}

std::string manPage(const WidgetBundle& bundle, const std::vector<Command>& commands) {
    const std::string& p = bundle.programName;
    std::ostringstream s;
    std::string upper = p;
    // Only ASCII a to z are uppercased, for the .TH title.
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // The date field of .TH is left empty. The NAME line falls back to the program name when
    // displayName is empty.
    s << ".TH " << upper << " 1 \"\" \"" << roff(p + " " + bundle.version) << "\" \"User Commands\"\n"
      << ".SH NAME\n" << p << " \\- " << roff(bundle.configuration.displayName.empty() ? p : bundle.configuration.displayName)
      << "\n.SH SYNOPSIS\n.B " << p << "\n.I COMMAND\n[\\fIOPTIONS\\fR] [\\fIARGS\\fR]\n.br\n.B " << p
      << "\n\\-\\-help | \\-\\-version\n"
      << ".SH DESCRIPTION\n" << flowing(bundle.configuration.description) << '\n'
      << ".PP\nA companion process writes the snapshot document \\fIsnapshot.json\\fR into the application-group "
         "container; the widget reads it on every request, judges its age and draws the dashboard.\n"
      << ".SH COMMANDS\n";
    for (const Command& c : commands) {
        s << ".SS " << c.name;
        if (!c.operands.empty()) s << ' ' << roff(c.operands);
        s << "\n" << flowing(c.summary) << '\n';
        if (!c.description.empty()) s << ".PP\n" << flowing(c.description) << '\n';
        // optionsOf keeps the order of --help, including --container and --help.
        for (const Option& o : optionsOf(c)) {
            s << ".TP\n.B \\-\\-" << roff(o.name);
            if (!o.valueName.empty()) s << " \\fI" << roff(o.valueName) << "\\fR";
            s << '\n' << flowing(o.help) << '\n';
        }
    }
    // The exit codes listed here match exitOK, exitFailure and exitUsage, and 2 also covers
    // finishOutput's unwritable output.
    s << ".SH FILES\n"
         ".TP\n.I $XDG_RUNTIME_DIR/orvax/snapshot.json\n"
         "The snapshot document in the default container; per user, in memory, gone at logout.\n"
         ".SH ENVIRONMENT\n"
         ".TP\n.B ORVAX_CONTAINER\nThe application-group container, when set and not empty "
         "(\\-\\-container overrides it).\n"
         ".TP\n.B XDG_RUNTIME_DIR\nWithout ORVAX_CONTAINER, the container is its subdirectory \\fIorvax\\fR.\n"
         ".TP\n.B ORVAX_FONT_DIR\nA directory holding the font files to use in place of the system's copies.\n"
         ".TP\n.B LC_ALL, LC_TIME, LANG\nThe time style of the header's clock.\n"
         ".SH EXIT STATUS\n"
         ".TP\n.B 0\nSuccess.\n"
         ".TP\n.B 1\nFailure: the command ran and the answer is no (e.g. an invalid document).\n"
         ".TP\n.B 2\nA usage error, an input that cannot be read, or output that cannot be written.\n";
    return s.str();
}

}  // namespace host
