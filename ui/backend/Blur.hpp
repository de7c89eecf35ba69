#pragma once
// A fast Gaussian approximation for shadow masks: three extended box blurs per axis.
#include <cstdint>

namespace ui::backend {

// One box of the three: weight 1 over [-radius, radius] and `edge` (in [0, 1)) at ±(radius + 1),
// normalised. Three of them have exactly the variance of the Gaussian (Gwosdek et al.'s extended
// box), which keeps small sigmas accurate where whole-pixel boxes are not.
struct ExtendedBox {
    int radius = 0;
    double edge = 0;
    double variance() const;
};
ExtendedBox boxForSigma(double sigma);

// Blurs an 8-bit alpha image in place as if surrounded by zeros. Cost grows with the image, not
// with sigma. sigma <= 0 leaves the image as it is.
void blurAlpha(std::uint8_t* data, int width, int height, int stride, double sigma);

}  // namespace ui::backend
