// The extension's entry point: hands the widget bundle to the host.
#include "host/Bundle.hpp"
#include "widget/OrvaxWidget.hpp"

int main(int argc, char** argv) { return host::run(argc, argv, orvax::makeBundle()); }
