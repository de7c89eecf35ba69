// Drawing display lists with Cairo onto image, SVG and PDF surfaces.
#include "ui/Render.hpp"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <numbers>
#include <optional>

#include "foundation/Format.hpp"
#include "ui/backend/Blur.hpp"
#include "ui/backend/Gradients.hpp"
#include "ui/backend/LayerCache.hpp"
#include "ui/backend/TextEngine.hpp"

namespace ui {
namespace {

using backend::CachedImage;
using backend::CanvasCache;
using backend::ColorStop;
using backend::PixelRect;

// Coordinates beyond this (points) are bad input: Cairo's fixed-point space would overflow.
constexpr double coordinateLimit = 1e6;
// Largest shadow blur we honour, in mask pixels; beyond it a shadow is a faint wash anyway.
constexpr double maxSigmaPixels = 256;
constexpr std::uint64_t runBoundary = 16;
// Mask and angular-image resolution for vector output (pixels per point).
constexpr double vectorPixelScale = 2;
constexpr int maxRasterSide = 32767;  // Cairo's image surface limit
// Highest mask resolution a caller's context gets: bounds the memory a shadow may take.
constexpr double maxPixelScale = 64;

bool finite(double v) { return std::isfinite(v) && std::abs(v) < coordinateLimit; }
// A colour channel or alpha as Cairo takes it: within [0, 1], NaN as 0.
double channel(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }
bool finite(Point p) { return finite(p.x) && finite(p.y); }

bool validTransform(const Transform& t) {
    for (double v : {t.xx, t.yx, t.xy, t.yy, t.x0, t.y0})
        if (!std::isfinite(v) || std::abs(v) > coordinateLimit) return false;
    const double det = t.xx * t.yy - t.xy * t.yx;
    return std::abs(det) > 1e-9;
}

cairo_matrix_t toCairo(const Transform& t) { return {t.xx, t.yx, t.xy, t.yy, t.x0, t.y0}; }

bool setPath(cairo_t* cr, const Path& path) {
    cairo_new_path(cr);
    for (const auto& e : path.elements()) {
        const int n = e.op == Path::Op::cubic ? 3 : e.op == Path::Op::close ? 0 : 1;
        for (int i = 0; i < n; ++i)
            if (!finite(e.p[i])) return false;
    }
    for (const auto& e : path.elements()) {
        switch (e.op) {
            case Path::Op::move: cairo_move_to(cr, e.p[0].x, e.p[0].y); break;
            case Path::Op::line: cairo_line_to(cr, e.p[0].x, e.p[0].y); break;
            case Path::Op::cubic: cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y); break;
            case Path::Op::close: cairo_close_path(cr); break;
        }
    }
    return true;
}

bool setStroke(cairo_t* cr, const StrokeStyle& s) {
    if (!(s.lineWidth > 0) || !finite(s.lineWidth)) return false;
    cairo_set_line_width(cr, s.lineWidth);
    cairo_set_line_cap(cr, s.lineCap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                           : s.lineCap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                          : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, s.lineJoin == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                            : s.lineJoin == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                            : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, std::isfinite(s.miterLimit) ? std::clamp(s.miterLimit, 1.0, 1e4) : 10.0);
    // Cairo rejects negative or all-zero patterns; those draw solid.
    bool dashOk = !s.dash.empty() && std::isfinite(s.dashPhase);
    double total = 0;
    for (double d : s.dash) {
        if (!(d >= 0) || !finite(d)) dashOk = false;
        else total += d;
    }
    if (dashOk && total > 0) cairo_set_dash(cr, s.dash.data(), static_cast<int>(s.dash.size()), s.dashPhase);
    else cairo_set_dash(cr, nullptr, 0, 0);
    return true;
}

double textLineX(const TextItem& t, const TextLine& line) {
    switch (t.alignment) {
        case HorizontalAlignment::leading: return t.frame.minX();
        case HorizontalAlignment::center: return t.frame.minX() + (t.frame.width() - line.width) / 2;
        case HorizontalAlignment::trailing: return t.frame.maxX() - line.width;
    }
    return t.frame.minX();
}

bool validText(const TextItem& t) {
    const double s = t.style.font.size;
    return s > 0 && s < 10000 && finite(t.frame.origin) && finite(t.frame.size.width) && finite(t.frame.size.height) &&
           std::isfinite(t.style.tracking);
}

// User-space box of the ink a text item may cover: its lines plus generous room for glyph
// overhang (our font's own ascent and descent exceed the line box).
Rect textInkBox(const TextItem& t) {
    const double size = t.style.font.size, pad = size * 0.6 + std::abs(t.style.tracking);
    double x0 = t.frame.minX(), x1 = t.frame.maxX();
    for (const auto& l : t.lines) {
        const double x = textLineX(t, l);
        x0 = std::min(x0, x);
        x1 = std::max(x1, x + l.width);
    }
    double y1 = t.frame.maxY();
    if (!t.lines.empty()) y1 = std::max(y1, t.frame.minY() + t.lines.back().baseline + fontDescent * size);
    return {{x0 - pad, t.frame.minY() - pad}, {x1 - x0 + 2 * pad, y1 - t.frame.minY() + 2 * pad}};
}

// What a drawing may keep for the next one of the same canvas.
struct Reuse {
    CanvasCache* canvas = nullptr;
    backend::LayerCache::Lease* lease = nullptr;  // asked for room before an image is kept
};

class Painter {
public:
    // pixelScale: mask and angular-image pixels per point of the list (cr's device resolution).
    Painter(cairo_t* cr, double pixelScale, Size canvas, bool extendedRange, Reuse reuse = {})
        : cr_(cr), pixelScale_(pixelScale), extendedRange_(extendedRange),
          canvas_{0, 0, static_cast<int>(std::ceil(canvas.width * pixelScale - 1e-6)),
                  static_cast<int>(std::ceil(canvas.height * pixelScale - 1e-6))},
          text_(backend::textEngine()), reuse_(reuse) {}
    ~Painter() {
        if (angularPattern_) cairo_pattern_destroy(angularPattern_);
    }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Draws with cr's current user space as the list's point space. Returns the first failure of
    // cr or of a surface made on the way (masks, angular images, cached layers).
    // `known`: the list's item hashes, when the caller has them already.
    cairo_status_t draw(const DisplayList& list, double cornerRadius, std::vector<std::uint64_t> known = {}) {
        cairo_get_matrix(cr_, &root_);
        size_ = list.size;
        if (cornerRadius > 0 && std::isfinite(cornerRadius)) {
            radius_ = std::min({cornerRadius, size_.width / 2, size_.height / 2});
            // Inside these two bands the outline cuts nothing: items wholly within them are drawn
            // without a clip, which would cost every one of them a mask.
            const int r = static_cast<int>(std::ceil(radius_ * pixelScale_ + 1e-6));
            const int w = static_cast<int>(std::floor(size_.width * pixelScale_ + 1e-6));
            const int h = static_cast<int>(std::floor(size_.height * pixelScale_ + 1e-6));
            unclipped_[0] = {r, 0, w - r, h};
            unclipped_[1] = {0, r, w, h - r};
        }
        if (!reuse_.canvas) {
            clearPending();
            for (const auto& item : list.items)
                if (!drawItem(item, 0)) break;
            return status();
        }
        // Runs of items that the last drawing of this canvas had too come from images kept
        // then (or made now, for the next drawing); the rest is drawn as it comes.
        std::vector<std::uint64_t> hashes = std::move(known);
        if (hashes.size() != list.items.size()) {
            hashes.resize(list.items.size());
            for (std::size_t i = 0; i < hashes.size(); ++i) hashes[i] = hashValue(list.items[i]);
        }
        const std::vector<bool> seen = reuse_.canvas->beginFrame(hashes);
        // Redrawing part of a canvas, a run also ends after an item whose hash marks a boundary
        // (one in 16): where the changed items fall decides only the runs they border, so a long
        // run does not come out different, and want a new image, each time its end moves. A
        // whole drawing keeps each run in one piece: one image composited over transparent
        // pixels leaves the very bytes its items drawn directly would.
        // Neighbours that one image of both would waste also part (see apart()).
        auto runEnd = [&](std::size_t i) {
            std::size_t end = i;
            while (end < list.items.size() && seen[end]) {
                const std::size_t at = end++;
                if (!damage_) continue;
                if (hashes[at] % runBoundary == 0) break;
                if (end < list.items.size() && seen[end] && apart(list.items[at], hashes[at], list.items[end], hashes[end])) break;
            }
            return end;
        };
        std::size_t i = damage_ && pendingClear_ ? drawLeadingRuns(list, hashes, runEnd) : 0;
        for (; i < list.items.size();) {
            const std::size_t end = runEnd(i);
            if (end > i && worthKeeping(list, i, end)) {
                drawRun(list, hashes, i, end);
                i = end;
            } else {
                clearPending();
                drawItem(list.items[i], hashes[i]);
                ++i;
            }
            if (status() != CAIRO_STATUS_SUCCESS) break;
        }
        clearPending();  // nothing drawn at all
        return status();
    }

