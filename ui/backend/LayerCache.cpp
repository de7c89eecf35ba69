/*
 * Keeps cairo image surfaces from one drawing of a canvas to the next and shares one memory budget
 * across canvases. CanvasCache holds three tables of images (runs, shadows, gradients) by 64-bit
 * key; each entry is stamped with the drawing that last used it. beginFrame advances that counter,
 * find and store stamp entries, and endFrame drops the stale ones and returns the bytes left.
 * LayerCache keeps up to eight CanvasCaches in a list, most recently drawn first, under one mutex.
 * acquire marks a canvas busy and lends it as a Lease; the Lease's destructor ends the drawing and
 * reports its bytes through release. inkedTiles finds which tiles of a run's image hold any pixel.
 */
#include "ui/backend/LayerCache.hpp"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace ui::backend {

// The result may be empty, with x1 <= x0 or y1 <= y0: {0,0,10,10} and {20,0,30,10} give
// {20,0,10,10}, which empty() reports, so callers test empty() rather than the fields.
PixelRect PixelRect::intersect(const PixelRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

// Empty operands are skipped, so an accumulator that starts as the default {0,0,0,0} does not
// stretch the union out to the origin.
PixelRect PixelRect::unite(const PixelRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

// An empty rectangle counts as held by any rectangle, an empty one included.
bool PixelRect::contains(const PixelRect& o) const {
    return o.empty() || (x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1);
}

// Scans bands of 16 rows in steps of 32-pixel tiles and merges each unbroken stretch of inked
// tiles into one rectangle. For a width of 100, with only the tiles at 32 and 64 inked, the tile
// at 96 closes the span {32, 96}. The surface must be ARGB32 and exactly `area` in size.
std::vector<PixelRect> inkedTiles(cairo_surface_t* surface, const PixelRect& area) {
    // Small enough to skip the empty middle of an outline, large enough that a frame composites
    // in a few hundred rectangles.
    constexpr int tileWidth = 32, tileHeight = 16;
    // Drawing still pending in cairo has to reach memory before the raw bytes are read.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = area.width(), height = area.height();
    std::vector<PixelRect> ink;
    for (int y0 = 0; y0 < height; y0 += tileHeight) {
        const int y1 = std::min(height, y0 + tileHeight);
        int spanStart = -1;
        // One step past the last tile, to close a span that reaches the right edge.
        for (int x0 = 0; x0 < width + tileWidth; x0 += tileWidth) {
            bool inked = false;
            if (x0 < width) {
                const int x1 = std::min(width, x0 + tileWidth);
                for (int y = y0; y < y1 && !inked; ++y) {
                    // Rows are addressed by stride, because cairo may pad each row beyond width *
                    // 4 bytes.
                    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
                    for (int x = x0; x < x1; ++x)
                        if (row[x]) {
                            inked = true;
                            break;
                        }
                }
            }
            if (inked && spanStart < 0) spanStart = x0;
            if (!inked && spanStart >= 0) {
                // The span ends where the first uninked tile starts. The min keeps the extra step
                // past the right edge from reaching beyond `width`.
                ink.push_back({area.x0 + spanStart, area.y0 + y0, area.x0 + std::min(width, x0), area.y0 + y1});
                spanStart = -1;
            }
        }
    }
    return ink;
}

namespace {

// Counts stride times height, the same measure makeRoom budgets with; an entry with no surface
// counts 0.
std::size_t imageBytes(const CachedImage& image) {
    if (!image.surface) return 0;
    return static_cast<std::size_t>(cairo_image_surface_get_stride(image.surface)) *
           static_cast<std::size_t>(cairo_image_surface_get_height(image.surface));
}

}  // namespace

CanvasCache::~CanvasCache() { clear(); }

std::unordered_map<std::uint64_t, CachedImage>& CanvasCache::table(Kind kind) {
    return kind == Kind::run ? runs_ : kind == Kind::shadow ? shadows_ : gradients_;
}

// `seen` has to be read from the previous drawing's items_ before they are replaced. The swap
// makes this drawing's asks the last drawing's, so recurring only looks one drawing back.
std::vector<bool> CanvasCache::beginFrame(const std::vector<std::uint64_t>& items) {
    ++frame_;
    std::vector<bool> seen(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) seen[i] = items_.contains(items[i]);
    items_.clear();
    items_.insert(items.begin(), items.end());
    asked_.swap(askedNow_);
    askedNow_.clear();
    return seen;
}

// True only if the key was asked for during the previous drawing. Asking twice in the same drawing
// does not make the key recurring.
bool CanvasCache::recurring(std::uint64_t key) {
    askedNow_.insert(key);
    return asked_.contains(key);
}

// Advances with the iterator that erase returns. bytes_ and the owners of shadows stay in step
// with the tables.
void CanvasCache::drop(std::unordered_map<std::uint64_t, CachedImage>& table,
                       const std::function<bool(const std::pair<const std::uint64_t, CachedImage>&)>& stale) {
    for (auto it = table.begin(); it != table.end();) {
        if (stale(*it)) {
            bytes_ -= imageBytes(it->second);
            if (it->second.surface) cairo_surface_destroy(it->second.surface);
            if (&table == &shadows_) shadowOwner_.erase(it->first);
            it = table.erase(it);
        } else {
            ++it;
        }
    }
}

// Drops every run not stamped by this drawing, however young it is.
void CanvasCache::dropIdleRuns() {
    drop(runs_, [this](const auto& e) { return e.second.frame != frame_; });
}

// With keptDrawings at 4, a run last used in drawing 10 still survives the end of drawing 13 and
// is dropped at the end of drawing 14.
std::size_t CanvasCache::endFrame() {
    // A run that the live values split differently this time often comes back a few drawings
    // later: it stays a while, as long as the budget has room.
    drop(runs_, [this](const auto& e) { return frame_ - e.second.frame >= keptDrawings; });
    // A gauge's gradient is not drawn while its value holds still; it comes back when it moves.
    drop(gradients_, [this](const auto& e) { return frame_ - e.second.frame >= keptDrawings; });
    // A box lasts only two drawings: one last asked for in drawing 10 goes at the end of drawing
    // 12.
    std::erase_if(boxes_, [this](const auto& e) { return frame_ - e.second.frame >= 2; });
    // A shadow stays while its item is drawn, even from inside a cached run, so that a run
    // formed anew around it does not blur it again.
    drop(shadows_, [this](const auto& e) {
        const auto owner = shadowOwner_.find(e.first);
        return owner == shadowOwner_.end() || !items_.contains(owner->second);
    });
    return bytes_;
}

// Stamping the entry here is what keeps it through endFrame. The pointer stays valid until the
// entry is replaced or dropped.
const CachedImage* CanvasCache::find(Kind kind, std::uint64_t key) {
    auto& t = table(kind);
    const auto it = t.find(key);
    if (it == t.end()) return nullptr;
    it->second.frame = frame_;
    return &it->second;
}

// Takes over image.surface. An entry already under the key is destroyed, and its bytes subtracted,
// before the new one goes in.
const CachedImage& CanvasCache::store(Kind kind, std::uint64_t key, CachedImage image, std::uint64_t item) {
    image.frame = frame_;
    if (kind == Kind::shadow) shadowOwner_[key] = item;
    auto& t = table(kind);
    if (const auto it = t.find(key); it != t.end()) {
        bytes_ -= imageBytes(it->second);
        if (it->second.surface) cairo_surface_destroy(it->second.surface);
        t.erase(it);
    }
    bytes_ += imageBytes(image);
    return t.emplace(key, image).first->second;
}

const std::optional<PixelRect>* CanvasCache::box(std::uint64_t item) {
    const auto it = boxes_.find(item);
    if (it == boxes_.end()) return nullptr;
    it->second.frame = frame_;
    return &it->second.box;
}

void CanvasCache::keepBox(std::uint64_t item, const std::optional<PixelRect>& box) { boxes_[item] = {box, frame_}; }

void CanvasCache::clear() {
    for (auto* t : {&runs_, &shadows_, &gradients_}) {
        for (auto& [key, image] : *t)
            if (image.surface) cairo_surface_destroy(image.surface);
        t->clear();
    }
    shadowOwner_.clear();
    boxes_.clear();
    items_.clear();
    asked_.clear();
    askedNow_.clear();
    bytes_ = 0;
}

// A moved-from or empty lease has a null canvas_ and reports nothing.
LayerCache::Lease::~Lease() {
    if (canvas_) owner_->release(key_, canvas_->endFrame());
}

// This canvas's unused runs go first. Then the owner clears other idle canvases until the total
// fits budget_.
bool LayerCache::Lease::makeRoom(std::size_t bytes) {
    if (!canvas_) return false;
    // Runs this drawing has not used give way before anything else.
    if (canvas_->bytes() + bytes > budget_) canvas_->dropIdleRuns();
    return owner_->makeRoom(key_, canvas_->bytes() + bytes, budget_);
}

// The returned pointer stays valid while the lease lives: list nodes never move, and neither
// eviction nor clear erases a busy entry. The budget is 96 MiB or four frames, whichever is
// larger. A 3840x2160 frame is 33,177,600 bytes, so the budget becomes 132,710,400 bytes.
LayerCache::Lease LayerCache::acquire(std::uint64_t key, std::size_t frameBytes) {
    std::lock_guard lock(mutex_);
    auto it = std::ranges::find(canvases_, key, &Entry::key);
    if (it == canvases_.end()) {
        // Make room for one more canvas: the least recently drawn idle one goes.
        if (canvases_.size() >= maxCanvases) {
            for (auto victim = canvases_.end(); victim != canvases_.begin();) {
                --victim;
                if (!victim->busy) {
                    canvases_.erase(victim);
                    break;
                }
            }
            if (canvases_.size() >= maxCanvases) return {};
        }
        canvases_.emplace_front();
        canvases_.front().key = key;
        it = canvases_.begin();
    } else if (it->busy) {
        return {};
    } else {
        canvases_.splice(canvases_.begin(), canvases_, it);
        it = canvases_.begin();
    }
    it->busy = true;
    // Guards the multiplication: a frame size above SIZE_MAX / 4 saturates to SIZE_MAX instead of
    // wrapping.
    const std::size_t frames = frameBytes > SIZE_MAX / budgetFrames ? SIZE_MAX : frameBytes * budgetFrames;
    return Lease(this, key, &it->canvas, std::max(budgetBytes, frames));
}

// Records the bytes as of endFrame. Until the next release, other canvases see only this figure.
void LayerCache::release(std::uint64_t key, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    const auto it = std::ranges::find(canvases_, key, &Entry::key);
    if (it == canvases_.end()) return;
    it->busy = false;
    it->bytes = bytes;
}

// Fails without taking the lock when this canvas alone exceeds the budget. Busy canvases and this
// one are never cleared, so the result may still be false.
bool LayerCache::makeRoom(std::uint64_t key, std::size_t bytes, std::size_t budget) {
    if (bytes > budget) return false;
    std::lock_guard lock(mutex_);
    std::size_t others = 0;
    for (const Entry& e : canvases_)
        if (e.key != key) others += e.bytes;
    // Idle canvases give way, least recently drawn first.
    for (auto it = canvases_.rbegin(); others + bytes > budget && it != canvases_.rend(); ++it) {
        if (it->key == key || it->busy || it->bytes == 0) continue;
        others -= it->bytes;
        it->canvas.clear();
        it->bytes = 0;
    }
    return others + bytes <= budget;
}

// Busy entries stay, because a live Lease points into them.
void LayerCache::clear() {
    std::lock_guard lock(mutex_);
    std::erase_if(canvases_, [](const Entry& e) { return !e.busy; });
}

std::size_t LayerCache::bytes() {
    std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const Entry& e : canvases_) total += e.bytes;
    return total;
}

LayerCache& layerCache() {
    // Never destroyed: drawing may go on in other threads while the process exits.
    static LayerCache* const cache = new LayerCache;
    return *cache;
}

}  // namespace ui::backend
