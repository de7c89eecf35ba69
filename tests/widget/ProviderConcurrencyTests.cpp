// Concurrent requests in a fresh process: the first uses of the sample record race, and each
// call reads the file on its own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "snapshot/Snapshot.hpp"
#include "tests/support/TempDir.hpp"
#include "widget/OrvaxProvider.hpp"

namespace orvax {
namespace {

TEST(ProviderConcurrency, ParallelTimelinesAgree) {
    const foundation::Date now = foundation::Date::fromUnix(1765307200);
    test::TempDir withFile, empty;
    Snapshot record;  // not the sample: its construction must not touch the guarded sample
    record.timestamp = now.adding(-30);
    record.chip = "Parallel";
    withFile.write("snapshot.json", encodeSnapshot(record).value());

    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            host::Platform platform{.clock = host::fixedClock(now)};
            platform.appGroup.containerOverride = (i % 2 ? withFile : empty).path();
            const OrvaxProvider provider(platform);
            while (!go) std::this_thread::yield();
            for (int n = 0; n < 50; ++n) {
                provider.getTimeline({}, [&](host::Timeline<OrvaxEntry> t) {
                    const OrvaxEntry& e = t.entries.at(0);
                    const bool ok = i % 2 ? (e.snapshot == record && !e.offline) : (e.snapshot == Snapshot::preview() && e.offline);
                    if (!ok || t.policy.date != now.adding(60)) ++wrong;
                });
                if (provider.placeholder({}).snapshot != Snapshot::preview()) ++wrong;
            }
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace orvax
