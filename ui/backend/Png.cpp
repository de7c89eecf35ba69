// PNG encoding: the drawn pixels are unpremultiplied and Up-filtered in one pass into the
// scanlines PNG stores, compressed in one call by ISA-L's igzip at level 1 (libdeflate's level 1
// where ISA-L is not built in: about five times slower on these frames, files a tenth smaller).
// Many times faster than Cairo's writer (zlib at its default level, every filter tried).
#include <libdeflate.h>
#if ORVAX_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Format.hpp"
#include "ui/Render.hpp"

namespace ui {
namespace {

// The zlib stream of `size` bytes at `data`, into `out`; an error names what failed. Level 1: the
// frames are mostly runs of a few colours, which the fastest level already finds; higher levels
// cost several times as much for a few per cent.
struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// A buffer of `bound` bytes left uninitialised: only the pages the stream fills are ever touched.
struct Compressed {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
    explicit Compressed(std::size_t bound = 0) : data(bound ? new std::uint8_t[bound] : nullptr) {}
};

std::optional<std::string> compressWithLibdeflate(const std::uint8_t* data, std::size_t size, Compressed& out) {
    // One per thread: a compressor holds its working tables and is not safe to share.
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> c(libdeflate_alloc_compressor(1));
    if (!c) return "libdeflate: out of memory";
    const std::size_t bound = libdeflate_zlib_compress_bound(c.get(), size);
    out = Compressed(bound);
    out.size = libdeflate_zlib_compress(c.get(), data, size, out.data.get(), bound);
    if (out.size == 0) return "libdeflate: the compressed image did not fit its bound";
    return std::nullopt;
}

std::optional<std::string> compress(const std::uint8_t* data, std::size_t size, Compressed& out) {
#if ORVAX_HAVE_ISAL
    // igzip counts in 32 bits; an image of more than a gibibyte of scanlines goes to libdeflate.
    if (size <= (std::size_t{1} << 30)) {
        // Stored blocks at worst: 5 bytes of header per 65535, the zlib header and trailer, slack.
        const std::size_t bound = size + 5 * (size / 65535 + 1) + ISAL_DEF_MAX_HDR_SIZE + 64;
        out = Compressed(bound);
        // One per thread: the matcher's tables.
        thread_local std::unique_ptr<std::uint8_t[]> tables(new std::uint8_t[ISAL_DEF_LVL1_DEFAULT]);
        isal_zstream s;
        isal_deflate_stateless_init(&s);
        s.level = 1;
        s.level_buf = tables.get();
        s.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
        s.gzip_flag = IGZIP_ZLIB;
        s.end_of_stream = 1;
        s.flush = NO_FLUSH;
        s.next_in = const_cast<std::uint8_t*>(data);
        s.avail_in = static_cast<std::uint32_t>(size);
        s.next_out = out.data.get();
        s.avail_out = static_cast<std::uint32_t>(bound);
        if (const int rc = isal_deflate_stateless(&s); rc != COMP_OK)
            return foundation::format("igzip: compression failed (error %d)", rc);
        out.size = s.total_out;
        return std::nullopt;
    }
#endif
    return compressWithLibdeflate(data, size, out);
}

void put32(std::string& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
    out.append(b, 4);
}

// Fills in the length of the chunk begun at `start`, whose data follows, and appends its CRC.
void finishChunk(std::string& out, std::size_t start) {
    const std::size_t length = out.size() - start - 8;
    for (int i = 0; i < 4; ++i) out[start + static_cast<std::size_t>(i)] = static_cast<char>(length >> (24 - 8 * i));
    put32(out, static_cast<std::uint32_t>(libdeflate_crc32(0, out.data() + start + 4, length + 4)));
}

// Appends a chunk's length (filled in by finishChunk) and type; returns where it begins.
std::size_t beginChunk(std::string& out, const char* type) {
    const std::size_t start = out.size();
    out.append(4, '\0');
    out.append(type, 4);
    return start;
}

// Rounded as Cairo's own writer does.
std::uint8_t unpremultiply(std::uint32_t v, std::uint32_t a) {
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (v * 255 + a / 2) / a));
}

// PNG allows 2^31 - 1 bytes in a chunk; the compressed image goes out in pieces of at most this.
constexpr std::size_t maxChunkBytes = std::size_t{1} << 30;