    // From now on only items whose pixels meet `damage` (canvas pixels, kept by the caller) are
    // drawn; cr is expected to be clipped to it.
    void limitTo(const cairo_region_t* damage) { damage_ = damage; }

    // The pixels to draw are to be cleared first: a kept image of the whole canvas that comes
    // first replaces them instead, and one of less is copied, not blended, over the cleared pixels.
    void clearFirst() { pendingClear_ = true; }

    // The canvas's pixels, [0, width) × [0, height).
    const PixelRect& canvas() const { return canvas_; }

    // Every canvas pixel the item may touch, shadows included; nothing when it draws nothing. cr's
    // current user space must be the list's.
    // `hash`: the item's, or 0.
    std::optional<PixelRect> reach(const DisplayItem& item, std::uint64_t hash) {
        const double opacity = std::isfinite(item.opacity) ? std::min(item.opacity, 1.0) : 0.0;
        if (!(opacity > 0) || !validTransform(item.transform)) return std::nullopt;
        cairo_save(cr_);
        const cairo_matrix_t m = toCairo(item.transform);
        cairo_transform(cr_, &m);
        const auto box = bounds(item, hash);
        cairo_restore(cr_);
        if (!box) return std::nullopt;
        return ink(item, *box);
    }

private:
    cairo_status_t status() const { return cairo_status(cr_) != CAIRO_STATUS_SUCCESS ? cairo_status(cr_) : failure_; }

    // Whether two neighbouring items are better kept in images of their own: far apart (one
    // image holding a corner's dot and a footer's text would span the canvas, and be made whole
    // again whenever either changes), or a canvas-wide item beside a small one (so that the
    // backdrop is not drawn again, glow and all, each time the header's clock beside it moves).
    // It looks at the pair alone, so that a boundary does not move with where the run began.
    bool apart(const DisplayItem& a, std::uint64_t hashA, const DisplayItem& b, std::uint64_t hashB) {
        const auto reachA = reach(a, hashA), reachB = reach(b, hashB);
        if (!reachA || !reachB) return false;
        const PixelRect boxA = reachA->intersect(canvas_), boxB = reachB->intersect(canvas_);
        if (boxA.empty() || boxB.empty()) return false;
        const auto pixels = [](const PixelRect& r) { return static_cast<double>(r.width()) * r.height(); };
        const double pa = pixels(boxA), pb = pixels(boxB), both = pixels(boxA.unite(boxB)), whole = pixels(canvas_);
        const double big = std::max(pa, pb), small = std::min(pa, pb);
        return (both > 4 * (pa + pb) && both > whole / 16) || (big >= whole / 4 && small * 16 <= big);
    }

    // A lone plain item costs less to draw than an image of it costs to keep and composite, but
    // for a stroked curve: cairo flattens and strokes it, then scans every row of its box many
    // times over (a gauge's ring: about 0.3 ms at scale 2, against a tenth of that to composite).
    static bool worthKeeping(const DisplayList& list, std::size_t begin, std::size_t end) {
        if (end - begin > 1) return true;
        const DisplayItem& item = list.items[begin];
        if (!item.shadows.empty()) return true;
        if (const auto* f = std::get_if<FillItem>(&item.content)) return !std::holds_alternative<Color>(f->style);
        if (const auto* s = std::get_if<StrokeItem>(&item.content))
            return !std::holds_alternative<Color>(s->style) || !s->stroke.dash.empty() ||
                   std::ranges::any_of(s->path.elements(), [](const Path::Element& e) { return e.op == Path::Op::cubic; });
        return true;  // text: shaping and glyphs
    }

    void addOutline(cairo_t* cr) const {
        const double w = size_.width, h = size_.height, r = radius_;
        cairo_new_sub_path(cr);
        cairo_arc(cr, w - r, r, r, -std::numbers::pi / 2, 0);
        cairo_arc(cr, w - r, h - r, r, 0, std::numbers::pi / 2);
        cairo_arc(cr, r, h - r, r, std::numbers::pi / 2, std::numbers::pi);
        cairo_arc(cr, r, r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
        cairo_close_path(cr);
    }

    // Clips cr (its user space the list's) to the rounded outline.
    void clipToOutline(cairo_t* cr) const {
        addOutline(cr);
        cairo_clip(cr);
    }

    bool meets(const PixelRect& r) const {
        const cairo_rectangle_int_t box{r.x0, r.y0, r.width(), r.height()};
        return cairo_region_contains_rectangle(damage_, &box) != CAIRO_REGION_OVERLAP_OUT;
    }

    bool needsClip(const PixelRect& ink) const {
        return radius_ > 0 && !unclipped_[0].contains(ink) && !unclipped_[1].contains(ink);
    }

    // Where a shadow's mask goes: the item's box grown by the blur's reach and offset, unclipped.
    struct ShadowPlace {
        double sigma = 0;
        int margin = 0, dx = 0, dy = 0;
    };
    ShadowPlace shadowPlace(const Shadow& shadow) const {
        ShadowPlace p;
        p.sigma = std::clamp(shadow.radius * pixelScale_, 0.0, maxSigmaPixels);
        p.margin = p.sigma > 0 ? static_cast<int>(std::ceil(3 * p.sigma)) + 1 : 0;
        p.dx = static_cast<int>(std::lround(shadow.x * pixelScale_));
        p.dy = static_cast<int>(std::lround(shadow.y * pixelScale_));
        return p;
    }

    // Every pixel an item may touch, its shadows included.
    PixelRect ink(const DisplayItem& item, const PixelRect& box) const {
        PixelRect all = box;
        for (const Shadow& shadow : item.shadows) {
            if (!finite(shadow.x) || !finite(shadow.y) || !std::isfinite(shadow.radius)) continue;
            const ShadowPlace p = shadowPlace(shadow);
            all = all.unite(box.expanded(p.margin).offset(p.dx, p.dy));
        }
        return all;
    }

    // Draws one item; false once cr or a surface has failed.
    bool drawItem(const DisplayItem& item, std::uint64_t hash) {
        angularFor_ = nullptr;  // an angular image serves one item only
        const double opacity = std::isfinite(item.opacity) ? std::min(item.opacity, 1.0) : 0.0;
        if (!(opacity > 0) || !validTransform(item.transform)) return true;
        cairo_save(cr_);
        const cairo_matrix_t m = toCairo(item.transform);
        cairo_transform(cr_, &m);
        if (auto box = bounds(item, hash)) {
            const PixelRect reach = ink(item, *box);
            if (damage_ && !meets(reach)) {
                cairo_restore(cr_);
                return true;
            }
            if (needsClip(reach)) {
                cairo_set_matrix(cr_, &root_);
                clipToOutline(cr_);
                cairo_transform(cr_, &m);
            }
            // A shadow drawn anew has the item's coverage in hand: a shape is painted through it
            // instead of being filled or stroked a second time.
            const bool opaque = reuse_.canvas && isOpaque(item);
            CachedImage coverage;
            for (const auto& shadow : item.shadows)
                drawShadow(item, hash, shadow, *box, opacity, opaque && !coverage.surface ? &coverage : nullptr);
            // Opacity scales the source's alpha: one fill, stroke or text run covers each pixel
            // once, so this equals compositing the leaf at that opacity, without a group.
            if (coverage.surface) {
                paintThrough(item, *box, opacity, coverage);
                cairo_surface_destroy(coverage.surface);
            } else {
                paint(cr_, item, *box, opacity);
            }
        }
        cairo_restore(cr_);
        return status() == CAIRO_STATUS_SUCCESS;
    }

    // The runs that open a partly redrawn list (the backdrop and chrome, split at boundaries)
    // from one image of them all, once they have come back from the last drawing: one copy over
    // the damage instead of a copy and a blend per run. Returns the first item not drawn.
    struct Run {
        std::size_t begin, end;
        std::uint64_t key;
    };
    template <class RunEnd>
    std::size_t drawLeadingRuns(const DisplayList& list, const std::vector<std::uint64_t>& hashes, const RunEnd& runEnd) {
        std::vector<Run> runs;
        for (std::size_t i = 0; i < list.items.size();) {
            const std::size_t end = runEnd(i);
            if (end == i || !worthKeeping(list, i, end)) break;
            runs.push_back({i, end, runKey(hashes, i, end)});
            i = end;
        }
        if (runs.size() < 2) return 0;
        std::uint64_t key = 0x6a09e667f3bcc909ull ^ runs.size();
        for (const Run& r : runs) key = (std::rotl(key, 29) ^ r.key) * 0x9e3779b97f4a7c15ull;
        const CachedImage* flat = reuse_.canvas->find(CanvasCache::Kind::run, key);
        if (!flat) {
            if (!reuse_.canvas->recurring(key)) return 0;
            flat = makeFlat(list, hashes, runs, key);
            if (!flat) return 0;
        } else {
            // The runs it was made of stay too: when a live value splits the opening runs
            // differently (a clock in the header), the next image is made from them, not from
            // the backdrop drawn again.
            for (const Run& r : runs) reuse_.canvas->find(CanvasCache::Kind::run, r.key);
        }
        if (!flat->surface || !flat->area.contains(canvas_)) return 0;
        replaceWith(*flat);
        return runs.back().end;
    }

    // One canvas-sized image of `runs` composited in order over transparent pixels, or null.
    const CachedImage* makeFlat(const DisplayList& list, const std::vector<std::uint64_t>& hashes, const std::vector<Run>& runs,
                                std::uint64_t key) {
        std::vector<const CachedImage*> images;
        for (const Run& r : runs) {
            const CachedImage* image = reuse_.canvas->find(CanvasCache::Kind::run, r.key);
            if (!image) image = makeRun(list, hashes, r.begin, r.end, r.key);
            if (!image) return nullptr;
            images.push_back(image);
        }
        cairo_surface_t* surface = newKeptImage(canvas_);
        if (!surface) return nullptr;
        cairo_t* cr = cairo_create(surface);
        cairo_translate(cr, -canvas_.x0, -canvas_.y0);
        for (const CachedImage* image : images) compositeInto(cr, *image, false);
        const cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        if (status != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        return &reuse_.canvas->store(CanvasCache::Kind::run, key, {surface, canvas_});
    }

    // A new image of canvas pixels over `area` that the budget has room for, or null.
    cairo_surface_t* newKeptImage(const PixelRect& area) {
        const std::size_t bytes = static_cast<std::size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, area.width())) *
                                  static_cast<std::size_t>(area.height());
        if (!reuse_.lease || !reuse_.lease->makeRoom(bytes)) return nullptr;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.width(), area.height());
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        return surface;
    }

