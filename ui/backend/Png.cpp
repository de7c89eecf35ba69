// PNG encoding with libpng: level 1 and the Up filter, several times faster than Cairo's writer.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/Format.hpp"
#include "ui/Render.hpp"

namespace ui {
namespace {

// libpng's message for the failure, kept until writePNG returns.
struct PngError {
    char message[200] = "";
};

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        out->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        failed = true;
    }
    // Outside the handler: png_error leaves by longjmp.
    if (failed) png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

[[noreturn]] void recordError(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Kept free of C++ objects with destructors, since libpng reports errors by longjmp.
bool writePNG(std::string* out, PngError* error, const std::uint8_t* rows, int width, int height, std::size_t rowBytes,
              bool alpha) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, recordError, ignoreWarning);
    if (!png) {
        std::snprintf(error->message, sizeof error->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        if (!info) std::snprintf(error->message, sizeof error->message, "out of memory");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendBytes, flushNothing);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rows + static_cast<std::size_t>(y) * rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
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
    auto pixel = [&](std::size_t x, std::size_t y) {
        std::uint32_t v;
        std::memcpy(&v, &raster.data[y * static_cast<std::size_t>(raster.stride) + x * 4], 4);
        return v;
    };
    bool opaque = true;
    for (std::size_t y = 0; y < h && opaque; ++y)
        for (std::size_t x = 0; x < w; ++x)
            if ((pixel(x, y) >> 24) != 0xff) {
                opaque = false;
                break;
            }
    const std::size_t channels = opaque ? 3 : 4;
    std::vector<std::uint8_t> rows;
    try {
        rows.resize(w * h * channels);
    } catch (const std::bad_alloc&) {
        return std::unexpected(foundation::format("a %dx%d pixel image: out of memory", raster.width, raster.height));
    }
    std::uint8_t* o = rows.data();
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint32_t v = pixel(x, y);
            const std::uint32_t a = v >> 24, r = (v >> 16) & 0xff, g = (v >> 8) & 0xff, b = v & 0xff;
            if (opaque) {
                *o++ = static_cast<std::uint8_t>(r);
                *o++ = static_cast<std::uint8_t>(g);
                *o++ = static_cast<std::uint8_t>(b);
            } else if (a == 0) {
                o[0] = o[1] = o[2] = o[3] = 0;
                o += 4;
            } else if (a == 255) {  // most of a widget: no division needed
                o[0] = static_cast<std::uint8_t>(r);
                o[1] = static_cast<std::uint8_t>(g);
                o[2] = static_cast<std::uint8_t>(b);
                o[3] = 255;
                o += 4;
            } else {
                // Unpremultiply with rounding, as Cairo's own writer does.
                *o++ = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (r * 255 + a / 2) / a));
                *o++ = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (g * 255 + a / 2) / a));
                *o++ = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (b * 255 + a / 2) / a));
                *o++ = static_cast<std::uint8_t>(a);
            }
        }
    }
    std::string out;
    out.reserve(rows.size() / 4);
    PngError error;
    if (!writePNG(&out, &error, rows.data(), raster.width, raster.height, w * channels, !opaque))
        return std::unexpected(std::string("libpng: ") + error.message);
    return out;
}

}  // namespace ui
