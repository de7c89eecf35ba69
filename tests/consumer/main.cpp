// Embeds the widget: the same commands as the orvax program, under another name.
#include "host/Bundle.hpp"
#include "widget/OrvaxWidget.hpp"

int main(int argc, char** argv) {
    host::WidgetBundle bundle = orvax::makeBundle();
    bundle.programName = "orvax_consumer";
    return host::run(argc, argv, bundle);
}
