/*
 * Computes 64-bit fingerprints of display items and lists by feeding every drawn field through one
 * mixing state. Each value becomes one or more 64-bit words: doubles by their bit pattern with -0
 * folded onto 0, strings length first and then eight bytes per word, variants by their index
 * before their fields. DisplayList::hash mixes the list's size, its item count and each item's own
 * hash in order, so reordering items changes the result.
 */
#include "ui/DisplayList.hpp"

#include <bit>

namespace ui {
namespace {

// Word-at-a-time mixing (a multiply and a rotation per word, murmur's finaliser at the end):
// fast enough to run over every item of every refresh, and spreads neighbouring values well.
class Hasher {
public:
    void word(std::uint64_t v) {
        // XOR, multiply, rotate and add for each word. The steps do not commute, so the same words
        // fed in another order give another state.
        h_ = std::rotl((h_ ^ v) * 0x9e3779b97f4a7c15ull, 29) + 0x632be59bd9b4e019ull;
    }
    // 0 and -0 compare equal, so they hash alike.
    void number(double v) { word(v == 0 ? 0 : std::bit_cast<std::uint64_t>(v)); }
    void point(Point p) { number(p.x), number(p.y); }
    void rect(const Rect& r) { point(r.origin), number(r.size.width), number(r.size.height); }
    void text(const std::string& s) {
        // The length goes in first, so "ab" then "c" cannot collide with "a" then "bc", and a
        // string that differs only by trailing zero bytes in its last partial word still hashes
        // differently.
        word(s.size());
        std::uint64_t w = 0;
        int n = 0;
        for (unsigned char c : s) {
            // Bytes are packed with the first byte highest: a three-byte string becomes one word
            // that is flushed after the loop.
            w = w << 8 | c;
            if (++n == 8) word(w), w = 0, n = 0;
        }
        if (n) word(w);
    }
    void color(const Color& c) { number(c.red), number(c.green), number(c.blue), number(c.alpha), number(c.linearScale); }
    void gradient(const Gradient& g) {
        word(g.colors.size());
        for (const Color& c : g.colors) color(c);
    }
    void style(const ShapeStyle& s) {
        // The variant index comes before the payload, so a colour and a gradient whose numbers
        // happen to coincide still hash apart.
        word(s.index());
        if (const auto* c = std::get_if<Color>(&s)) {
            color(*c);
        } else if (const auto* l = std::get_if<LinearGradient>(&s)) {
            gradient(l->gradient);
            number(l->startPoint.x), number(l->startPoint.y), number(l->endPoint.x), number(l->endPoint.y);
        } else if (const auto* r = std::get_if<RadialGradient>(&s)) {
            gradient(r->gradient);
            number(r->center.x), number(r->center.y), number(r->startRadius), number(r->endRadius);
        } else {
            const auto& a = std::get<AngularGradient>(s);
            gradient(a.gradient);
            number(a.center.x), number(a.center.y), number(a.startAngle.radians), number(a.endAngle.radians);
        }
    }
    void path(const Path& p) {
        word(p.elements().size());
        for (const auto& e : p.elements()) {
            word(static_cast<std::uint64_t>(e.op));
            // Only the points each op uses are read: three for a cubic, none for close, one
            // otherwise. Values left in the other slots of e.p do not affect the hash.
            const int n = e.op == Path::Op::cubic ? 3 : e.op == Path::Op::close ? 0 : 1;
            for (int i = 0; i < n; ++i) point(e.p[i]);
        }
    }
    void stroke(const StrokeStyle& s) {
        number(s.lineWidth), word(static_cast<std::uint64_t>(s.lineCap)), word(static_cast<std::uint64_t>(s.lineJoin));
        number(s.miterLimit), word(s.dash.size());
        for (double d : s.dash) number(d);
        number(s.dashPhase);
    }
    void item(const DisplayItem& item) {
        // As with styles, the kind of content goes in before its fields.
        word(item.content.index());
        if (const auto* f = std::get_if<FillItem>(&item.content)) {
            path(f->path), style(f->style), rect(f->styleFrame), word(f->evenOdd);
        } else if (const auto* s = std::get_if<StrokeItem>(&item.content)) {
            path(s->path), style(s->style), rect(s->styleFrame), stroke(s->stroke);
        } else {
            const auto& t = std::get<TextItem>(item.content);
            word(t.lines.size());
            for (const auto& l : t.lines) text(l.text), number(l.width), number(l.baseline);
            number(t.style.font.size), word(static_cast<std::uint64_t>(t.style.font.weight));
            word(static_cast<std::uint64_t>(t.style.font.design)), number(t.style.tracking), word(t.style.monospacedDigit);
            rect(t.frame), style(t.fill), word(static_cast<std::uint64_t>(t.alignment));
        }
        // The transform, opacity and shadows are mixed in for every kind of item, after its
        // content.
        const Transform& m = item.transform;
        number(m.xx), number(m.yx), number(m.xy), number(m.yy), number(m.x0), number(m.y0);
        number(item.opacity);
        word(item.shadows.size());
        for (const Shadow& s : item.shadows) color(s.color), number(s.radius), number(s.x), number(s.y);
    }
    std::uint64_t value() const {
        std::uint64_t h = h_;
        // A final avalanche that spreads the state over all 64 bits. It works on a copy, so h_ is
        // unchanged and value can be read again or more words added.
        h ^= h >> 33, h *= 0xff51afd7ed558ccdull, h ^= h >> 33, h *= 0xc4ceb93fe53f4b6bull, h ^= h >> 33;
        return h;
    }

private:
    std::uint64_t h_ = 0x243f6a8885a308d3ull;
};

}  // namespace

std::uint64_t hashValue(const DisplayItem& item) {
    Hasher h;
    h.item(item);
    return h.value();
}

std::uint64_t DisplayList::hash() const {
    Hasher h;
    h.number(size.width), h.number(size.height), h.word(items.size());
    // Each item is first reduced to the same value hashValue returns, then mixed in as a single
    // word.
    for (const DisplayItem& item : items) h.word(hashValue(item));
    return h.value();
}

}  // namespace ui
