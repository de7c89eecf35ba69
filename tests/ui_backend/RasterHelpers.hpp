#pragma once
// Small builders and pixel probes for backend tests.
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <cmath>
#include <string>

#include "ui/DisplayList.hpp"
#include "ui/Render.hpp"

namespace testing_ui {

inline ui::Path rectPath(ui::Rect r) {
    ui::Path p;
    p.addRect(r);
    return p;
}

inline ui::Path linePath(ui::Point a, ui::Point b) {
    ui::Path p;
    p.move(a);
    p.addLine(b);
    return p;
}

inline ui::DisplayItem fill(ui::Path path, ui::ShapeStyle style, ui::Rect frame = {}) {
    return {ui::FillItem{std::move(path), std::move(style), frame, false}, {}, 1, {}};
}

inline ui::DisplayItem stroke(ui::Path path, ui::ShapeStyle style, ui::StrokeStyle s, ui::Rect frame = {}) {
    return {ui::StrokeItem{std::move(path), std::move(style), frame, std::move(s)}, {}, 1, {}};
}

struct Rgba {
    int a, r, g, b;  // premultiplied, as stored
};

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
    auto read = [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes->data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read, &reader);
    ui::Raster out;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        out.width = cairo_image_surface_get_width(s);
        out.height = cairo_image_surface_get_height(s);
        out.stride = cairo_image_surface_get_stride(s);
        const unsigned char* d = cairo_image_surface_get_data(s);
        out.data.assign(d, d + static_cast<std::size_t>(out.stride) * static_cast<std::size_t>(out.height));
    }
    cairo_surface_destroy(s);
    return out;
}

}  // namespace testing_ui
