// `orvax companion` as a program of its own: the same command, linked without the drawing
// libraries, so the sampler that runs all day stays small in memory. `orvax companion` hands over
// to it when it is installed beside the program.
#include "companion/Companion.hpp"
#include "host/Bundle.hpp"

int main(int argc, char** argv) {
    host::WidgetBundle bundle;
    bundle.programName = "orvax";
    return host::runCommandMain(orvax::companionCommand(), bundle, argc, argv);
}
