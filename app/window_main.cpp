// `orvax window` as a program of its own: the only one that loads GTK, so that every other
// command starts without it. `orvax window` hands over to it.
#include "host/Bundle.hpp"
#include "host/desktop/Window.hpp"
#include "widget/OrvaxWidget.hpp"

int main(int argc, char** argv) {
    const host::WidgetBundle bundle = orvax::makeBundle();
    return host::runCommandMain(host::desktop::windowCommand(), bundle, argc, argv);
}
