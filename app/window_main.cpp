// `orvax window` as a program of its own: the only one that loads GTK, so that every other
// command starts without it. `orvax window` hands over to it.
#include <malloc.h>

#include "host/Bundle.hpp"
#include "host/desktop/Window.hpp"
#include "widget/OrvaxWidget.hpp"

int main(int argc, char** argv) {
    // A live window makes and frees images of a few megabytes every second. By default glibc maps
    // each afresh and unmaps it when freed, so every redraw faulted its pages in again (about a
    // thousand faults a second for the extra-large widget); kept in the heap they are reused.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    const host::WidgetBundle bundle = orvax::makeBundle();
    return host::runCommandMain(host::desktop::windowCommand(), bundle, argc, argv);
}
