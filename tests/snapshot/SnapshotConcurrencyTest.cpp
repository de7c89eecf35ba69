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

// The host may ask for timelines on any thread: decodes running at once share nothing.
TEST(DecodeConcurrency, ParallelDecodesAgree) {
    constexpr int threads = 4;
    const std::string text = test::document().json();
    std::latch start(threads);
    std::vector<Snapshot> decoded(threads);
    std::vector<std::string> failures(threads);
    std::vector<std::jthread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            start.arrive_and_wait();
            for (int round = 0; round < 50; ++round) {
                auto s = decodeSnapshot(text);
                if (!s) {
                    failures[i] = s.error().message();
                    return;
                }
                decoded[i] = std::move(*s);
            }
        });
    pool.clear();
    for (int i = 0; i < threads; ++i) {
        EXPECT_EQ(failures[i], "");
        EXPECT_EQ(decoded[i], decoded[0]);
    }
    EXPECT_EQ(decoded[0].chip, "Apple Silicon");
}

}  // namespace
}  // namespace orvax
