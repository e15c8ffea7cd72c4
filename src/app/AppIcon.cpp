#include "app/AppIcon.h"

// The pictures are in a static library: register them before the first use, since nothing
// else would pull their object file into the program.
static void RegisterPictures() { Q_INIT_RESOURCE(app); }

namespace qv::app {

QIcon AppIcon() {
  RegisterPictures();
  QIcon icon;
  icon.addFile(QStringLiteral(":/quorvane/quorvane-48.png"));
  icon.addFile(QStringLiteral(":/quorvane/quorvane-144.png"));
  return icon;
}

QPixmap AppPicture() {
  RegisterPictures();
  return QPixmap(QStringLiteral(":/quorvane/quorvane-144.png"));
}

}  // namespace qv::app
