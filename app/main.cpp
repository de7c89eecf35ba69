// The extension's entry point: the widget bundle, with every command of the program that is not the
// widget's own (the companion, the desktop window) registered here so that the widget never
// depends on them, handed to the host.
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "companion/Companion.hpp"
#include "host/Bundle.hpp"
#include "host/desktop/WindowCommandTable.hpp"
#include "widget/OrvaxWidget.hpp"

namespace {

// The programs of one command each, installed beside this one: orvax-companion (without the
// drawing libraries, small in memory all day) and orvax-window (with GTK, which every other
// command would otherwise load at start).
std::string sibling(const char* name) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : (self.parent_path() / name).string();
}

// Runs `program` with the arguments after the command name; returns only when it cannot.
void handOver(const std::string& program, int argc, char** argv) {
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) return;
    std::vector<char*> args{const_cast<char*>(program.c_str())};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    ::execv(program.c_str(), args.data());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    // The companion also runs here when its own program is missing.
    if (command == "companion") handOver(sibling("orvax-companion"), argc, argv);
    if (command == "window") handOver(sibling("orvax-window"), argc, argv);
    host::WidgetBundle bundle = orvax::makeBundle();
    bundle.commands.push_back(orvax::companionCommand());
    bundle.commands.push_back(host::desktop::windowCommandTable([](host::Invocation& inv) {
        return inv.failure("orvax-window, which shows the window, is not installed beside this program");
    }));
    return host::run(argc, argv, bundle);
}
