#include "config/ScreenCentre.h"

#include <QScreen>
#include <QWidget>

namespace qv {

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) return;
  const QRect frame = window.frameGeometry();
  window.move(screen->availableGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2) +
              (window.pos() - frame.topLeft()));
}

}  // namespace qv
