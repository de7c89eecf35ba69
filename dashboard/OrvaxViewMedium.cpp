// The medium layout. Not built yet: its own stack, empty, so the frame behaves as for every size.
#include "dashboard/OrvaxView.hpp"

namespace orvax {

ui::View OrvaxView::medium() const {
    using namespace ui;
    return VStack(HorizontalAlignment::center, 4, {});
}

}  // namespace orvax
