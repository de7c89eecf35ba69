#pragma once
// A fast Gaussian approximation for shadow masks: three box blurs per axis.
#include <array>
#include <cstdint>

namespace ui::backend {

// Odd box widths whose three-fold convolution has the variance of a Gaussian of `sigma` pixels.
std::array<int, 3> boxWidths(double sigma);

// Blurs an 8-bit alpha image in place; pixels outside it count as zero. Cost does not depend on
// sigma. sigma <= 0 leaves the image as it is.
void blurAlpha(std::uint8_t* data, int width, int height, int stride, double sigma);

}  // namespace ui::backend
