#pragma once
// The buttons and texts Qt draws itself (Yes/No of a question, OK, the file chooser) follow the
// program's language, Italian, whatever the user's locale: Qt's own Italian catalogue
// (package qt6-translations-l10n) is installed into the application.
//
//   ItalianQtTranslator(parent)   a translator holding Qt's Italian catalogue, owned by
//                                 `parent`; null when the catalogue is not installed (Qt's
//                                 English texts then stay)
// Thread: UI thread.
class QObject;
class QTranslator;

namespace qv::app {

QTranslator* ItalianQtTranslator(QObject* parent);

}  // namespace qv::app
