// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "manager/core/UserLanguage.h"

namespace vnt::manager {

// Builds the file name from the language's code, so "de" gives qtbase_de, and installs the
// translator as a child of the application, which keeps it alive; a failed load deletes it at
// once.
bool InstallQtTranslations(QCoreApplication& application, int languageId) {
    const QString code = LanguageCodeOf(languageId);
    if (code.isEmpty()) return false;
    auto* translator = new QTranslator(&application);
    if (!translator->load("qtbase_" + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace vnt::manager
