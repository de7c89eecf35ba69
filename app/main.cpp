// The extension's entry point: the widget bundle, with every command of the program that is not the
// widget's own (the companion, the desktop hosts) registered here so that the widget never
// depends on them, handed to the host.
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "companion/Companion.hpp"
#include "host/Bundle.hpp"
#include "host/desktop/Window.hpp"
#include "widget/OrvaxWidget.hpp"

namespace {

// The companion runs all day: hand it over to orvax-companion, the same command without the
// drawing libraries, when that is installed beside this program. Otherwise it runs here.
void handOverCompanion(int argc, char** argv) {
    if (argc < 2 || std::string_view(argv[1]) != "companion") return;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    const std::string lean = (self.parent_path() / "orvax-companion").string();
    if (::access(lean.c_str(), X_OK) != 0) return;
    std::vector<char*> args{const_cast<char*>(lean.c_str())};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    ::execv(lean.c_str(), args.data());
}

}  // namespace

int main(int argc, char** argv) {
    handOverCompanion(argc, argv);
    host::WidgetBundle bundle = orvax::makeBundle();
    bundle.commands.push_back(orvax::companionCommand());
    bundle.commands.push_back(host::desktop::windowCommand());
    return host::run(argc, argv, bundle);
}
