#pragma once
// A zlib stream (RFC 1950/1951) made for speed on filtered image rows: greedy matching through one
// hash probe per position, and a Huffman code of its own for every block of input. On a widget's
// frame about twice as fast as libdeflate's fastest level (Debian 12's 1.14), for a quarter more
// bytes.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ui::backend {

// Appends the zlib stream of `size` bytes at `data` to `out`.
void appendZlib(const std::uint8_t* data, std::size_t size, std::string& out);

}  // namespace ui::backend
