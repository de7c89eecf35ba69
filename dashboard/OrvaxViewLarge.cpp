// The large layout. Not built yet: its own stack, empty, so the frame behaves as for every size.
#include "dashboard/OrvaxView.hpp"

namespace orvax {

ui::View OrvaxView::large() const {
    using namespace ui;
    return VStack(HorizontalAlignment::center, 8, {});
}

}  // namespace orvax
