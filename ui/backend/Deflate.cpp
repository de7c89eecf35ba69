#include "ui/backend/Deflate.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace ui::backend {
namespace {

constexpr std::size_t blockInput = 1 << 17;  // input bytes per Huffman block
constexpr std::size_t window = 32768;
constexpr int minMatch = 4, maxMatch = 258;
constexpr int hashBits = 15;

constexpr int litLenSymbols = 286, distSymbols = 30, codeLengthSymbols = 19;

// Base and extra bits of the length symbols 257..285 and the distance symbols 0..29.
constexpr std::array<int, 29> lengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> distBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                          193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> distExtra = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<int, codeLengthSymbols> codeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Symbol of every match length, and of every distance (through its top bits beyond 256).
struct Tables {
    std::array<std::uint8_t, maxMatch + 1> lengthSymbol{};  // minus 257
    std::array<std::uint8_t, 512> distSymbol{};
    Tables() {
        for (int s = 0; s < 29; ++s)
            for (int l = lengthBase[s]; l < lengthBase[s] + (1 << lengthExtra[s]) && l <= maxMatch; ++l)
                lengthSymbol[static_cast<std::size_t>(l)] = static_cast<std::uint8_t>(s);
        lengthSymbol[maxMatch] = 28;
        for (int s = 0; s < 30; ++s)
            for (int d = distBase[s]; d < distBase[s] + (1 << distExtra[s]); ++d) {
                const int i = d - 1 < 256 ? d - 1 : 256 + ((d - 1) >> 7);
                distSymbol[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(s);
            }
    }
    int distanceSymbol(int d) const { return distSymbol[static_cast<std::size_t>(d - 1 < 256 ? d - 1 : 256 + ((d - 1) >> 7))]; }
};
const Tables tables;

std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Code lengths of at most `limit` bits for `n` symbols of the given frequencies (at least two
// symbols get a code, so that every code is complete).
void codeLengths(const std::uint32_t* freq, int n, int limit, std::uint8_t* lengths) {
    struct Node {
        std::uint32_t weight;
        int symbol;
    };
    std::vector<Node> leaves;
    for (int i = 0; i < n; ++i)
        if (freq[i]) leaves.push_back({freq[i], i});
    for (int i = 0; leaves.size() < 2; ++i)
        if (!freq[i]) leaves.push_back({1, i});
    std::sort(leaves.begin(), leaves.end(), [](const Node& x, const Node& y) { return x.weight < y.weight; });
    // Moffat and Katajainen's in-place minimum-redundancy code: a[i] becomes the length of the
    // i-th lightest symbol.
    const int m = static_cast<int>(leaves.size());
    std::vector<int> a(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) a[static_cast<std::size_t>(i)] = static_cast<int>(leaves[static_cast<std::size_t>(i)].weight);
    auto A = [&a](int i) -> int& { return a[static_cast<std::size_t>(i)]; };
    A(0) += A(1);
    int root = 0, leaf = 2;
    for (int next = 1; next < m - 1; ++next) {
        if (leaf >= m || A(root) < A(leaf)) A(next) = A(root), A(root++) = next;
        else A(next) = A(leaf++);
        if (leaf >= m || (root < next && A(root) < A(leaf))) A(next) += A(root), A(root++) = next;
        else A(next) += A(leaf++);
    }
    A(m - 2) = 0;
    for (int next = m - 3; next >= 0; --next) A(next) = A(A(next)) + 1;
    int avail = 1, used = 0, depth = 0, next = m - 1;
    root = m - 2;
    while (avail > 0) {
        while (root >= 0 && A(root) == depth) ++used, --root;
        while (avail > used) A(next--) = depth, --avail;
        avail = 2 * used, ++depth, used = 0;
    }
    // Lengths beyond the limit: leaves move up from the deepest level while the Kraft sum
    // allows (as miniz does).
    std::array<std::uint32_t, 64> count{};
    for (int i = 0; i < m; ++i) ++count[static_cast<std::size_t>(std::min(A(i), 63))];
    for (int l = limit + 1; l < 64; ++l) count[static_cast<std::size_t>(limit)] += count[static_cast<std::size_t>(l)], count[static_cast<std::size_t>(l)] = 0;
    std::uint64_t kraft = 0;
    for (int l = limit; l > 0; --l) kraft += static_cast<std::uint64_t>(count[static_cast<std::size_t>(l)]) << (limit - l);
    while (kraft != (std::uint64_t{1} << limit)) {
        --count[static_cast<std::size_t>(limit)];
        for (int l = limit - 1; l > 0; --l)
            if (count[static_cast<std::size_t>(l)]) {
                --count[static_cast<std::size_t>(l)];
                count[static_cast<std::size_t>(l + 1)] += 2;
                break;
            }
        --kraft;
    }
    // Shortest codes to the heaviest symbols.
    std::fill(lengths, lengths + n, 0);
    std::size_t i = leaves.size();
    for (int l = 1; l <= limit; ++l)
        for (std::uint32_t k = count[static_cast<std::size_t>(l)]; k > 0; --k) lengths[leaves[--i].symbol] = static_cast<std::uint8_t>(l);
}

// Canonical codes, bit-reversed for deflate's least-significant-bit-first packing.
void canonicalCodes(const std::uint8_t* lengths, int n, std::uint16_t* codes) {
    std::array<int, 16> count{}, next{};
    for (int i = 0; i < n; ++i) ++count[lengths[i]];
    count[0] = 0;
    for (int l = 1, code = 0; l < 16; ++l) {
        code = (code + count[static_cast<std::size_t>(l - 1)]) << 1;
        next[static_cast<std::size_t>(l)] = code;
    }
    for (int i = 0; i < n; ++i) {
        const int l = lengths[i];
        if (!l) continue;
        int c = next[static_cast<std::size_t>(l)]++, reversed = 0;
        for (int b = 0; b < l; ++b) reversed = reversed << 1 | (c >> b & 1);
        codes[i] = static_cast<std::uint16_t>(reversed);
    }
}

// Bits waiting to be written: fewer than 32, carried from one block to the next (blocks are
// not byte-aligned).
struct PendingBits {
    std::uint64_t buffer = 0;
    int count = 0;
};

// Writes whole 32-bit words from `out` on; what is left stays in the pending bits.
class BitWriter {
public:
    BitWriter(std::uint8_t* out, PendingBits& pending) : out_(out), pending_(pending) {}
    void put(std::uint64_t bits, int n) {
        pending_.buffer |= bits << pending_.count;
        pending_.count += n;
        if (pending_.count >= 32) {
            const auto word = static_cast<std::uint32_t>(pending_.buffer);
            std::memcpy(out_, &word, 4);
            out_ += 4;
            pending_.buffer >>= 32;
            pending_.count -= 32;
        }
    }
    // Writes the pending bits too, padded to a whole byte (only at the stream's end).
    void flush() {
        for (; pending_.count > 0; pending_.count -= 8) {
            *out_++ = static_cast<std::uint8_t>(pending_.buffer);
            pending_.buffer >>= 8;
        }
        pending_ = {};
    }
    std::uint8_t* position() const { return out_; }

private:
    std::uint8_t* out_;
    PendingBits& pending_;
};

// The length of the match of a and b, which agree on their first minMatch bytes, up to `limit`.
std::size_t matchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    std::size_t length = minMatch;
    for (; length + 8 <= limit; length += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        if (x != y) return length + static_cast<std::size_t>(__builtin_ctzll(x ^ y) >> 3);
    }
    while (length < limit && a[length] == b[length]) ++length;
    return length;
}

// A token: a literal byte, or (bit 31) a match with its symbols and extra bits worked out: length
// symbol minus 257 in bits 23..27 and its extra value in 18..22, distance symbol in 13..17 and its
// extra value in 0..12.
constexpr std::uint32_t matchFlag = 1u << 31;

struct Block {
    std::vector<std::uint32_t> tokens;
    std::array<std::uint32_t, litLenSymbols> litFreq{};
    std::array<std::uint32_t, distSymbols> distFreq{};

