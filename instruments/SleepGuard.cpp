/*
 * Derives the sleep panel from the snapshot's drives and sleepBlockers. allClear decides both the
 * trailing word and whether the green line appears. driveRowsThatFit sets how many drive rows
 * there are, depending on whether EJECT tags and a blocker line are present. blockerText joins the
 * blocker names. body stacks the all-clear line, the drive rows and the blocker line in that
 * order, inside a 40-point block aligned to the top.
 */
#include "instruments/SleepGuard.hpp"

#include <algorithm>
#include <vector>

#include "hud/HUD.hpp"
#include "hud/HUDSection.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

// Both lists must be empty: one drive with no blockers already gives "ATTENTION".
bool SleepGuard::allClear() const { return s.drives.empty() && s.sleepBlockers.empty(); }

std::string SleepGuard::trailing() const { return allClear() ? "CLEAR" : "ATTENTION"; }

std::string SleepGuard::blockerText() const {
    std::string text;
    // The byte limit is tested before each name is added, so the text can pass maxBlockerBytes by
    // one separator and one name. The check still stops a list of thousands of names long before
    // all of them are joined.
    for (std::size_t i = 0; i < s.sleepBlockers.size() && text.size() < maxBlockerBytes; ++i) {
        // The separator goes only between names: {"a", "b"} gives "a · b", and a single name has
        // none.
        if (i > 0) text += " \u00B7 ";
        text += s.sleepBlockers[i];
    }
    return text;
}

std::size_t SleepGuard::driveRowsThatFit() const {
    // Drive rows are 10.5 points high (13.5 with the tag) and 4 apart, the blocker line 10: three
    // rows take 39.5 of the 40, two tagged ones 31.
    const std::size_t rows = onEject ? 2 : 3;
    // rows is 2 or 3, so subtracting one never underflows. With EJECT tags and a blocker line,
    // only 2 − 1 = 1 drive row is left.
    return s.sleepBlockers.empty() ? rows : rows - 1;
}

std::size_t SleepGuard::shownDrives() const { return std::min(s.drives.size(), driveRowsThatFit()); }

ui::View SleepGuard::body() const {
    std::vector<ui::View> content;
    if (allClear())
        content.push_back(ui::Label("Nothing keeps the Mac awake", "moon.zzz.fill")
                              .font(Font::system(9, FontWeight::medium, FontDesign::monospaced))
                              .foregroundStyle(HUD::green));
    const std::size_t shown = shownDrives();
    // Five drives with no tags and no blockers get three rows, and the third ends in "+2".
    for (std::size_t i = 0; i < shown; ++i) {
        const std::string& d = s.drives[i];
        std::vector<ui::View> row = {
            ui::Image("externaldrive.fill").foregroundStyle(HUD::amber).font(Font::system(9)),
            ui::TextVerbatim(d)
                .font(Font::system(9, FontWeight::semibold, FontDesign::monospaced))
                .foregroundStyle(HUD::amber)
                .lineLimit(1),
            ui::Text("blocks deep sleep")
                .font(Font::system(8, FontWeight::regular, FontDesign::monospaced))
                .foregroundStyle(HUD::dim)
                .lineLimit(1),
            ui::Spacer(0),
        };
        // The drives that found no row, counted on the last row that did.
        if (i + 1 == shown && shown < s.drives.size())
            row.push_back(ui::Text(ui::LocalizedStringKey("+%lld", {static_cast<std::int64_t>(s.drives.size() - shown)}))
                              .font(Font::system(8, FontWeight::bold, FontDesign::monospaced))
                              .foregroundStyle(HUD::amber));
        // The button's action captures copies of onEject and the drive name, so pressing it reads
        // nothing from this SleepGuard after body has returned.
        if (onEject)
            row.push_back(ui::Button([eject = onEject, d] { eject(d); }, ui::Text("EJECT"), "eject")
                              .buttonStyle(ui::ButtonStyle::plain)
                              .font(Font::system(8, FontWeight::heavy, FontDesign::monospaced))
                              .tracking(1)
                              .foregroundStyle(HUD::panel)
                              .padding(ui::EdgeSet::horizontal(), 6)
                              .padding(ui::EdgeSet::vertical(), 2)
                              .background(HUD::amber));
        content.push_back(ui::HStack(ui::VerticalAlignment::center, 5, std::move(row)));
    }
    // The blocker line comes after the drive rows. driveRowsThatFit has already taken a row away
    // for it, so it stays inside the 40 points.
    if (!s.sleepBlockers.empty())
        content.push_back(ui::HStack(ui::VerticalAlignment::top, 5, {
            ui::Image("bolt.horizontal.fill").foregroundStyle(HUD::violet).font(Font::system(8)),
            ui::TextVerbatim(blockerText())
                .font(Font::system(8.5, FontWeight::regular, FontDesign::monospaced))
                .foregroundStyle(HUD::text.opacity(0.8))
                .lineLimit(1),
        }));
    return HUDSection{
        .title = "SLEEP GUARD",
        .trailing = trailing(),
        .content = ui::VStack(ui::HorizontalAlignment::leading, 4, std::move(content))
                       .frame({.height = 40, .alignment = ui::Alignment::top()}),
    };
}

}  // namespace orvax
