#pragma once
// The program's pictures, compiled into the executable (resources/app.qrc).
//
//   AppIcon()      the window and tray icon
//   AppPicture()   the large picture of the About box
// Thread: UI thread only (Qt pixmaps).
#include <QIcon>
#include <QPixmap>

namespace qv::app {

QIcon AppIcon();
QPixmap AppPicture();

}  // namespace qv::app
