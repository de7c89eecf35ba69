#pragma once
// A widget as the command-line host sees it: type-erased, so the host knows nothing of what the
// widget shows. The widget's library fills a WidgetBundle; `host::run` drives it.
#include <any>
#include <expected>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Date.hpp"
#include "host/Platform.hpp"
#include "host/Request.hpp"
#include "host/Widget.hpp"
#include "ui/View.hpp"

namespace host {

// One timeline entry, erased. `value` holds the widget's own entry type; only the widget's
// functions look inside it.
struct EntryHandle {
    foundation::Date date;
    bool offline = false;
    std::string summary;  // one line for people
    // Members added to the entry's JSON object, in order: a name and a JSON value text each.
    std::vector<std::pair<std::string, std::string>> jsonMembers;
    std::any value;
};

struct WidgetBundle;

// What a host that shows live data offers the view: the live state and the actions its controls
// call. An empty callback means the host offers no such control. Knows nothing of any widget.
struct LiveHost {
    bool live = false;
    std::function<void()> close;
    std::function<void(std::string)> eject;  // with the drive's name as shown
};

// One run of a command: its parsed arguments and where to write.
struct Invocation {
    const WidgetBundle& bundle;
    std::string command;                         // e.g. "timeline"
    std::vector<std::string> positionals;        // operands, in order
    std::map<std::string, std::string> options;  // the command's own options: long name -> value ("" for flags)
    Request request;                             // the shared options
    Platform platform;                           // the system clock and app group, the request applied
    std::ostream& out;
    std::ostream& err;

    bool has(const std::string& option) const { return options.contains(option); }
    std::optional<std::string> value(const std::string& option) const;

    // Report on stderr as "orvax COMMAND: message" and give the matching exit code.
    int usageError(const std::string& message) const;  // 2, with a pointer to --help
    int failure(const std::string& message) const;     // 1
    int unreadable(const std::string& message) const;  // 2
};

// A subcommand. Every command also takes --help and --container DIR.
struct Command {
    std::string name;
    std::string operands;     // usage after the options, e.g. "FILE"
    std::string summary;      // one line for `orvax --help`
    std::string description;  // paragraphs for `orvax NAME --help`
    std::vector<Option> options;       // the command's own
    std::vector<SharedOption> shared;  // the shared ones it takes, besides --container
    std::size_t minOperands = 0, maxOperands = 0;
    std::function<int(Invocation&)> run;
};

// A command's arguments, parsed without printing anything.
struct ParsedArguments {
    std::vector<std::string> operands;
    std::map<std::string, std::string> options;  // the command's own options
    Request request;                             // the shared ones
};

// Why arguments are not a request to run: a call for help, or a usage error (exit 2).
struct ParseOutcome {
    bool isHelp = false;
    std::string message;

    static ParseOutcome help() { return {true, {}}; }
    static ParseOutcome usage(std::string message) { return {false, std::move(message)}; }
};

// Every option a command takes, in the order `--help` lists them (its own, the shared ones,
// --container, --help).
std::vector<Option> optionsOf(const Command& command);

// The bash completion script and the orvax(1) manual page (roff), made from the command tables.
std::string bashCompletion(const WidgetBundle& bundle, const std::vector<Command>& commands);
std::string manPage(const WidgetBundle& bundle, const std::vector<Command>& commands);

// Parses the arguments after the command name against the command's option table.
std::expected<ParsedArguments, ParseOutcome> parseArguments(const Command& command, const std::vector<std::string>& args);

// Exit codes of every command.
inline constexpr int exitOK = 0;
inline constexpr int exitFailure = 1;  // the command ran and the answer is no (e.g. an invalid document)
inline constexpr int exitUsage = 2;    // bad arguments, or an input that cannot be read

struct WidgetBundle {
    std::string programName = "orvax";
    std::string version;
    WidgetConfiguration configuration;

    // The provider, erased: placeholder(in:), getSnapshot(in:completion:), getTimeline(in:completion:).
    std::function<EntryHandle(const TimelineProviderContext&, const Platform&)> placeholder;
    std::function<EntryHandle(const TimelineProviderContext&, const Platform&)> snapshot;
    std::function<Timeline<EntryHandle>(const TimelineProviderContext&, const Platform&)> timeline;

    // The view of an entry in a family, for the hosts that draw (render, tree, watch, window).
    // Optional: a bundle without it offers only the text commands.
    std::function<ui::View(const EntryHandle&, WidgetFamily)> view;
    // The same view as a host that shows live data builds it (the window): live, with the host's
    // controls. Optional: without it such hosts show `view`.
    std::function<ui::View(const EntryHandle&, WidgetFamily, const LiveHost&)> liveView;
    // Why the view of a family cannot be drawn (yet), or nothing when it can. Optional.
    std::function<std::optional<std::string>(WidgetFamily)> viewUnavailable;

    // The file whose replacement means new data, which hosts that stay running watch. Optional.
    std::function<std::optional<std::filesystem::path>(const Platform&)> sharedFile;

    // Commands of the widget's own (e.g. validate, sample), after the host's in `--help`.
    std::vector<Command> commands;
};

// What a provider answers a request: the context it was asked in, its entries (one for a preview)
// and when to ask again (none for a preview).
struct ProviderAnswer {
    TimelineProviderContext context;
    std::vector<EntryHandle> entries;
    std::optional<foundation::Date> reloadAfter;
};

// Asks the bundle's provider exactly as a host does: for a timeline, or with `preview` for the
// gallery's snapshot, in the request's family and size. The reason when the bundle cannot answer.
std::expected<ProviderAnswer, std::string> askProvider(const WidgetBundle& bundle, const Request& request,
                                                       const Platform& platform);

// The command-line host: dispatches argv[1] to a host command (timeline, ...) or one of the
// bundle's; `--help` and `--version` at the top. Returns the process exit code.
int run(int argc, char** argv, const WidgetBundle& bundle);
int run(const std::vector<std::string>& args, const WidgetBundle& bundle, std::ostream& out, std::ostream& err);

// Runs one command with the arguments after its name; --help prints its help. The exit code.
int runCommand(const Command& command, const std::vector<std::string>& args, const WidgetBundle& bundle,
               std::ostream& out, std::ostream& err);
// The whole process of a program that is one command (argv[0] then its arguments): standard
// descriptors guarded, output checked at the end.
int runCommandMain(const Command& command, const WidgetBundle& bundle, int argc, char** argv);
// Prints the command's help, as --help does.
void printCommandHelp(std::ostream& out, const WidgetBundle& bundle, const Command& command);
// Holds closed standard descriptors with /dev/null opened the other way round, so that the next
// file opened cannot take their place and using them still fails.
void guardStandardDescriptors();
// `code`, or 2 with a message when standard output could not be written.
int finishOutput(int code, const std::string& programName);

// The host's own commands. Hosts that draw add theirs here.
std::vector<Command> hostCommands();
Command timelineCommand();
Command renderCommand();  // draws the view of the current entry to PNG, SVG or PDF
Command treeCommand();    // prints the placed view tree of the current entry
Command galleryCommand(); // draws every family from the preview entry, and one offline

}  // namespace host
