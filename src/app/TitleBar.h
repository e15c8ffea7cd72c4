#pragma once
// The main window's frame: a title and a border, with no buttons and no system menu. The way out
// is "Uscita", which asks first; a close button in the frame would stop the collection with one
// stray click.
//
//   RequestTitleOnlyFrame(window)   asks the window manager for that frame; the native window
//                                   is made here when it does not exist yet
// One file per platform (TitleBar.cpp for X11, Win32TitleBar.cpp). Thread: UI thread.
class QWidget;

namespace qv::app {

void RequestTitleOnlyFrame(QWidget& window);

}  // namespace qv::app