    void clear() {
        tokens.clear();
        litFreq.fill(0);
        distFreq.fill(0);
    }
    void literal(std::uint8_t byte) {
        tokens.push_back(byte);
        ++litFreq[byte];
    }
    void match(int length, int distance) {
        const int ls = tables.lengthSymbol[static_cast<std::size_t>(length)];
        const int ds = tables.distanceSymbol(distance);
        ++litFreq[static_cast<std::size_t>(257 + ls)];
        ++distFreq[static_cast<std::size_t>(ds)];
        tokens.push_back(matchFlag | static_cast<std::uint32_t>(ls) << 23 |
                         static_cast<std::uint32_t>(length - lengthBase[static_cast<std::size_t>(ls)]) << 18 |
                         static_cast<std::uint32_t>(ds) << 13 |
                         static_cast<std::uint32_t>(distance - distBase[static_cast<std::size_t>(ds)]));
    }
};

void writeBlock(BitWriter& bits, Block& block, bool last) {
    auto& litFreq = block.litFreq;
    auto& distFreq = block.distFreq;
    litFreq[256] = 1;
    std::array<std::uint8_t, litLenSymbols + distSymbols> lengths{};
    codeLengths(litFreq.data(), litLenSymbols, 15, lengths.data());
    codeLengths(distFreq.data(), distSymbols, 15, lengths.data() + litLenSymbols);
    int hlit = litLenSymbols, hdist = distSymbols;
    while (hlit > 257 && !lengths[static_cast<std::size_t>(hlit - 1)]) --hlit;
    while (hdist > 1 && !lengths[static_cast<std::size_t>(litLenSymbols + hdist - 1)]) --hdist;
    // The lengths of both codes in one sequence, runs coded with 16 (repeat), 17 and 18 (zeros).
    std::array<std::uint8_t, litLenSymbols + distSymbols> all{};
    std::copy_n(lengths.begin(), hlit, all.begin());
    std::copy_n(lengths.begin() + litLenSymbols, hdist, all.begin() + hlit);
    const int total = hlit + hdist;
    std::vector<std::uint16_t> runs;  // symbol | extra value << 8
    std::array<std::uint32_t, codeLengthSymbols> clFreq{};
    for (int i = 0; i < total;) {
        const std::uint8_t v = all[static_cast<std::size_t>(i)];
        int j = i + 1;
        while (j < total && all[static_cast<std::size_t>(j)] == v) ++j;
        int run = j - i;
        i = j;
        if (v == 0) {
            while (run >= 11) {
                const int k = std::min(run, 138);
                runs.push_back(static_cast<std::uint16_t>(18 | (k - 11) << 8)), ++clFreq[18], run -= k;
            }
            if (run >= 3) runs.push_back(static_cast<std::uint16_t>(17 | (run - 3) << 8)), ++clFreq[17], run = 0;
        } else {
            runs.push_back(v), ++clFreq[v], --run;
            while (run >= 3) {
                const int k = std::min(run, 6);
                runs.push_back(static_cast<std::uint16_t>(16 | (k - 3) << 8)), ++clFreq[16], run -= k;
            }
        }
        for (; run > 0; --run) runs.push_back(v), ++clFreq[v];
    }
    std::array<std::uint8_t, codeLengthSymbols> clLengths{};
    std::array<std::uint16_t, codeLengthSymbols> clCodes{};
    codeLengths(clFreq.data(), codeLengthSymbols, 7, clLengths.data());
    canonicalCodes(clLengths.data(), codeLengthSymbols, clCodes.data());
    int hclen = codeLengthSymbols;
    while (hclen > 4 && !clLengths[static_cast<std::size_t>(codeLengthOrder[static_cast<std::size_t>(hclen - 1)])]) --hclen;

    bits.put(last ? 1 : 0, 1);
    bits.put(2, 2);  // dynamic Huffman codes
    bits.put(static_cast<std::uint64_t>(hlit - 257), 5);
    bits.put(static_cast<std::uint64_t>(hdist - 1), 5);
    bits.put(static_cast<std::uint64_t>(hclen - 4), 4);
    for (int i = 0; i < hclen; ++i) bits.put(clLengths[static_cast<std::size_t>(codeLengthOrder[static_cast<std::size_t>(i)])], 3);
    for (std::uint16_t r : runs) {
        const int symbol = r & 0xff, extra = r >> 8;
        bits.put(clCodes[static_cast<std::size_t>(symbol)], clLengths[static_cast<std::size_t>(symbol)]);
        if (symbol == 16) bits.put(static_cast<std::uint64_t>(extra), 2);
        else if (symbol == 17) bits.put(static_cast<std::uint64_t>(extra), 3);
        else if (symbol == 18) bits.put(static_cast<std::uint64_t>(extra), 7);
    }

    std::array<std::uint16_t, litLenSymbols> litCodes{};
    std::array<std::uint16_t, distSymbols> distCodes{};
    canonicalCodes(lengths.data(), litLenSymbols, litCodes.data());
    canonicalCodes(lengths.data() + litLenSymbols, distSymbols, distCodes.data());
    const std::uint8_t* litLen = lengths.data();
    const std::uint8_t* distLen = lengths.data() + litLenSymbols;
    for (std::uint32_t t : block.tokens) {
        if (!(t & matchFlag)) {
            bits.put(litCodes[t], litLen[t]);
            continue;
        }
        const std::uint32_t ls = 257 + (t >> 23 & 31), ds = t >> 13 & 31;
        // Each code with its extra bits in one put (at most 15 + 5 and 15 + 13 bits).
        bits.put(litCodes[ls] | static_cast<std::uint64_t>(t >> 18 & 31) << litLen[ls],
                 litLen[ls] + lengthExtra[ls - 257]);
        bits.put(distCodes[ds] | static_cast<std::uint64_t>(t & 0x1fff) << distLen[ds], distLen[ds] + distExtra[ds]);
    }
    bits.put(litCodes[256], litLen[256]);
}

}  // namespace

void appendZlib(const std::uint8_t* data, std::size_t size, std::string& out) {
    out.push_back(static_cast<char>(0x78));  // deflate, 32 KiB window
    out.push_back(static_cast<char>(0x01));  // fastest, no dictionary (0x7801 is a multiple of 31)
    thread_local std::vector<std::uint32_t> head;
    head.assign(std::size_t{1} << hashBits, 0);  // position + 1; 0: empty
    thread_local Block block;
    block.tokens.reserve(blockInput);
    PendingBits pending;
    // Matches start where 4 bytes remain and may run past their block's end.
    const std::size_t searchEnd = size >= static_cast<std::size_t>(minMatch) ? size - minMatch + 1 : 0;
    std::size_t i = 0;
    do {
        const std::size_t end = std::min(size, i + blockInput);
        block.clear();
        while (i < end) {
            if (i < searchEnd) {
                const std::uint32_t seq = load32(data + i);
                const std::size_t h = (seq * 0x9e3779b1u) >> (32 - hashBits);
                const std::size_t candidate = head[h];
                head[h] = static_cast<std::uint32_t>(i + 1);
                if (candidate && i + 1 - candidate <= window && load32(data + candidate - 1) == seq) {
                    const std::size_t length =
                        matchLength(data + i, data + candidate - 1, std::min<std::size_t>(maxMatch, size - i));
                    block.match(static_cast<int>(length), static_cast<int>(i + 1 - candidate));
                    i += length;
                    continue;
                }
            }
            block.literal(data[i++]);
        }
        const std::size_t at = out.size();
        out.resize(at + block.tokens.size() * 6 + 1024);  // at most 48 bits a token, plus the header
        BitWriter bits(reinterpret_cast<std::uint8_t*>(out.data() + at), pending);
        writeBlock(bits, block, i >= size);
        if (i >= size) bits.flush();
        out.resize(static_cast<std::size_t>(reinterpret_cast<char*>(bits.position()) - out.data()));
    } while (i < size);
    const auto adler = static_cast<std::uint32_t>(libdeflate_adler32(1, data, size));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(adler >> shift));
}

}  // namespace ui::backend
