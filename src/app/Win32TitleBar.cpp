// On Windows the window flags already give a caption without a system menu, and with it no
// close, minimise or maximise box: nothing to add.
#include "app/TitleBar.h"

namespace qv::app {

void RequestTitleOnlyFrame(QWidget& /*window*/) {}

}  // namespace qv::app