    static std::uint64_t runKey(const std::vector<std::uint64_t>& hashes, std::size_t begin, std::size_t end) {
        std::uint64_t key = 0x51ed270b27a1f3c5ull ^ (end - begin);
        for (std::size_t i = begin; i < end; ++i) key = (std::rotl(key, 23) ^ hashes[i]) * 0x9e3779b97f4a7c15ull;
        return key;
    }

    // Items [begin, end) from one image, clipped to the outline once when it was made.
    void drawRun(const DisplayList& list, const std::vector<std::uint64_t>& hashes, std::size_t begin, std::size_t end) {
        const std::uint64_t key = runKey(hashes, begin, end);
        const CachedImage* image = reuse_.canvas->find(CanvasCache::Kind::run, key);
        if (image && image->surface && pendingClear_ && image->area.contains(canvas_)) {
            replaceWith(*image);
            return;
        }
        const bool replace = pendingClear_;  // over transparent pixels: copied, not blended
        clearPending();
        if (damage_) {
            // Only what meets the damage is drawn; a run without an image is drawn item by item
            // unless it came back from the last drawing, which makes it worth keeping.
            if (image) {
                if (image->surface && meets(image->area)) composite(*image, replace);
                return;
            }
            const bool keep = reuse_.canvas->recurring(key);
            if (!meets(runArea(list, hashes, begin, end))) return;
            if (!keep) {
                for (std::size_t i = begin; i < end && drawItem(list.items[i], hashes[i]); ++i) {}
                return;
            }
        }
        if (!image) image = makeRun(list, hashes, begin, end, key);
        if (!image) {
            for (std::size_t i = begin; i < end && drawItem(list.items[i], hashes[i]); ++i) {}
            return;
        }
        composite(*image, replace);
    }

    // The canvas pixels items [begin, end) may touch.
    PixelRect runArea(const DisplayList& list, const std::vector<std::uint64_t>& hashes, std::size_t begin, std::size_t end) {
        PixelRect area;
        for (std::size_t i = begin; i < end; ++i) {
            const DisplayItem& item = list.items[i];
            if (!validTransform(item.transform)) continue;
            cairo_save(cr_);
            const cairo_matrix_t m = toCairo(item.transform);
            cairo_transform(cr_, &m);
            if (const auto box = bounds(item, hashes[i])) area = area.unite(ink(item, *box));
            cairo_restore(cr_);
        }
        return area.intersect(canvas_);
    }

    // An image of items [begin, end) over the pixels they touch, or null when it cannot be kept.
    const CachedImage* makeRun(const DisplayList& list, const std::vector<std::uint64_t>& hashes, std::size_t begin,
                               std::size_t end, std::uint64_t key) {
        const PixelRect area = runArea(list, hashes, begin, end);
        if (area.empty()) return &reuse_.canvas->store(CanvasCache::Kind::run, key, {});
        cairo_surface_t* surface = newKeptImage(area);
        if (!surface) return nullptr;
        cairo_t* cr = cairo_create(surface);
        cairo_translate(cr, -area.x0, -area.y0);
        cairo_scale(cr, pixelScale_, pixelScale_);
        if (radius_ > 0) {
            cairo_save(cr);
            // The outline, applied once for the whole run.
            clipToOutline(cr);
        }
        {
            Painter run(cr, pixelScale_, size_, extendedRange_, {reuse_.canvas, nullptr});
            cairo_get_matrix(cr, &run.root_);
            run.size_ = size_;
            for (std::size_t i = begin; i < end && run.drawItem(list.items[i], hashes[i]); ++i) {}
            if (run.status() != CAIRO_STATUS_SUCCESS) failure_ = run.status();
        }
        if (radius_ > 0) cairo_restore(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        if (failure_ != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        CachedImage image{surface, area};
        image.ink = backend::inkedTiles(surface, area);
        if (image.ink.empty()) {
            cairo_surface_destroy(surface);
            image = {};
        }
        return &reuse_.canvas->store(CanvasCache::Kind::run, key, std::move(image));
    }

    void clearPending() {
        if (!pendingClear_) return;
        pendingClear_ = false;
        cairo_save(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr_);
        cairo_restore(cr_);
    }

    // Puts a kept image that covers the canvas in place of every pixel the clip lets through.
    void replaceWith(const CachedImage& image) {
        pendingClear_ = false;
        cairo_save(cr_);
        cairo_set_matrix(cr_, &root_);
        cairo_scale(cr_, 1 / pixelScale_, 1 / pixelScale_);
        cairo_set_source_surface(cr_, image.surface, image.area.x0, image.area.y0);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr_);
        cairo_restore(cr_);
    }

    // Draws a kept image of canvas pixels where it belongs; `replace`: over transparent pixels,
    // which a copy of the image's pixels leaves as blending would, at a fraction of the cost.
    void composite(const CachedImage& image, bool replace = false) {
        if (!image.surface) return;
        cairo_save(cr_);
        cairo_set_matrix(cr_, &root_);
        cairo_scale(cr_, 1 / pixelScale_, 1 / pixelScale_);
        compositeInto(cr_, image, replace);
        cairo_restore(cr_);
    }

    // The same into a context whose user space is canvas pixels.
    static void compositeInto(cairo_t* cr, const CachedImage& image, bool replace) {
        if (!image.surface) return;
        cairo_save(cr);
        cairo_set_source_surface(cr, image.surface, image.area.x0, image.area.y0);
        if (replace) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        if (image.ink.empty()) cairo_rectangle(cr, image.area.x0, image.area.y0, image.area.width(), image.area.height());
        for (const PixelRect& r : image.ink) cairo_rectangle(cr, r.x0, r.y0, r.width(), r.height());
        cairo_fill(cr);
        cairo_restore(cr);
    }

    // The item's box in mask pixels, not clipped to the canvas (a shadow may reach in); kept by
    // the canvas for an item with a hash. cr's user space must be the item's.
    std::optional<PixelRect> bounds(const DisplayItem& item, std::uint64_t hash) {
        if (!hash || !reuse_.canvas) return measure(item);
        if (const auto* kept = reuse_.canvas->box(hash)) return *kept;
        const auto box = measure(item);
        reuse_.canvas->keepBox(hash, box);
        return box;
    }

    std::optional<PixelRect> measure(const DisplayItem& item) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (const auto* f = std::get_if<FillItem>(&item.content)) {
            if (!setPath(cr_, f->path)) return std::nullopt;
            cairo_fill_extents(cr_, &x1, &y1, &x2, &y2);
        } else if (const auto* s = std::get_if<StrokeItem>(&item.content)) {
            if (!setPath(cr_, s->path) || !setStroke(cr_, s->stroke)) return std::nullopt;
            cairo_stroke_extents(cr_, &x1, &y1, &x2, &y2);
        } else {
            const auto& t = std::get<TextItem>(item.content);
            if (!validText(t) || t.lines.empty()) return std::nullopt;
            const Rect r = textInkBox(t);
            x1 = r.minX(), y1 = r.minY(), x2 = r.maxX(), y2 = r.maxY();
        }
        cairo_new_path(cr_);
        if (!(x2 > x1) || !(y2 > y1)) return std::nullopt;
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        for (Point corner : {Point{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}}) {
            const Point p = item.transform.apply(corner);  // the list's point space
            lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
            hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
        }
        const double k = pixelScale_, limit = 1e7;
        auto px = [&](double v, bool up) {
            return static_cast<int>(std::clamp(up ? std::ceil(v * k) : std::floor(v * k), -limit, limit));
        };
        PixelRect r{px(lo[0], false), px(lo[1], false), px(hi[0], true), px(hi[1], true)};
        if (r.empty()) return std::nullopt;
        return r;
    }

