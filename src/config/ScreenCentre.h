#pragma once
// CentreOnScreen(window): moves a window, frame included, to the middle of the available area
// of the screen it is on. The settings dialog and the About box open there, not over the main
// window (which mostly waits minimised in the tray). Thread: UI thread only.
class QWidget;

namespace qv {

void CentreOnScreen(QWidget& window);

}  // namespace qv
