// The extraLarge layout. Not built yet: its own stack, empty, so the frame behaves as for every size.
#include "dashboard/OrvaxView.hpp"

namespace orvax {

ui::View OrvaxView::extraLarge() const {
    using namespace ui;
    return HStack(VerticalAlignment::top, 18, {});
}

}  // namespace orvax
