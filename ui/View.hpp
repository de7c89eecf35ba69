#pragma once
// The declarative view API: immutable view values, builders and modifiers named as SwiftUI's.
//
// A View is a cheap handle to an immutable node; modifiers return a new View wrapping the old one,
// in application order, so `Text("CPU").font(...).tracking(3)` reads as the SwiftUI original.
// Font, foreground style, tracking, line limit and digit style flow down through the environment
// (an inner modifier wins); every other modifier wraps its view as a layout or render node.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.hpp"
#include "ui/Color.hpp"
#include "ui/Font.hpp"
#include "ui/Geometry.hpp"
#include "ui/Path.hpp"
#include "ui/Style.hpp"

namespace ui {

struct Node;  // defined in ui/Node.hpp; opaque to view authors
class View;

inline constexpr double infinity = std::numeric_limits<double>::infinity();

// Arguments of frame(...). Giving width/height makes a fixed frame (an absent one stays as
// offered); giving any min/ideal/max makes a flexible frame. Fields follow SwiftUI's order, so
// designated initialisers read like the original: .frame({.maxWidth = ui::infinity}).
struct FrameSpec {
    std::optional<double> width, height;
    std::optional<double> minWidth, idealWidth, maxWidth;
    std::optional<double> minHeight, idealHeight, maxHeight;
    Alignment alignment = Alignment::center();
};

enum class ButtonStyle { automatic, plain };
enum class DynamicRange { standard, constrainedHigh, high };

// A view struct: fields in declaration order, a pure `View body() const`, and a static type name
// used by the inspector (`static constexpr const char* typeName = "ReactorGauge";`).
template <class V>
concept ViewStruct = requires(const V& v) {
    { v.body() } -> std::convertible_to<View>;
    { V::typeName } -> std::convertible_to<const char*>;
};

class View {
public:
    View();  // an empty view: no child in a stack, draws nothing
    explicit View(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    explicit View(const Color& color);  // a colour shown as a view fills what it is offered
    explicit View(const ShapeStyle& style);  // so does a gradient
    template <ViewStruct V>
    View(const V& v) : View(named(V::typeName, v.body())) {}

    // Environment.
    View font(const Font& f) const;
    View foregroundStyle(const ShapeStyle& s) const;
    View tracking(double t) const;
    View lineLimit(std::optional<int> n) const;
    View monospacedDigit() const;
    View allowedDynamicRange(DynamicRange r) const;  // environment(\.allowedDynamicRange, r)

    // Layout.
    View frame(const FrameSpec& f) const;
    View padding(double amount = 16) const;
    View padding(EdgeSet edges, double amount = 16) const;
    View background(const View& v, Alignment a = Alignment::center()) const;
    View background(const ShapeStyle& s) const;  // fills the primary's frame
    View overlay(const View& v, Alignment a = Alignment::center()) const;
    View overlay(const ShapeStyle& s) const;
    View layoutPriority(double p) const;

    // Rendering (no effect on layout).
    View shadow(const Color& color, double radius, double x = 0, double y = 0) const;
    View rotationEffect(Angle angle, UnitPoint anchor = UnitPoint::center()) const;
    View opacity(double o) const;
    View help(std::string text) const;
    View buttonStyle(ButtonStyle s) const;

    const Node& node() const { return *node_; }
    const std::shared_ptr<const Node>& nodePtr() const { return node_; }
    bool isEmpty() const;

    static View named(const char* typeName, const View& body);

private:
    std::shared_ptr<const Node> node_;
};

// A shape: a function from a rectangle to a path. Shown bare it is filled with the foreground
// style; fill/stroke give it an explicit style. Shapes take all they are offered (10 for an
// unspecified axis), except Circle, which takes a square of the shorter side.
class Shape {
public:
    using PathFunction = std::function<Path(Rect)>;
    enum class Sizing { fill, square };

    Shape(const char* typeName, PathFunction path, Sizing sizing = Sizing::fill);
    template <class S>
        requires requires(const S& s, Rect r) {
            { s.path(r) } -> std::convertible_to<Path>;
            { S::typeName } -> std::convertible_to<const char*>;
        }
    Shape(const S& s) : Shape(S::typeName, [s](Rect r) { return s.path(r); }) {}

    Shape trim(double from, double to) const;
    View fill(const ShapeStyle& style) const;
    View stroke(const ShapeStyle& style, double lineWidth = 1) const;
    View stroke(const ShapeStyle& style, const StrokeStyle& strokeStyle) const;
    operator View() const;  // filled with the foreground style

    Path path(Rect r) const;  // after trimming
    const char* typeName() const { return typeName_; }
    Sizing sizing() const { return sizing_; }
    double trimFrom() const { return from_; }
    double trimTo() const { return to_; }

private:
    const char* typeName_;
    PathFunction path_;
    Sizing sizing_;
    double from_ = 0, to_ = 1;
};

Shape Rectangle();
Shape Circle();
// A path drawn as given, in the view's local coordinates.
Shape PathShape(Path p);

// A localizable key, shown as written (no translations exist). `%lld` placeholders take the
// integer arguments in order; "%%" is a percent sign.
struct LocalizedStringKey {
    std::string key;
    std::vector<std::int64_t> arguments;
    LocalizedStringKey(const char* k) : key(k) {}
    LocalizedStringKey(std::string k, std::vector<std::int64_t> args = {}) : key(std::move(k)), arguments(std::move(args)) {}
    std::string resolved() const;
};

enum class DateStyle { time };

// Leaves.
View Text(const LocalizedStringKey& key);
View TextVerbatim(std::string text);
View Text(foundation::Date date, DateStyle style);  // the local short time, hours and minutes
View Image(std::string_view systemName);             // our own drawing of that symbol
View Label(std::string title, std::string systemImage);  // icon then title
// `actionName` names the action for hosts that route clicks ("close"); it does not change layout.
View Button(std::function<void()> action, const View& label, std::string actionName = {});
View EmptyView();
View Spacer(std::optional<double> minLength = std::nullopt);

// Containers. spacing nullopt = the platform's default spacing.
View VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
View VStack(std::vector<View> children);
View HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
View HStack(std::vector<View> children);
View ZStack(Alignment alignment, std::vector<View> children);
View ZStack(std::vector<View> children);
View Group(std::vector<View> children);
View GeometryReader(std::function<View(Size)> content);

// ForEach over a half-open range, the same range reversed, or an array with its indices. Each
// element becomes a separate child of the enclosing container.
View ForEach(int from, int to, const std::function<View(int)>& content);
View ForEachReversed(int from, int to, const std::function<View(int)>& content);
template <class T, class F>
View ForEachEnumerated(const std::vector<T>& items, F content) {
    std::vector<View> out;
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) out.push_back(content(static_cast<int>(i), items[i]));
    return Group(std::move(out));
}

}  // namespace ui
