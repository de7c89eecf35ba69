#pragma once
// The widget's declaration towards the host, and the bundle that the entry point hands over.
#include "host/Bundle.hpp"
#include "host/Widget.hpp"
#include "widget/OrvaxEntry.hpp"

namespace orvax {

// The one widget: a static configuration of kind "OrvaxWidget" with OrvaxProvider.
struct OrvaxWidget {
    static constexpr const char* kind = "OrvaxWidget";
    static host::WidgetConfiguration configuration();
};

// The bundle whose only widget is OrvaxWidget, in the form the command-line host runs: provider
// calls erased to EntryHandles, plus the commands that belong to the widget (validate, sample).
struct OrvaxWidgetBundle {
    static host::WidgetBundle body();
};

// Shorthand for the entry point.
inline host::WidgetBundle makeBundle() { return OrvaxWidgetBundle::body(); }

// The handle the host passes around for an entry, and the entry back out of it (null when the
// handle holds something else).
host::EntryHandle entryHandle(const OrvaxEntry& entry);
const OrvaxEntry* orvaxEntry(const host::EntryHandle& handle);

// One line for people: chip, when it was taken, and the headline numbers.
std::string summary(const Snapshot& s);
// A JSON object with the snapshot's timestamp (ISO-8601 UTC), chip and headline numbers.
std::string summaryJSON(const Snapshot& s);

// validate and sample.
host::Command validateCommand();
host::Command sampleCommand();

}  // namespace orvax
