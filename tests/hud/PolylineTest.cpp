#include <gtest/gtest.h>

#include <vector>

#include "hud/Polyline.hpp"

namespace orvax {
namespace {

std::vector<ui::Point> zigzag(std::size_t n, double width, double height) {
    std::vector<ui::Point> p(n);
    for (std::size_t i = 0; i < n; ++i)
        p[i] = {width * static_cast<double>(i) / static_cast<double>(n - 1), i % 2 ? 0 : height};
    return p;
}

// Up to two points per column the polyline is kept as it is.
TEST(Polyline, FewPointsStayAsTheyAre) {
    EXPECT_TRUE(thinnedPolyline({}, 10).empty());
    EXPECT_EQ(thinnedPolyline({{3, 4}}, 10), (std::vector<ui::Point>{{3, 4}}));
    for (std::size_t n : {2u, 60u, 80u}) EXPECT_EQ(thinnedPolyline(zigzag(n, 10, 5), 10), zigzag(n, 10, 5)) << n;
}

// A million samples over 10 points: at most four per column, the ends kept, every column still
// spanning the full height the samples reach there.
TEST(Polyline, DenseOnesKeepTheirEnvelope) {
    const auto dense = zigzag(1'000'000, 10, 5);
    const auto thin = thinnedPolyline(dense, 10);
    EXPECT_LE(thin.size(), 4 * 40u);
    EXPECT_GE(thin.size(), 3 * 40u);
    EXPECT_EQ(thin.front(), dense.front());
    EXPECT_EQ(thin.back(), dense.back());
    for (std::size_t c = 0; c < 40; ++c) {
        double top = 5, bottom = 0;
        for (const auto& q : thin)
            if (q.x >= c * 0.25 && q.x < (c + 1) * 0.25) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
        EXPECT_EQ(top, 0) << c;
        EXPECT_EQ(bottom, 5) << c;
    }
    for (std::size_t i = 1; i < thin.size(); ++i) EXPECT_LE(thin[i - 1].x, thin[i].x) << i;
    // No width to speak of: one column.
    EXPECT_LE(thinnedPolyline(dense, 0).size(), 4u);
}

}  // namespace
}  // namespace orvax