    // Sets cr's source to a style; the pattern is bound to cr's current user space.
    void setSource(cairo_t* cr, const ShapeStyle& style, const Rect& frame, const Transform& transform,
                   const PixelRect& box, double alpha) {
        if (const auto* c = std::get_if<Color>(&style)) {
            const Color r = resolve(*c, extendedRange_);
            cairo_set_source_rgba(cr, channel(r.red), channel(r.green), channel(r.blue), channel(r.alpha) * alpha);
            return;
        }
        auto unit = [&](UnitPoint u) { return Point{frame.minX() + u.x * frame.width(), frame.minY() + u.y * frame.height()}; };
        cairo_pattern_t* pattern = nullptr;
        std::vector<ColorStop> stops;
        if (const auto* g = std::get_if<LinearGradient>(&style)) {
            stops = backend::gradientStops(g->gradient.colors, extendedRange_);
            Point s = unit(g->startPoint), e = unit(g->endPoint);
            if (!finite(s) || !finite(e)) s = e = {};
            if (std::hypot(e.x - s.x, e.y - s.y) < 1e-9) e = {s.x + 1e-6, s.y};
            pattern = cairo_pattern_create_linear(s.x, s.y, e.x, e.y);
        } else if (const auto* g = std::get_if<RadialGradient>(&style)) {
            stops = backend::gradientStops(g->gradient.colors, extendedRange_);
            Point c = unit(g->center);
            if (!finite(c)) c = {};
            double r0 = finite(g->startRadius) ? std::max(g->startRadius, 0.0) : 0;
            double r1 = finite(g->endRadius) ? std::max(g->endRadius, 0.0) : 0;
            if (std::abs(r1 - r0) < 1e-6) r1 = r0 + 1e-6;
            pattern = cairo_pattern_create_radial(c.x, c.y, r0, c.x, c.y, r1);
        } else {
            const auto& a = std::get<AngularGradient>(style);
            stops = backend::gradientStops(a.gradient.colors, extendedRange_);
            setAngularSource(cr, a, stops, unit(a.center), transform, box, alpha);
            return;
        }
        for (const auto& s : stops) cairo_pattern_add_color_stop_rgba(pattern, s.offset, s.r, s.g, s.b, s.a * alpha);
        if (stops.empty()) cairo_pattern_add_color_stop_rgba(pattern, 0, 0, 0, 0, 0);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        if (cr != cr_ || !reuse_.canvas || !setKeptGradient(cr, pattern, transform, box)) cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
    }

    // An item's transform on to canvas pixels.
    Transform pixelsOf(const Transform& t) const {
        return {t.xx * pixelScale_, t.yx * pixelScale_, t.xy * pixelScale_, t.yy * pixelScale_, t.x0 * pixelScale_, t.y0 * pixelScale_};
    }

