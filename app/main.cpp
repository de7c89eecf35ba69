// The extension's entry point: the widget bundle, with every command of the program that is not the
// widget's own (the companion, the desktop hosts) registered here so that the widget never
// depends on them, handed to the host.
#include "companion/Companion.hpp"
#include "host/Bundle.hpp"
#include "host/desktop/Window.hpp"
#include "widget/OrvaxWidget.hpp"

int main(int argc, char** argv) {
    host::WidgetBundle bundle = orvax::makeBundle();
    bundle.commands.push_back(orvax::companionCommand());
    bundle.commands.push_back(host::desktop::windowCommand());
    return host::run(argc, argv, bundle);
}
