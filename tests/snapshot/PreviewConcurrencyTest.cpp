#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "snapshot/Snapshot.hpp"
#include "tests/snapshot/Fixture.hpp"

namespace orvax {
namespace {

// The first use of the sample happens here, from several threads at once: every thread must see
// the one record, fully built.
TEST(PreviewConcurrency, ConcurrentFirstUseBuildsOnce) {
    constexpr int threads = 8;
    std::latch start(threads);
    std::vector<const Snapshot*> seen(threads);
    std::vector<Snapshot> copies(threads);
    std::vector<std::jthread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = &Snapshot::preview();
            copies[i] = *seen[i];
        });
    pool.clear();  // joins
    for (int i = 0; i < threads; ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(copies[i], copies[0]);
    }
    EXPECT_EQ(copies[0].eCores(), 6);
    EXPECT_EQ(copies[0].cpuHistory.size(), 60u);
}

}  // namespace
}  // namespace orvax
