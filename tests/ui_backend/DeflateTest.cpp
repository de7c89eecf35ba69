// Our deflate, read back by zlib: inputs that reach each of its paths (empty and tiny input,
// runs, incompressible data over several blocks, repeats just beyond the window, and symbol
// frequencies skewed enough that the Huffman code lengths must be limited).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ui/backend/Deflate.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes inflated(const std::string& stream, std::size_t expectedSize) {
    Bytes out(expectedSize + 16);
    uLongf size = out.size();
    const int status = uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(stream.data()), stream.size());
    EXPECT_EQ(status, Z_OK) << "zlib could not read the stream";
    out.resize(status == Z_OK ? size : 0);
    return out;
}

TEST(Deflate, ZlibReadsBackEveryInput) {
    std::mt19937 random(7);
    auto noise = [&](std::size_t n) {
        Bytes b(n);
        for (auto& v : b) v = static_cast<std::uint8_t>(random());
        return b;
    };
    // Bytes 0..29 with Fibonacci frequencies: an unlimited Huffman code would need 29 bits.
    Bytes fibonacci;
    for (std::uint64_t a = 1, b = 1, symbol = 0; symbol < 30; ++symbol, a = std::exchange(b, a + b))
        fibonacci.insert(fibonacci.end(), a, static_cast<std::uint8_t>(symbol));
    std::shuffle(fibonacci.begin(), fibonacci.end(), random);
    Bytes beyondWindow = noise(40000);
    beyondWindow.insert(beyondWindow.end(), beyondWindow.begin(), beyondWindow.end());
    Bytes rows;  // filtered-image-like: short residuals, repeated rows, runs
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 1200; ++x) rows.push_back(static_cast<std::uint8_t>(y % 7 == 0 ? 0 : (x * 3 + y) % 5));

    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"one byte", {42}},
        {"three bytes", {1, 2, 3}},
        {"zeros over several blocks", Bytes(1 << 20, 0)},
        {"noise over several blocks", noise(300000)},
        {"a repeat 40000 bytes back", beyondWindow},
        {"skewed frequencies", fibonacci},
        {"rows", rows},
    };
    for (const auto& [what, input] : cases) {
        std::string stream = "prefix";
        ui::backend::appendZlib(input.data(), input.size(), stream);
        ASSERT_EQ(stream.substr(0, 6), "prefix") << what;
        EXPECT_EQ(inflated(stream.substr(6), input.size()), input) << what;
    }
}

}  // namespace
