#pragma once
// Pixels kept from one drawing of a canvas to the next: runs of items that did not change,
// blurred shadow masks and gradient images. Internal to the backend.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ui/Geometry.hpp"

using cairo_surface_t = struct _cairo_surface;

namespace ui::backend {

// A rectangle of whole pixels, [x0, x1) × [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    PixelRect expanded(int m) const { return {x0 - m, y0 - m, x1 + m, y1 + m}; }
    PixelRect offset(int dx, int dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
    PixelRect intersect(const PixelRect& o) const;
    PixelRect unite(const PixelRect& o) const;  // the smallest rectangle holding both
    bool contains(const PixelRect& o) const;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// An image surface (owned, one reference) and the pixels of the canvas it covers.
struct CachedImage {
    cairo_surface_t* surface = nullptr;  // null: nothing to draw
    PixelRect area;
    std::uint64_t frame = 0;  // the last drawing that used it
    // Where a run's image is not transparent (canvas pixels): only these are composited. Empty:
    // all of `area`.
    std::vector<PixelRect> ink;
};

// The parts of an ARGB32 image surface (placed at `area`) that hold anything, as rectangles of
// whole tiles, merged along each band of rows.
std::vector<PixelRect> inkedTiles(cairo_surface_t* surface, const PixelRect& area);

// What one canvas keeps: a canvas is a list size drawn at one resolution, colour range and
// corner radius, so its images line up pixel for pixel from one drawing to the next.
class CanvasCache {
public:
    CanvasCache() = default;
    ~CanvasCache();
    CanvasCache(const CanvasCache&) = delete;
    CanvasCache& operator=(const CanvasCache&) = delete;

    // Starts a drawing of `items` (their hashes in order): says which ones the last drawing had too.
    std::vector<bool> beginFrame(const std::vector<std::uint64_t>& items);
    // Ends it: drops the runs and gradient images not used in the last `keptDrawings` drawings and
    // the shadows of items it no longer has. Returns the bytes the images now hold.
    std::size_t endFrame();
    // Drops the runs the current drawing has not used (to make room).
    void dropIdleRuns();
    static constexpr std::uint64_t keptDrawings = 4;

    enum class Kind { run, shadow, gradient };  // gradient: angular, linear and radial images
    // The image for a key, marked as used by this drawing, or null.
    const CachedImage* find(Kind kind, std::uint64_t key);
    // Keeps `image` (taking its surface reference) and returns it, marked as used. A shadow
    // names the item it belongs to: it is kept as long as that item is drawn.
    const CachedImage& store(Kind kind, std::uint64_t key, CachedImage image, std::uint64_t item = 0);

    // Whether the last drawing also asked for a run of this key without an image of it: a run
    // that comes back is worth an image, one that changes from drawing to drawing is not.
    bool recurring(std::uint64_t key);

    // The canvas pixels of an item's box (by its hash; nullopt: it draws nothing), as this drawing
    // or the last one worked it out, or null. Finding a stroke's extent strokes it, and a changed
    // item's box is asked for up to three times.
    const std::optional<PixelRect>* box(std::uint64_t item);
    void keepBox(std::uint64_t item, const std::optional<PixelRect>& box);

    std::size_t bytes() const { return bytes_; }
    void clear();

private:
    std::unordered_map<std::uint64_t, CachedImage>& table(Kind kind);
    void drop(std::unordered_map<std::uint64_t, CachedImage>& table,
              const std::function<bool(const std::pair<const std::uint64_t, CachedImage>&)>& stale);

    std::uint64_t frame_ = 0;
    std::unordered_set<std::uint64_t> items_;  // the item hashes of the current drawing
    std::unordered_set<std::uint64_t> asked_, askedNow_;  // runs asked for without an image: last drawing, this one
    std::unordered_map<std::uint64_t, CachedImage> runs_, shadows_, gradients_;
    std::unordered_map<std::uint64_t, std::uint64_t> shadowOwner_;  // shadow key → item hash
    struct KeptBox {
        std::optional<PixelRect> box;
        std::uint64_t frame = 0;
    };
    std::unordered_map<std::uint64_t, KeptBox> boxes_;
    std::size_t bytes_ = 0;
};

// The process's canvases, least recently drawn dropped first, under one memory budget: 96 MiB, or
// four frames of the canvas being drawn if that is more (a huge canvas still keeps its layers,
// so drawing it costs no more per pixel than a small one). A canvas serves one drawing at a time:
// a second thread drawing the same canvas meanwhile goes uncached.
class LayerCache {
public:
    static constexpr std::size_t budgetBytes = std::size_t{96} << 20;
    static constexpr std::size_t budgetFrames = 4;
    static constexpr std::size_t maxCanvases = 8;

    // Lends the canvas of `key` for one drawing; empty when another drawing holds it.
    class Lease {
    public:
        Lease() = default;
        Lease(LayerCache* owner, std::uint64_t key, CanvasCache* canvas, std::size_t budget)
            : owner_(owner), key_(key), canvas_(canvas), budget_(budget) {}
        Lease(Lease&& o) noexcept : owner_(o.owner_), key_(o.key_), canvas_(o.canvas_), budget_(o.budget_) {
            o.canvas_ = nullptr;
        }
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        CanvasCache* get() const { return canvas_; }
        explicit operator bool() const { return canvas_ != nullptr; }
        // Whether an image of `bytes` more fits the budget, dropping other idle canvases to make room.
        bool makeRoom(std::size_t bytes);

    private:
        LayerCache* owner_ = nullptr;
        std::uint64_t key_ = 0;
        CanvasCache* canvas_ = nullptr;
        std::size_t budget_ = 0;
    };

    // `frameBytes`: the size of one frame of the canvas.
    Lease acquire(std::uint64_t key, std::size_t frameBytes);
    // Drops every canvas not being drawn: the next drawing of each starts cold.
    void clear();
    // Bytes the kept images hold, as of each canvas's last drawing.
    std::size_t bytes();

private:
    struct Entry {
        std::uint64_t key;
        CanvasCache canvas;
        bool busy = false;
        std::size_t bytes = 0;
    };
    void release(std::uint64_t key, std::size_t bytes);
    bool makeRoom(std::uint64_t key, std::size_t bytes, std::size_t budget);

    std::mutex mutex_;
    std::list<Entry> canvases_;  // most recently drawn first
};

// The process-wide cache (built once).
LayerCache& layerCache();

}  // namespace ui::backend
