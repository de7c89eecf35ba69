#include "instruments/CoreMatrix.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "hud/HUD.hpp"
#include "hud/HUDSection.hpp"
#include "hud/SegmentBar.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

std::int64_t CoreMatrix::efficiencyCount() const { return s.eCores(); }

std::int64_t CoreMatrix::performanceCount() const {
    return static_cast<std::int64_t>(s.cores.size()) - efficiencyCount();
}

std::string CoreMatrix::trailingNote() const { return HUD::coreCounts(efficiencyCount(), performanceCount()); }

namespace {

// Runs of consecutive cores of one kind, as [begin, end) index pairs.
std::vector<std::pair<std::size_t, std::size_t>> kindRuns(const std::vector<Snapshot::Core>& cores) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < cores.size(); ++i)
        if (i == 0 || cores[i].isEfficiency != cores[i - 1].isEfficiency) runs.push_back({i, i + 1});
        else runs.back().second = i + 1;
    return runs;
}

std::size_t columnsFor(const std::vector<std::pair<std::size_t, std::size_t>>& runs, std::size_t g) {
    std::size_t n = 0;
    for (const auto& [b, e] : runs) n += (e - b + g - 1) / g;
    return n;
}

}  // namespace

std::size_t CoreMatrix::groupSize() const {
    const std::size_t n = s.cores.size();
    if (n <= maxColumns) return 1;
    const auto runs = kindRuns(s.cores);
    if (runs.size() > maxColumns) return (n + maxColumns - 1) / maxColumns;  // kinds must mix
    // The smallest group that fits without mixing kinds; the count only falls as groups grow,
    // and groups as long as the longest run give one column per run.
    std::size_t lo = (n + maxColumns - 1) / maxColumns, hi = 1;
    for (const auto& [b, e] : runs) hi = std::max(hi, e - b);
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (columnsFor(runs, mid) <= maxColumns) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

std::vector<CoreMatrix::Column> CoreMatrix::columns() const {
    const std::size_t g = groupSize();
    // Groups restart at every change of kind, unless there are too many changes for that.
    const bool pure = g == 1 || kindRuns(s.cores).size() <= maxColumns;
    // Each kind counts on its own, so the numbering does not depend on which kind comes first.
    std::int64_t eSeen = 0, pSeen = 0;
    std::size_t inGroup = 0;
    std::vector<Column> out;
    for (std::size_t i = 0; i < s.cores.size(); ++i) {
        const Snapshot::Core& core = s.cores[i];
        const std::int64_t number = core.isEfficiency ? ++eSeen : ++pSeen;
        const bool kindChanged = i > 0 && core.isEfficiency != s.cores[i - 1].isEfficiency;
        if (inGroup == g || (pure && kindChanged)) inGroup = 0;
        if (inGroup++ == 0) {
            out.push_back({.load = core.load, .isEfficiency = core.isEfficiency, .number = number, .count = 1});
            continue;
        }
        Column& column = out.back();
        ++column.count;
        if (core.load > column.load || std::isnan(column.load)) column.load = core.load;
    }
    return out;
}

ui::Color CoreMatrix::baseColor(bool isEfficiency) { return isEfficiency ? HUD::cyan : HUD::violet; }

ui::Color CoreMatrix::barColor(const Column& c) { return c.load > 0.9 ? HUD::amber : baseColor(c.isEfficiency); }

// The letter and the number, as a localizable key with the number in "%lld".
static ui::LocalizedStringKey labelKey(const CoreMatrix::Column& c) {
    if (c.count != 1) return c.isEfficiency ? "E" : "P";
    return ui::LocalizedStringKey(c.isEfficiency ? "E%lld" : "P%lld", {c.number});
}

std::string CoreMatrix::label(const Column& c) { return labelKey(c).resolved(); }

ui::View CoreMatrix::body() const {
    return HUDSection{
        .title = "CORE MATRIX",
        .trailing = trailingNote(),
        .content = ui::HStack(ui::VerticalAlignment::bottom, 4, {
                       ui::ForEachEnumerated(columns(), [&](int, const Column& c) {
                           return ui::VStack(ui::HorizontalAlignment::center, 2, {
                               ui::View(SegmentBar{.value = c.load, .segments = 10, .color = barColor(c)})
                                   .frame({.height = barHeight}),
                               ui::Text(labelKey(c))
                                   .font(Font::system(7, FontWeight::bold, FontDesign::monospaced))
                                   .foregroundStyle(baseColor(c.isEfficiency).opacity(0.75)),
                           });
                       }),
                   })
                       .frame({.height = barHeight + 12}),
    };
}

}  // namespace orvax
