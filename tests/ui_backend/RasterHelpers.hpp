/*
 * Builds display items from paths, reads single pixels from rasters, and turns PNG and PDF bytes
 * back into rasters, so tests can compare drawings by pixel whichever route produced them. Every
 * raster here is laid out as Cairo's ARGB32: four bytes per pixel forming one native-endian 32-bit
 * word, premultiplied, rows `stride` bytes apart. pixel, decodePNG and rasterizePDF all read or
 * write that layout, which is why a PDF raster can be probed like a direct one.
 */
#pragma once
// Small builders and pixel probes for backend tests.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/TempDir.hpp"
#include "ui/DisplayList.hpp"
#include "ui/Render.hpp"

namespace testing_ui {

inline ui::Path rectPath(ui::Rect r) {
    ui::Path p;
    p.addRect(r);
    return p;
}

// An open single segment, meant for strokes; filling it would cover no area.
inline ui::Path linePath(ui::Point a, ui::Point b) {
    ui::Path p;
    p.move(a);
    p.addLine(b);
    return p;
}

// The item has the default transform, opacity 1 and no shadows, and nonzero winding (evenOdd
// false); the frame defaults to empty, and tests with gradient styles pass one.
inline ui::DisplayItem fill(ui::Path path, ui::ShapeStyle style, ui::Rect frame = {}) {
    return {ui::FillItem{std::move(path), std::move(style), frame, false}, {}, 1, {}};
}

inline ui::DisplayItem stroke(ui::Path path, ui::ShapeStyle style, ui::StrokeStyle s, ui::Rect frame = {}) {
    return {ui::StrokeItem{std::move(path), std::move(style), frame, std::move(s)}, {}, 1, {}};
}

struct Rgba {
    // The fields run in the word's order from high byte to low.
    int a, r, g, b;  // premultiplied, as stored
};

// Reads the word at y × stride + x × 4 and splits it with shifts, so the channel order does not
// depend on the machine's byte order. There is no bounds check, so x and y must lie inside the
// raster.
inline Rgba pixel(const ui::Raster& r, int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, &r.data[static_cast<std::size_t>(y) * static_cast<std::size_t>(r.stride) + static_cast<std::size_t>(x) * 4], 4);
    return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
            static_cast<int>(v & 0xff)};
}

// Decodes a PNG with Cairo's reader into a raster (premultiplied ARGB32).
inline ui::Raster decodePNG(const std::string& png) {
    struct Reader {
        const std::string* bytes;
        std::size_t at = 0;
    } reader{&png};
    // Refuses any read that would run past the end of the string, so truncated PNG bytes yield an
    // error status instead of reading beyond them.
    auto read = [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes->data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read, &reader);
    ui::Raster out;
    // On any decode error the default raster is returned with zero size and no data, so a caller's
    // size checks fail.
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        // Flushed before the pixel data is read directly.
        cairo_surface_flush(s);
        out.width = cairo_image_surface_get_width(s);
        out.height = cairo_image_surface_get_height(s);
        out.stride = cairo_image_surface_get_stride(s);
        const unsigned char* d = cairo_image_surface_get_data(s);
        // Copies stride × height bytes, padding at row ends included, so the data compares byte
        // for byte with a raster of the same stride.
        out.data.assign(d, d + static_cast<std::size_t>(out.stride) * static_cast<std::size_t>(out.height));
    }
    cairo_surface_destroy(s);
    return out;
}

// A PDF drawn by poppler's pdftoppm at `dpi` (144 matches scale 2), as an opaque raster; nothing
// when the tool fails or its output does not read.
inline std::optional<ui::Raster> rasterizePDF(const std::string& pdf, int dpi) {
    const orvax::test::TempDir dir;
    const std::string in = dir.write("in.pdf", pdf).string(), out = (dir / "out").string();
    // With -singlefile, pdftoppm renders only the first page and writes it to out.ppm without a
    // page-number suffix.
    const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -singlefile '" + in + "' '" + out + "'";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    // A binary PPM (P6) with 8-bit channels.
    std::ifstream ppm(out + ".ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    ppm >> magic >> w >> h >> maxval;
    // Skips the single whitespace byte that ends the header, so the next read starts at the pixel
    // bytes.
    ppm.get();
    // A maxval of 255 means one byte per channel, which the three-byte reads below assume.
    if (!ppm || magic != "P6" || maxval != 255 || w <= 0 || h <= 0) return std::nullopt;
    ui::Raster r{w, h, w * 4, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)};
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * static_cast<std::size_t>(h); ++i) {
        unsigned char rgb[3];
        if (!ppm.read(reinterpret_cast<char*>(rgb), 3)) return std::nullopt;
        // Alpha is forced to 0xff and the word is packed exactly as pixel() unpacks it.
        const std::uint32_t v = 0xff000000u | static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
        std::memcpy(&r.data[i * 4], &v, 4);
    }
    return r;
}

}  // namespace testing_ui
