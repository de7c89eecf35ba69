#pragma once
// The widget's timeline provider: reads the companion's snapshot and judges its age.
#include <functional>

#include "host/Platform.hpp"
#include "host/Widget.hpp"
#include "widget/OrvaxEntry.hpp"

namespace orvax {

// Keeps nothing between calls: every request reads and decodes the file again. Safe to call from
// any thread; each call runs its completion once, synchronously, before returning. The platform
// (clock and app group) is what the host provides, not state of the provider.
class OrvaxProvider {
public:
    // A record older than this many seconds is offline; exactly this old is still online.
    static constexpr double stalenessLimit = 180;
    // Every timeline asks to be reloaded this many seconds after it was made.
    static constexpr double refreshInterval = 60;

    explicit OrvaxProvider(host::Platform platform = {}) : platform_(std::move(platform)) {}

    // The sample, online, dated now; never touches the file.
    OrvaxEntry placeholder(const host::TimelineProviderContext& context) const;
    // The placeholder's entry for previews, else the current one.
    void getSnapshot(const host::TimelineProviderContext& context,
                     const std::function<void(OrvaxEntry)>& completion) const;
    // One current entry, to be reloaded 60 seconds from now.
    void getTimeline(const host::TimelineProviderContext& context,
                     const std::function<void(host::Timeline<OrvaxEntry>)>& completion) const;

private:
    // The entry for this moment: the decoded document, offline when stale; the sample, offline,
    // when there is no container, no readable file or no valid document.
    OrvaxEntry current() const;

    host::Platform platform_;
};

}  // namespace orvax
