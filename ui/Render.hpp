#pragma once
// Drawing display lists with Cairo: into a caller's context, raster (PNG) and vector (SVG, PDF).
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/DisplayList.hpp"
#include "ui/Text.hpp"
#include "ui/View.hpp"

// Cairo's context, declared as cairo.h does, so callers need not include Cairo.
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {

struct RenderOptions {
    double scale = 2;            // device pixels per point (raster); for draw(): applied to the context
    bool extendedRange = false;  // apply boost factors (see ui::boost)
    double cornerRadius = 0;     // > 0: clip to a rounded rectangle of the whole size
};

enum class ImageFormat { png, svg, pdf };

// Premultiplied ARGB32 in native byte order, as Cairo's image surfaces hold it.
struct Raster {
    int width = 0, height = 0, stride = 0;
    std::vector<std::uint8_t> data;
};

// A result, or why there is none ("a 0x0 pixel image: the scale is too small", "cairo: out of
// memory"). No render path hands back an empty image as if it had succeeded.
template <class T>
using RenderResult = std::expected<T, std::string>;

// The process-wide Pango measurer over our private font set.
const TextMeasurer& defaultTextMeasurer();

// Draws `list` into `cr`, which the caller owns: cr's state is saved and restored, and its current
// user space (times options.scale; pass 1 when cr already maps points to its device) is the
// list's point space. Blurred shadows and angular gradients are computed at cr's device
// resolution (at least 2 pixels per point on vector surfaces). Items wholly outside cr's clip
// are skipped. Fails when cr is or ends up in an error state.
RenderResult<void> draw(cairo_t* cr, const DisplayList& list, const RenderOptions& options);

// A rectangle of whole pixels: [x, x + width) × [y, y + height).
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// Brings pixels that hold `previous`, drawn by draw() into the same surface with the same options
// and user space over transparent pixels, to `list`, drawing only where the two can differ: the
// pixels of the items that one list has and the other lacks, in paint order. Returns those
// pixels' rectangles in the surface (none when the lists draw alike), for a host to show only
// them. A context whose pixels do not line up with the lists' (rotated, scaled otherwise, off the
// pixel grid, vector) or lists of different sizes get the whole canvas cleared and drawn.
RenderResult<std::vector<PixelBox>> drawChanges(cairo_t* cr, const DisplayList& previous, const DisplayList& list,
                                                const RenderOptions& options);

// The pixels of one picture drawn again and again, as a window or `watch` keeps them: each
// update draws only what changed since the last list.
class Canvas {
public:
    // Makes the ARGB32 image surface of width × height pixels that a canvas draws into, or null
    // for memory of the canvas's own: a window host hands one its display reads without a copy.
    using SurfaceMaker = std::function<cairo_surface_t*(int width, int height)>;

    Canvas() = default;
    explicit Canvas(SurfaceMaker maker) : maker_(std::move(maker)) {}
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Brings the pixels to `list` at options.scale (a transparent canvas of the list's size
    // rounded up to whole pixels). Returns the rectangles that changed: all of the canvas when
    // its size or options changed, none when the list draws as the last one did. A list that
    // cannot be drawn is refused before any pixel changes; after a failure while drawing, the
    // next update draws everything.
    RenderResult<std::vector<PixelBox>> update(const DisplayList& list, const RenderOptions& options);
    // Premultiplied ARGB32, as drawn by the last update; empty before the first. Its size only,
    // without pixels, when the surface came from the maker: read surface() instead.
    const Raster& raster() const { return raster_; }
    // The Cairo image surface drawn into, over raster()'s memory or the maker's (null before the
    // first update), to paint from.
    cairo_surface_t* surface() const { return surface_; }

private:
    void release();

    SurfaceMaker maker_;
    Raster raster_;
    cairo_surface_t* surface_ = nullptr;
    std::optional<DisplayList> last_;
    RenderOptions options_;
};

// The list at options.scale on a transparent canvas of its size rounded up to whole pixels.
RenderResult<Raster> rasterize(const DisplayList& list, const RenderOptions& options);
// PNG at compression level 1 with the Up filter; RGB when fully opaque.
RenderResult<std::string> encodePNG(const Raster& raster);
// SVG or PDF of the list's size in points (options.scale is not used).
RenderResult<std::string> renderVector(const DisplayList& list, ImageFormat format, const RenderOptions& options);

// Lays out `root` in `size` with the default measurer, on the pixel grid of `format` at
// options.scale: the list `render` draws. A host keeps it to skip drawing an equal one next time.
RenderResult<DisplayList> renderList(const View& root, Size size, ImageFormat format, const RenderOptions& options);
// A list in `format`: PNG through rasterize and encodePNG, else renderVector.
RenderResult<std::string> encode(const DisplayList& list, ImageFormat format, const RenderOptions& options);
// Both in one: lays out `root` in `size` and encodes it in `format`.
RenderResult<std::string> render(const View& root, Size size, ImageFormat format, const RenderOptions& options);

}  // namespace ui