// One row of premultiplied ARGB32 as straight RGB or RGBA bytes.
void convertRow(const std::uint8_t* src, int width, bool opaque, std::uint8_t* o) {
    const auto n = static_cast<std::size_t>(width);
    if (!opaque) {
        // Where every alpha is 0 or 255 (most rows of a widget), straight equals premultiplied and
        // the row is a swap of bytes; both loops vectorise.
        std::uint32_t partial = 0;
        for (std::size_t x = 0; x < n; ++x) {
            std::uint32_t v;
            std::memcpy(&v, src + x * 4, 4);
            partial |= ((v >> 24) + 1) & 0xfe;
        }
        if (!partial) {
            for (std::size_t x = 0; x < n; ++x) {
                std::uint32_t v;
                std::memcpy(&v, src + x * 4, 4);
                // Bytes R, G, B, A in memory: the little-endian word A<<24 | B<<16 | G<<8 | R.
                const std::uint32_t rgba = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
                std::memcpy(o + x * 4, &rgba, 4);
            }
            return;
        }
    }
    for (std::size_t x = 0; x < n; ++x) {
        std::uint32_t v;
        std::memcpy(&v, src + x * 4, 4);
        const std::uint32_t a = v >> 24, r = (v >> 16) & 0xff, g = (v >> 8) & 0xff, b = v & 0xff;
        if (opaque) {
            o[0] = static_cast<std::uint8_t>(r), o[1] = static_cast<std::uint8_t>(g), o[2] = static_cast<std::uint8_t>(b);
            o += 3;
        } else if (a == 255 || a == 0) {  // nothing to divide (0 is all zeros)
            o[0] = static_cast<std::uint8_t>(r), o[1] = static_cast<std::uint8_t>(g), o[2] = static_cast<std::uint8_t>(b);
            o[3] = static_cast<std::uint8_t>(a);
            o += 4;
        } else {
            o[0] = unpremultiply(r, a), o[1] = unpremultiply(g, a), o[2] = unpremultiply(b, a);
            o[3] = static_cast<std::uint8_t>(a);
            o += 4;
        }
    }
}

}  // namespace

RenderResult<std::string> encodePNG(const Raster& raster) {
    if (raster.width <= 0 || raster.height <= 0)
        return std::unexpected(foundation::format("a %dx%d pixel image: nothing to encode", raster.width, raster.height));
    if (raster.stride / 4 < raster.width ||
        raster.data.size() < static_cast<std::size_t>(raster.stride) * static_cast<std::size_t>(raster.height))
        return std::unexpected(foundation::format("a %dx%d pixel image whose rows of %d bytes do not fit its %zu bytes",
                                                  raster.width, raster.height, raster.stride, raster.data.size()));
    const auto w = static_cast<std::size_t>(raster.width), h = static_cast<std::size_t>(raster.height);
    const auto stride = static_cast<std::size_t>(raster.stride);
    // A widget's transparent corners end this at the first pixel.
    bool opaque = true;
    for (std::size_t y = 0; y < h && opaque; ++y) {
        const std::uint8_t* row = &raster.data[y * stride];
        for (std::size_t x = 0; x < w; ++x) {
            std::uint32_t v;
            std::memcpy(&v, row + x * 4, 4);
            if ((v >> 24) != 0xff) {
                opaque = false;
                break;
            }
        }
    }
    const std::size_t channels = opaque ? 3 : 4, rowBytes = w * channels, lineBytes = 1 + rowBytes;
    std::string out;
    try {
        // The scanlines: each a filter byte (2, Up) and the row minus the row above. Kept from
        // call to call, so a host that encodes every refresh does not fault fresh pages in.
        thread_local std::vector<std::uint8_t> scratch;
        const std::size_t needed = lineBytes * h + 2 * rowBytes;
        if (scratch.capacity() > 2 * needed) std::vector<std::uint8_t>().swap(scratch);  // one huge image is no reason to keep it
        scratch.resize(needed);
        std::uint8_t* lines = scratch.data();
        std::uint8_t *current = lines + lineBytes * h, *above = current + rowBytes;
        std::memset(above, 0, rowBytes);
        for (std::size_t y = 0; y < h; ++y) {
            convertRow(&raster.data[y * stride], raster.width, opaque, current);
            std::uint8_t* line = &lines[y * lineBytes];
            line[0] = 2;
            for (std::size_t i = 0; i < rowBytes; ++i) line[1 + i] = static_cast<std::uint8_t>(current[i] - above[i]);
            std::swap(current, above);
        }

        Compressed compressed;
        if (auto problem = compress(lines, lineBytes * h, compressed)) return std::unexpected(std::move(*problem));
        const std::size_t size = compressed.size;

        out.reserve(8 + 25 + size + 12 * (size / maxChunkBytes + 2));
        out.append("\x89PNG\r\n\x1a\n", 8);
        std::size_t chunk = beginChunk(out, "IHDR");
        put32(out, static_cast<std::uint32_t>(w));
        put32(out, static_cast<std::uint32_t>(h));
        out.push_back(8);               // bits per channel
        out.push_back(opaque ? 2 : 6);  // RGB or RGBA
        out.append(3, '\0');            // deflate, adaptive filtering, no interlace
        finishChunk(out, chunk);
        for (std::size_t at = 0; at < size; at += maxChunkBytes) {
            chunk = beginChunk(out, "IDAT");
            out.append(reinterpret_cast<const char*>(compressed.data.get()) + at, std::min(maxChunkBytes, size - at));
            finishChunk(out, chunk);
        }
        finishChunk(out, beginChunk(out, "IEND"));
    } catch (const std::bad_alloc&) {
        return std::unexpected(foundation::format("a %dx%d pixel image: out of memory", raster.width, raster.height));
    }
    return out;
}

}  // namespace ui