    static std::uint64_t mixKey(std::uint64_t key, double v) {
        return (std::rotl(key, 19) ^ std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v)) * 0x9e3779b97f4a7c15ull;
    }

    // A pattern of an image of canvas pixels at `area`, one image pixel per canvas pixel, for an
    // item whose space maps on to canvas pixels by `toPixels`.
    static cairo_pattern_t* pixelPattern(cairo_surface_t* surface, const PixelRect& area, const Transform& toPixels) {
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
        // Pattern space = pixels of the image: user → canvas pixels → image origin.
        cairo_matrix_t m = toCairo(toPixels);
        m.x0 -= area.x0;
        m.y0 -= area.y0;
        cairo_pattern_set_matrix(pattern, &m);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        return pattern;
    }

    // A linear or radial gradient's colours depend only on the pattern and where its pixels lie,
    // not on the shape it fills: a kept image of them over the item's box (graph fills, redrawn
    // every second) turns each fill into a copy through the shape's coverage. The image holds the
    // very colours the pattern gives at those pixels' centres. False: not kept, set it directly.
    bool setKeptGradient(cairo_t* cr, cairo_pattern_t* pattern, const Transform& transform, const PixelRect& box) {
        PixelRect area = box.intersect(canvas_);
        if (area.empty()) return false;
        // A gradient over much of the canvas is a backdrop, drawn once into a kept run: an image
        // of it would only add a frame's worth of memory to every drawing.
        if (static_cast<double>(area.width()) * area.height() > static_cast<double>(canvas_.width()) * canvas_.height() / 4)
            return false;
        const Transform toPixels = pixelsOf(transform);
        std::uint64_t key = 0x3c6ef372fe94f82bull ^ static_cast<std::uint64_t>(cairo_pattern_get_type(pattern));
        auto mix = [&key](double v) { key = mixKey(key, v); };
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0, r0 = 0, r1 = 0;
        if (cairo_pattern_get_type(pattern) == CAIRO_PATTERN_TYPE_LINEAR) cairo_pattern_get_linear_points(pattern, &x0, &y0, &x1, &y1);
        else cairo_pattern_get_radial_circles(pattern, &x0, &y0, &r0, &x1, &y1, &r1);
        for (double v : {x0, y0, x1, y1, r0, r1, toPixels.xx, toPixels.yx, toPixels.xy, toPixels.yy, toPixels.x0, toPixels.y0}) mix(v);
        int count = 0;
        cairo_pattern_get_color_stop_count(pattern, &count);
        for (int i = 0; i < count; ++i) {
            double o = 0, r = 0, g = 0, b = 0, a = 0;
            cairo_pattern_get_color_stop_rgba(pattern, i, &o, &r, &g, &b, &a);
            for (double v : {o, r, g, b, a}) mix(v);
        }
        const CachedImage* kept = reuse_.canvas->find(CanvasCache::Kind::gradient, key);
        if (kept && !kept->area.contains(area)) {
            area = area.unite(kept->area);
            kept = nullptr;
        }
        if (!kept) {
            const std::size_t bytes = static_cast<std::size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, area.width())) *
                                      static_cast<std::size_t>(area.height());
            // A run's painter has no lease: the run's own image is what counts against the budget.
            if (reuse_.lease && !reuse_.lease->makeRoom(bytes)) return false;
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.width(), area.height());
            cairo_t* ic = cairo_create(surface);
            cairo_translate(ic, -area.x0, -area.y0);
            const cairo_matrix_t m = toCairo(toPixels);
            cairo_transform(ic, &m);
            cairo_set_source(ic, pattern);
            cairo_set_operator(ic, CAIRO_OPERATOR_SOURCE);
            cairo_paint(ic);
            const cairo_status_t status = cairo_status(ic);
            cairo_destroy(ic);
            cairo_surface_flush(surface);
            if (status != CAIRO_STATUS_SUCCESS || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(surface);
                return false;
            }
            kept = &reuse_.canvas->store(CanvasCache::Kind::gradient, key, {surface, area});
        }
        cairo_pattern_t* image = pixelPattern(kept->surface, kept->area, toPixels);
        cairo_set_source(cr, image);
        cairo_pattern_destroy(image);
        return true;
    }

    // Angular gradients have no Cairo pattern: an image of the item's box, one colour per pixel,
    // which also survives into SVG and PDF.
    void setAngularSource(cairo_t* cr, const AngularGradient& g, std::vector<ColorStop> stops, Point center,
                          const Transform& transform, const PixelRect& box, double alpha) {
        // A shadowed item asks twice (mask, then item): the image is made once.
        if (angularFor_ == &g && angularAlpha_ == alpha && angularPattern_) {
            cairo_set_source(cr, angularPattern_);
            return;
        }
        for (auto& st : stops) st.a *= alpha;
        PixelRect area = box.intersect(canvas_);
        const double start = g.startAngle.radians, end = g.endAngle.radians;
        if (area.empty() || stops.empty() || !finite(center)) {
            cairo_set_source_rgba(cr, 0, 0, 0, 0);
            return;
        }
        const Transform toPixels = pixelsOf(transform);
        // Each pixel's colour depends only on these inputs, not on the shape: a kept image that
        // covers the box serves (a ring's sweep as its value changes).
        std::uint64_t key = 0;
        const CachedImage* kept = nullptr;
        if (reuse_.canvas) {
            key = 0x2545f4914f6cdd1dull;
            auto mix = [&key](double v) { key = mixKey(key, v); };
            for (const auto& st : stops) mix(st.offset), mix(st.r), mix(st.g), mix(st.b), mix(st.a);
            for (double v : {center.x, center.y, start, end, toPixels.xx, toPixels.yx, toPixels.xy, toPixels.yy, toPixels.x0,
                             toPixels.y0})
                mix(v);
            kept = reuse_.canvas->find(CanvasCache::Kind::gradient, key);
            if (kept && !kept->area.contains(area)) {
                area = area.unite(kept->area);
                kept = nullptr;
            }
        }
        cairo_surface_t* surface = nullptr;
        if (kept) {
            surface = cairo_surface_reference(kept->surface);
            area = kept->area;
        } else {
            surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.width(), area.height());
            if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
                failure_ = cairo_surface_status(surface);
                cairo_surface_destroy(surface);
                cairo_set_source_rgba(cr, 0, 0, 0, 0);
                return;
            }
            cairo_surface_flush(surface);
            backend::fillAngular(reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface)),
                                 cairo_image_surface_get_stride(surface) / 4, stops, center, start, end, toPixels, area.x0,
                                 area.y0, area.width(), area.height());
            cairo_surface_mark_dirty(surface);
            if (key && (!reuse_.lease || reuse_.lease->makeRoom(static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
                                                                static_cast<std::size_t>(area.height()))))
                reuse_.canvas->store(CanvasCache::Kind::gradient, key, {cairo_surface_reference(surface), area});
        }
        cairo_pattern_t* pattern = pixelPattern(surface, area, toPixels);
        cairo_set_source(cr, pattern);
        if (angularPattern_) cairo_pattern_destroy(angularPattern_);
        angularPattern_ = pattern;
        angularFor_ = &g;
        angularAlpha_ = alpha;
        cairo_surface_destroy(surface);
    }

    // Draws the item's content with cr's current user space set to the item's.
    // `coverageOnly`: an opaque shape's coverage, in one opaque colour whatever its style.
    void paint(cairo_t* cr, const DisplayItem& item, const PixelRect& box, double alpha, bool coverageOnly = false) {
        if (const auto* f = std::get_if<FillItem>(&item.content)) {
            if (!setPath(cr, f->path)) return;
            cairo_set_fill_rule(cr, f->evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            if (coverageOnly) cairo_set_source_rgba(cr, 0, 0, 0, 1);
            else setSource(cr, f->style, f->styleFrame, item.transform, box, alpha);
            cairo_fill(cr);
        } else if (const auto* s = std::get_if<StrokeItem>(&item.content)) {
            if (!setPath(cr, s->path) || !setStroke(cr, s->stroke)) return;
            if (coverageOnly) cairo_set_source_rgba(cr, 0, 0, 0, 1);
            else setSource(cr, s->style, s->styleFrame, item.transform, box, alpha);
            cairo_stroke(cr);
        } else {
            const auto& t = std::get<TextItem>(item.content);
            if (!validText(t)) return;
            const bool solid = std::holds_alternative<Color>(t.fill);
            if (!solid) {
                // Gradient text: the glyphs become a mask for the gradient.
                cairo_save(cr);
                const Rect ink = textInkBox(t);
                cairo_rectangle(cr, ink.minX(), ink.minY(), ink.width(), ink.height());
                cairo_clip(cr);
                cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
                cairo_set_source_rgba(cr, 0, 0, 0, 1);
            } else {
                setSource(cr, t.fill, t.frame, item.transform, box, alpha);
            }
            for (const auto& line : t.lines) {
                if (line.text.empty() || !std::isfinite(line.width) || !std::isfinite(line.baseline)) continue;
                cairo_move_to(cr, textLineX(t, line), t.frame.minY() + line.baseline);
                text_.showLine(cr, line.text, t.style);
            }
            if (!solid) {
                cairo_pattern_t* mask = cairo_pop_group(cr);
                setSource(cr, t.fill, t.frame, item.transform, box, alpha);
                cairo_mask(cr, mask);
                cairo_pattern_destroy(mask);
                cairo_restore(cr);
            }
        }
    }

    // A blurred copy of the item's alpha, tinted and offset, drawn beneath it. The blurred mask is
    // kept for as long as the item is drawn (hash 0: not kept).
    // `coverage`, when asked for and the mask is made anew: the item's own coverage, unblurred.
    void drawShadow(const DisplayItem& item, std::uint64_t hash, const Shadow& shadow, const PixelRect& box, double opacity,
                    CachedImage* coverage = nullptr) {
        const Color c = resolve(shadow.color, extendedRange_);
        const double alpha = (std::isfinite(c.alpha) ? std::clamp(c.alpha, 0.0, 1.0) : 0.0) * opacity;
        if (!(alpha > 0) || !finite(shadow.x) || !finite(shadow.y) || !std::isfinite(shadow.radius)) return;
        const ShadowPlace place = shadowPlace(shadow);
        std::uint64_t key = 0;
        const CachedImage* kept = nullptr;
        if (hash && reuse_.canvas) {
            key = hash;
            for (double v : {shadow.radius, shadow.x, shadow.y})
                key = (std::rotl(key, 17) ^ std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v)) * 0x9e3779b97f4a7c15ull;
            kept = reuse_.canvas->find(CanvasCache::Kind::shadow, key);
        }
        if (!kept) {
            auto mask = shadowMask(item, box, place, coverage);
            if (!mask) return;
            if (key && (!reuse_.lease || reuse_.lease->makeRoom(static_cast<std::size_t>(mask->area.height()) *
                                                                 static_cast<std::size_t>(cairo_image_surface_get_stride(mask->surface))))) {
                kept = &reuse_.canvas->store(CanvasCache::Kind::shadow, key, *mask, hash);
            } else {
                tintedMask(c, alpha, *mask, place);
                cairo_surface_destroy(mask->surface);
                return;
            }
        }
        tintedMask(c, alpha, *kept, place);
    }

    // The item's alpha over the part of its blurred box that can land on the canvas, blurred.
    std::optional<CachedImage> shadowMask(const DisplayItem& item, const PixelRect& box, const ShadowPlace& place,
                                          CachedImage* coverage = nullptr) {
        // Only the part that can land on the canvas, plus the blur's reach.
        const PixelRect area = box.expanded(place.margin).intersect(canvas_.offset(-place.dx, -place.dy).expanded(place.margin));
        if (area.empty()) return std::nullopt;
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, area.width(), area.height());
        if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
            failure_ = cairo_surface_status(mask);
            cairo_surface_destroy(mask);
            return std::nullopt;
        }
        cairo_t* mc = cairo_create(mask);
        cairo_translate(mc, -area.x0, -area.y0);
        cairo_scale(mc, pixelScale_, pixelScale_);
        const cairo_matrix_t m = toCairo(item.transform);
        cairo_transform(mc, &m);
        paint(mc, item, box, 1, coverage != nullptr);
        if (cairo_status(mc) != CAIRO_STATUS_SUCCESS) failure_ = cairo_status(mc);
        cairo_destroy(mc);
        cairo_surface_flush(mask);
        // The box's part of the mask before the blur, when it holds all of the box.
        if (coverage && area.contains(box) && failure_ == CAIRO_STATUS_SUCCESS) {
            cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_A8, box.width(), box.height());
            if (cairo_surface_status(copy) == CAIRO_STATUS_SUCCESS) {
                cairo_surface_flush(copy);
                const int from = cairo_image_surface_get_stride(mask), to = cairo_image_surface_get_stride(copy);
                const unsigned char* src = cairo_image_surface_get_data(mask) +
                                           static_cast<std::ptrdiff_t>(box.y0 - area.y0) * from + (box.x0 - area.x0);
                unsigned char* dst = cairo_image_surface_get_data(copy);
                for (int y = 0; y < box.height(); ++y)
                    std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * to, src + static_cast<std::ptrdiff_t>(y) * from,
                                static_cast<std::size_t>(box.width()));
                cairo_surface_mark_dirty(copy);
                *coverage = {copy, box};
            } else {
                cairo_surface_destroy(copy);
            }
        }
        backend::blurAlpha(cairo_image_surface_get_data(mask), area.width(), area.height(),
                           cairo_image_surface_get_stride(mask), place.sigma);
        cairo_surface_mark_dirty(mask);
        return CachedImage{mask, area};
    }

    // Whether the item is a fill or stroke whose style is opaque wherever it covers (an opaque
    // colour, or a gradient of opaque stops): its shadow's mask is then its coverage exactly, so
    // that painting through it gives the same bytes as filling or stroking (a translucent style's
    // alpha would be rounded into the mask first).
    bool isOpaque(const DisplayItem& item) const {
        const ShapeStyle* style = shapeStyle(item);
        if (!style) return false;
        if (const auto* c = std::get_if<Color>(style)) return resolve(*c, extendedRange_).alpha >= 1;
        const Gradient* g = nullptr;
        if (const auto* l = std::get_if<LinearGradient>(style)) g = &l->gradient;
        else if (const auto* r = std::get_if<RadialGradient>(style)) g = &r->gradient;
        else g = &std::get<AngularGradient>(*style).gradient;
        const auto stops = backend::gradientStops(g->colors, extendedRange_);
        return !stops.empty() && std::ranges::all_of(stops, [](const ColorStop& st) { return st.a >= 1; });
    }

    static const ShapeStyle* shapeStyle(const DisplayItem& item) {
        if (const auto* f = std::get_if<FillItem>(&item.content)) return &f->style;
        if (const auto* s = std::get_if<StrokeItem>(&item.content)) return &s->style;
        return nullptr;
    }

    // An opaque item's style through its coverage, a mask of canvas pixels.
    void paintThrough(const DisplayItem& item, const PixelRect& box, double alpha, const CachedImage& coverage) {
        const ShapeStyle& style = *shapeStyle(item);
        if (const auto* c = std::get_if<Color>(&style)) {
            tintedMask(resolve(*c, extendedRange_), alpha, coverage, {});
            return;
        }
        const Rect& frame = std::holds_alternative<FillItem>(item.content) ? std::get<FillItem>(item.content).styleFrame
                                                                           : std::get<StrokeItem>(item.content).styleFrame;
        cairo_save(cr_);
        setSource(cr_, style, frame, item.transform, box, alpha);  // locked to the item's space
        cairo_set_matrix(cr_, &root_);
        cairo_scale(cr_, 1 / pixelScale_, 1 / pixelScale_);
        cairo_mask_surface(cr_, coverage.surface, coverage.area.x0, coverage.area.y0);
        cairo_restore(cr_);
    }

    // A colour through a mask of canvas pixels (a shadow's, or a shape's coverage), offset by the
    // place's shift.
    void tintedMask(const Color& c, double alpha, const CachedImage& mask, const ShadowPlace& place) {
        cairo_save(cr_);
        cairo_set_matrix(cr_, &root_);
        cairo_scale(cr_, 1 / pixelScale_, 1 / pixelScale_);
        cairo_set_source_rgba(cr_, channel(c.red), channel(c.green), channel(c.blue), alpha);
        cairo_mask_surface(cr_, mask.surface, mask.area.x0 + place.dx, mask.area.y0 + place.dy);
        cairo_restore(cr_);
    }

    cairo_t* cr_;
    cairo_matrix_t root_{};  // cr's matrix for the list's point space
    double pixelScale_;
    bool extendedRange_;
    PixelRect canvas_;
    const backend::TextEngine& text_;
    const AngularGradient* angularFor_ = nullptr;  // the style angularPattern_ was made for
    double angularAlpha_ = 0;                      // and the opacity it was made with
    cairo_pattern_t* angularPattern_ = nullptr;
    cairo_status_t failure_ = CAIRO_STATUS_SUCCESS;
    Reuse reuse_;
    Size size_;
    double radius_ = 0;           // of the rounded outline; 0: no clip
    PixelRect unclipped_[2];      // where the outline cuts nothing
    const cairo_region_t* damage_ = nullptr;  // null: draw everything
    bool pendingClear_ = false;
};

