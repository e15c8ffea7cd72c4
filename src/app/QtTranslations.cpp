#include "app/QtTranslations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qv::app {

QTranslator* ItalianQtTranslator(QObject* parent) {
  auto* translator = new QTranslator(parent);
  if (translator->load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return translator;
  }
  delete translator;
  return nullptr;
}

}  // namespace qv::app
