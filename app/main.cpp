// The extension's entry point: hands the widget bundle to the host.
#include "companion/Companion.hpp"
#include "host/Bundle.hpp"
#include "widget/OrvaxWidget.hpp"

int main(int argc, char** argv) {
    auto bundle = orvax::makeBundle();
    bundle.commands.push_back(orvax::companionCommand());
    return host::run(argc, argv, bundle);
}