bool validCanvas(const Size& s) {
    return std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0 && s.height > 0 &&
           s.width < coordinateLimit && s.height < coordinateLimit;
}

std::string canvasError(const Size& s) {
    return foundation::format("a %gx%g point canvas: each side must be above 0 and below %g points", s.width,
                              s.height, coordinateLimit);
}

std::string cairoError(cairo_status_t status) { return std::string("cairo: ") + cairo_status_to_string(status); }

// Vector surfaces have no pixels of their own: masks and angular images get a fixed resolution.
bool isVector(cairo_surface_t* surface) {
    switch (cairo_surface_get_type(surface)) {
        case CAIRO_SURFACE_TYPE_PDF:
        case CAIRO_SURFACE_TYPE_PS:
        case CAIRO_SURFACE_TYPE_SVG:
        case CAIRO_SURFACE_TYPE_RECORDING:
        case CAIRO_SURFACE_TYPE_SCRIPT: return true;
        default: return false;
    }
}

// Device pixels per unit of cr's current user space.
double deviceResolution(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_surface_t* target = cairo_get_group_target(cr);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(target, &sx, &sy);
    double k = std::max(std::hypot(m.xx, m.yx) * std::abs(sx), std::hypot(m.xy, m.yy) * std::abs(sy));
    if (!std::isfinite(k)) k = 1;
    if (isVector(target)) k = std::max(k, vectorPixelScale);
    return std::min(k, maxPixelScale);
}

// Where the list's origin falls among the surface's pixels, for a context whose pixels line up
// with the list's (a surface of pixels, an image or a window's X11 surface, whose pixels are
// list points times `resolution`, shifted by whole pixels); nothing for any other.
std::optional<std::pair<int, int>> pixelOrigin(cairo_t* cr, double resolution) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (isVector(target)) return std::nullopt;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double sx = 1, sy = 1, ox = 0, oy = 0;
    cairo_surface_get_device_scale(target, &sx, &sy);
    cairo_surface_get_device_offset(target, &ox, &oy);
    const double kx = m.xx * sx, ky = m.yy * sy, tx = m.x0 * sx + ox, ty = m.y0 * sy + oy;
    auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6 && std::abs(v) < 1e9; };
    if (m.xy != 0 || m.yx != 0 || std::abs(kx - resolution) > 1e-9 || std::abs(ky - resolution) > 1e-9 || !whole(tx) ||
        !whole(ty))
        return std::nullopt;
    return std::pair{static_cast<int>(std::lround(tx)), static_cast<int>(std::lround(ty))};
}

// Drawings whose pixels line up with those of earlier drawings of the same canvas: their key.
std::optional<std::uint64_t> canvasKey(cairo_t* cr, double resolution, Size size, const RenderOptions& options) {
    if (!pixelOrigin(cr, resolution)) return std::nullopt;
    std::uint64_t key = 0x6a09e667f3bcc909ull;
    for (double v : {resolution, size.width, size.height, options.extendedRange ? 1.0 : 0.0, options.cornerRadius})
        key = (std::rotl(key, 21) ^ std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v)) * 0x9e3779b97f4a7c15ull;
    return key;
}

// Marks the items of a longest common subsequence of two lists: equal items in the same order.
// Where no other item reaches a pixel, both lists paint it alike. Past a few thousand differing
// items in the middle, nothing there is called common, which only costs drawing.
void commonItems(const DisplayList& a, const DisplayList& b, std::vector<bool>& inA, std::vector<bool>& inB,
                 std::vector<std::uint64_t>& ha, std::vector<std::uint64_t>& hb) {
    const std::size_t n = a.items.size(), m = b.items.size();
    inA.assign(n, false);
    inB.assign(m, false);
    ha.resize(n);
    hb.resize(m);
    for (std::size_t i = 0; i < n; ++i) ha[i] = hashValue(a.items[i]);
    for (std::size_t j = 0; j < m; ++j) hb[j] = hashValue(b.items[j]);
    auto same = [&](std::size_t i, std::size_t j) { return ha[i] == hb[j] && a.items[i] == b.items[j]; };
    std::size_t lo = 0;
    while (lo < n && lo < m && same(lo, lo)) inA[lo] = inB[lo] = true, ++lo;
    std::size_t endA = n, endB = m;
    while (endA > lo && endB > lo && same(endA - 1, endB - 1)) --endA, --endB, inA[endA] = inB[endB] = true;
    const std::size_t rows = endA - lo, cols = endB - lo;
    if (rows == 0 || cols == 0) return;
    // A longest common subsequence by Hunt and Szymanski: items match only their equals, which
    // are few, so this walks the matching pairs instead of every pair.
    std::vector<std::pair<std::uint64_t, std::size_t>> byHash(cols);  // b's middle, by hash then place
    for (std::size_t j = 0; j < cols; ++j) byHash[j] = {hb[lo + j], j};
    std::sort(byHash.begin(), byHash.end());
    struct Link {
        std::size_t i, j;
        std::int64_t previous;  // index into links, or -1
    };
    std::vector<Link> links;
    std::vector<std::size_t> ends;          // ends[k]: the smallest j ending a common run of k + 1
    std::vector<std::int64_t> endLinks;     // and its link
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        auto [first, last] = std::equal_range(byHash.begin(), byHash.end(), std::pair{ha[lo + i], std::size_t{0}},
                                              [](const auto& x, const auto& y) { return x.first < y.first; });
        // Later places first, so that one item of a never takes two places of b.
        for (auto it = last; it != first;) {
            const std::size_t j = (--it)->second;
            if (++pairs > (std::size_t{1} << 22)) return;  // all alike: not worth the time
            if (!same(lo + i, lo + j)) continue;
            const std::size_t k = static_cast<std::size_t>(std::lower_bound(ends.begin(), ends.end(), j) - ends.begin());
            links.push_back({i, j, k > 0 ? endLinks[k - 1] : -1});
            const auto link = static_cast<std::int64_t>(links.size() - 1);
            if (k == ends.size()) {
                ends.push_back(j);
                endLinks.push_back(link);
            } else {
                ends[k] = j;
                endLinks[k] = link;
            }
        }
    }
    for (std::int64_t l = endLinks.empty() ? -1 : endLinks.back(); l >= 0; l = links[static_cast<std::size_t>(l)].previous) {
        const Link& link = links[static_cast<std::size_t>(l)];
        inA[lo + link.i] = inB[lo + link.j] = true;
    }
}

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    // Called from C: an exception must not pass through Cairo.
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}

// Cairo numbers SVG surfaces and images with process-wide counters; renumbering them in order
// of appearance makes the same drawing give the same bytes every time.
std::string renumberSvgIds(const std::string& svg) {
    std::string out;
    out.reserve(svg.size());
    std::map<std::string, std::map<std::string, int>> ids;
    std::size_t i = 0;
    while (i < svg.size()) {
        bool replaced = false;
        if (svg[i] == '"' || svg[i] == '#') {
            for (std::string_view prefix : {"surface", "image"}) {
                if (svg.compare(i + 1, prefix.size(), prefix) != 0) continue;
                std::size_t j = i + 1 + prefix.size(), k = j;
                while (k < svg.size() && std::isdigit(static_cast<unsigned char>(svg[k]))) ++k;
                if (k == j) continue;
                auto& table = ids[std::string(prefix)];
                auto [it, fresh] = table.try_emplace(svg.substr(j, k - j), static_cast<int>(table.size()) + 1);
                out += svg[i];
                out += prefix;
                out += std::to_string(it->second);
                i = k;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += svg[i++];
    }
    return out;
}

}  // namespace

const TextMeasurer& defaultTextMeasurer() { return backend::textEngine(); }

namespace {

// Why `list` cannot be drawn into cr with these options, or nothing.
std::optional<std::string> drawProblem(cairo_t* cr, const DisplayList& list, const RenderOptions& options) {
    if (!cr) return "no cairo context to draw into";
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return cairoError(cairo_status(cr));
    if (!validCanvas(list.size)) return canvasError(list.size);
    const double scale = options.scale;
    // Checked here: a bad scale would put the caller's context into an error state for good.
    if (!(scale > 0) || !std::isfinite(scale) || scale > coordinateLimit)
        return foundation::format("the scale %g is not a positive finite number", scale);
    // Text without any of our fonts would come out as boxes: a wrong picture, not a fallback.
    const auto isText = [](const DisplayItem& i) { return std::holds_alternative<TextItem>(i.content); };
    if (std::ranges::any_of(list.items, isText) && backend::textEngine().fontFiles().empty())
        return foundation::format(
            "no font to draw text with: neither %s nor %s was found (install fonts-jetbrains-mono and "
            "fonts-dejavu-core, or set ORVAX_FONT_DIR)",
            std::string(backend::primaryFamily).c_str(), std::string(backend::fallbackFamily).c_str());
    return std::nullopt;
}

// The caller's state comes back however drawing ends.
struct SavedState {
    cairo_t* cr;
    explicit SavedState(cairo_t* c) : cr(c) { cairo_save(cr); }
    ~SavedState() { cairo_restore(cr); }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;
};

struct Region {
    cairo_region_t* region = cairo_region_create();
    Region() = default;
    ~Region() { cairo_region_destroy(region); }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    void add(const PixelRect& r) {
        const cairo_rectangle_int_t box{r.x0, r.y0, r.width(), r.height()};
        if (!r.empty()) cairo_region_union_rectangle(region, &box);
    }
};

// Damage is kept on a grid of this many pixels, so that its region stays a few rectangles
// rather than slivers around each glyph.
constexpr int damageGrid = 8;

PixelRect onGrid(const PixelRect& r) {
    auto down = [](int v) { return (v >= 0 ? v : v - (damageGrid - 1)) / damageGrid * damageGrid; };
    auto up = [&](int v) { return down(v + damageGrid - 1); };
    return {down(r.x0), down(r.y0), up(r.x1), up(r.y1)};
}

// The kept layers of the canvas cr draws `list` on, when its pixels line up with earlier drawings
// of it; else an empty lease.
backend::LayerCache::Lease leaseFor(cairo_t* cr, double resolution, const DisplayList& list, const RenderOptions& options) {
    const auto key = canvasKey(cr, resolution, list.size, options);
    if (!key) return {};
    const double frameBytes = 4 * std::ceil(list.size.width * resolution) * std::ceil(list.size.height * resolution);
    return backend::layerCache().acquire(*key, static_cast<std::size_t>(std::min(frameBytes, 1e15)));
}

// Adds the canvas pixels where `previous` and `list`, of one size, can differ: those of the
// items outside their longest common subsequence.
// `hashes` receives the item hashes of `list`.
void addDifferences(Painter& painter, const DisplayList& previous, const DisplayList& list, Region& damage,
                    std::vector<std::uint64_t>& hashes) {
    std::vector<bool> inPrevious, inList;
    std::vector<std::uint64_t> previousHashes;
    commonItems(previous, list, inPrevious, inList, previousHashes, hashes);
    // A pixel's margin beyond the reach: antialiasing may spill that far.
    auto add = [&](const std::optional<PixelRect>& r) {
        if (r) damage.add(onGrid(r->expanded(1)).intersect(painter.canvas()));
    };
    for (std::size_t i = 0; i < previous.items.size(); ++i)
        if (!inPrevious[i]) add(painter.reach(previous.items[i], previousHashes[i]));
    for (std::size_t i = 0; i < list.items.size(); ++i)
        if (!inList[i]) add(painter.reach(list.items[i], hashes[i]));
}

// The canvas pixels cr's clip lets through, when that is less than the whole canvas and the
// context lines up with the canvas's pixels.
bool clipOfCanvas(cairo_t* cr, double resolution, const PixelRect& canvas, Region& visible) {
    if (!pixelOrigin(cr, resolution)) return false;
    cairo_save(cr);
    cairo_scale(cr, 1 / resolution, 1 / resolution);
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    bool limited = false;
    if (clip->status == CAIRO_STATUS_SUCCESS) {
        for (int i = 0; i < clip->num_rectangles; ++i) {
            const cairo_rectangle_t& r = clip->rectangles[i];
            auto px = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
            visible.add(PixelRect{px(std::floor(r.x)), px(std::floor(r.y)), px(std::ceil(r.x + r.width)),
                                  px(std::ceil(r.y + r.height))}
                            .intersect(canvas));
        }
        const cairo_rectangle_int_t whole{canvas.x0, canvas.y0, canvas.width(), canvas.height()};
        limited = cairo_region_contains_rectangle(visible.region, &whole) != CAIRO_REGION_OVERLAP_IN;
    }
    cairo_rectangle_list_destroy(clip);
    return limited;
}

}  // namespace

RenderResult<void> draw(cairo_t* cr, const DisplayList& list, const RenderOptions& options) {
    try {
        if (auto problem = drawProblem(cr, list, options)) return std::unexpected(std::move(*problem));
        const SavedState saved(cr);
        if (options.scale != 1) cairo_scale(cr, options.scale, options.scale);
        const double resolution = deviceResolution(cr);
        backend::LayerCache::Lease lease = leaseFor(cr, resolution, list, options);
        Painter painter(cr, resolution, list.size, options.extendedRange, {lease.get(), lease ? &lease : nullptr});
        // A window repaints only what changed: what its clip hides is not drawn at all.
        Region visible;
        if (clipOfCanvas(cr, resolution, painter.canvas(), visible)) painter.limitTo(visible.region);
        const cairo_status_t status = painter.draw(list, options.cornerRadius);
        if (status != CAIRO_STATUS_SUCCESS) return std::unexpected(cairoError(status));
    } catch (const std::bad_alloc&) {  // a mask, an angular image, the text engine's caches
        return std::unexpected("out of memory");
    }
    return {};
}

namespace {

// The pixel size of the list at options.scale, or why it has none.
RenderResult<std::pair<int, int>> rasterSize(const DisplayList& list, const RenderOptions& options) {
    const double scale = options.scale;
    if (!validCanvas(list.size)) return std::unexpected(canvasError(list.size));
    if (!(scale > 0) || !std::isfinite(scale))
        return std::unexpected(foundation::format("the scale %g is not a positive finite number", scale));
    const double w = std::max(0.0, std::ceil(list.size.width * scale - 1e-6));
    const double h = std::max(0.0, std::ceil(list.size.height * scale - 1e-6));
    if (w < 1 || h < 1) return std::unexpected(foundation::format("a %.0fx%.0f pixel image: the scale is too small", w, h));
    if (w > maxRasterSide || h > maxRasterSide)
        return std::unexpected(foundation::format("a %.0fx%.0f pixel image: larger than the %d pixels a side cairo can hold",
                                                  w, h, maxRasterSide));
    return std::pair{static_cast<int>(w), static_cast<int>(h)};
}

// A zeroed (transparent) raster of that size.
RenderResult<Raster> blankRaster(std::pair<int, int> size) {
    Raster out;
    out.width = size.first;
    out.height = size.second;
    out.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, out.width);
    if (out.stride <= 0) return std::unexpected(cairoError(CAIRO_STATUS_INVALID_STRIDE));
    try {
        out.data.assign(static_cast<std::size_t>(out.stride) * static_cast<std::size_t>(out.height), 0);
    } catch (const std::bad_alloc&) {
        return std::unexpected(foundation::format("a %dx%d pixel image: out of memory", out.width, out.height));
    }
    return out;
}

}  // namespace

RenderResult<std::vector<PixelBox>> drawChanges(cairo_t* cr, const DisplayList& previous, const DisplayList& list,
                                                const RenderOptions& options) {
    std::vector<PixelBox> changed;
    try {
        if (auto problem = drawProblem(cr, list, options)) return std::unexpected(std::move(*problem));
        const SavedState saved(cr);
        if (options.scale != 1) cairo_scale(cr, options.scale, options.scale);
        const double resolution = deviceResolution(cr);
        const auto origin = pixelOrigin(cr, resolution);
        backend::LayerCache::Lease lease = leaseFor(cr, resolution, list, options);
        Painter painter(cr, resolution, list.size, options.extendedRange, {lease.get(), lease ? &lease : nullptr});
        const PixelRect canvas = painter.canvas();

        Region damage;
        std::vector<std::uint64_t> hashes;
        const bool whole = !origin || previous.size != list.size;
        if (whole) {
            damage.add(canvas);
        } else {
            addDifferences(painter, previous, list, damage, hashes);
        }
        if (cairo_region_is_empty(damage.region)) return changed;

        // Clipped to the damage in canvas pixels, cleared, and drawn again there.
        cairo_matrix_t points;
        cairo_get_matrix(cr, &points);
        cairo_scale(cr, 1 / resolution, 1 / resolution);
        const int count = cairo_region_num_rectangles(damage.region);
        for (int i = 0; i < count; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(damage.region, i, &r);
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            if (origin) changed.push_back({r.x + origin->first, r.y + origin->second, r.width, r.height});
        }
        cairo_clip(cr);
        if (!origin) {
            // The canvas's box among the surface's pixels.
            double x0 = canvas.x0, y0 = canvas.y0, x1 = canvas.x1, y1 = canvas.y1;
            cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
            double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
            double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
            for (int i = 0; i < 4; ++i) {
                cairo_user_to_device(cr, &xs[i], &ys[i]);
                lo[0] = std::min(lo[0], xs[i]), lo[1] = std::min(lo[1], ys[i]);
                hi[0] = std::max(hi[0], xs[i]), hi[1] = std::max(hi[1], ys[i]);
            }
            auto px = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
            changed.push_back({px(std::floor(lo[0])), px(std::floor(lo[1])), px(std::ceil(hi[0]) - std::floor(lo[0])),
                               px(std::ceil(hi[1]) - std::floor(lo[1]))});
        }
        cairo_set_matrix(cr, &points);
        if (!whole) painter.limitTo(damage.region);
        painter.clearFirst();
        const cairo_status_t status = painter.draw(list, options.cornerRadius, std::move(hashes));
        if (status != CAIRO_STATUS_SUCCESS) return std::unexpected(cairoError(status));
    } catch (const std::bad_alloc&) {
        return std::unexpected("out of memory");
    }
    return changed;
}

namespace {

// The maker's surface when it is a cleared ARGB32 image of that size, else null (the canvas then
// uses memory of its own).
cairo_surface_t* madeSurface(const Canvas::SurfaceMaker& maker, int width, int height) {
    cairo_surface_t* s = maker(width, height);
    if (!s) return nullptr;
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32 || cairo_image_surface_get_width(s) != width ||
        cairo_image_surface_get_height(s) != height) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_t* cr = cairo_create(s);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
    return s;
}

}  // namespace

Canvas::~Canvas() { release(); }

void Canvas::release() {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
    raster_ = {};
    last_.reset();
}

RenderResult<std::vector<PixelBox>> Canvas::update(const DisplayList& list, const RenderOptions& options) {
    const auto size = rasterSize(list, options);
    if (!size) return std::unexpected(size.error());
    const bool fresh = !surface_ || !last_ || size->first != raster_.width || size->second != raster_.height ||
                       options.scale != options_.scale || options.extendedRange != options_.extendedRange ||
                       options.cornerRadius != options_.cornerRadius;
    if (fresh) {
        release();
        if (maker_) surface_ = madeSurface(maker_, size->first, size->second);
        if (surface_) {
            raster_ = {.width = size->first, .height = size->second, .stride = cairo_image_surface_get_stride(surface_), .data = {}};
        } else {
            auto blank = blankRaster(*size);
            if (!blank) return std::unexpected(std::move(blank).error());
            raster_ = std::move(*blank);
            surface_ = cairo_image_surface_create_for_data(raster_.data.data(), CAIRO_FORMAT_ARGB32, raster_.width,
                                                           raster_.height, raster_.stride);
        }
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
            const std::string error = cairoError(cairo_surface_status(surface_));
            release();
            return std::unexpected(error);
        }
    }
    cairo_t* cr = cairo_create(surface_);
    RenderResult<std::vector<PixelBox>> changed;
    if (fresh) {
        if (auto drawn = draw(cr, list, options); drawn) changed = std::vector<PixelBox>{{0, 0, raster_.width, raster_.height}};
        else changed = std::unexpected(std::move(drawn).error());
    } else {
        changed = drawChanges(cr, *last_, list, options);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
    if (changed && cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
        changed = std::unexpected(cairoError(cairo_surface_status(surface_)));
    try {
        // An empty change means the list draws as the last one: nothing to keep anew.
        if (changed && (fresh || !changed->empty())) last_ = list;
    } catch (const std::bad_alloc&) {
        changed = std::unexpected("out of memory");
    }
    if (!changed) {
        release();  // what the pixels hold is no longer known
        return changed;
    }
    options_ = options;
    return changed;
}

RenderResult<Raster> rasterize(const DisplayList& list, const RenderOptions& options) {
    const auto size = rasterSize(list, options);
    if (!size) return std::unexpected(size.error());
    // Cairo draws straight into the raster's own zeroed (transparent) memory: no copy afterwards.
    auto out = blankRaster(*size);
    if (!out) return out;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(out->data.data(), CAIRO_FORMAT_ARGB32, out->width, out->height, out->stride);
    cairo_t* cr = cairo_create(surface);
    RenderResult<void> drawn = draw(cr, list, options);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (drawn && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        drawn = std::unexpected(cairoError(cairo_surface_status(surface)));
    cairo_surface_destroy(surface);
    if (!drawn) return std::unexpected(std::move(drawn).error());
    return out;
}

RenderResult<std::string> renderVector(const DisplayList& list, ImageFormat format, const RenderOptions& options) {
    if (format == ImageFormat::png) return std::unexpected("PNG is a raster format: use rasterize");
    if (!validCanvas(list.size)) return std::unexpected(canvasError(list.size));
    std::string out;
    cairo_surface_t* surface = nullptr;
    if (format == ImageFormat::svg) {
        surface = cairo_svg_surface_create_for_stream(appendToString, &out, list.size.width, list.size.height);
    } else {
        surface = cairo_pdf_surface_create_for_stream(appendToString, &out, list.size.width, list.size.height);
        // A fixed creation date keeps the bytes the same from run to run.
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "2001-01-01T00:00:00Z");
    }
    cairo_t* cr = cairo_create(surface);
    RenderResult<void> drawn = draw(cr, list, {.scale = 1, .extendedRange = options.extendedRange,
                                               .cornerRadius = options.cornerRadius});
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (drawn && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        drawn = std::unexpected(cairoError(cairo_surface_status(surface)));
    cairo_surface_destroy(surface);
    if (!drawn) return std::unexpected(std::move(drawn).error());
    if (out.empty()) return std::unexpected(std::string("cairo wrote an empty ") + (format == ImageFormat::svg ? "SVG" : "PDF"));
    return format == ImageFormat::svg ? renumberSvgIds(out) : out;
}

}  // namespace ui
